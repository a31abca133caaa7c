// The sketch control over the real filter parameters, in a window on the test
// display with a recording component as its sketch host: forwarding in the
// host's coordinates, the hit test of shown and hidden handles, the focus
// rule of a click, the tooltip with and without the value, setHandle and the
// focus ring; and its painter's rotated, clipped value text in raster images.

#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/controls/WMKSketchControl.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace sketch_control_test {

namespace
{

// The registration runs during static initialisation, before any test starts, and googletest takes
// ownership of the environment, so nothing here deletes it.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

using text_style_test_support::Raster;
constexpr int left = juce::ModifierKeys::leftButtonModifier;

/** Records every mouse event it receives: its kind, position and the component it is relative to. */
struct RecordingHost : juce::Component
{
    struct Event
    {
        std::string kind;
        juce::Point<float> position;
        juce::Component* relativeTo;
    };

    // The position in a JUCE mouse event is relative to its eventComponent, so both are kept: a
    // position alone could not show whether a forwarded event had been converted to the host.
    void record(std::string kind, juce::MouseEvent const& e) { events.push_back({std::move(kind), e.position, e.eventComponent}); }
    void mouseMove(juce::MouseEvent const& e) override { record("move", e); }
    void mouseEnter(juce::MouseEvent const& e) override { record("enter", e); }
    void mouseExit(juce::MouseEvent const& e) override { record("exit", e); }
    void mouseDown(juce::MouseEvent const& e) override { record("down", e); }
    void mouseDrag(juce::MouseEvent const& e) override { record("drag", e); }
    void mouseUp(juce::MouseEvent const& e) override { record("up", e); }

    std::vector<std::string> kinds() const
    {
        std::vector<std::string> result;
        for (auto const& e : events)
            result.push_back(e.kind);
        return result;
    }

    std::vector<Event> events;
};

/**
    The control rig's window with a sketch host at (5, 7) and a sketch control
    over it at (10, 10), 200 × 150, whose handle is 40 × 20 at (30, 40).
*/
struct SketchRig
{
    // The rig's own control is hidden so that only the sketch control and the host can take the
    // mouse. The host is added before the control and therefore lies behind it, which is what
    // makes the forwarding and pass-through tests meaningful.
    explicit SketchRig(std::uint32_t index) : rig(index)
    {
        rig.control->setVisible(false);
        host.setBounds(5, 7, 300, 300);
        rig.editor.addAndMakeVisible(host);
        // The control receives a bare pointer to the host, so it must be gone before the host is.
        // The destructor resets it explicitly for that reason.
        control = std::make_unique<juce::WMKSketchControl>(rig.parameter, index, &host, rig.clocks.environment());
        control->setBounds(10, 10, 200, 150);
        rig.editor.addAndMakeVisible(*control);
        // The handle covers x 30 to 70 and y 40 to 60 of the control, with corners of radius 4.
        // The tests pick their points against these edges.
        control->setHandle({30.0f, 40.0f}, {40.0f, 20.0f}, 4.0f);
        control->updateAnimations(true);
    }

    ~SketchRig()
    {
        // The button is released and the pointer moved while the control still exists, so JUCE
        // finishes any press on a live component before the reset.
        rig.mouse({1.0f, 1.0f}, 0);
        control.reset();
    }

    /** A press and release at (x, y) of the control. */
    void clickAt(float x, float y, std::int64_t advanceMs = 600)
    {
        auto const p = rig.at(x, y);
        rig.mouse(p, 0, advanceMs);
        rig.mouse(p, left);
        rig.mouse(p, 0);
    }

    ControlRig rig;
    RecordingHost host;
    std::unique_ptr<juce::WMKSketchControl> control;
};

std::uint32_t filterFreqLow()
{
    return parameterNamed("Filter Freq Low");
}

// The description holds an empty JSON object, so it contributes no drawing of its own. The raster
// test relies on this when it treats every inked pixel as value text.
std::shared_ptr<juce::WMDrawingJSON> emptyDescription()
{
    auto description = std::make_shared<juce::WMDrawingJSON>();
    description->json.store(std::make_shared<nlohmann::json const>(nlohmann::json::object()));
    return description;
}

} // namespace

