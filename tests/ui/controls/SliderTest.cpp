// The slider over the real processor's parameters in a window on the test
// display: click targets, the fine step-wise drag, the small handle that
// grows, the handle's easing and placement; and its painter drawn into raster
// images at 1x and 2x, probed by region colour.

#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/controls/ControlRasterProbes.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/controls/WMKSlider.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace slider_test {

namespace
{
// Like other googletest environments it is registered during static initialisation and owned by
// the framework.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

using text_style_test_support::Raster;
using text_style_test_support::savePng;

constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int left = juce::ModifierKeys::leftButtonModifier;

/** The light colour of "Drive", "Tube Amount" and "Master Mix". */
constexpr std::uint32_t controlColour = 0xffc32266u;

/** A slider of the real processor in a window, with settable clocks and mouse events through the window's peer. */
struct SliderRig
{
    // The parameter's definition supplies the slider's size and thumb size during construction. A
    // test that alters a definition must therefore do so before it builds the rig, and declares
    // the scoped tables first so that they outlive the rig.
    explicit SliderRig(std::uint32_t index)
        : processor(makeControlTestProcessor()), editor(*processor), parameter(processor->getHostParameters()[index])
    {
        editor.setTopLeftPosition(20, 20);
        editor.addToDesktop(0);
        editor.setVisible(true);
        auto const& definition = parameterDefinitions[index];
        slider = std::make_unique<juce::WMKSlider>(parameter, index, 0,
                                                   static_cast<std::uint32_t>(definition.thumbSize),
                                                   clocks.environment());
        slider->setBounds(10, 10, static_cast<int>(definition.bounds.width),
                          static_cast<int>(definition.bounds.height));
        editor.addAndMakeVisible(*slider);
        // The painter gets its empty drawing description before the first settle, so no frame is
        // prepared from another one.
        slider->getSliderPainter()->mDrawingFile = emptyDescription();
        settle();
    }

    ~SliderRig()
    {
        // The point (1, 1) lies outside the slider, which starts at (10, 10), so this ends any
        // press and hover while the slider still exists. The current modifiers are global in JUCE
        // and would otherwise carry over into the next test.
        mouse({1.0f, 1.0f}, 0);
        juce::ModifierKeys::currentModifiers = {};
        slider.reset();
        editor.removeFromDesktop();
    }

    // An empty JSON object adds no drawing instructions, so the probed colours come from what the
    // painter draws without a description.
    static std::shared_ptr<juce::WMDrawingJSON> emptyDescription()
    {
        auto description = std::make_shared<juce::WMDrawingJSON>();
        description->json.store(std::make_shared<nlohmann::json const>(nlohmann::json::object()));
        return description;
    }

    float plain() const { return parameter->plainValue.load(); }

    // Goes through the parameter's normalised value and then lets the handle come to rest, so it
    // suits tests that look at the final state. A test that watches the easing sets the parameter
    // directly instead.
    void show(float plainValue)
    {
        parameter->setValue(parameterToNormalised(slider->getParameterIndex(), plainValue));
        settle();
    }

    /** Hands the value to the slider and runs frames and ticks until the handle rests. */
    void settle()
    {
        // The forced update starts from the new value; each round then advances the animations by
        // one frame and lets the control take up the result. The loop ends when an update reports
        // nothing left to do. The limit of 200 frames only prevents an endless loop and does not
        // itself fail the test.
        slider->setDisplayedValue(parameter->getValue());
        slider->updateAnimations(true);
        for (int frame = 0; frame < 200; ++frame)
        {
            for (auto& animation : slider->getSliderPainter()->animations)
                animation.advance();
            if (!slider->updateAnimations(false))
                break;
        }
    }

    // The peer takes positions in the window, which is the editor, so points of the slider are
    // converted first. With the slider at (10, 10), its (31, 225) becomes (41, 235).
    juce::Point<float> at(float x, float y) const
    {
        return editor.getLocalPoint(slider.get(), juce::Point<float>(x, y));
    }

