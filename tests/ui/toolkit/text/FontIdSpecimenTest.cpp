// A specimen of the fourteen font ids drawn through text styles and shaped
// lines: one line each, with a kerned pair, tabular figures (the stylistic set
// for id 5), a character the typeface lacks and, on the bold line, an
// outline. Saved as build/test-images/toolkit-font-ids.png to be looked at;
// the probes check that each line's ink lies inside its shaped bounds.

#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace font_id_specimen_test {

using namespace text_style_test_support;

namespace
{

/** Darkness (255 minus the mean channel) summed over [left, right) x [top, bottom), on white. */
double darkness(Raster const& raster, int left, int top, int right, int bottom)
{
    double sum = 0.0;
    for (int y = std::max(top, 0); y < std::min(bottom, raster.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, raster.width()); ++x)
        {
            auto const p = raster.at(x, y);
            sum += 255.0 - (p.r + p.g + p.b) / 3.0;
        }
    return sum;
}

} // namespace

TEST(FontIdSpecimenTest, EachIdDrawsItsLineInsideItsBounds)
{
    installFonts();
    constexpr float kSize = 26.0f;
    constexpr int kPitch = 40;
    Raster raster(900, kPitch * kFontIdCount + 10);
    raster.canvas()->drawColor(0xffffffff, SkBlendMode::kSrc);

    std::vector<SkRect> drawn;
    for (int id = 0; id < kFontIdCount; ++id)
    {
        bool const outlined = id == 2;
        juce::WMKTextStyle const style(id, outlined ? 0xfff2c14e : 0xff1a1a1a, 0, 0xff8a1010, outlined ? 2 : 0, kSize);
        std::string const text = std::to_string(id) + " " + fontAliases[id].c_str() + "  AVATAR To 1111 0000 "
                               + juce::WMKHelpers::unitGlyph("kHz", 1).toStdString() + " \xd0\xb6";
        juce::WMKShapedText line;
        line.shape(text, style, SkPoint{ 10.0f, static_cast<float>(kPitch * (id + 1) - 10) });
        drawn.push_back(line.draw(raster.canvas(), SkPoint{ 0.0f, 0.0f }, SkRect::MakeEmpty()));
    }
    savePng(raster, "toolkit-font-ids");

    for (int id = 0; id < kFontIdCount; ++id)
    {
        SCOPED_TRACE("font id " + std::to_string(id));
        SkRect const b = drawn[static_cast<std::size_t>(id)];
        ASSERT_GT(b.width(), 100.0f);
        ASSERT_GT(b.height(), 5.0f);
        int const left = static_cast<int>(b.fLeft), right = static_cast<int>(std::ceil(b.fRight));
        int const top = static_cast<int>(b.fTop), bottom = static_cast<int>(std::ceil(b.fBottom));
        double const inside = darkness(raster, left, top, right, bottom);
        // The line's band reaches from the pitch above to the pitch below its baseline.
        int const bandTop = kPitch * id, bandBottom = kPitch * (id + 1);
        double const band = darkness(raster, 0, bandTop, raster.width(), bandBottom);
        EXPECT_GT(inside, 0.1 * (right - left) * (bottom - top) * 255.0 * 0.25);
        // Apart from descenders and what rises above the cap height, the ink is inside the bounds.
        EXPECT_GT(darkness(raster, left - 2, bandTop, right + 2, bandBottom), 0.99 * band);
        EXPECT_GT(inside, 0.6 * band);
    }
}

} // namespace font_id_specimen_test
