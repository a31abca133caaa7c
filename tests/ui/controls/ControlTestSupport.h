#pragma once

#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/support/GuiTestEnvironment.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"
#include "definitions/ParameterValueMapping.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

/** The controls' tests run in the shared GUI test environment. */
class ControlTestEnvironment : public GuiTestEnvironment
{
};

/** Counts the host gesture begins and ends of one parameter, and may throw on value changes. */
struct GestureListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float value) override
    {
        ++changes;
        values.push_back(value);
        if (throwOnChange)
            throw std::runtime_error("listener failure");
    }
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0;
    int ends = 0;
    int changes = 0;
    bool throwOnChange = false;
    std::vector<float> values;
};

/** A settable wall clock and steady clock shared by a control and its test. */
struct TestClocks
{
    std::int64_t wallMs = 1'000'000;
    std::chrono::steady_clock::time_point steady{std::chrono::seconds(1000)};
    std::set<int> keysDown;

    juce::WMKControl::Environment environment()
    {
        juce::WMKControl::Environment e;
        e.wallClock = [this] { return wallMs; };
        e.steadyClock = [this] { return steady; };
        e.keyIsDown = [this](int code) { return keysDown.count(code) > 0; };
        return e;
    }
    void advance(int ms)
    {
        wallMs += ms;
        steady += std::chrono::milliseconds(ms);
    }
};

/**
    Whether action publishes a new record through mover: what the painter's
    next read returns changes exactly when something was published.
*/
template <typename T, typename Action>
bool publishes(QVLDataMover<T>& mover, Action&& action)
{
    T const* const before = mover.read();
    action();
    return mover.read() != before;
}

/** The real processor without a DSP host: its 48 parameters are the ones the editor's controls use. */
inline std::unique_ptr<juce::WMKAudioProcessor> makeControlTestProcessor()
{
    return std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
}

/** The index of the parameter with this display name; fails the test when there is none. */
inline std::uint32_t parameterNamed(std::string const& name)
{
    for (std::uint32_t i = 0; i < 48; ++i)
        if (name == parameterDefinitions[i].name)
            return i;
    ADD_FAILURE() << "no parameter named " << name;
    return 0;
}

/**
    A control kind for tests: the base with a drag as the kinds do it (the
    press stores the anchor and start value, each drag event asks
    updateDragModifiers and then sets the value from the offset), and the
    protected state opened for inspection.
*/
class TestControl : public juce::WMKControl
{
public:
    using juce::WMKControl::WMKControl;
    using juce::WMKControl::mDragAnchor;
    using juce::WMKControl::mDragModifiers;
    using juce::WMKControl::mDragRestarted;
    using juce::WMKControl::mDragStartValue;
    using juce::WMKControl::mFocusTime;
    using juce::WMKControl::mKeysSuspended;
    using juce::WMKControl::mLastWheelStepTime;
    using juce::WMKControl::mMouseDownTime;
    using juce::WMKControl::mRequestedVisible;
    using juce::WMKControl::mTypeAheadPending;
    using juce::WMKControl::mWheelAccumulator;

    void mouseDown(juce::MouseEvent const& e) override
    {
        try
        {
            if (handleMouseDown(e))
                return;
            mDragAnchor = DragPoint{static_cast<std::int32_t>(e.position.x), static_cast<std::int32_t>(e.position.y)};
            mDragStartValue = mValue.load();
            handleModifierClick(e.mods.getRawFlags());
        }
        catch (...)
        {
        }
    }

    void mouseDrag(juce::MouseEvent const& e) override
    {
        try
        {
            ++dragEvents;
            if (updateDragModifiers(e.mods.getRawFlags(), e.mouseWasDraggedSinceMouseDown(), e.position))
                return;
            auto const anchor = mDragAnchor.get();
            Delta const delta{e.position.x - static_cast<float>(anchor.x), e.position.y - static_cast<float>(anchor.y)};
            float const v = setValueFromDrag(granularityFor(e.mods.getRawFlags()), mDragStartValue.get(), delta);
            setDisplayedValue(v);
        }
        catch (...)
        {
        }
    }

    void valueChanged() override { ++valueChanges; }
    void setEntryText(juce::String text) override { entryTexts.push_back(text); }

    juce::WMKAnimatedFloat& animation(std::size_t i) { return mPainter->animations.at(i); }
    juce::WMKControl::Painter::Data const& publishedData() { return *mPainter->mDataMover.read(); }

    int dragEvents = 0;
    int valueChanges = 0;
    std::vector<juce::String> entryTexts;
};

/** The editor window: an audio processor editor over the real processor that takes the keyboard focus. */
struct ControlTestEditor : juce::AudioProcessorEditor
{
    explicit ControlTestEditor(juce::AudioProcessor& p) : juce::AudioProcessorEditor(p)
    {
        setWantsKeyboardFocus(true);
        setSize(400, 400);
    }
};