    void mouse(juce::Point<float> position, int mods, std::int64_t advanceMs = 20)
    {
        // Event times come from this counter and not from the wall clock, so the gap between
        // clicks is exact however slowly the test runs.
        time += advanceMs;
        // The modifiers are set globally as well as passed with the event, so that code asking
        // JUCE for the current keys sees the same state as the event handler.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mods);
        editor.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                                           juce::ModifierKeys(mods), juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time);
    }

    /** A press at (x, y) of the slider with keys held, a move to each further point, and the release. */
    void press(float x, float y, int keys = 0) { mouse(at(x, y), keys, 600), mouse(at(x, y), keys | left); }
    // A move with the left button still down is a drag to JUCE. The keys must be given each time,
    // since leaving them out counts as letting them go.
    void dragTo(float x, float y, int keys = 0) { mouse(at(x, y), keys | left); }
    // Lets the button go wherever JUCE last saw the pointer, so the release adds no movement to
    // the drag. Keys may still be held during the release itself and are cleared afterwards.
    void release(int keys = 0)
    {
        time += 20;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(keys);
        auto const position = editor.getMouseXYRelative().toFloat();
        editor.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                                           juce::ModifierKeys(keys), juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time);
        juce::ModifierKeys::currentModifiers = {};
    }
    void click(float x, float y, int keys = 0)
    {
        // The press brings its own 600 ms pause, so successive clicks stay separate. The event
        // after it, without the left button, is the release at the same point.
        press(x, y, keys);
        mouse(at(x, y), keys);
        juce::ModifierKeys::currentModifiers = {};
    }

    /** The slider's painter drawn into a transparent raster at the scale, light theme. */
    Raster paint(float scale = 1.0f) const
    {
        // The raster grows with the scale while the canvas is scaled to match, so a probe at (x,
        // y) of the slider reads pixel (x × scale, y × scale). Painting runs no update, so the
        // control must have been settled beforehand.
        Raster raster(static_cast<int>(slider->getWidth() * scale), static_cast<int>(slider->getHeight() * scale));
        raster.canvas()->scale(scale, scale);
        slider->getSliderPainter()->paint(raster.canvas());
        return raster;
    }

    // Declared first and so destroyed last, because the slider is built on the environment these
    // clocks provide. The processor likewise precedes the editor, which is built from it, and the
    // parameter, which points into it.
    TestClocks clocks;
    std::unique_ptr<juce::WMKAudioProcessor> processor;
    ControlTestEditor editor;
    juce::WMKAudioParameter* parameter;
    std::unique_ptr<juce::WMKSlider> slider;
    // Starts at the present time and only moves forward, as each mouse event adds its gap.
    std::int64_t time = juce::Time::currentTimeMillis();
};

/** The unpremultiplied ARGB colour of a raster pixel. */
constexpr auto colourAt = &control_raster_probes::argb;
using control_raster_probes::near;

} // namespace

// ---- Click targets and drags

TEST(Slider, ClickTargetsSetTheirValueAtOnceUnlessCtrlIsHeld)
{
    SliderRig rig(parameterNamed("Drive"));
    rig.click(31.0f, 225.0f);
    EXPECT_EQ(rig.plain(), -100.0f);

    // The 50 target spans 61.75 to 77.75; with Ctrl the press drags from the handle centre instead.
    rig.show(0.0f);
    rig.click(31.0f, 70.0f);
    EXPECT_EQ(rig.plain(), 50.0f);
    // The value goes back to 0 between the clicks; otherwise the second one would start with the
    // 50 that the first one set.
    rig.show(0.0f);
    rig.click(31.0f, 70.0f, ctrl);
    // Without the target, the press counts as a distance from y 121: (121 − 70) / 207 = 0.246
    // above the middle, or about 49.3. That is near 50 but clearly not the target's value.
    float const expected = parameterFromNormalised(1, 0.5f + (121.0f - 70.0f) / 207.0f);
    EXPECT_NEAR(rig.plain(), expected, 0.6f);
    EXPECT_NE(rig.plain(), 50.0f);
}

