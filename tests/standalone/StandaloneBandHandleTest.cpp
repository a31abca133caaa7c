// The filter display's band handles in the built Standalone app, used with
// the mouse as a musician would: the pane button opens the advanced pane,
// and a drag on the lower band's handle moves the handle and the response
// curve with it. Probed on screenshots with tolerances (anti-aliasing and
// glyphs may differ between correct builds), and saved to be looked at.

#include "definitions/ProductTables.h"
#include "definitions/WMKDisplayDefinition.h"
#include "tests/standalone/StandaloneSupport.h"

#include <optional>

namespace standalone_band_handle_test {

using namespace standalone_support;

namespace
{
/** The filter display (element 6) in window coordinates with the pane open. */
juce::Rectangle<int> filterDisplay()
{
    auto const& b = displayDefinitions.at(6).bounds;
    return juce::Rectangle<float>(b.x, b.y, b.width, b.height).toNearestInt();
}

/** The lower band's handle centre in the display at the defaults: 125 Hz on the log axis, 0 dB. */
constexpr float kLowerHandleX = 102.67f;
constexpr float kHandleRadius = 18.0f;
constexpr int kPaneButton = 0;
/** What the tests allow for anti-aliasing: pixels, and levels per colour channel. */
constexpr float kPixels = 2.0f;
constexpr int kLevels = 3;

/** Ink of the handle's colour: the handle's fill and the response curve share it. */
bool isInk(juce::Colour pixel, juce::Colour ink) { return channelDistance(pixel, ink) <= 48; }

/**
    The centre of a handle's circle whose column `x` crosses it, searched
    from `top` down: the first chord below its top row gives the centre
    across (a chord's middle), the circle's top in that column the centre
    down. Text and the curve inside the circle do not reach its top rows.
*/
std::optional<juce::Point<float>> circleCentre(juce::Image const& shot, juce::Colour ink, int x, int top, int bottom)
{
    int first = top;
    while (first < bottom && !isInk(shot.getPixelAt(x, first), ink))
        ++first;
    if (first >= bottom)
        return std::nullopt;
    int const chord = first + 6;
    int left = x;
    int right = x;
    while (left > x - 30 && isInk(shot.getPixelAt(left - 1, chord), ink))
        --left;
    while (right < x + 30 && isInk(shot.getPixelAt(right + 1, chord), ink))
        ++right;
    int const middle = (left + right) / 2;
    int circleTop = first - 3;
    while (circleTop < bottom && !isInk(shot.getPixelAt(middle, circleTop), ink))
        ++circleTop;
    // The pixel rows from the circle's top edge to its centre, less the anti-aliased half pixel.
    return juce::Point<float>(static_cast<float>(left + right + 1) / 2.0f,
                              static_cast<float>(circleTop) - 0.5f + kHandleRadius);
}

/** The first ink of row y from the left edge of `area` on: the rising flank of the curve's peak. */
std::optional<int> firstInkFromLeft(juce::Image const& shot, juce::Colour ink, juce::Rectangle<int> area, int y)
{
    for (int x = area.getX() + 2; x < area.getRight(); ++x)
        if (isInk(shot.getPixelAt(x, y), ink))
            return x;
    return std::nullopt;
}

class StandaloneBandHandleTest : public StandaloneAppTest
{
protected:
    void moveTo(juce::Point<int> at)
    {
        ASSERT_EQ(run("xdotool mousemove " + std::to_string(editor.x + at.x) + " " + std::to_string(editor.y + at.y)),
                  0);
    }

    /** Presses at `from`, moves to `to` in ten steps and releases. */
    void drag(juce::Point<int> from, juce::Point<int> to)
    {
        std::string command = "xdotool mousemove " + std::to_string(editor.x + from.x) + " "
                              + std::to_string(editor.y + from.y) + " sleep 0.2 mousedown 1";
        for (int step = 1; step <= 10; ++step)
        {
            auto const at = from + (to - from) * step / 10;
            command += " sleep 0.05 mousemove " + std::to_string(editor.x + at.x) + " " + std::to_string(editor.y + at.y);
        }
        ASSERT_EQ(run(command + " sleep 0.2 mouseup 1"), 0);
    }

    /** Screenshots until `done` holds for one (up to 15 s); the last one. */
    template <typename Done>
    juce::Image shotWhen(Done const& done)
    {
        juce::Image shot;
        for (int i = 0; i < 75; ++i)
        {
            shot = screenshot(display, editor);
            if (done(shot))
                break;
            pause(200);
        }
        return shot;
    }

    /**
        The screenshot once the circle crossing `column` stands still (the
        same centre in two screenshots in a row) where `wanted` accepts it
        with its screenshot:
        the app may still be working through the drag's motion events.
    */
    template <typename Wanted>
    juce::Image settledCircle(int column, std::optional<juce::Point<float>>& centre, Wanted const& wanted)
    {
        auto const area = filterDisplay();
        std::optional<juce::Point<float>> previous;
        return shotWhen([&](juce::Image const& shot) {
            centre = circleCentre(shot, handleInk, column, area.getY(), area.getCentreY() - 8);
            bool const still = centre && previous && *centre == *previous;
            previous = centre;
            return still && wanted(shot, *centre);
        });
    }

