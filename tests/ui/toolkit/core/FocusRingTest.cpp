// The focus ring's painter drawn into raster images: each shape's outline,
// the dash fitted to it, the colour's alpha factor and the marching phase;
// the widget's published descriptions and the layer's animation step.

#include "ui/toolkit/core/WMKFocusRing.h"

#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace focus_ring_test {

namespace
{

using Data = juce::WMKFocusRing::Data;

/** A raster image the ring layer's painter draws into; the layer is the widget grown by 8 on every side. */
class RingImage
{
public:
    RingImage(int width, int height) : width(width), height(height), pixels(static_cast<size_t>(width * height), 0u)
    {
        surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(width, height, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                              pixels.data(), static_cast<size_t>(width) * 4);
    }

    SkCanvas* canvas() { return surface->getCanvas(); }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    int alpha(int x, int y) const { return static_cast<int>(at(x, y) >> 24); }
    bool inked(int x, int y) const { return alpha(x, y) > 40; }

    /** The smallest rectangle holding every inked pixel; empty when none is. */
    juce::Rectangle<int> inkBounds() const
    {
        juce::Rectangle<int> bounds;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (inked(x, y))
                    bounds = bounds.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : bounds.getUnion({x, y, 1, 1});
        return bounds;
    }

    /** Runs of inked pixels along row y. */
    int runsInRow(int y) const
    {
        int runs = 0;
        for (int x = 0; x < width; ++x)
            if (inked(x, y) && (x == 0 || !inked(x - 1, y)))
                ++runs;
        return runs;
    }