TEST(Slider, TubeAmountTargetsAlongItsHorizontalScale)
{
    SliderRig rig(parameterNamed("Tube Amount"));
    // 50 is none of the three expected values, and each click expects a value other than the one
    // before, so no check can pass on a leftover.
    rig.show(50.0f);
    for (auto const& [x, value] : {std::pair{129.0f, 100.0f}, {16.0f, 0.0f}, {242.0f, 200.0f}})
    {
        // At y 5 the click is well above the handle, which is centred near y 31.5, so it can only
        // reach the targets.
        rig.click(x, 5.0f);
        EXPECT_EQ(rig.plain(), value) << "x " << x;
    }
}

TEST(Slider, APressOffTheTargetsAndTheHandleJumpsAndTheDragFollows)
{
    SliderRig rig(parameterNamed("Drive"));
    // y 134 lies between the targets ending at 129.5 and starting at 139.375; the handle rests at 111.5 to 131.5.
    rig.press(31.0f, 134.0f);
    float const jumped = rig.plain();
    // Pressing 13 px below y 121 gives 0.5 − 13 / 207 = 0.437, which is about −12.6.
    EXPECT_NEAR(jumped, parameterFromNormalised(1, 0.5f - 13.0f / 207.0f), 0.6f);
    rig.dragTo(31.0f, 114.0f);
    // The drag continues from the value the jump really produced, so the expectation is built on
    // that and not on the ideal one. Moving up 20 px adds 20 / 207 = 0.097 of the range, about 19,
    // and the result is then rounded to a standard step.
    float const dragged = parameterFromNormalised(1, parameterToNormalised(1, jumped) + 20.0f / 207.0f);
    EXPECT_EQ(rig.plain(), quantiseParameterValue(1, StepGranularity::standard, dragged));
    rig.release();
}

TEST(Slider, FineDragMovesInWholeStepsByTheirPixelSpan)
{
    // The track is stretched so that one fine step of "Drive" covers the wanted span.
    struct Case
    {
        float pixelsPerStep;
        float drag;
        int steps;
    };
    // At 0.4 px per step, 5 px give 5 steps and not the 12 that the track's spacing alone would
    // give. At 3 px per step, 8 px give one step and 9 px give two, so a step takes more travel
    // than its own spacing and unfinished steps are dropped, in both directions.
    for (auto const& c : {Case{0.4f, 5.0f, 5}, Case{3.0f, 9.0f, 2}, Case{3.0f, 8.0f, 1}, Case{3.0f, -9.0f, -2}})
    {
        ScopedDefinitionTables tables;
        // The size of a fine step is read from the parameter's own nudge, so the test follows the
        // definition.
        float const step = static_cast<float>(parameterNudge(1, true, 0.0f).numerator)
                           / static_cast<float>(parameterNudge(1, true, 0.0f).denominator);
        // The share of the whole range taken by one fine step. Dividing the wanted pixels by it
        // gives the track length: a share of 1/2000 at 0.4 px would need an 800 px track.
        float const span = parameterToNormalised(1, step) - parameterToNormalised(1, 0.0f);
        auto& drive = tables.definition(1);
        drive.trackSize.height = c.pixelsPerStep / span;
        // The stretched track is centred on y 121 again, so the value 0 stays under the press
        // however long the track becomes.
        drive.trackOrigin.y = 121.0f - drive.trackSize.height / 2.0f;
        SliderRig rig(1);
        // With Ctrl held the press skips the click targets and starts a drag from the handle, so
        // the value is still 0 when the movement begins.
        rig.press(31.0f, 121.0f, ctrl);
        rig.dragTo(31.0f, 121.0f - c.drag, ctrl);
        EXPECT_NEAR(rig.plain(), c.steps * step, 1e-4f) << c.pixelsPerStep << " px per step, drag " << c.drag;
        rig.release();
    }
}

