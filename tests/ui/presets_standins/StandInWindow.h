#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

    /**
        A press and release at a point in the window's coordinates: the left
        button unless `modifiers` names another, with the keys in `modifiers`
        held throughout.
    */
    void click(juce::Point<int> at, int modifiers = 0)
    {
        auto const p = at.toFloat();
        int const keys = modifiers & ~juce::ModifierKeys::allMouseButtonModifiers;
        int const button = (modifiers & juce::ModifierKeys::allMouseButtonModifiers) != 0
                               ? modifiers & juce::ModifierKeys::allMouseButtonModifiers
                               : juce::ModifierKeys::leftButtonModifier;
        send(p, juce::ModifierKeys(keys));
        send(p, juce::ModifierKeys(keys | button));
        send(p, juce::ModifierKeys(keys));
        juce::ModifierKeys::currentModifiers = {};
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
    /** JUCE takes the keys of a mouse event from the current modifiers, as the window system sets them. */
    void send(juce::Point<float> at, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += 400);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};