    ScreenArea editor{};
    juce::Colour handleInk;
};
} // namespace

// With the pane opened by its button, a drag of the lower filter band's
// handle 40 px to the right moves its circle and the curve's resonance peak
// (raised first by a drag upwards, so that the curve has a corner to follow)
// 40 px to the right, and changes nothing up or down.
TEST_P(StandaloneBandHandleTest, DragMovesTheLowerHandleAndTheCurvesCorner)
{
    RunningApp const app;
    auto const closed = waitForEditor();
    ASSERT_TRUE(closed.has_value()) << "no editor window of 410 pixels' height";
    ASSERT_EQ(closed->width, 466) << "the pane was stored closed";
    editor = *closed;
    waitForEveryControl(editor);

    auto const& button = buttonLayouts.at(kPaneButton);
    moveTo({static_cast<int>(button.x + button.width / 2), static_cast<int>(button.y + button.height / 2)});
    ASSERT_EQ(run("xdotool click 1"), 0);
    std::optional<ScreenArea> open;
    for (int i = 0; i < 100 && !open; ++i, pause(100))
        open = findWindow(display, DefaultRootWindow(display), 410, {826});
    ASSERT_TRUE(open.has_value()) << "the pane button did not open the pane";
    editor = *open;

    auto const area = filterDisplay();
    juce::Point<float> const start(static_cast<float>(area.getX()) + kLowerHandleX, static_cast<float>(area.getCentreY()));
    // The circle in the band's colour, read from the middle of its upper half.
    auto const opened = shotWhen([&](juce::Image const& shot) {
        handleInk = shot.getPixelAt(juce::roundToInt(start.x), juce::roundToInt(start.y - 12.0f));
        return channelDistance(handleInk, lightColourOf(24)) <= kLevels;
    });
    save(opened, "standalone-band-handle-opened");
    ASSERT_LE(channelDistance(handleInk, lightColourOf(24)), kLevels)
        << "no handle in the colour of " << parameterDefinitions[24].name << " at the lower band";

    // Up by a fifth of the display: the resonance rises and the curve peaks at the band's frequency.
    auto const raised = start.translated(0.0f, -static_cast<float>(area.getHeight()) / 5.0f).roundToInt();
    drag(start.roundToInt(), raised);
    std::optional<juce::Point<float>> before;
    auto const peaked = settledCircle(raised.x, before, [&](juce::Image const&, juce::Point<float> centre) {
        return std::abs(centre.y - static_cast<float>(raised.y)) <= kPixels;
    });
    save(peaked, "standalone-band-handle-raised");
    ASSERT_TRUE(before.has_value()) << "no raised handle";
    EXPECT_NEAR(before->x, start.x, kPixels);
    EXPECT_NEAR(before->y, static_cast<float>(raised.y), kPixels);

    // The peak's rising flank, a little above the flat part of the curve,
    // below the circle and left of it.
    int const flankRow = area.getCentreY() - 8;
    auto const flankBefore = firstInkFromLeft(peaked, handleInk, area, flankRow);
    ASSERT_TRUE(flankBefore.has_value()) << "no curve rising to the peak";
    EXPECT_LT(static_cast<float>(*flankBefore), before->x - kHandleRadius);

    drag(before->roundToInt(), before->translated(40.0f, 0.0f).roundToInt());
    std::optional<juce::Point<float>> after;
    std::optional<int> flankAfter;
    auto const moved = settledCircle(juce::roundToInt(before->x) + 40, after, [&](juce::Image const& shot, juce::Point<float> centre) {
        // The curve is drawn in the panel's own frame step, the circle by its control.
        flankAfter = firstInkFromLeft(shot, handleInk, area, flankRow);
        return std::abs(centre.x - before->x - 40.0f) <= kPixels && flankAfter
               && std::abs(*flankAfter - *flankBefore - 40) <= kPixels;
    });
    save(moved, "standalone-band-handle-dragged");
    ASSERT_TRUE(after.has_value()) << "no handle 40 px to the right";
    EXPECT_NEAR(after->x - before->x, 40.0f, kPixels);
    EXPECT_NEAR(after->y, before->y, kPixels);
    ASSERT_TRUE(flankAfter.has_value()) << "no curve rising to the peak";
    EXPECT_NEAR(static_cast<float>(*flankAfter - *flankBefore), 40.0f, kPixels);

    // Where the circle was, above the curve's new flank, nothing of its colour is left.
    EXPECT_FALSE(isInk(moved.getPixelAt(juce::roundToInt(before->x), juce::roundToInt(before->y - 12.0f)), handleInk))
        << "the circle stayed behind";
}

INSTANTIATE_TEST_SUITE_P(Pane, StandaloneBandHandleTest, ::testing::Values(false),
                         [](auto const&) { return "StoredClosed"; });

} // namespace standalone_band_handle_test