TEST(SketchControl, AnIndexAbove47IsRefused)
{
    auto const processor = makeControlTestProcessor();
    try
    {
        // 48 is the smallest index expected to be refused. Any other exception type is not caught
        // here and fails the test through googletest.
        juce::WMKSketchControl control(processor->getHostParameters()[0], 48, nullptr);
        FAIL() << "no exception";
    }
    catch (std::out_of_range const& e)
    {
        EXPECT_STREQ(e.what(), "array::at");
    }
}

TEST(SketchControl, EveryMouseEventReachesTheHostInTheHostsCoordinates)
{
    SketchRig s(filterFreqLow());
    // Control (x, y) is host (x + 5, y + 3).
    s.rig.mouse(s.rig.at(35.0f, 45.0f), 0);
    s.rig.mouse(s.rig.at(36.0f, 46.0f), 0);
    // The press stays at the position of the last move, so the host sees a down without a further
    // move in between.
    s.rig.mouse(s.rig.at(36.0f, 46.0f), left);
    s.rig.mouse(s.rig.at(50.0f, 52.0f), left, 400);
    s.rig.mouse(s.rig.at(50.0f, 52.0f), 0);
    // This point is inside the control's 200 × 150 bounds but off its handle. The hit test refuses
    // it, so the control gets an exit, which it forwards, and JUCE then finds the host beneath.
    s.rig.mouse(s.rig.at(150.0f, 120.0f), 0);

    // JUCE follows an enter with a move; once off the handle the pointer is over the host itself.
    std::vector<std::string> const expected{"enter", "move", "move", "down", "drag", "up", "exit", "enter", "move"};
    ASSERT_EQ(s.host.kinds(), expected);
    juce::Point<float> const at[] = {{40, 48}, {40, 48}, {41, 49}, {41, 49}, {55, 55}, {55, 55}, {155, 123}};
    // Only the first seven events are compared, because the last enter and move reach the host
    // straight from JUCE. The exit carries the pointer's new place: (150, 120) becomes (155, 123).
    for (std::size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(s.host.events[i].position, at[i]) << s.host.events[i].kind;
        EXPECT_EQ(s.host.events[i].relativeTo, &s.host) << s.host.events[i].kind;
    }
}

TEST(SketchControl, TheHitTestFollowsTheHandleAndItsHiddenFlag)
{
    SketchRig s(filterFreqLow());
    auto& painter = s.control->getSketchPainter();
    struct Case
    {
        bool hidden;
        bool passThrough;
        int x;
        int y;
        bool hit;
    };
    Case const cases[] = {
        {false, true, 50, 50, true},   {false, true, 20, 50, false}, // inside and beside the handle
        {false, true, 30, 40, false},                                // the rounded corner is cut off
        {true, true, 50, 50, false},                                 // hidden and passing through
        {true, false, 50, 50, true},   {true, false, 20, 50, false}, // hidden: still the handle's rectangle
    };
    for (auto const& c : cases)
    {
        // Both flags are set directly and the hit test is called without any mouse event, so each
        // row depends only on its own values and not on the order of the rows.
        painter.mHandleHidden = c.hidden;
        s.control->mPassThroughWhenHidden = c.passThrough;
        EXPECT_EQ(s.control->hitTest(c.x, c.y), c.hit)
            << "hidden " << c.hidden << " pass " << c.passThrough << " at " << c.x << ", " << c.y;
    }
    // The last rows leave the handle hidden, so the flag is cleared to make the next check about
    // size alone. The point (30, 50) lies exactly on the left edge of the zero-width handle.
    painter.mHandleHidden = false;
    s.control->setHandle({30.0f, 40.0f}, {0.0f, 20.0f}, 0.0f);
    EXPECT_FALSE(s.control->hitTest(30, 50)) << "an empty handle takes nothing";
}

