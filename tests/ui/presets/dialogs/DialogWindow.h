#pragma once

// A preset dialog in a real window on the test process's own X server, at
// the size the editor's modal viewer gives it: keys through the window's
// peer to the focused widget (unhandled, up its parents; Tab moves the
// focus), and mouse clicks through the peer, so hit testing, focus and the
// path an exception would take out of a JUCE callback are JUCE's own.

#include "tests/support/RunMessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace dialogs_test_support
{

class DialogWindow
{
public:
    explicit DialogWindow(juce::Component& dialog)
    {
        window.setBounds(40, 40, 466, 410);
        window.addToDesktop(0);
        window.setVisible(true);
        dialog.setBounds(0, 0, 466, 410);
        window.addAndMakeVisible(dialog);
    }

    ~DialogWindow()
    {
        juce::ModifierKeys::currentModifiers = {};
        window.removeFromDesktop();
    }

    DialogWindow(DialogWindow const&) = delete;
    DialogWindow& operator=(DialogWindow const&) = delete;

    /** Gives c the keyboard focus, waiting (up to three seconds) for the window to take it first. */
    bool focus(juce::Component& c)
    {
        return runMessageLoopUntil(
            [&c] {
                if (!c.hasKeyboardFocus(false))
                    c.grabKeyboardFocus();
                return c.hasKeyboardFocus(false);
            },
            3000);
    }

    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    /** One key through the peer, as the window system delivers it. */
    void key(int code, int modifiers = 0, juce::juce_wchar character = 0)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(modifiers);
        window.getPeer()->handleKeyPress(juce::KeyPress(code, juce::ModifierKeys(modifiers), character));
        juce::ModifierKeys::currentModifiers = {};
    }

    /** A left press and release at the centre of c (through the form's transforms). */
    void click(juce::Component& c)
    {
        auto const at = window.getLocalPoint(&c, c.getLocalBounds().getCentre()).toFloat();
        mouse(at, 0);
        mouse(at, juce::ModifierKeys::leftButtonModifier);
        mouse(at, 0);
    }

    juce::Component window;

private:
    void mouse(juce::Point<float> at, int buttons)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(buttons);
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                           juce::ModifierKeys(buttons), juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += 400);
        juce::ModifierKeys::currentModifiers = {};
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace dialogs_test_support
