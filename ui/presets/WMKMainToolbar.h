#pragma once

#include "dsp/core/QVLChecked.h"
#include "ui/presets/WMKToolbar.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{

/**
    The toolbar under the controls (kind 1, the buttons 4 to 11): undo and
    redo, the preset stepping buttons, the current preset's name on button 7
    and the A/B group: the letters on 9 (A) and 11 (B) with the copy button 10
    between them.

    The name shows once both the modified flag and a name have been handed
    in, as a paragraph of one line cut with "…", in regular type, or in
    italics while the preset is modified. A preset that becomes modified
    turns italic 300 ms after the first change reported (later changes within
    that time neither restart nor prolong the wait), so that a control being
    dragged does not flicker the name; one that becomes unmodified turns
    regular at once. The active A/B letter is the one in state 1; button 10
    shows and names the copy from the active slot to the other.

    The editor owns it through a std::shared_ptr (it hands out shared
    references to itself). Message thread only; the delayed refresh fires
    there too, and is stopped before anything else goes at destruction.
*/
class WMKMainToolbar : public juce::WMKToolbar, public std::enable_shared_from_this<WMKMainToolbar>
{
public:
    /** compareLetter: the parameter manager's current A/B letter, 0 A, anything else B. */
    explicit WMKMainToolbar(int compareLetter);
    ~WMKMainToolbar() override;

    /**
        Button 4 to state 1 when undo is possible, else 0; button 5 likewise
        for redo; no animation. In state 0 they show their dimmed glyph and
        take no clicks. A missing button throws
        std::out_of_range("map::at:  key not found").
    */
    void setUndoRedoEnabled(bool canUndo, bool canRedo);

    /**
        Stores the name unless it equals the one held (then nothing happens,
        whatever force is) and refreshes the shown name, restarting button 7's
        press animation when force is set.
    */
    void setPresetName(juce::String const& name, bool force);

    /**
        Stores the modified flag (nothing when unchanged). Before any name it
        stops there. A flag that became true on a shown name starts the
        300 ms refresh unless it is already pending; otherwise the name is
        refreshed at once.
    */
    void setModified(bool modified);

    /**
        Shows the active letter: B (button 11 in state 1, 9 in state 0) when
        bActive, else A; button 10 shows U+E208 with the tooltip "Copy B to A"
        for B, U+E207 with "Copy A to B" for A. No animation.
    */
    void setCompareState(bool bActive);

    /**
        Puts the name on button 7 in the theme's text colour when both the
        name and the flag exist and something changed since the last refresh,
        or force is set (which also restarts the press animation). Without
        both it draws nothing and throws nothing.
    */
    void refreshPresetName(bool force);

    /** Restyles the buttons for the new theme and draws the letters, the copy glyph and the name again. */
    void lookAndFeelChanged() override;

    /** The name the button shows; empty before the first refresh. */
    juce::String const& shownPresetName() const noexcept { return mShownPresetName; }
    /** Whether the shown name is set in italics. */
    bool shownPresetModified() const noexcept { return mShownPresetModified; }
    /** A name has been put on button 7 since construction or the last theme change. */
    bool presetShown() const noexcept { return mPresetShown; }
    /** The delayed refresh of a name that became modified is pending. */
    bool presetRefreshPending() const { return mPresetRefresh.isTimerRunning(); }

private:
    QVLChecked<juce::String> mPresetName;
    QVLChecked<bool> mPresetModified;
    juce::String mShownPresetName;
    bool mShownPresetModified = false;
    bool mPresetShown = false;
    /** Last, so that it goes first: its timer stops before the state it reads. */
    juce::WMKHelpers::AsyncFunction mPresetRefresh;
};

} // namespace juce