/**
    One control of the real processor in a window on the test display, a
    listener counting the parameter's host gestures, settable clocks and the
    event helpers: mouse and wheel events go through the window's peer (so
    click counting and hit testing are JUCE's), keys through the control's
    key handler.
*/
struct ControlRig
{
    explicit ControlRig(std::uint32_t index, juce::WMKControl::ControlOptions options = {})
        : processor(makeControlTestProcessor()), editor(*processor), parameter(processor->getHostParameters()[index])
    {
        editor.setTopLeftPosition(20, 20);
        editor.addToDesktop(0);
        editor.setVisible(true);
        control = std::make_unique<TestControl>(parameter, index, options, clocks.environment());
        auto const& bounds = parameterDefinitions[index].bounds;
        control->setBounds(10, 10, static_cast<int>(bounds.width), static_cast<int>(bounds.height));
        editor.addAndMakeVisible(*control);
        control->updateFromParameterState();
        // The first tick clears the records' skip, as the editor's first tick does.
        control->updateAnimations(true);
        // One painted frame ends the construction runs, so every record starts the test stopped.
        for (std::size_t i = 0; i < 7; ++i)
            control->animation(i).advance();
        control->updateAnimations(true);
        parameter->addListener(&listener);
    }

    ~ControlRig()
    {
        parameter->removeListener(&listener);
        // No button stays down for the next rig's window.
        mouse({1.0f, 1.0f}, 0);
        juce::ModifierKeys::currentModifiers = {};
        control.reset();
        editor.removeFromDesktop();
    }

    /** The parameter's plain value as stored (snapped). */
    float plain() const { return parameter->plainValue.load(); }

    /** Sets the parameter's plain value and shows it, as the editor's refresh does. */
    void show(float plainValue)
    {
        parameter->setValue(parameterToNormalised(control->getParameterIndex(), plainValue));
        refresh();
    }
    /** Hands the parameter's value to the control, as the editor's tick does. */
    void refresh() { control->setDisplayedValue(parameter->getValue()); }

    int openGestures() const
    {
        int total = 0;
        for (auto const& [source, count] : parameter->gestureCounts)
            total += count;
        return total;
    }

    /** A point of the control in the window's coordinates. */
    juce::Point<float> at(float x, float y) const { return editor.getLocalPoint(control.get(), juce::Point<float>(x, y)); }
    juce::Point<float> centre() const { return at(control->getWidth() * 0.5f, control->getHeight() * 0.5f); }

    void mouse(juce::Point<float> position, int mods, std::int64_t advanceMs = 20)
    {
        time += advanceMs;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mods);
        editor.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                                           juce::ModifierKeys(mods), juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time);
    }

    /** A press and release at the control's centre with the keys held and the given button. */
    void click(int keys = 0, int button = juce::ModifierKeys::leftButtonModifier, std::int64_t advanceMs = 600)
    {
        mouse(centre(), keys, advanceMs);
        mouse(centre(), keys | button);
        mouse(centre(), keys);
        juce::ModifierKeys::currentModifiers = {};
    }

    void doubleClick(int keys = 0)
    {
        click(keys);
        click(keys, juce::ModifierKeys::leftButtonModifier, 50);
    }

    void wheel(float deltaY, std::int64_t advanceMs, bool smooth = false, int keys = 0, bool inertial = false)
    {
        time += advanceMs;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(keys);
        juce::MouseWheelDetails details{};
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = smooth;
        details.isInertial = inertial;
        editor.getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, centre(), time, details);
        juce::ModifierKeys::currentModifiers = {};
    }

    void focus()
    {
        control->grabKeyboardFocus();
        EXPECT_TRUE(control->hasKeyboardFocus(true)) << "the control did not get the keyboard focus";
    }

    /** A key press (or a repeat of a held key) through the key handler. */
    bool press(juce::KeyPress const& key)
    {
        clocks.keysDown.insert(key.getKeyCode());
        return control->juce::WMKKeyHandler::keyPressed(key, control.get());
    }
    bool release(int keyCode)
    {
        clocks.keysDown.erase(keyCode);
        return control->juce::WMKKeyHandler::keyStateChanged(false, control.get());
    }
    /** Types each character of text as a key press. */
    void type(std::string const& text)
    {
        for (char c : text)
        {
            juce::KeyPress const key(static_cast<int>(c), juce::ModifierKeys(), static_cast<juce::juce_wchar>(c));
            press(key);
            release(key.getKeyCode());
        }
    }

    TestClocks clocks;
    std::unique_ptr<juce::WMKAudioProcessor> processor;
    ControlTestEditor editor;
    juce::WMKAudioParameter* parameter;
    std::unique_ptr<TestControl> control;
    GestureListener listener;
    std::int64_t time = juce::Time::currentTimeMillis();
};
