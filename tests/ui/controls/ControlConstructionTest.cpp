// Construction of a control over the real processor's parameters.

#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/controls/WMKBlankControl.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace control_construction_test {

namespace
{
// GoogleTest takes ownership of the environment, so nothing here deletes it; the variable is there
// to make the registration run during static initialisation.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

// The pointer comes out of the processor's list, so each test declares the processor first and it
// outlives the controls built on it.
juce::WMKAudioParameter* parameterOf(juce::WMKAudioProcessor& processor, std::uint32_t index)
{
    return processor.getHostParameters()[index];
}
} // namespace

TEST(ControlConstruction, IndexBeyondTheTableFailsWithArrayAt)
{
    auto processor = makeControlTestProcessor();
    try
    {
        // The parameter is a valid one, so the index alone is at fault when the constructor
        // throws.
        juce::WMKBlankControl control(parameterOf(*processor, 0), 48);
        FAIL() << "index 48 was accepted";
    }
    catch (std::out_of_range const& e)
    {
        // This is the whole message libc++ gives for std::array::at; libstdc++ adds the index and
        // the size to its text.
        EXPECT_STREQ(e.what(), "array::at");
    }
}

TEST(ControlConstruction, ARecordsDerivedFlagsAndOptionsAreKept)
{
    auto processor = makeControlTestProcessor();
    struct Case
    {
        const char* name;
        bool bipolar;
        bool sketch;
    };
    Case const cases[] = {{"Drive", true, false}, {"Tube Amount", false, false}, {"Output Gain", true, false}};
    for (auto const& c : cases)
    {
        auto const index = parameterNamed(c.name);
        juce::WMKBlankControl control(parameterOf(*processor, index), index);
        EXPECT_EQ(control.getOptions().entryMode, juce::WMKControl::entryNone) << c.name;
        EXPECT_TRUE(control.getOptions().gestureHeldMouse) << c.name;
        EXPECT_TRUE(control.getWantsKeyboardFocus()) << c.name;
        EXPECT_EQ(control.mTooltipText, juce::String(c.name));
        EXPECT_EQ(control.getParameterIndex(), static_cast<int>(index));
        // Both sides are normalised values, as getValue() returns them, not plain units.
        EXPECT_EQ(control.mValue.load(), parameterOf(*processor, index)->getValue()) << c.name;
        EXPECT_TRUE(control.mPainterDataDirty.load()) << c.name;
        EXPECT_EQ(control.getPainter()->animations.size(), 7u);
        EXPECT_EQ(control.getPainter()->animations[juce::WMKControl::tapAnimation].durationMs.load(), 90.0f);
        EXPECT_EQ(control.getTapState(), nullptr);
        EXPECT_TRUE(control.isEnabled());
        // The expected flag is false for index 0 and true for every other index.
        EXPECT_EQ(control.getPainter()->mDataMover.read()->lockable, index != 0) << c.name;
    }
}

TEST(ControlConstruction, TheBlankControlHoldsOneMouseGestureFromPressToRelease)
{
    auto processor = makeControlTestProcessor();
    auto const index = parameterNamed("Drive");
    auto* parameter = parameterOf(*processor, index);
    GestureListener listener;
    parameter->addListener(&listener);
    ControlTestEditor editor(*processor);
    editor.addToDesktop(0);
    // Being on the desktop gives the editor the peer that send() passes its events to.
    editor.setVisible(true);
    juce::WMKBlankControl control(parameter, index);
    control.setBounds(10, 10, 63, 266);
    editor.addAndMakeVisible(control);
    auto const at = editor.getLocalPoint(&control, juce::Point<float>(30.0f, 100.0f));
    auto const time = juce::Time::currentTimeMillis();
    // Offsets are milliseconds from one fixed time. The event is handled before the call returns,
    // so the expectations can follow directly.
    auto send = [&](int mods, int offset) {
        editor.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(mods),
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time + offset);
    };
    send(0, 0);
    send(juce::ModifierKeys::leftButtonModifier, 600);
    EXPECT_TRUE(control.isDragging());
    // Slot 0 counts the gestures held by the mouse; arrow keys are counted in slot 1.
    EXPECT_EQ(parameter->gestureCounts[0], 1);
    EXPECT_EQ(listener.begins, 1);
    send(0, 620);
    EXPECT_EQ(parameter->gestureCounts[0], 0);
    EXPECT_EQ(listener.ends, 1);
    // The mouse did not move between press and release, so the gesture closes without a value
    // change.
    EXPECT_EQ(listener.changes, 0);
    // The listener is destroyed before the processor, so it must be unregistered while both still
    // exist.
    parameter->removeListener(&listener);
    editor.removeChildComponent(&control);
    editor.removeFromDesktop();
}

} // namespace control_construction_test
