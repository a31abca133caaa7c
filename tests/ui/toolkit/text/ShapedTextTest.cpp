// One-line shaping with text styles by font id: the features each id is
// shaped with and how far they reach, fallback to the system's fonts, the
// bounds of a line, its placement in an area, and what shaping prints and
// leaves when a run iterator cannot be made.

#include "platform/canvas/text/ShaperSeam.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shaped_text_test {

using namespace text_style_test_support;

namespace
{

/** The pen x of every glyph of a left-to-right line, then its end (digits: one glyph per byte). */
std::vector<float> glyphXs(juce::WMKShapedText const& line)
{
    std::vector<float> xs;
    for (SkTextBlob::Iter::Run const& run : runsOf(line))
        for (int g = 0; g < run.fGlyphCount; ++g)
            xs.push_back(run.fPositions[g].fX);
    xs.push_back(line.bounds.width());
    return xs;
}

} // namespace

TEST(ShapedTextTest, FiguresAreTabularExceptInTheNarrowNumbersWhichTakeTheirStylisticSet)
{
    for (int id : { 0, 4 })
        EXPECT_NEAR(advanceOf("1111", id, 30.0f), advanceOf("0000", id, 30.0f), 0.01f) << "id " << id;
    // Id 5: 'ss01', no tabular figures.
    EXPECT_LT(advanceOf("0000", 5, 30.0f), advanceOf("0000", 4, 30.0f) - 0.5f);
    EXPECT_LT(advanceOf("1111", 5, 30.0f), advanceOf("0000", 5, 30.0f) - 0.5f);

    // Kerning: "AV" in id 0 is narrower than its two letters apart.
    EXPECT_LT(advanceOf("AV", 0, 40.0f), advanceOf("A", 0, 40.0f) + advanceOf("V", 0, 40.0f) - 0.5f);
}

TEST(ShapedTextTest, TabularFiguresReachTheFirstHundredBytes)
{
    std::string digits(120, '0');
    digits[10] = '1';
    digits[110] = '1';
    std::vector<float> const xs = glyphXs(shaped(digits, styleOf(4, 30.0f)));
    ASSERT_EQ(xs.size(), 121u);
    float const zero = xs[1] - xs[0];
    EXPECT_NEAR(xs[11] - xs[10], zero, 0.01f);
    EXPECT_LT(xs[111] - xs[110], zero - 0.5f);
}

TEST(ShapedTextTest, ACharacterTheTypefaceLacksComesFromASystemFont)
{
    juce::WMKShapedText const line = shaped("5\xd0\xb6", styleOf(4, 30.0f)); // "5ж"
    std::vector<SkTextBlob::Iter::Run> const runs = runsOf(line);
    ASSERT_EQ(runs.size(), 2u);
    std::string const numbers = typefaceForFontId(4)->instance()->path();
    EXPECT_EQ(runs[0].fFont.instance()->path(), numbers);
    auto const fallback = runs[1].fFont.instance();
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback->path(), numbers);
    ASSERT_EQ(runs[1].fGlyphCount, 1);
    EXPECT_EQ(runs[1].fGlyphIndices[0], fallback->glyphFor(0x0436));
    // It follows the digit and is drawn.
    EXPECT_GT(runs[1].fPositions[0].fX, 1.0f);
    Raster raster(100, 50);
    line.draw(raster.canvas(), SkPoint{ 2.0f, 40.0f }, SkRect::MakeEmpty());
    EXPECT_GT(ink(raster, static_cast<int>(2.0f + runs[1].fPositions[0].fX) + 1, 0, 100, 50), 1000.0);
}

