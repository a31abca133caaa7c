// Pointer input of the control base: clicks, double clicks, modifier clicks,
// drags that change modifiers, the wheel and taps, each inside one gesture of
// its source, with the real processor's parameters and JUCE's event routing.

#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace control_pointer_test {

namespace
{
// The initialiser runs during static initialisation, so the environment is registered before any
// test starts. GoogleTest takes ownership of the pointer, so it must not be deleted here.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

// Plain int copies of the JUCE flags, so that buttons and keys can be joined with | into one
// argument. A mouse call whose flags hold no button is a hover, or the release when a button was
// down before.
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int right = juce::ModifierKeys::rightButtonModifier;

} // namespace

TEST(ControlPointer, ARightClickNeitherChangesTheValueNorStartsADrag)
{
    ControlRig rig(parameterNamed("Drive"));
    rig.show(37.0f);
    rig.mouse(rig.centre(), 0, 600);
    rig.mouse(rig.centre(), right);
    EXPECT_FALSE(rig.control->isDragging());
    // Moves 30 pixels with the right button still down. A drag that had started by mistake would
    // show up here as a changed value or an opened gesture.
    rig.mouse(rig.centre() + juce::Point<float>(0.0f, 30.0f), right);
    rig.mouse(rig.centre(), 0);
    EXPECT_EQ(rig.plain(), 37.0f);
    EXPECT_EQ(rig.listener.changes, 0);
    EXPECT_EQ(rig.listener.begins, 0);

    // A Ctrl click is an ordinary press: it starts a drag.
    rig.mouse(rig.centre(), ctrl | left, 600);
    EXPECT_TRUE(rig.control->isDragging());
    // Only the left button is released while Ctrl stays down. Losing the button is enough to end
    // the drag.
    rig.mouse(rig.centre(), ctrl);
    EXPECT_FALSE(rig.control->isDragging());
}

// Each row sets the focus mode and the learn flag, double clicks once, then checks focus, value
// and gesture balance. Drive resets from 37 to 0 only in the row with focus mode 0 and learning
// off. With mode 1 the double click takes focus and leaves the value alone.
TEST(ControlPointer, DoubleClicksTakeFocusResetOrCountAsSingleClicks)
{
    struct Case
    {
        const char* what;
        const char* parameter;
        std::int32_t keyFocusMode;
        bool learn;
        float start;
        bool focused;
        float after;
    };
    Case const cases[] = {
        {"typed entry on double click", "Drive", 1, false, 37.0f, true, 37.0f},
        {"also in MIDI-learn mode", "Drive", 1, true, 37.0f, true, 37.0f},
        {"not HQ Mode in MIDI-learn mode", "HQ Mode", 1, true, 1.0f, false, 1.0f},
        {"a continuous value resets", "Drive", 0, false, 37.0f, true, 0.0f},
        {"no reset in MIDI-learn mode", "Drive", 0, true, 37.0f, true, 37.0f},
        {"a choice takes it as a single click", "HQ Mode", 0, false, 1.0f, true, 1.0f},
    };
    for (auto const& c : cases)
    {
        ControlRig rig(parameterNamed(c.parameter));
        rig.control->mKeyFocusMode = c.keyFocusMode;
        // As the editor sets it: a click focuses a control unless typed entry waits for a double click.
        rig.control->setMouseClickGrabsKeyboardFocus(c.keyFocusMode != 1);
        rig.control->mMidiLearnMode = c.learn;
        rig.show(c.start);
        // Focus is parked on the editor first, so a focused control afterwards can only be the
        // work of the double click.
        rig.editor.grabKeyboardFocus();
        rig.doubleClick();
        // The false argument leaves child components out, so the control itself must hold the
        // focus.
        EXPECT_EQ(rig.control->hasKeyboardFocus(false), c.focused) << c.what;
        EXPECT_EQ(rig.plain(), c.after) << c.what;
        EXPECT_EQ(rig.openGestures(), 0) << c.what;
        // Compares the two counts rather than expecting one of each, because several rows change
        // nothing and may open no gesture.
        EXPECT_EQ(rig.listener.begins, rig.listener.ends) << c.what;
    }
}