TEST(Slider, DragEventsAfterAConsumedModifierClickAreIgnoredUntilTheRelease)
{
    SliderRig rig(parameterNamed("Drive"));
    rig.show(37.0f);
    // The press lands on the handle of value 37: 0.37 × 103.5 = 38.3 px above y 121, where 103.5
    // is half the track. With Alt and Shift the press flips the sign at once and is then used up.
    rig.press(31.0f, 121.0f - 0.37f * 103.5f, alt | shift);
    EXPECT_EQ(rig.plain(), -37.0f);
    rig.dragTo(31.0f, 60.0f, alt | shift);
    // A change of modifiers would re-anchor an ordinary drag; this one stays ignored.
    rig.dragTo(31.0f, 50.0f, shift);
    rig.dragTo(31.0f, 30.0f, shift);
    EXPECT_EQ(rig.plain(), -37.0f);
    rig.release();
    EXPECT_EQ(rig.parameter->gestureCounts[0], 0);

    // The handle has to travel to −37 before it can be grabbed there. The ordinary drag that
    // follows shows that the release ended the ignoring.
    rig.settle();
    rig.press(31.0f, rig.slider->getHandle().y + 10.0f);
    rig.dragTo(31.0f, rig.slider->getHandle().y - 10.0f);
    EXPECT_GT(rig.plain(), -37.0f);
    rig.release();
}

// ---- The handle

TEST(Slider, HandleEasesOverOneHundredMillisecondsAndFiftyWhileDragging)
{
    SliderRig rig(parameterNamed("Drive"));
    auto& easing = rig.slider->getSliderPainter()->animations[juce::WMKControl::valueAnimation];
    EXPECT_EQ(easing.durationMs.load(), 100.0f);

    float const restingY = rig.slider->getHandle().y;
    // The press is at the middle of the 20 px handle and the drag ends 50 px higher, so the handle
    // should come to rest at restingY − 50.
    rig.press(31.0f, restingY + 10.0f);
    rig.dragTo(31.0f, restingY - 40.0f);
    rig.slider->setDisplayedValue(rig.parameter->getValue());
    // The shorter duration is chosen by this update, while the button is still down; the press
    // alone does not have to change it.
    rig.slider->updateAnimations(false);
    EXPECT_EQ(easing.durationMs.load(), 50.0f);
    // One frame in, the handle is between where it was and where it goes.
    easing.advance();
    // Advancing the animation only moves its own value. The handle's rectangle follows on the
    // update, so it is read after this call.
    rig.slider->updateAnimations(false);
    float const easedY = rig.slider->getHandle().y;
    EXPECT_LT(easedY, restingY);
    EXPECT_GT(easedY, restingY - 50.0f);
    rig.release();
    rig.settle();
    // With the button up, the updates inside settle restore the longer duration.
    EXPECT_EQ(easing.durationMs.load(), 100.0f);
    // The value is rounded to steps, so the resting place may differ from the pointer's exact path
    // by a fraction of a pixel.
    EXPECT_NEAR(rig.slider->getHandle().y, restingY - 50.0f, 1.0f);
}

TEST(Slider, TicksThatOnlyMoveTheHandlePublishNoPainterData)
{
    SliderRig rig(parameterNamed("Drive"));
    auto& mover = rig.slider->getPainter()->mDataMover;
    auto& easing = rig.slider->getSliderPainter()->animations[juce::WMKControl::valueAnimation];
    // The value is set without show(), which would run the easing to its end before it could be
    // observed.
    rig.parameter->setValue(parameterToNormalised(rig.slider->getParameterIndex(), 80.0f));
    rig.slider->setDisplayedValue(rig.parameter->getValue());
    // The value's own tick publishes its text.
    EXPECT_TRUE(publishes(mover, [&] { rig.slider->updateAnimations(false); }));
    // The frames before the last, whose tick lands the handle and restates the rest.
    int frames = 0;
    // Each round advances first and ticks only if the animation is still running. The advance that
    // finishes it leaves the loop before its tick, so the publishing final tick is not counted.
    for (easing.advance(); frames < 200 && easing.running.load(); easing.advance(), ++frames)
        EXPECT_FALSE(publishes(mover, [&] { rig.slider->updateAnimations(false); })) << "frame " << frames;
    // Without this the loop could have run no round at all and the test would still pass.
    EXPECT_GT(frames, 1) << "the handle eased over several ticks";
}

