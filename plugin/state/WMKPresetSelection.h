#pragma once

#include <juce_core/juce_core.h>

/**
    What undo, redo and A/B recall ask of the preset store after they have set
    the parameters (message thread). The preset store implements it; the
    parameter manager and its snapshots hold it by weak reference.
*/
class WMKPresetSelection
{
public:
    virtual ~WMKPresetSelection() = default;

    /** Whether the parameters differ from the current preset. */
    virtual bool isPresetModified() const = 0;
    /** Sets the modified flag and emits modifiedChanged, only when that changed it. */
    virtual void restoreModifiedFlag(bool modified) = 0;
    /** Re-selects the preset with this uuid without applying its values; nothing when no preset has it. */
    virtual void restorePresetSelection(juce::String uuid, bool modifiedFlag) = 0;
};