TEST(SketchControl, AHiddenHandleLetsTheClickThroughToTheHost)
{
    SketchRig s(filterFreqLow());
    s.control->getSketchPainter().mHandleHidden = true;
    s.clickAt(50.0f, 50.0f);
    ASSERT_EQ(s.host.kinds(), (std::vector<std::string>{"enter", "move", "down", "up"}));
    // Event 2 is the down: (50, 50) of the control is (55, 53) of the host.
    EXPECT_EQ(s.host.events[2].position, juce::Point<float>(55.0f, 53.0f));
    // A click on a visible handle gives the host the same four kinds of event by forwarding, so
    // the list above cannot tell the two paths apart. The missing focus is what shows that the
    // control itself was not clicked.
    EXPECT_FALSE(s.control->hasKeyboardFocus(false));
}

TEST(SketchControl, ClicksGiveFocusByTheKeyboardFocusMode)
{
    struct Case
    {
        std::int32_t mode;
        bool doubleClick;
        bool focused;
    };
    for (auto const c : {Case{0, false, true}, Case{1, false, false}, Case{1, true, true}})
    {
        // Each case gets a fresh rig, so the focus, the click history and the host's event list
        // start clean.
        SketchRig s(filterFreqLow());
        s.control->mKeyFocusMode = c.mode;
        // As the editor sets it: a click focuses a control unless typed entry waits for a double click.
        s.control->setMouseClickGrabsKeyboardFocus(c.mode != 1);
        // The editor takes the focus first, so that an unfocused control can be told from a window
        // in which nothing has focus.
        s.rig.editor.grabKeyboardFocus();
        s.clickAt(50.0f, 50.0f);
        // The second click follows after 50 ms at the same point, which JUCE counts as a double
        // click. The pointer has not moved, so it adds only a down and an up: 2 + 2 × 2 = 6
        // events.
        if (c.doubleClick)
            s.clickAt(50.0f, 50.0f, 50);
        EXPECT_EQ(s.control->hasKeyboardFocus(false), c.focused) << c.mode << " " << c.doubleClick;
        EXPECT_EQ(s.rig.editor.hasKeyboardFocus(false), !c.focused) << "the editor keeps the focus otherwise";
        // enter, move, then down and up per click
        EXPECT_EQ(s.host.kinds().size(), c.doubleClick ? 6u : 4u) << "every click still reaches the host";
    }
}

TEST(SketchControl, GainingFocusBringsTheControlInFrontOfItsSiblings)
{
    SketchRig s(filterFreqLow());
    // The sibling is declared after the rig and so is destroyed first; a JUCE component takes
    // itself out of its parent when it is destroyed.
    juce::Component sibling;
    s.rig.editor.addAndMakeVisible(sibling);
    // A higher child index is nearer the front. The sibling was added last and starts in front,
    // and without this check the later comparison could pass with no reordering at all.
    ASSERT_LT(s.rig.editor.getIndexOfChildComponent(s.control.get()), s.rig.editor.getIndexOfChildComponent(&sibling));
    s.control->grabKeyboardFocus();
    EXPECT_GT(s.rig.editor.getIndexOfChildComponent(s.control.get()), s.rig.editor.getIndexOfChildComponent(&sibling));
    EXPECT_TRUE(s.control->hasKeyboardFocus(false));
}

TEST(SketchControl, TheTooltipShowsTheValueOnceAsked)
{
    SketchRig s(filterFreqLow());
    s.rig.show(125.0f);
    // The parameter's new value does not reach the control by itself in this test: it is handed
    // over here, and the forced update after it rebuilds the tooltip.
    s.control->setDisplayedValue(s.rig.parameter->getValue());
    s.control->updateAnimations(true);
    EXPECT_EQ(s.control->mTooltipText, "Filter Freq Low");

    s.control->mValueInTooltip = true;
    // The flag alone changes nothing visible; the tooltip text is rebuilt by the next forced
    // update.
    s.control->updateAnimations(true);
    juce::String const value = s.rig.parameter->getDisplayText(12, 125.0f);
    // The expected text comes from the parameter itself, so this check guards against both sides
    // being equally empty or wrong.
    EXPECT_TRUE(value.startsWith("125")) << value;
    EXPECT_EQ(s.control->mTooltipText, "Filter Freq Low: " + value);
}