TEST(Slider, ShiftPressExpandsTheSmallHandleAtOnceAndFocusLossCollapsesIt)
{
    SliderRig rig(parameterNamed("Tube Amount"));
    auto const resting = rig.slider->getHandle();
    EXPECT_EQ(resting.w, 14.0f);
    EXPECT_EQ(resting.h, 14.0f);
    // The handle is 14 wide, so its centre is 7 from its left edge, here at the track's middle.
    EXPECT_EQ(resting.x + 7.0f, 129.0f);

    // The slider needs the focus beforehand, because losing it is what collapses the handle
    // further down.
    rig.slider->grabKeyboardFocus();
    rig.press(129.0f, 31.5f, shift);
    ASSERT_TRUE(rig.slider->isExpanded());
    // The expanded state is set by the press itself, but the rectangle and the text flag only
    // change with the next update.
    rig.slider->updateAnimations(false);
    auto const expanded = rig.slider->getHandle();
    EXPECT_GT(expanded.w, 14.0f + 6.0f);
    EXPECT_GE(expanded.h, 19.0f);
    // The handle grows to both sides, so its centre stays where it was.
    EXPECT_NEAR(expanded.x + expanded.w / 2.0f, 129.0f, 0.01f);
    EXPECT_TRUE(rig.slider->getSliderPainter()->mShowText.load());
    rig.release(shift);

    // Moving the focus to the editor clears the expanded state immediately; the size again waits
    // for an update.
    rig.editor.grabKeyboardFocus();
    EXPECT_FALSE(rig.slider->isExpanded());
    rig.slider->updateAnimations(false);
    EXPECT_EQ(rig.slider->getHandle().w, 14.0f);
    EXPECT_EQ(rig.slider->getHandle().h, 14.0f);
    EXPECT_FALSE(rig.slider->getSliderPainter()->mShowText.load());
}

TEST(Slider, AKeyStepWhileFocusedExpandsTheSmallHandle)
{
    SliderRig rig(parameterNamed("Tube Amount"));
    rig.show(100.0f);
    rig.slider->grabKeyboardFocus();
    juce::KeyPress const up(juce::KeyPress::upKey);
    // The key handler learns which keys are held from the rig's environment and not from the
    // keyboard, so the key is entered there before the press is reported.
    rig.clocks.keysDown.insert(up.getKeyCode());
    // The qualified name selects this class's overload, which takes the originating component, and
    // calls it without virtual dispatch.
    rig.slider->juce::WMKKeyHandler::keyPressed(up, rig.slider.get());
    // The key is taken out before the state change is reported, so that the handler finds it
    // released and ends the step.
    rig.clocks.keysDown.erase(up.getKeyCode());
    rig.slider->juce::WMKKeyHandler::keyStateChanged(false, rig.slider.get());
    EXPECT_TRUE(rig.slider->isExpanded());
    EXPECT_GT(rig.plain(), 100.0f);
    EXPECT_EQ(rig.parameter->gestureCounts[1], 0);
}

TEST(Slider, InDoubleClickFocusModeTheReleaseCollapsesAnUnfocusedHandle)
{
    SliderRig rig(parameterNamed("Tube Amount"));
    rig.slider->mKeyFocusMode = 1;
    // As the editor sets it up in this mode: a click leaves the focus with the editor.
    rig.slider->setMouseClickGrabsKeyboardFocus(false);
    rig.press(129.0f, 31.5f, shift);
    EXPECT_TRUE(rig.slider->isExpanded());
    // The slider never had the focus, so no focus loss will come to collapse the handle and the
    // release has to do it. A focused slider keeps its large handle after the same release.
    rig.release(shift);
    EXPECT_FALSE(rig.slider->isExpanded());
}

TEST(Slider, TypedTextKeepsTheSmallHandleLarge)
{
    SliderRig rig(parameterNamed("Tube Amount"));
    rig.slider->grabKeyboardFocus();
    // No press and no Shift is involved: pending typed text alone is enough to enlarge the handle
    // and show its text.
    rig.slider->typeEntryCharacter('4');
    rig.slider->updateAnimations(false);
    EXPECT_GT(rig.slider->getHandle().w, 14.0f);
    EXPECT_TRUE(rig.slider->getSliderPainter()->mShowText.load());
}