// Alt resets to the default, 0 for Drive and 100 for Tube Amount. Alt with Shift negates, so 37
// becomes -37 on Drive, but on Tube Amount it gives the same 100 as the plain reset. Shift alone
// leaves the value as it was.
TEST(ControlPointer, ModifierClicksResetOrNegate)
{
    struct Case
    {
        const char* parameter;
        float start;
        int keys;
        float after;
    };
    Case const cases[] = {
        {"Drive", 37.0f, alt, 0.0f},
        {"Drive", 37.0f, alt | shift, -37.0f},
        {"Drive", 37.0f, shift, 37.0f},
        {"Tube Amount", 37.0f, alt | shift, 100.0f},
        {"Tube Amount", 37.0f, alt, 100.0f},
    };
    for (auto const& c : cases)
    {
        ControlRig rig(parameterNamed(c.parameter));
        rig.show(c.start);
        rig.click(c.keys);
        EXPECT_EQ(rig.plain(), c.after) << c.parameter << " keys " << c.keys;
        // The gesture count is derived from the row: a click that leaves the value alone must open
        // no gesture at all, not even an empty begin and end pair. A new row that starts at its
        // default would therefore expect zero.
        bool const changed = c.after != c.start;
        EXPECT_EQ(rig.listener.begins, changed ? 1 : 0) << c.parameter << " keys " << c.keys;
        EXPECT_EQ(rig.listener.ends, rig.listener.begins);
    }
}

TEST(ControlPointer, ChangingToCtrlDuringADragReanchorsAndContinuesFinely)
{
    // "Output Gain": standard steps of 1/2 dB, fine steps of 1/10 dB.
    std::uint32_t const drive = parameterNamed("Output Gain");
    ControlRig rig(drive);
    rig.show(0.0f);
    auto const start = rig.centre();
    float const height = parameterDefinitions[drive].trackSize.height;
    rig.mouse(start, left, 600);
    // Screen y grows downwards, so -40 is an upward drag. It adds 40 / height to the normalised
    // start of 0.5, which is where 0 dB lies, and the sum is then rounded to a standard step.
    rig.mouse(start + juce::Point<float>(0.0f, -40.0f), left);
    float const reached = rig.parameter->getValue();
    EXPECT_EQ(reached, quantiseNormalisedValue(drive, StepGranularity::standard, 0.5f + 40.0f / height));

    // The event that brings Ctrl moves nothing (sets nothing) and re-anchors at its position.
    int const changes = rig.listener.changes;
    // The pointer goes from -40 to -50 in the same event that adds Ctrl. Those 10 pixels are
    // dropped, and -50 becomes the new origin of the drag.
    rig.mouse(start + juce::Point<float>(0.0f, -50.0f), left | ctrl);
    EXPECT_EQ(rig.listener.changes, changes);
    EXPECT_EQ(rig.parameter->getValue(), reached);
    EXPECT_TRUE(rig.control->mDragRestarted);
    // Only the keyboard modifier is stored; the left button flag is not part of it.
    EXPECT_EQ(rig.control->mDragModifiers.get(), ctrl);
    EXPECT_EQ(rig.control->mDragStartValue.get(), reached);

    // Then fine mode from the value reached.
    rig.mouse(start + juce::Point<float>(0.0f, -53.0f), left | ctrl);
    // The distance counts from the new anchor: -50 to -53 is 3 pixels, added to the value already
    // reached. Measured from the original press it would be 53 pixels from 0.5.
    float const target = reached + 3.0f / height;
    float const fine = quantiseNormalisedValue(drive, StepGranularity::fine, target);
    // Guards the next check. If both granularities rounded the target to the same value, the test
    // could not tell fine mode from standard mode.
    ASSERT_NE(fine, quantiseNormalisedValue(drive, StepGranularity::standard, target));
    EXPECT_EQ(rig.parameter->getValue(), fine);
    rig.mouse(start + juce::Point<float>(0.0f, -53.0f), 0);
    EXPECT_FALSE(rig.control->isDragging());
}