TEST(SketchControl, SetHandleMovesTheFocusRingInTheDefaultColour)
{
    SketchRig s(filterFreqLow());
    auto const& record = parameterDefinitions[filterFreqLow()];
    s.control->applyDisplaySettings({0, 1}, false);
    s.control->setHandle({12.0f, 34.0f}, {20.0f, 22.0f}, 10.0f);
    // The ring is read after setHandle, which is what publishes the handle's new rectangle and
    // corner radius to it.
    auto ring = s.control->getFocusRing();
    EXPECT_EQ(ring->offset, 2.0f);
    EXPECT_EQ(ring->x, 12.0f);
    EXPECT_EQ(ring->y, 34.0f);
    EXPECT_EQ(ring->width, 20.0f);
    EXPECT_EQ(ring->height, 22.0f);
    EXPECT_EQ(ring->cornerRadius, 10.0f);
    EXPECT_TRUE(ring->visible);
    // The control's colour passes through 8 bits per channel, so the expected green is rounded the
    // same way: 0.5 × 255 = 127.5 rounds to 128, which gives 0.50196 and would miss the tolerance
    // if compared with 0.5.
    EXPECT_NEAR(ring->colour[1], std::nearbyint(record.accentColour[0].green * 255.0f) / 255.0f, 1e-6f)
        << "the default theme's colour in the dark theme too";
    auto const rect = s.control->getSketchPainter().mHandleRect.load();
    EXPECT_EQ(rect.x, 12.0f);
    EXPECT_EQ(rect.h, 22.0f);
    EXPECT_TRUE(s.control->mNeedsRepaint.load());

    // The published ring is copied, altered and set again rather than changed in place. The second
    // setHandle repeats the same rectangle, so the only cause of the move from y 34 to 33 is the
    // ring's shape.
    auto lined = *ring;
    lined.shape = 1;
    s.control->setFocusRing(lined);
    s.control->setHandle({12.0f, 34.0f}, {20.0f, 22.0f}, 10.0f);
    EXPECT_EQ(s.control->getFocusRing()->y, 33.0f) << "a ring that is neither shape 0 nor 2 sits a pixel higher";
}