TEST(Slider, ASmallHandleNearTheEndsIsPulledInsideByItsRing)
{
    // "Tube Amount" with side margins of 8 (track 8 to 234, control 242 wide): less than ring outset 2 + half
    // width, collapsed (7) and expanded alike, so the handle's ring stays inside the control at both ends.
    ScopedDefinitionTables tables;
    auto& tube = tables.definition(2);
    tube.trackOrigin.x = 8.0f;
    tube.bounds.width = 242.0f;
    SliderRig rig(2);
    // Both passes use the same rig. The second one expands the handle by a Shift press at its
    // centre and keeps the focus, so the handle stays large through the later changes of value.
    for (bool expanded : {false, true})
    {
        if (expanded)
        {
            rig.slider->grabKeyboardFocus();
            rig.press(rig.slider->getHandle().x + 7.0f, 31.5f, shift);
            rig.release(shift);
            ASSERT_TRUE(rig.slider->isExpanded());
        }
        rig.show(0.0f);
        // Unmoved, the collapsed handle would start at 8 − 7 = 1 and its ring at −1. It is pulled
        // in until the ring touches 0, which puts the handle at 2.
        EXPECT_NEAR(rig.slider->getHandle().x, 2.0f, 1e-3f) << expanded;
        rig.show(200.0f);
        auto const atMaximum = rig.slider->getHandle();
        // At the other end the collapsed handle would reach 234 + 7 = 241 and its ring 243. The
        // control is 242 wide, so the handle's right edge stops at 240.
        EXPECT_NEAR(atMaximum.x + atMaximum.w, 240.0f, 1e-3f) << expanded;
        // Half way there is nothing to pull.
        rig.show(100.0f);
        auto const middle = rig.slider->getHandle();
        EXPECT_NEAR(middle.x + middle.w / 2.0f, 8.0f + 113.0f, 1e-3f) << expanded;
    }
}

TEST(Slider, InvertedHorizontalSliderRunsFromTheOtherEnd)
{
    ScopedDefinitionTables tables;
    tables.definition(2).inverted = true;
    SliderRig rig(2);
    rig.show(200.0f);
    // The maximum now lies at the track's left end, x 16, and the handle starts half its width
    // before it.
    EXPECT_EQ(rig.slider->getHandle().x, 16.0f - 7.0f);
}