// The second wheel argument is the time since the previous event in milliseconds and the third
// marks a smooth scroll. A pause of 150 still adds to the sum, 0.128 + 0.128 = 0.256, while 151
// drops it and leaves only the new 0.128.
TEST(ControlPointer, WheelEventsAccumulateWithinTheGapAndStartAgainAfterIt)
{
    ControlRig rig(parameterNamed("Drive"));
    rig.control->mWheelEnabled = true;
    float const small = 0.001f; // 0.128 per event, below the step threshold
    rig.wheel(small, 1000, true);
    EXPECT_FLOAT_EQ(rig.control->mWheelAccumulator.y, 0.128f);
    rig.wheel(small, 150, true);
    EXPECT_FLOAT_EQ(rig.control->mWheelAccumulator.y, 0.256f);
    rig.wheel(small, 151, true);
    EXPECT_FLOAT_EQ(rig.control->mWheelAccumulator.y, 0.128f);
    EXPECT_EQ(rig.listener.changes, 0);

    // Off without the preference, and in MIDI-learn mode.
    rig.control->mWheelEnabled = false;
    // A delta of 1.0 is far above what a step needs, so the missing change can only come from the
    // disabled wheel.
    rig.wheel(1.0f, 20);
    // The wheel is enabled again so that learn mode is the one condition left to block the next
    // event.
    rig.control->mWheelEnabled = true;
    rig.control->mMidiLearnMode = true;
    rig.wheel(1.0f, 20);
    EXPECT_EQ(rig.listener.changes, 0);
}

TEST(ControlPointer, NotchedWheelMovesTheValueInsideOneMouseGesture)
{
    std::uint32_t const drive = parameterNamed("Drive");
    ControlRig rig(drive);
    rig.control->mWheelEnabled = true;
    rig.show(0.0f);
    // A notched event is scaled by 25.6, against 128 for a smooth one, so 1 / 25.6 comes to
    // exactly one pixel of track and the value rises by 1 / height from 0.5.
    rig.wheel(1.0f / 25.6f, 1000); // one notch of one pixel
    float const height = parameterDefinitions[drive].trackSize.height;
    EXPECT_FLOAT_EQ(rig.parameter->getValue(), quantiseNormalisedValue(drive, StepGranularity::standard, 0.5f + 1.0f / height));
    EXPECT_EQ(rig.listener.begins, 1);
    EXPECT_EQ(rig.listener.ends, 1);
    // The step uses up the whole movement. A remainder left here would be carried into the next
    // event within the gap.
    EXPECT_EQ(rig.control->mWheelAccumulator.y, 0.0f);
}

TEST(ControlPointer, ModeListsStepAtMostOncePerGapAndFineScrollsNeedFourTimesTheMovement)
{
    std::uint32_t const tape = parameterNamed("Tape Mode");
    ASSERT_EQ(parameterDefinitions[tape].controlKind, ControlKind::modeMenu);
    // Counts the events up to the first change, on a fresh rig for each call so that no movement
    // carries over. A return of 0 means that 40 events were not enough, which matches neither
    // expected count.
    auto eventsToFirstStep = [&](int keys) {
        ControlRig rig(tape);
        rig.control->mWheelEnabled = true;
        rig.show(0.0f);
        for (int n = 1; n <= 40; ++n)
        {
            // Each smooth event adds 1 / 128 * 128 = 1 unit. The first comes after a long pause
            // and the rest 10 ms apart, inside the gap, so the units add up: the third event steps
            // normally, and the twelfth with Ctrl.
            rig.wheel(1.0f / 128.0f, n == 1 ? 1000 : 10, true, keys);
            if (rig.listener.changes > 0)
                return n;
        }
        return 0;
    };
    EXPECT_EQ(eventsToFirstStep(0), 3);
    EXPECT_EQ(eventsToFirstStep(ctrl), 12);

    ControlRig rig(tape);
    rig.control->mWheelEnabled = true;
    rig.show(0.0f);
    // A steady scroll of 20 ms events for 1 s, every event past the threshold.
    std::vector<std::int64_t> stepTimes;
    for (int n = 0; n < 50; ++n)
    {
        int const before = rig.listener.changes;
        // 0.05 * 128 = 6.4 units, more than the 3 that sufficed above, so only the time since the
        // last step can hold an event back.
        rig.wheel(0.05f, n == 0 ? 1000 : 20, true);
        rig.refresh();
        if (rig.listener.changes > before)
            stepTimes.push_back(rig.time);
    }
    // With fewer than two steps the loop below would compare nothing and the test would pass
    // without checking the spacing.
    ASSERT_GE(stepTimes.size(), 2u);
    for (std::size_t i = 1; i < stepTimes.size(); ++i)
        EXPECT_GE(stepTimes[i] - stepTimes[i - 1], 151) << i;
    EXPECT_EQ(rig.listener.begins, rig.listener.ends);
}

