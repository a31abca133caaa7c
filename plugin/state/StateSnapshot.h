#pragma once

#include "plugin/state/WMKPresetSelection.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class WMKStateOwner;

/**
    A set of normalised parameter values with the preset that was selected
    and its modified flag (message thread). Applying it sets the values,
    reports them to the host and the listeners without any gesture, and puts
    the preset selection back.
*/
struct StateSnapshot
{
    struct Entry
    {
        int index;
        float value;
    };

    StateSnapshot(WMKStateOwner* owner, std::weak_ptr<WMKPresetSelection> controller)
        : processor(owner), presetController(std::move(controller))
    {
    }

    /** Appends all 48 current values in index order and records the uuid and the modified flag. */
    void capture(juce::String uuid);
    /** Sets every entry in list order, then restores the preset selection or the modified flag. */
    void apply() const;

    /** The recorded modified flag: the store's, or true without a live store. */
    static bool currentModifiedFlag(std::weak_ptr<WMKPresetSelection> const& controller);

    WMKStateOwner* processor;
    /** In the order added; an index may occur more than once. */
    std::vector<Entry> values;
    /** The preset to re-select on apply; empty for none. */
    juce::String presetUuid;
    bool modified = false;
    std::weak_ptr<WMKPresetSelection> presetController;
};
