// The filter trim line on raster canvases at window scales 1 and 2: when it
// shows, where its elbow runs for the trim and the display range, that it
// is cut off at the element's edge, its colour without anti-aliasing, that
// it keeps drawing while metering is off, and what redraws it. Pictures go
// to the test-images folder.

#include "tests/ui/sketch/ElementRaster.h"
#include "ui/panel/QVL0047FilterTrimLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace filter_trim_line_test {

namespace
{

using element_raster::ElementRaster;
using element_raster::kWindowScales;
using State = QVLSketch::SkiaDrawLayer::State;

/** Both trim line elements are 360 x 256; their sliders' tracks are 42 wide. */
constexpr float kWidth = 360.0f;
constexpr float kHeight = 256.0f;
/** Where the line leaves the knob and where it bends: 360 - 21 and 360 - 0.78 x 42. */
constexpr float kXKnob = 339.0f;
constexpr float kXBend = 327.24f;

struct Segment
{
    float x0, y0, x1, y1;
};

/** Distance in points from (x, y) to the segment. */
float distanceTo(Segment const& s, float x, float y)
{
    float const dx = s.x1 - s.x0;
    float const dy = s.y1 - s.y0;
    float const lengthSquared = dx * dx + dy * dy;
    float t = lengthSquared > 0.0f ? ((x - s.x0) * dx + (y - s.y0) * dy) / lengthSquared : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

/** Whether any device pixel within one pixel of the point (x, y) carries ink. */
bool inkNear(ElementRaster const& raster, float x, float y)
{
    int const px = static_cast<int>(std::floor(x * raster.scale()));
    int const py = static_cast<int>(std::floor(y * raster.scale()));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (raster.pixel(px + dx, py + dy)[3] != 0)
                return true;
    return false;
}

/**
    Every inked pixel lies on one of the legs and has the line's colour at
    one and the same alpha (no anti-aliasing; where two legs meet they
    overlap and the alpha compounds); every leg is inked along its length
    wherever it lies inside the element.
*/
void expectLine(ElementRaster const& raster, std::vector<Segment> const& legs, std::array<int, 3> rgb,
                std::string const& where)
{
    float const slack = 0.5f + 1.0f / raster.scale();
    int const lineAlpha = static_cast<int>(std::lround(0.3 * 255.0));
    int const overlapAlpha = static_cast<int>(std::lround((1.0 - 0.7 * 0.7) * 255.0));
    int inked = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
        {
            auto const p = raster.pixel(x, y);
            if (p[3] == 0)
                continue;
            ++inked;
            float const cx = (static_cast<float>(x) + 0.5f) / raster.scale();
            float const cy = (static_cast<float>(y) + 0.5f) / raster.scale();
            bool onLeg = false;
            for (auto const& leg : legs)
                onLeg = onLeg || distanceTo(leg, cx, cy) <= slack;
            ASSERT_TRUE(onLeg) << where << ": ink off the line at (" << cx << ", " << cy << ")";
            bool atJoint = false;
            for (std::size_t i = 1; i < legs.size(); ++i)
                atJoint = atJoint || std::hypot(cx - legs[i].x0, cy - legs[i].y0) <= 2.0f * slack;
            bool const single = std::abs(p[3] - lineAlpha) <= 1;
            bool const overlap = atJoint && std::abs(p[3] - overlapAlpha) <= 2;
            ASSERT_TRUE(single || overlap) << where << ": alpha " << p[3] << " at (" << cx << ", " << cy << ")";
            auto const u = raster.unpremultipliedAt(cx, cy);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(u[c], rgb[c], 3) << where << " channel " << c;
        }
    if (legs.empty())
    {
        EXPECT_EQ(inked, 0) << where << ": drawn although it should not be";
        return;
    }
    for (auto const& leg : legs)
    {
        float const length = std::hypot(leg.x1 - leg.x0, leg.y1 - leg.y0);
        for (float t = 0.0f; t <= length; t += 1.0f)
        {
            float const x = leg.x0 + (leg.x1 - leg.x0) * t / std::max(length, 1.0f);
            float const y = leg.y0 + (leg.y1 - leg.y0) * t / std::max(length, 1.0f);
            if (y < 0.5f || y > kHeight - 0.5f)
                continue;
            ASSERT_TRUE(inkNear(raster, x, y)) << where << ": gap at (" << x << ", " << y << ")";
        }
    }
}

TEST(FilterTrimLineTest, ElbowFollowsTrimRangeAndHighlight)
{
    struct Case
    {
        char const* name;
        int element;
        unsigned section;
        float trim;
        float range;
        int highlighted;
        bool meteringOn;
        /** Expected geometry; drawn false: nothing at all. */
        bool drawn;
        float yKnob;
        float yLevel;
        std::array<int, 3> rgb;
    };
    std::array<int, 3> const filterRed{172, 57, 106};
    std::array<int, 3> const emphasisBlue{92, 104, 214};
    Case const cases[] = {
        {"untouched", 5, 0, 0.0f, 16.5f, 30, true, false, 0, 0, filterRed},
        {"untouched_emphasis_trim_of_other_section", 5, 0, 0.0f, 16.5f, 41, true, false, 0, 0, filterRed},
        {"highlighted_at_zero", 5, 0, 0.0f, 16.5f, 31, true, true, 128.0f, 128.0f, filterRed},
        {"plus6_range16", 5, 0, 6.0f, 16.5f, -1, true, true, 90.0f, 81.45f, filterRed},
        {"minus18_range33", 5, 0, -18.0f, 33.0f, -1, true, true, 242.0f, 197.82f, filterRed},
        {"minus18_beyond_range8", 5, 0, -18.0f, 8.25f, -1, true, true, 242.0f, 407.27f, filterRed},
        {"metering_off", 5, 0, 6.0f, 16.5f, -1, false, true, 90.0f, 81.45f, filterRed},
        {"emphasis_highlighted", 9, 1, 0.0f, 16.5f, 41, true, true, 128.0f, 128.0f, emphasisBlue},
        {"emphasis_plus12_range33", 9, 1, 12.0f, 33.0f, 31, true, true, 52.67f, 81.45f, emphasisBlue},
    };
    for (auto const& c : cases)
        for (float const scale : kWindowScales)
        {
            QVL0047FilterTrimLine line(c.element, c.section);
            line.setRange(c.range);
            line.setValue(c.trim);
            line.setHighlightedControl(c.highlighted);
            line.mMeteringOn = c.meteringOn;
            ElementRaster raster(kWidth, kHeight, scale, SK_ColorTRANSPARENT);
            raster.draw(line);
            std::vector<Segment> legs;
            if (c.drawn)
                legs = {{kXKnob, c.yKnob, kXBend, c.yKnob}, {kXBend, c.yKnob, kXBend, c.yLevel},
                        {kXBend, c.yLevel, 0.0f, c.yLevel}};
            std::string const where = std::string(c.name) + " @" + std::to_string(static_cast<int>(scale)) + "x";
            expectLine(raster, legs, c.rgb, where);

            ElementRaster light(kWidth, kHeight, scale, element_raster::kLightBackground);
            light.draw(line);
            light.save(std::string("trim_line_") + c.name);
        }
}

TEST(FilterTrimLineTest, SettersRedrawTheLine)
{
    QVL0047FilterTrimLine line(5, 0);
    line.setRange(16.5f);
    ElementRaster first(kWidth, kHeight, 1.0f);
    first.draw(line);
    EXPECT_EQ(line.mLayers[0].mState, State::clean);

    line.setRange(16.5f);
    EXPECT_EQ(line.mLayers[0].mState, State::clean) << "the same range changes nothing";

    // The host's own render (no forced redraw) picks up each change.
    auto renderAgain = [&line]() {
        ElementRaster raster(kWidth, kHeight, 1.0f);
        line.render(raster.canvas(), false);
        return raster;
    };
    line.setValue(6.0f);
    EXPECT_TRUE(inkNear(renderAgain(), 100.0f, 81.45f)) << "the new value is drawn";
    line.setRange(33.0f);
    auto const wider = renderAgain();
    EXPECT_TRUE(inkNear(wider, 100.0f, 104.73f)) << "the new range is drawn";
    EXPECT_FALSE(inkNear(wider, 100.0f, 81.45f)) << "the old level is gone";
}

} // namespace

} // namespace filter_trim_line_test