TEST(ShapedTextTest, BoundsReachFromTheBaselineToTheCapHeight)
{
    juce::WMKTextStyle const style = styleOf(0, 30.0f);
    juce::WMKShapedText const line = shaped("Hxy", style, SkPoint{ 10.0f, 50.0f });
    SkFontMetrics metrics;
    style.font.getMetrics(&metrics);
    EXPECT_EQ(line.text, "Hxy");
    EXPECT_EQ(line.font.getTypeface(), style.font.getTypeface());
    EXPECT_EQ(line.style.fontId, 0);
    EXPECT_FLOAT_EQ(line.bounds.fLeft, 10.0f);
    EXPECT_NEAR(line.bounds.fTop, 50.0f - metrics.fCapHeight, 1e-4f);
    EXPECT_FLOAT_EQ(line.bounds.fBottom, 50.0f);
    EXPECT_NEAR(line.bounds.fRight, 10.0f + advanceOf("H", 0, 30.0f) + advanceOf("xy", 0, 30.0f), 0.5f);

    // Text ends at its first NUL byte.
    juce::WMKShapedText const cut = shaped(std::string("Hx\0yz", 5), style);
    EXPECT_NEAR(cut.bounds.width(), advanceOf("Hx", 0, 30.0f), 1e-4f);

    // The default line: empty, font id 0 at 24, centred, dark grey.
    juce::WMKShapedText const empty;
    EXPECT_TRUE(empty.text.empty());
    EXPECT_EQ(empty.blob, nullptr);
    EXPECT_EQ(empty.bounds, SkRect::MakeEmpty());
    EXPECT_EQ(empty.style.fontId, 0);
    EXPECT_FLOAT_EQ(empty.style.size, 24.0f);
    EXPECT_EQ(empty.style.justification, 1);
    EXPECT_EQ(empty.style.colour, 0xff111111u);
    EXPECT_EQ(empty.style.outlineWidth, 0);
}

TEST(ShapedTextTest, DrawingPlacesTheLineInAnAreaByItsJustification)
{
    SkRect const area = SkRect::MakeLTRB(20.0f, 10.0f, 220.0f, 70.0f);
    for (int justification : { 0, 1, 2, 7 })
    {
        SCOPED_TRACE("justification " + std::to_string(justification));
        juce::WMKShapedText const line = shaped("Level", styleOf(0, 30.0f, justification), SkPoint{ 5.0f, 40.0f });
        Raster raster(240, 80);
        SkRect const drawn = line.draw(raster.canvas(), SkPoint{ 0.0f, 0.0f }, area);
        float const left = justification == 0   ? area.fLeft
                         : justification == 2 ? area.fRight - line.bounds.width()
                                              : area.centerX() - line.bounds.width() * 0.5f;
        EXPECT_NEAR(drawn.fLeft, left, 1e-3f);
        EXPECT_NEAR(drawn.width(), line.bounds.width(), 1e-3f);
        EXPECT_NEAR(drawn.centerY(), area.centerY(), 1e-3f);
        // The ink lies in the drawn bounds (the cap height above the baseline).
        double const all = ink(raster);
        EXPECT_GT(all, 5000.0);
        EXPECT_GT(ink(raster, static_cast<int>(drawn.fLeft) - 1, static_cast<int>(drawn.fTop) - 1,
                      static_cast<int>(drawn.fRight) + 2, static_cast<int>(drawn.fBottom) + 1),
                  0.97 * all);
    }
    // No area: the line stays where it was shaped, moved by the origin.
    juce::WMKShapedText const line = shaped("Level", styleOf(0, 30.0f), SkPoint{ 5.0f, 40.0f });
    EXPECT_EQ(line.draw(nullptr, SkPoint{ 3.0f, -2.0f }, SkRect::MakeEmpty()), line.bounds.makeOffset(3.0f, -2.0f));
}

TEST(ShapedTextTest, AMissingRunIteratorIsPrintedAndLeavesTheLineEmpty)
{
    using canvastext::FailingIterator;
    struct Case
    {
        FailingIterator which;
        char const* printed;
    };
    struct Seam
    {
        explicit Seam(FailingIterator which) { canvastext::setFailingIterator(which); }
        ~Seam() { canvastext::setFailingIterator(FailingIterator::none); }
    };
    juce::WMKTextStyle const style = styleOf(0, 20.0f);
    for (Case c : { Case{ FailingIterator::bidi, "no bidi\n" }, Case{ FailingIterator::language, "no lang\n" },
                    Case{ FailingIterator::script, "no script\n" }, Case{ FailingIterator::font, "no font\n" } })
    {
        Seam const seam(c.which);
        juce::WMKShapedText line;
        testing::internal::CaptureStdout();
        line.shape("Hello", style, SkPoint{ 10.0f, 50.0f });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(line.blob, nullptr) << c.printed;
        EXPECT_EQ(line.bounds, SkRect::MakeLTRB(10.0f, 50.0f, 10.0f, 50.0f)) << c.printed;
        EXPECT_EQ(line.text, "Hello");
    }
    juce::WMKShapedText line;
    testing::internal::CaptureStdout();
    line.shape("Hello", style, SkPoint{ 10.0f, 50.0f });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(line.blob, nullptr);
}

} // namespace shaped_text_test