// Both runs send the same two upward events. From the minimum the first one steps, and the second,
// 20 ms later, is too early to step and stays in the accumulator. At the maximum there is nowhere
// to go, so the second leaves zero; a kept remainder could otherwise act on later scrolling.
TEST(ControlPointer, AtTheMaximumAFurtherUpwardScrollKeepsNoRemainder)
{
    std::uint32_t const tape = parameterNamed("Tape Mode");
    for (bool atMaximum : {false, true})
    {
        ControlRig rig(tape);
        rig.control->mWheelEnabled = true;
        rig.parameter->setValue(atMaximum ? 1.0f : 0.0f);
        rig.refresh();
        rig.wheel(0.05f, 1000, true); // steps (or tries to) and clears
        rig.wheel(0.05f, 20, true);   // within the gap: no step
        EXPECT_EQ(rig.control->mWheelAccumulator.y == 0.0f, atMaximum) << atMaximum;
    }
}

TEST(ControlPointer, TapIntervalsOfZeroOrBeyondTheLongestRestartTheSequence)
{
    std::uint32_t const frequency = 24;
    // Declared before the rig, so it is destroyed after it and the edited definition lasts as long
    // as the control that uses it. The edits are also made before the rig is built.
    ScopedDefinitionTables tables;
    auto& record = tables.definition(frequency);
    ASSERT_EQ(record.valueStyle, ValueStyle::hertz);
    record.tapFactor = 60.0f; // a tap interval of c seconds gives 60 / c Hz
    juce::WMKControl::ControlOptions options;
    options.tapTempo = true;
    ControlRig rig(frequency, options);
    rig.focus();
    // x = 60 / 20 Hz = 3, so the longest interval is 3.6 s.
    EXPECT_DOUBLE_EQ(rig.control->getTapState()->longestInterval, 3.6);
    rig.show(1000.0f);

    rig.type("t");
    // The clock has not moved, so the interval is 0 and cannot be turned into a frequency. The tap
    // sets nothing and counts as a new first tap.
    rig.type("t"); // interval 0
    EXPECT_EQ(rig.listener.changes, 0);
    EXPECT_DOUBLE_EQ(rig.control->getTapState()->firstTap, rig.clocks.wallMs * 0.001);

    // Half a second after the restarted first tap gives 60 / 0.5 = 120 Hz, set in one complete
    // gesture.
    rig.clocks.advance(500);
    rig.type("t");
    EXPECT_EQ(rig.plain(), 120.0f);
    EXPECT_EQ(rig.listener.begins, 1);
    EXPECT_EQ(rig.listener.ends, 1);
    EXPECT_TRUE(rig.control->animation(juce::WMKControl::tapAnimation).restartPending.load());

    // One millisecond past the limit. The tap starts a new sequence: the value stays at 120 and
    // the first tap moves to the present time.
    rig.clocks.advance(3601); // beyond 3.6 s
    rig.type("t");
    EXPECT_EQ(rig.plain(), 120.0f);
    EXPECT_DOUBLE_EQ(rig.control->getTapState()->firstTap, rig.clocks.wallMs * 0.001);

    // A second tap 0.25 s later, then a third that is smoothed toward the previous interval.
    rig.clocks.advance(250);
    rig.type("t");
    EXPECT_EQ(rig.plain(), 240.0f);
    rig.clocks.advance(500);
    rig.type("t");
    // The raw interval is 0.5 s and the previous one 0.25 s. The exponential is about 0.669, so
    // the result is 0.5 - 0.25 * 0.669, about 0.333 s, or roughly 180.4 Hz before fine rounding.
    // Without smoothing it would be 120 Hz.
    double const smoothed = 0.5 + (0.25 - 0.5) * std::exp(-1.2039728043259357 * 0.25 / 0.75);
    EXPECT_EQ(rig.plain(), quantiseParameterValue(frequency, StepGranularity::fine, static_cast<float>(60.0 / smoothed)));
}

