/*
 * Keeps the map of held keys in step with JUCE's key callbacks and calls the owner's keyDown and
 * keyUp hooks. A press runs through keyPressed to pressKey, which asks keyDown and stores the key
 * if it was consumed. A release is found in keyStateChanged by asking isKeyDown about the stored
 * keys, since JUCE does not say which key went up. The hooks may call back into this object, so
 * heldKeys is not walked with an iterator kept across a hook.
 */
#include "ui/toolkit/core/WMKKeyHandler.h"

#include <utility>

namespace juce
{

WMKKeyHandler::WMKKeyHandler(WMKWallClock clock, KeyDownQuery keyIsDown)
    : now(std::move(clock)), isKeyDown(std::move(keyIsDown))
{
}

bool WMKKeyHandler::keyPressed(KeyPress const& key, Component* originatingComponent)
{
    // JUCE calls this from the message loop, which in a plug-in is the host's.
    try
    {
        if (!isEventTarget(originatingComponent))
            return false;
        HeldKey event;
        event.key = key;
        event.time = now();
        event.pressTime = event.time;
        event.isRepeat = false;
        event.originatingComponent = originatingComponent;
        return pressKey(event);
    }
    catch (...)
    {
        return false;
    }
}

bool WMKKeyHandler::keyStateChanged(bool isKeyDownEvent, Component* originatingComponent)
{
    try
    {
        if (!isEventTarget(originatingComponent) || isKeyDownEvent)
            return false;

        bool consumed = false;
        for (auto entry = heldKeys.begin(); entry != heldKeys.end();)
        {
            int const keyCode = entry->first;
            if (isKeyDown(keyCode))
            {
                ++entry;
                continue;
            }
            // A copy, because keyUp may erase the entry; pressTime keeps the time of the press
            // beside the new release time.
            HeldKey release = entry->second;
            release.time = now();
            if (!consumed)
                consumed = keyUp(release);
            // keyUp may have pressed or released keys: find the place again by key code.
            heldKeys.erase(keyCode);
            entry = heldKeys.upper_bound(keyCode);
        }
        return consumed;
    }
    catch (...)
    {
        return false;
    }
}

bool WMKKeyHandler::pressKey(HeldKey event)
{
    int const keyCode = event.key.getKeyCode();
    if (heldKeys.count(keyCode) != 0)
    {
        if (swallowRepeats)
            return true;
        event.isRepeat = true;
    }
    keysReleased = false;
    // A refused repeat leaves the earlier record in the map, so its release still reaches keyUp.
    if (!keyDown(event))
        return false;
    if (keysReleased)
        return true;
    heldKeys.insert_or_assign(keyCode, event);
    return true;
}

void WMKKeyHandler::releaseAllKeys()
{
    keysReleased = true;
    std::map<int, HeldKey> released;
    released.swap(heldKeys);
    for (auto const& entry : released)
    {
        HeldKey release = entry.second;
        release.time = now();
        keyUp(release);
    }
}

void WMKKeyHandler::forgetAllKeys() noexcept
{
    keysReleased = true;
    heldKeys.clear();
}

bool WMKKeyHandler::keyDown(HeldKey&)
{
    return false;
}

bool WMKKeyHandler::keyUp(HeldKey&)
{
    return false;
}

bool WMKKeyHandler::isEventTarget(Component* component)
{
    // The cast goes across from the component to its key-handler part, and the address check turns
    // away another widget that has a handler of its own.
    return component != nullptr && dynamic_cast<WMKKeyHandler*>(component) == this;
}

} // namespace juce