TEST(SketchPainter, RotatedHandlesDrawTheirTextClippedToTheRotatedHandle)
{
    text_style_test_support::installFonts();
    SketchRig s(filterFreqLow());
    s.rig.show(125.0f);
    s.control->setDisplayedValue(s.rig.parameter->getValue());
    s.control->applyDisplaySettings({0, 0}, false);
    s.control->updateAnimations(true);
    auto& painter = s.control->getSketchPainter();
    painter.mDrawingFile = emptyDescription();
    // The handle's centre is (82, 72), and its half extents are 22 and 12. Both lambdas that check
    // pixels work from these numbers.
    float const x = 60.0f, y = 60.0f, w = 44.0f, h = 24.0f;
    s.control->setHandle({x, y}, {w, h}, 6.0f);

    int callbacks = 0;
    // The callback draws nothing and only counts, so it adds no ink to the images.
    painter.mDrawCallback = [&callbacks](SkCanvas*, juce::WMKSketchControl::ControlPainter*) { ++callbacks; };
    float const angle = juce::MathConstants<float>::pi / 4.0f;
    float const cx = x + w / 2, cy = y + h / 2;
    // Paints the control's 200 × 200 units at the given scale into a transparent raster. The angle
    // stays set on the painter after the call, and the saved image below depends on that.
    auto const render = [&](float scale, float a) {
        int const size = static_cast<int>(200 * scale);
        painter.mHandleAngle = a;
        Raster raster(size, size);
        raster.canvas()->scale(scale, scale);
        painter.paint(raster.canvas());
        return raster;
    };
    /** How many ink pixels of turned lie outside the handle turned by a. */
    auto const outsideHandle = [&](Raster const& turned, float scale, float a) {
        int outside = 0;
        for (int py = 0; py < turned.height(); ++py)
            for (int px = 0; px < turned.width(); ++px)
            {
                if (turned.alpha(px, py) == 0)
                    continue;
                // Half a pixel is added to sample at the pixel's centre, and the division by the
                // scale returns to control units: at scale 2, column 164 gives 82.25, a quarter
                // unit right of the centre.
                float const qx = (static_cast<float>(px) + 0.5f) / scale - cx;
                float const qy = (static_cast<float>(py) + 0.5f) / scale - cy;
                // This is the inverse rotation: it takes the point back into the handle's own
                // upright frame, where being inside is a plain comparison with the half extents.
                float const ux = std::cos(a) * qx + std::sin(a) * qy;
                float const uy = -std::sin(a) * qx + std::cos(a) * qy;
                // One raster pixel of slack, in control units, admits the antialiased edge of the
                // clip.
                float const margin = 1.0f / scale;
                outside += std::abs(ux) > w / 2 + margin || std::abs(uy) > h / 2 + margin ? 1 : 0;
            }
        return outside;
    };
    /** The share of turned's solid pixels whose point, turned back by a about the centre, is inked in level. */
    auto const matchShare = [&](Raster const& turned, Raster const& level, float scale, float a) {
        int solid = 0;
        int matched = 0;
        for (int py = 0; py < turned.height(); ++py)
            for (int px = 0; px < turned.width(); ++px)
            {
                // Faint edge pixels are skipped because they may fall beside the ink once turned
                // back, which would lower the share without any real mismatch.
                if (turned.alpha(px, py) < 128)
                    continue;
                ++solid;
                float const qx = (static_cast<float>(px) + 0.5f) / scale - cx;
                float const qy = (static_cast<float>(py) + 0.5f) / scale - cy;
                // The point is turned back about the centre and then scaled up again, because it
                // indexes the level raster, which has the same pixel size as the turned one.
                float const ux = (std::cos(a) * qx + std::sin(a) * qy + cx) * scale;
                float const uy = (-std::sin(a) * qx + std::cos(a) * qy + cy) * scale;
                int const lx = static_cast<int>(ux);
                int const ly = static_cast<int>(uy);
                bool const inside = lx >= 0 && ly >= 0 && lx < level.width() && ly < level.height();
                matched += inside && level.alpha(lx, ly) > 0 ? 1 : 0;
            }
        // A render without solid pixels scores 0 instead of dividing by zero, so missing text
        // fails the 0.85 threshold.
        return solid == 0 ? 0.0 : static_cast<double>(matched) / solid;
    };
    for (float const scale : {1.0f, 2.0f})
    {
        Raster const level = render(scale, 0.0f);
        Raster const turned = render(scale, angle);
        EXPECT_EQ(outsideHandle(level, scale, 0.0f), 0);
        EXPECT_EQ(outsideHandle(turned, scale, angle), 0) << "clipped to the turned handle";
        double const right = matchShare(turned, level, scale, angle);
        // Turning back by the opposite angle samples points 90 degrees away from the right ones.
        // The gap between the shares rules out ink that would match in either direction, such as a
        // filled blob.
        double const wrong = matchShare(turned, level, scale, -angle);
        EXPECT_GT(right, 0.85) << "the level text turned about the centre";
        EXPECT_GT(right - wrong, 0.25) << "and not the other way: " << right << " against " << wrong;

        int const size = static_cast<int>(200 * scale);
        // This raster is only saved for viewing. It shows the turned handle because the last
        // render left the angle at 45 degrees, and its paint counts towards the callbacks.
        Raster shown(size, size);
        shown.canvas()->drawColor(0xff404040u);
        shown.canvas()->scale(scale, scale);
        painter.paint(shown.canvas());
        text_style_test_support::savePng(shown, scale == 1.0f ? "sketch-rotated-text-1x" : "sketch-rotated-text-2x");
    }
    // Three paints at each of two scales: level, turned and the saved image.
    EXPECT_EQ(callbacks, 6);

    painter.mHandleHidden = true;
    Raster hidden(200, 200);
    painter.paint(hidden.canvas());
    EXPECT_EQ(callbacks, 6) << "a hidden handle draws neither its body nor its text";
    for (int py = 0; py < 200; ++py)
        for (int px = 0; px < 200; ++px)
            ASSERT_EQ(hidden.alpha(px, py), 0);
}

} // namespace sketch_control_test
