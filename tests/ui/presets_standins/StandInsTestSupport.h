#pragma once

#include "tests/plugin/processor/ProcessorFixture.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>

/**
    JUCE's GUI side for the test run, with HOME and the XDG folders in a
    temporary folder, so the processor's preset store reads no user files.
    The process's own X server has the window manager's atoms before main.
*/
inline ::testing::Environment* const standInsEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProcessorEnvironment);

/**
    A window on the test display holding one component at the bounds the
    editor gives it, with mouse events sent through the window's peer, so hit
    testing, click interception and focus are JUCE's own.
*/
class StandInWindow
{
public:
    StandInWindow(juce::Component& content, juce::Rectangle<int> bounds)
    {
        window.setBounds(40, 40, 826, 410);
        window.addToDesktop(0);
        window.setVisible(true);
        window.setWantsKeyboardFocus(true);
        content.setBounds(bounds);
        window.addAndMakeVisible(content);
    }

    ~StandInWindow()
    {
        juce::ModifierKeys::currentModifiers = {};
        window.removeFromDesktop();
    }

    /** A left press and release at a point in the window's coordinates. */
    void click(juce::Point<int> at)
    {
        auto const p = at.toFloat();
        send(p, {});
        send(p, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
        send(p, {});
    }

    /** The centre of a component inside the window, in the window's coordinates. */
    juce::Point<int> centreOf(juce::Component const& component) const
    {
        return window.getLocalPoint(&component, component.getLocalBounds().getCentre());
    }

    /** Counts the mouse-downs that reach the window itself. */
    struct Window : juce::Component
    {
        void mouseDown(juce::MouseEvent const&) override { ++downs; }
        int downs = 0;
    };

    Window window;

private:
    void send(juce::Point<float> at, juce::ModifierKeys mods)
    {
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += 400);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};
