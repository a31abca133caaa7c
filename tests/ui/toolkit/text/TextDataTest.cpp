// Shaped text blocks: building a line after another, placing a block in a
// rectangle by its alignment, and drawing it with its visibility and opacity.

#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/toolkit/text/WMKTextData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace text_data_test {

namespace
{

using juce::WMKTextData;
using text_style_test_support::Raster;
using text_style_test_support::styleOf;

/** A line that carries only bounds: enough for placement, nothing to draw. */
juce::WMKShapedText boundsOnly(SkRect bounds)
{
    juce::WMKShapedText line;
    line.bounds = bounds;
    return line;
}

int maxAlpha(Raster const& raster)
{
    int most = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            most = std::max(most, raster.alpha(x, y));
    return most;
}

} // namespace

TEST(TextDataTest, EachAppendedLineStartsWhereTheLastEnded)
{
    WMKTextData data;
    data.reserveLines();
    auto const style = styleOf(0, 14.0f);
    float const first = WMKTextData::appendText(data.main, "Save", style);
    float const second = WMKTextData::appendText(data.main, " kHz", style);

    ASSERT_EQ(data.main.lines.size(), 2u);
    EXPECT_GT(first, 0.0f);
    EXPECT_FLOAT_EQ(data.main.lines[0].bounds.width(), first);
    EXPECT_FLOAT_EQ(data.main.lines[1].bounds.fLeft, first);
    EXPECT_FLOAT_EQ(second, first + data.main.lines[1].bounds.width());
    EXPECT_FLOAT_EQ(data.main.totalWidth, second);
    EXPECT_TRUE(data.secondary.lines.empty());
}

TEST(TextDataTest, PlacementFollowsTheAlignmentAndAlwaysCentresVertically)
{
    // A union of {2, -10, 40, 3} (left, top, right, bottom) in a 50 x 20 box at (10, 0).
    struct Case
    {
        std::int32_t alignment;
        float scale;
        float tx;
        float ty;
    };
    Case const cases[] = {
        { 2, 1.0f, 20.0f, 13.5f },                    // right: 10 + 50 - 40
        { 1, 1.0f, 8.0f, 13.5f },                     // left: 10 - 2
        { 0, 1.0f, 14.0f, 13.5f },                    // centred: 10 + 25 - 21
        { 7, 1.0f, 14.0f, 13.5f },                    // any other value centres
        { 2, 2.0f, -20.0f, 10.0f + 7.0f },            // right at scale 2: 60 - 80; 10 - (-3.5 x 2)
        { 0, 0.5f, 35.0f - 10.5f, 10.0f + 1.75f },
    };
    for (Case const& c : cases)
    {
        WMKTextData data;
        data.main.alignment = c.alignment;
        data.main.lines.push_back(boundsOnly(SkRect::MakeLTRB(2.0f, -10.0f, 30.0f, 0.0f)));
        data.main.lines.push_back(boundsOnly(SkRect::MakeLTRB(30.0f, -4.0f, 40.0f, 3.0f)));
        SkMatrix const m = WMKTextData::placementMatrix(data.main, { 10.0f, 0.0f }, { 50.0f, 20.0f }, c.scale);
        EXPECT_FLOAT_EQ(m.getScaleX(), c.scale) << "alignment " << c.alignment;
        EXPECT_FLOAT_EQ(m.getScaleY(), c.scale);
        EXPECT_FLOAT_EQ(m.getTranslateX(), c.tx) << "alignment " << c.alignment << " scale " << c.scale;
        EXPECT_FLOAT_EQ(m.getTranslateY(), c.ty) << "alignment " << c.alignment << " scale " << c.scale;
    }

    WMKTextData right;
    right.main.alignment = 2;
    right.main.lines.push_back(boundsOnly(SkRect::MakeLTRB(2.0f, -10.0f, 40.0f, 3.0f)));
    SkRect const placed = WMKTextData::placedBounds(right.main, { 10.0f, 0.0f }, { 50.0f, 20.0f });
    EXPECT_EQ(placed, SkRect::MakeXYWH(22.0f, 3.5f, 38.0f, 13.0f));
}

TEST(TextDataTest, ABlockWithoutLinesPlacesAtTheCentre)
{
    WMKTextData data;
    SkRect const placed = WMKTextData::placedBounds(data.main, { 10.0f, 4.0f }, { 50.0f, 20.0f });
    EXPECT_FLOAT_EQ(placed.fLeft, 35.0f);
    EXPECT_FLOAT_EQ(placed.fTop, 14.0f);
    EXPECT_TRUE(placed.isEmpty());

    Raster raster(60, 30);
    data.main.visible.store(true);
    WMKTextData::draw(data.main, raster.canvas(), { 0.0f, 0.0f }, { 60.0f, 30.0f }, 1.0f);
    EXPECT_EQ(maxAlpha(raster), 0);
}

TEST(TextDataTest, OpacityBelowOneDrawsThroughOneLayerAndAClearFlagDrawsNothing)
{
    // Two copies of a solid glyph on top of each other: through one layer the
    // overlap keeps the layer's alpha; drawn one by one at that alpha it
    // would build up to 1 - (1 - a)^2.
    auto const style = styleOf(0, 40.0f);
    auto makeBlock = [&style](WMKTextData& data, float opacity, bool visible) {
        WMKTextData::appendText(data.main, "H", style);
        data.main.lines.push_back(data.main.lines.front());
        data.main.opacity = opacity;
        data.main.visible.store(visible);
    };
    struct Case
    {
        float opacity;
        bool visible;
        int expectedMaxAlpha;
    };
    for (Case const c : { Case{ 1.0f, true, 255 }, Case{ 0.75f, true, 191 }, Case{ 1.0f, false, 0 } })
    {
        WMKTextData data;
        makeBlock(data, c.opacity, c.visible);
        Raster raster(80, 60);
        int const before = raster.canvas()->getSaveCount();
        WMKTextData::draw(data.main, raster.canvas(), { 0.0f, 0.0f }, { 80.0f, 60.0f }, 1.0f);
        EXPECT_EQ(raster.canvas()->getSaveCount(), before);
        EXPECT_EQ(maxAlpha(raster), c.expectedMaxAlpha) << "opacity " << c.opacity << " visible " << c.visible;
    }
    EXPECT_EQ(WMKTextData::opacityByte(0.75f), 191u);
}

} // namespace text_data_test