TEST(Slider, MasterMixHandleIsRotatedAboutItsCentreOnTheTrackLine)
{
    SliderRig rig(parameterNamed("Master Mix"));
    auto const handle = rig.slider->getHandle();
    EXPECT_EQ(handle.w, 40.0f);
    EXPECT_EQ(handle.h, 20.0f);
    auto const t = juce::WMKSlider::handleTransform(rig.slider->getGeometry(), true, handle.x, handle.w, handle.h, 50.0f);
    // The handle's rectangle is unrotated, and the transform alone turns it and places it on the
    // track line. That is why the centre is mapped before it is compared.
    auto const centre = juce::Point<float>(handle.x + 20.0f, handle.y + 10.0f).transformedBy(t);
    EXPECT_NEAR(centre.x, 266.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 25.0f, 1e-3f);
    // The first column of the matrix is the image of the x axis, so its angle is the rotation.
    EXPECT_NEAR(std::atan2(t.mat10, t.mat00), -44.0f * juce::MathConstants<float>::pi / 180.0f, 1e-5f);

    for (float scale : {1.0f, 2.0f})
    {
        Raster const raster = rig.paint(scale);
        savePng(raster, "slider-master-mix-" + std::to_string(static_cast<int>(scale)) + "x");
        auto const probe = [&](float x, float y) {
            return colourAt(raster, static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        // 8.5 px to either side of the centre across the leaning handle, clear of its value text: the body.
        EXPECT_TRUE(near(probe(266.0f + 8.5f * 0.695f, 25.0f + 8.5f * 0.719f), controlColour));
        // The long axis points along (0.719, −0.695), the cosine and sine of 44 degrees, so
        // (0.695, 0.719) runs across it. At 8.5 px the probes are inside the half height of 10.
        EXPECT_TRUE(near(probe(266.0f - 8.5f * 0.695f, 25.0f - 8.5f * 0.719f), controlColour));
        // 18 px along the unrotated long axis: outside the body.
        EXPECT_LT(raster.at(static_cast<int>(284 * scale), static_cast<int>(25 * scale)).a, 0x40);
    }
    // The hit test follows the rotation.
    EXPECT_TRUE(rig.slider->isInsideActiveArea({266.0f + 15.0f * 0.719f, 25.0f - 15.0f * 0.695f}));
    // The point before it lies 15 px along the leaning axis, within the half length of 20, while
    // this one would be a hit only if the rotation were ignored.
    EXPECT_FALSE(rig.slider->isInsideActiveArea({284.0f, 25.0f}));
}

TEST(Slider, StylesSetTheRingOutsetShapeAndColour)
{
    struct Case
    {
        std::int32_t style;
        float outset;
        std::int32_t shape;
    };
    for (auto const& c : {Case{0, 3.0f, 0}, Case{1, 3.0f, 0}, Case{10, 2.0f, 0}, Case{11, 1.0f, 3}})
    {
        ScopedDefinitionTables tables;
        // The style is written before the rig is built, and the scoped tables put the definition
        // back at the end of each round.
        tables.definition(1).style = c.style;
        SliderRig rig(1);
        auto const ring = *rig.slider->getFocusRing();
        auto const handle = rig.slider->getHandle();
        EXPECT_EQ(ring.offset, c.outset) << c.style;
        EXPECT_EQ(ring.shape, c.shape) << c.style;
        EXPECT_TRUE(ring.visible) << c.style;
        // A ring of shape 3 sits one pixel above the handle's rectangle, while shape 0 starts at
        // the same y.
        EXPECT_EQ(ring.y, c.shape == 3 ? handle.y - 1.0f : handle.y) << c.style;
        EXPECT_EQ(ring.width, handle.w) << c.style;
        EXPECT_NEAR(ring.colour[0], 0xc3 / 255.0f, 1e-6f) << c.style;
        EXPECT_EQ(ring.colour[3], 1.0f) << c.style;
        auto const t = juce::WMKSlider::handleTransform(rig.slider->getGeometry(), true, handle.x, handle.w, handle.h,
                                                        static_cast<float>(rig.slider->getHeight()));
        // The ring must be turned and placed by the same transform as the handle, or it would
        // drift away from it; the horizontal offset stands for the whole matrix here.
        EXPECT_EQ(ring.transform[2], t.mat02) << c.style;
    }
}

TEST(Slider, TheSmallHandlesTooltipNamesTheQuantisedValue)
{
    SliderRig rig(parameterNamed("Tube Amount"));
    rig.show(37.0f);
    EXPECT_EQ(rig.slider->mTooltipText, "Tube Amount: " + rig.parameter->getDisplayText(12, 37.0f));
}

TEST(SliderSeen, OutlinedAndValueLineStyles)
{
    {
        ScopedDefinitionTables tables;
        tables.definition(1).style = 1;
        SliderRig rig(1);
        // The body colour is looked up from the painter's own scaffold, and the probe then expects
        // it with an alpha of 0xbf, about three quarters opaque.
        std::uint32_t const body = rig.slider->getSliderPainter()->scaffold->findColour(0x300000B);
        for (float scale : {1.0f, 2.0f})
        {
            Raster const raster = rig.paint(scale);
            savePng(raster, "slider-style-1-" + std::to_string(static_cast<int>(scale)) + "x");
            EXPECT_TRUE(near(colourAt(raster, static_cast<int>(12 * scale), static_cast<int>(121 * scale)),
                             0xbf000000u | (body & 0x00ffffffu)))
                << scale;
            // The outline in the control colour: its outer half, just left of the handle's edge at x 9.
            std::uint32_t const outline = colourAt(raster, static_cast<int>(9 * scale) - 1, static_cast<int>(121 * scale));
            // The pixel is only partly covered, so its alpha is filled in before the colour is
            // compared. The separate alpha check makes sure there is ink at all.
            EXPECT_TRUE(near(outline | 0xff000000u, controlColour)) << scale;
            EXPECT_GT(outline >> 24, 0x20u) << scale;
        }
    }
    {
        ScopedDefinitionTables tables;
        tables.definition(1).style = 11;
        SliderRig rig(1);
        for (float scale : {1.0f, 2.0f})
        {
            Raster const raster = rig.paint(scale);
            savePng(raster, "slider-style-11-" + std::to_string(static_cast<int>(scale)) + "x");
            // The value line at the handle's middle, in the opaque control colour; no body, no shadow below it.
            EXPECT_TRUE(near(colourAt(raster, static_cast<int>(10 * scale), static_cast<int>(121 * scale)), controlColour))
                << scale;
            // y 129 is still inside the handle's rectangle, which ends at 131.5, so an ordinary
            // body would have coloured it.
            EXPECT_EQ(colourAt(raster, static_cast<int>(10 * scale), static_cast<int>(129 * scale)), 0u) << scale;
        }
    }
}

// ---- Seen

TEST(SliderSeen, DriveHandleBodyAndShadow)
{
    SliderRig rig(parameterNamed("Drive"));
    auto const handle = rig.slider->getHandle();
    // The x of a vertical slider's handle is relative to the track line at 31.5: the handle starts
    // at −22.5, half its width to the left, which is 9 in the slider.
    EXPECT_EQ(handle.x + 31.5f, 9.0f);
    EXPECT_EQ(handle.y, 111.5f);
    EXPECT_EQ(handle.w, 45.0f);
    EXPECT_EQ(handle.h, 20.0f);
    for (float scale : {1.0f, 2.0f})
    {
        Raster const raster = rig.paint(scale);
        savePng(raster, "slider-drive-" + std::to_string(static_cast<int>(scale)) + "x");
        auto const probe = [&](int x, int y) {
            return colourAt(raster, static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        // x 12 is just inside the left edge at 9, away from the value text in the middle.
        EXPECT_TRUE(near(probe(12, 121), controlColour)) << scale;
        // The handle ends at y 131.5, so this point 2.5 px below it can only show the shadow: pure
        // black, and at most 0x26 of 0xff opaque.
        std::uint32_t const shadow = probe(31, 134);
        EXPECT_EQ(shadow & 0x00ffffffu, 0u) << scale;
        EXPECT_GE(shadow >> 24, 1u) << scale;
        EXPECT_LE(shadow >> 24, 0x26u) << scale;
        EXPECT_EQ(probe(31, 160), 0u) << scale;
    }
}

TEST(SliderSeen, TubeAmountHandleAndItsExpandedValueText)
{
    SliderRig rig(parameterNamed("Tube Amount"));
    for (float scale : {1.0f, 2.0f})
    {
        Raster const raster = rig.paint(scale);
        savePng(raster, "slider-tube-amount-" + std::to_string(static_cast<int>(scale)) + "x");
        EXPECT_TRUE(near(colourAt(raster, static_cast<int>(129 * scale), static_cast<int>(31 * scale)), controlColour));
    }
    rig.slider->grabKeyboardFocus();
    rig.press(129.0f, 31.5f, shift);
    rig.release(shift);
    // The painter draws the state it was last given, so the expansion has to be settled before the
    // images are made.
    rig.settle();
    for (float scale : {1.0f, 2.0f})
    {
        Raster const raster = rig.paint(scale);
        savePng(raster, "slider-tube-amount-expanded-" + std::to_string(static_cast<int>(scale)) + "x");
        auto const handle = rig.slider->getHandle();
        // White value-text ink over the handle's colour.
        int inked = 0;
        // For a horizontal slider the handle's y is relative to the track line, so 31.5 is added
        // to reach raster rows.
        for (int y = static_cast<int>((handle.y + 31.5f) * scale); y < static_cast<int>((handle.y + handle.h + 31.5f) * scale); ++y)
            for (int x = static_cast<int>(handle.x * scale); x < static_cast<int>((handle.x + handle.w) * scale); ++x)
                inked += ((colourAt(raster, x, y) >> 8) & 0xffu) > 0xc0u ? 1 : 0;
        EXPECT_GT(inked, 4) << scale;
    }
}

} // namespace slider_test