// Source 0 stands for the mouse and wheel rows, 1 for the keyboard rows. Each action must change
// the value from 37 inside exactly one gesture, opened under the expected source.
TEST(ControlPointer, EveryChangeIsOneGestureOfItsSource)
{
    struct Case
    {
        const char* what;
        std::function<void(ControlRig&)> act;
        std::int32_t source;
    };
    int const up = juce::KeyPress::upKey;
    Case const cases[] = {
        {"double-click reset", [](ControlRig& r) { r.doubleClick(); }, 0},
        {"alt click", [](ControlRig& r) { r.click(alt); }, 0},
        {"notched wheel", [](ControlRig& r) { r.wheel(0.5f, 1000); }, 0},
        {"smooth wheel", [](ControlRig& r) { r.wheel(0.5f, 1000, true); }, 0},
        {"arrow key", [up](ControlRig& r) { r.focus(); r.press(juce::KeyPress(up)); r.release(up); }, 1},
        {"typed number", [](ControlRig& r) { r.focus(); r.type("12\r"); }, 1},
    };
    for (auto const& c : cases)
    {
        juce::WMKControl::ControlOptions options;
        options.entryMode = juce::WMKControl::entryNumber;
        ControlRig rig(parameterNamed("Drive"), options);
        rig.control->mWheelEnabled = true;
        rig.show(37.0f);
        std::vector<std::int32_t> sourcesSeen;
        // Looks at the open gestures at the very moment the value changes; after the action they
        // are closed again and the source could no longer be read.
        struct SourceProbe : juce::AudioProcessorParameter::Listener
        {
            // A local class cannot use the local variables of the enclosing function, so the
            // parameter and the result list are handed in as pointers. The probe owns neither.
            juce::WMKAudioParameter* parameter;
            std::vector<std::int32_t>* seen;
            void parameterValueChanged(int, float) override
            {
                for (auto const& [source, count] : parameter->gestureCounts)
                    if (count > 0)
                        seen->push_back(source);
            }
            void parameterGestureChanged(int, bool) override {}
        } probe;
        probe.parameter = rig.parameter;
        probe.seen = &sourcesSeen;
        rig.parameter->addListener(&probe);
        c.act(rig);
        // The probe is destroyed before the rig, so it has to be removed first or the parameter
        // would keep a dangling pointer.
        rig.parameter->removeListener(&probe);
        EXPECT_NE(rig.plain(), 37.0f) << c.what;
        EXPECT_EQ(rig.listener.begins, 1) << c.what;
        EXPECT_EQ(rig.listener.ends, 1) << c.what;
        EXPECT_EQ(rig.openGestures(), 0) << c.what;
        // One entry is added per open source and value callback. Equality with a single element
        // therefore also rules out a second callback and a second source open at the same time.
        EXPECT_EQ(sourcesSeen, std::vector<std::int32_t>{c.source}) << c.what;
    }
}

