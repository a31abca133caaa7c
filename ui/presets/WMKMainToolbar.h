#pragma once

#include "dsp/core/QVLChecked.h"
#include "ui/presets/WMKToolbar.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{

/**
    The toolbar under the controls (kind 1, the buttons 4 to 11): undo and
    redo, the preset stepping buttons, the current preset's name on button 7
    and the A/B letters on 9 (A) and 11 (B).

    The name shows once both the modified flag and a name have been handed
    in, in regular type, or in italics while the preset is modified. The
    active A/B letter is the one in state 1.

    The editor owns it through a std::shared_ptr (it hands out shared
    references to itself). Message thread only.
*/
class WMKMainToolbar : public juce::WMKToolbar, public std::enable_shared_from_this<WMKMainToolbar>
{
public:
    /** compareLetter: the parameter manager's current A/B letter, 0 A, anything else B. */
    explicit WMKMainToolbar(int compareLetter);
    ~WMKMainToolbar() override;

    /**
        Button 4 to state 1 when undo is possible, else 0; button 5 likewise
        for redo; no animation. In state 0 they take no clicks. A missing
        button throws std::out_of_range("map::at:  key not found").
    */
    void setUndoRedoEnabled(bool canUndo, bool canRedo);

    /**
        Stores the name unless it equals the one held (then nothing happens,
        whatever force is) and refreshes the shown name, restarting button 7's
        press animation when force is set.
    */
    void setPresetName(juce::String const& name, bool force);

    /** Stores the modified flag (nothing when unchanged) and refreshes the shown name at once. */
    void setModified(bool modified);

    /** Shows the active letter: B (button 11 in state 1, 9 in state 0) when bActive, else A. */
    void setCompareState(bool bActive);

    /** The name the button shows; empty before the first refresh. */
    juce::String const& shownPresetName() const noexcept { return mShownPresetName; }
    /** Whether the shown name is marked modified. */
    bool shownPresetModified() const noexcept { return mShownPresetModified; }
    /** A name has been put on button 7. */
    bool presetShown() const noexcept { return mPresetShown; }

private:
    /** Puts the name on button 7 when both values exist and something changed, or force is set. */
    void refreshPresetName(bool force);

    QVLChecked<juce::String> mPresetName;
    QVLChecked<bool> mPresetModified;
    juce::String mShownPresetName;
    bool mShownPresetModified = false;
    bool mPresetShown = false;
};

} // namespace juce