    int const width;
    int const height;

private:
    std::vector<std::uint32_t> pixels;
    sk_sp<SkSurface> surface;
};

/** A visible, opaque black ring round the widget rectangle (0, 0, 20, 10), solid unless the case dashes it. */
Data solidRing(int shape)
{
    Data ring;
    ring.visible = true;
    ring.colour = {0.0f, 0.0f, 0.0f, 1.0f};
    ring.width = 20.0f;
    ring.height = 10.0f;
    ring.shape = shape;
    ring.dashOff = 0.0f;
    return ring;
}

class FocusRingPainterTest : public testing::Test
{
protected:
    RingImage paint(Data const& ring)
    {
        layer.painter->ring = ring;
        RingImage image(48, 40);
        layer.painter->paint(image.canvas());
        return image;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::WMKLookAndFeelWrapper> const shared = juce::WMKLookAndFeelWrapper::getShared();
    juce::WMKFocusRingParent layer;
};

TEST_F(FocusRingPainterTest, eachShapeDrawsItsOutline)
{
    struct Case
    {
        const char* what;
        int shape;
        float radius;
        /** Expected ink bounds in the layer (the widget sits at (8, 8)), within 1 pixel on each edge. */
        juce::Rectangle<int> ink;
        /** Pixels that must be inked, and pixels that must stay clear. */
        std::vector<juce::Point<int>> on, off;
    };
    // Widget (0, 0, 20, 10) at (8, 8), offset 3, stroke 2: outline lines at x 5 and 31, y 5 and 21.
    Case const cases[] = {
        {"square rectangle 3 px out", 0, 0.0f, {4, 4, 28, 18}, {{5, 5}, {30, 20}, {5, 20}, {30, 5}, {18, 4}}, {{8, 8}, {2, 2}, {18, 12}}},
        {"bracket with conic corners", 2, 6.0f, {8, 4, 24, 18}, {{12, 4}, {31, 13}, {12, 21}}, {{31, 4}, {31, 21}, {6, 13}, {18, 12}}},
        // The lower line at y 8 + 10 + 3 + 2 = 23.
        {"over- and underline", 3, 0.0f, {8, 4, 24, 20}, {{12, 4}, {12, 23}, {30, 23}}, {{12, 13}, {31, 13}, {12, 21}}},
        {"line", 1, 0.0f, {7, 7, 22, 12}, {{18, 13}, {9, 8}, {27, 17}}, {{27, 8}, {9, 17}}},
        {"other values draw the line", 7, 0.0f, {7, 7, 22, 12}, {{18, 13}}, {{27, 8}, {9, 17}}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        Data ring = solidRing(c.shape);
        ring.cornerRadius = c.radius;
        auto const image = paint(ring);
        auto const ink = image.inkBounds();
        EXPECT_NEAR(ink.getX(), c.ink.getX(), 1);
        EXPECT_NEAR(ink.getY(), c.ink.getY(), 1);
        EXPECT_NEAR(ink.getRight(), c.ink.getRight(), 1);
        EXPECT_NEAR(ink.getBottom(), c.ink.getBottom(), 1);
        for (auto const p : c.on)
            EXPECT_TRUE(image.inked(p.x, p.y)) << "no ink at " << p.toString();
        for (auto const p : c.off)
            EXPECT_FALSE(image.inked(p.x, p.y)) << "ink at " << p.toString();
    }
}

TEST_F(FocusRingPainterTest, theDashFitsAWholeNumberOfPeriodsAndShortOutlinesAreSolid)
{
    // A horizontal line 24 px long with a 7 px period: 3 periods fitted (4.57 on, 3.43 off), where
    // the unfitted pattern would start a fourth dash at 21.
    Data dashed = solidRing(1);
    dashed.width = 24.0f;
    dashed.height = 0.0f;
    dashed.dashOn = 4.0f;
    dashed.dashOff = 3.0f;
    auto const fitted = paint(dashed);
    EXPECT_EQ(fitted.runsInRow(7), 3);
    EXPECT_FALSE(fitted.inked(8 + 22, 7)) << "the fitted pattern ends in a gap";

    // 3 px against a 7 px period: n rounds to 0, the dash is refused and the line is solid.
    Data shortLine = dashed;
    shortLine.width = 3.0f;
    shortLine.dashOn = 1.0f;
    shortLine.dashOff = 6.0f;
    auto const solid = paint(shortLine);
    EXPECT_EQ(solid.runsInRow(7), 1);
    for (int x = 8; x < 11; ++x)
        EXPECT_TRUE(solid.inked(x, 7)) << x;

    Data empty = solidRing(1);
    empty.width = 0.0f;
    empty.height = 0.0f;
    EXPECT_TRUE(paint(empty).inkBounds().isEmpty());
}

TEST_F(FocusRingPainterTest, theColoursAlphaIsScaledBy0Point65)
{
    Data ring = solidRing(1);
    ring.colour = {1.0f, 0.0f, 0.0f, 1.0f};
    ring.width = 30.0f;
    ring.height = 0.0f;
    ring.strokeWidth = 4.0f;
    auto const image = paint(ring);
    // Premultiplied BGRA: red 166 at alpha 166 (0.65 x 255 = 165.75).
    EXPECT_EQ(image.at(20, 8), 0xa6a60000u);
}

TEST_F(FocusRingPainterTest, thePhaseMarchesOnlyWhileAVisibleRingIsPainted)
{
    Data hidden = solidRing(0);
    hidden.visible = false;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(paint(hidden).inkBounds().isEmpty());
    EXPECT_EQ(layer.painter->phase, 0.0f);

    float model = 0.0f;
    for (int frame = 1; frame <= 200; ++frame)
    {
        paint(solidRing(0));
        model = std::fmod(model - 1.0f / 90.0f, 1.0f);
        ASSERT_EQ(layer.painter->phase, model) << frame;
        ASSERT_GT(layer.painter->phase, -1.0f) << frame;
        ASSERT_LE(layer.painter->phase, 0.0f) << frame;
    }
    EXPECT_NEAR(layer.painter->phase, -(200.0f / 90.0f - 2.0f), 1e-4f);
}

TEST_F(FocusRingPainterTest, theLayerRepaintsWhileAVisibleRingIsCurrentAndOnceAfterItWent)
{
    EXPECT_FALSE(layer.updateAnimations(false));
    EXPECT_TRUE(layer.updateAnimations(true));

    juce::WMKFocusRing widget(5);
    auto shown = *widget.getFocusRing();
    shown.visible = true;
    widget.setFocusRing(shown);
    layer.currentRing.store(widget.getFocusRing());
    layer.ringChanged = true;
    layer.scaffold->dirty.store(false);
    EXPECT_TRUE(layer.updateAnimations(false));
    EXPECT_TRUE(layer.scaffold->dirty.load());
    EXPECT_TRUE(layer.updateAnimations(false)) << "the dash moves every tick";

    // A widget that shows no ring (the visual panel without a focused element) costs no repaints.
    juce::WMKFocusRing hidden(6);
    layer.currentRing.store(hidden.getFocusRing());
    layer.ringChanged = true;
    EXPECT_TRUE(layer.updateAnimations(false)) << "once after the ring changed";
    layer.scaffold->dirty.store(false);
    EXPECT_FALSE(layer.updateAnimations(false)) << "a ring that is not drawn does not march";
    EXPECT_FALSE(layer.scaffold->dirty.load());

    layer.currentRing.store(nullptr);
    layer.ringChanged = true;
    EXPECT_TRUE(layer.updateAnimations(false)) << "once after the focus left";
    layer.scaffold->dirty.store(false);
    EXPECT_FALSE(layer.updateAnimations(false));
    EXPECT_FALSE(layer.scaffold->dirty.load());

    bool self = true, children = true;
    layer.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);
    EXPECT_FALSE(layer.getWantsKeyboardFocus());
}

TEST(FocusRingData, aChangePublishesAFreshRecordAndLeavesThePublishedOneAlone)
{
    juce::WMKFocusRing widget(12);
    auto const first = widget.getFocusRing();
    EXPECT_EQ(first->id, 12);
    EXPECT_FALSE(first->visible);

    widget.setFocusRing(*first);
    EXPECT_EQ(widget.getFocusRing(), first) << "an equal description publishes nothing";

    Data changed = *first;
    changed.visible = true;
    changed.width = 40.0f;
    widget.setFocusRing(changed);
    EXPECT_NE(widget.getFocusRing(), first);
    EXPECT_EQ(*widget.getFocusRing(), changed);
    EXPECT_FALSE(first->visible) << "the published record changed";

    Data withNan = changed;
    withNan.offset = std::nanf("");
    EXPECT_FALSE(withNan == withNan);
}

} // namespace

} // namespace focus_ring_test
