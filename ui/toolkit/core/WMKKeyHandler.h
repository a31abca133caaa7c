#pragma once

#include "dsp/core/WMKWallClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>

namespace juce
{

/**
    Turns JUCE's key callbacks into paired key-down and key-up events with
    wall-clock times, and remembers which keys its owner holds (message thread
    only).

    A mix-in of key-driven widgets: the owner derives from it, registers it on
    itself with addKeyListener, calls releaseAllKeys from its focusLost (and
    may call forgetAllKeys from its focusGained) and overrides keyDown, keyUp
    and, where needed, isEventTarget. A key is held
    from its first press that keyDown consumes until JUCE reports it up or the
    owner releases all keys; a press keyDown does not consume is not kept, so
    its release sends nothing. The destructor forgets held keys without keyUp.

    Whether a key is still down, and the time, come from two injected
    functions (JUCE's KeyPress::isKeyCurrentlyDown and the system wall clock in
    the product).
*/
class WMKKeyHandler : public KeyListener
{
public:
    /** One key event, and the record kept per held key. */
    struct HeldKey
    {
        KeyPress key;
        /** Wall-clock milliseconds of this event (press, repeat or release). */
        std::int64_t time = 0;
        /** Wall-clock milliseconds of the press or repeat that recorded the key; equals time in key-down events. */
        std::int64_t pressTime = 0;
        /** The key was already held when this press arrived. */
        bool isRepeat = false;
        /** The component on which JUCE raised the event. */
        Component* originatingComponent = nullptr;
    };

    /** Whether the key with this key code is still down. */
    using KeyDownQuery = std::function<bool(int keyCode)>;

    explicit WMKKeyHandler(WMKWallClock clock = systemWallClockMilliseconds,
                           KeyDownQuery keyIsDown = &KeyPress::isKeyCurrentlyDown);

    /**
        JUCE's press callback: for a target component, the press at the time
        now goes through pressKey. False for other components. An exception from
        a hook or the clock is not passed on to JUCE: the press counts as not
        consumed.
    */
    bool keyPressed(KeyPress const& key, Component* originatingComponent) override;

    /**
        JUCE's key-state callback. On a key going up (isKeyDown false) from a
        target component, every held key that is no longer down is forgotten,
        in ascending key-code order, each after a keyUp at the time now, until
        one keyUp returns true: later released keys are forgotten without keyUp.
        True when a keyUp returned true. A key going down sends nothing and
        returns false, as do other components. Exceptions are kept from JUCE
        as in keyPressed (the result is then false).
    */
    bool keyStateChanged(bool isKeyDown, Component* originatingComponent) override;

    /**
        The common press path (also for forwarding a key from another widget).
        A press of a held key is a repeat: with swallowRepeats it is consumed
        at once without keyDown; otherwise keyDown sees isRepeat. When keyDown
        consumes the press it is stored (a repeat replaces the whole record, so
        pressTime moves to the repeat), unless keyDown released all keys.
        Returns whether the press was consumed.
    */
    bool pressKey(HeldKey event);

    /**
        Forgets every held key, then sends keyUp for each, in ascending key-code
        order, at the time now (results ignored). The map is already empty
        while the keyUps run, so they may press or release keys again. An
        exception from keyUp leaves the keys after it without keyUp.
    */
    void releaseAllKeys();

    /**
        Forgets every held key without keyUp, for an owner that takes the
        focus afresh. Like releaseAllKeys, a press whose keyDown calls it is
        not stored.
    */
    void forgetAllKeys() noexcept;

    /** True when the owner consumed the key; the base consumes nothing. */
    virtual bool keyDown(HeldKey& event);

    /** True when the owner consumed the release; the base consumes nothing. */
    virtual bool keyUp(HeldKey& event);

    /** Whether events from the component are for this handler: by default, when the component is this handler's owner. */
    virtual bool isEventTarget(Component* component);

protected:
    /** Keys held now, by key code. */
    std::map<int, HeldKey> const& getHeldKeys() const noexcept { return heldKeys; }

    /** Repeats of held keys are consumed without keyDown; set by the owner. */
    bool swallowRepeats = false;

private:
    /** Raised by releaseAllKeys and forgetAllKeys, so that pressKey does not store a press whose keyDown released all keys. */
    bool keysReleased = false;
    std::map<int, HeldKey> heldKeys;
    WMKWallClock now;
    KeyDownQuery isKeyDown;
};

} // namespace juce
