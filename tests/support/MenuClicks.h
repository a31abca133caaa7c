#pragma once

// Clicks on a shown popup menu on a real window (Xvfb), as JUCE's X event
// handling delivers them: menus poll the mouse rather than wait for events,
// and close when their process has no focused window.

#include "tests/support/RunMessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

/**
    Clicks the middle of `target`: the pointer moved there, the button state
    recorded in JUCE's current modifiers (which a menu polls), the press and
    the release sent through the window's peer, each held long enough for a
    menu's 20 Hz polling to see it. Message thread; returns the time of the
    press (juce::Time::getMillisecondCounterHiRes), 0 without a window.
*/
inline double clickThroughPeer(juce::Component& target)
{
    auto* const peer = target.getPeer();
    EXPECT_NE(peer, nullptr);
    if (peer == nullptr)
        return 0.0;
    auto const global = target.localPointToGlobal(target.getLocalBounds().getCentre());
    juce::Desktop::setMousePosition(global);
    auto const local = peer->globalToLocal(global.toFloat());
    auto send = [&](bool down) {
        auto& modifiers = juce::ModifierKeys::currentModifiers;
        modifiers = down ? modifiers.withFlags(juce::ModifierKeys::leftButtonModifier) : modifiers.withoutMouseButtons();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local, modifiers,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
        runMessageLoopUntil([] { return false; }, 150);
    };
    send(false);
    double const pressed = juce::Time::getMillisecondCounterHiRes();
    send(true);
    send(false);
    return pressed;
}

/**
    Makes a shown menu (the window of `row`, one of its rows) take clicks:
    without a window manager nothing gives the menu the input focus, and a
    menu whose process has no focused window closes at the first mouse event;
    a menu also ignores clicks in its first 250 ms. False when the window got
    no focus within two seconds.
*/
inline bool readyForClicks(juce::Component& row)
{
    auto* const peer = row.getPeer();
    if (peer == nullptr)
        return false;
    peer->grabFocus();
    if (!runMessageLoopUntil([peer] { return peer->isFocused(); }, 2000))
        return false;
    runMessageLoopUntil([] { return false; }, 300);
    return true;
}