// Every action makes the listener throw from its value callback. The exception must not escape the
// action, and the gesture must still be closed, with the begin and end counts equal.
TEST(ControlPointer, AThrowingListenerLeavesNoGestureOpen)
{
    struct Case
    {
        const char* what;
        bool holdGesture;
        std::function<void(ControlRig&)> act;
    };
    Case const cases[] = {
        {"double-click reset", false, [](ControlRig& r) { r.doubleClick(); }},
        {"alt-click reset", false, [](ControlRig& r) { r.click(alt); }},
        {"alt-click reset in a held gesture", true, [](ControlRig& r) { r.click(alt); }},
        {"drag in a held gesture", true,
         [](ControlRig& r) {
             r.mouse(r.centre(), left, 600);
             r.mouse(r.centre() + juce::Point<float>(0.0f, -20.0f), left);
             r.mouse(r.centre() + juce::Point<float>(0.0f, -20.0f), 0);
         }},
        {"wheel", false, [](ControlRig& r) { r.wheel(0.5f, 1000); }},
        {"arrow key", false, [](ControlRig& r) {
             r.focus();
             r.press(juce::KeyPress(juce::KeyPress::upKey));
             r.release(juce::KeyPress::upKey);
         }},
    };
    for (auto const& c : cases)
    {
        juce::WMKControl::ControlOptions options;
        options.gestureHeldMouse = c.holdGesture;
        ControlRig rig(parameterNamed("Drive"), options);
        rig.control->mWheelEnabled = true;
        rig.show(37.0f);
        // Switched on after the starting value is set, so that only the action under test meets
        // the throwing listener.
        rig.listener.throwOnChange = true;
        c.act(rig);
        // Shows that the listener was really reached; without this, an action that did nothing
        // would pass the remaining checks.
        EXPECT_GT(rig.listener.changes, 0) << c.what;
        EXPECT_EQ(rig.openGestures(), 0) << c.what;
        EXPECT_EQ(rig.listener.begins, rig.listener.ends) << c.what;
        EXPECT_FALSE(rig.control->isDragging()) << c.what;
    }
}

TEST(ControlPointer, TooltipsShowInsideTheActiveAreaWhileEnabled)
{
    std::uint32_t const drive = parameterNamed("Drive");
    ControlRig rig(drive);
    auto const& track = parameterDefinitions[drive].trackOrigin;
    auto const& size = parameterDefinitions[drive].trackSize;
    auto const inside = rig.at(track.x + size.width * 0.5f, track.y + size.height * 0.5f);
    rig.mouse(inside, 0);
    EXPECT_FALSE(rig.control->mPublished) << "tooltips are off";
    rig.control->mTooltipsEnabled = true;
    // Moves one pixel, still inside the track, so that a fresh move event arrives with tooltips
    // enabled.
    rig.mouse(inside + juce::Point<float>(1.0f, 0.0f), 0);
    EXPECT_TRUE(rig.control->mPublished);
    EXPECT_EQ(rig.control->getTooltip(), "Drive");
    // Two units above the top edge of the track: leaving the area withdraws the tooltip and
    // empties its text.
    rig.mouse(rig.at(track.x + 1.0f, track.y - 2.0f), 0);
    EXPECT_FALSE(rig.control->mPublished);
    EXPECT_EQ(rig.control->getTooltip(), "");
    // A press withdraws it too.
    rig.mouse(inside, 0);
    EXPECT_TRUE(rig.control->mPublished);
    rig.mouse(inside, left);
    EXPECT_FALSE(rig.control->mPublished);
    // Lets the button go, so the rig is not torn down in the middle of a press.
    rig.mouse(inside, 0);
}

TEST(ControlPointer, ExcludedAreasRefuseTheHitTest)
{
    std::uint32_t const drive = parameterNamed("Drive");
    ScopedDefinitionTables tables;
    // The first area spans x 10 to 15 and y 20 to 25 with both ends included, so x = 16 is the
    // first free column. The second has no width; with inclusive edges alone it would still block
    // the line x = 0, which is why (0, 10) is tested below.
    tables.definition(drive).spareAreas = {{10.0f, 20.0f, 5.0f, 5.0f}, {0.0f, 0.0f, 0.0f, 30.0f}};
    ControlRig rig(drive);
    EXPECT_FALSE(rig.control->hitTest(10, 20));
    EXPECT_FALSE(rig.control->hitTest(15, 25)) << "edges are inside";
    EXPECT_TRUE(rig.control->hitTest(16, 25));
    EXPECT_TRUE(rig.control->hitTest(0, 10)) << "an area without width excludes nothing";
}

} // namespace control_pointer_test
