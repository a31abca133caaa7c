#include "ui/presets/WMKMainToolbar.h"

#include "dsp/core/QVLCheckedLookup.h"
#include "ui/toolkit/text/WMKTextStyle.h"

namespace juce
{

namespace WMKMainToolbarDetail
{

/** The theme's foreground colour id. */
constexpr int foregroundColourId = 0x3000005;
/** Font ids of the name: regular, and italic for a modified preset. */
constexpr int regularFont = 0;
constexpr int italicFont = 1;
constexpr float nameSize = 14.0f;
constexpr float letterSize = 15.0f;

} // namespace WMKMainToolbarDetail

WMKMainToolbar::WMKMainToolbar(int compareLetter) : WMKToolbar(1)
{
    using namespace WMKMainToolbarDetail;
    std::uint32_t const foreground = scaffold->findColour(foregroundColourId);
    // Button 7 stays a click target without a name until the editor hands one in.
    checkedAt(mButtons, 9)->setText("A", juce::WMKTextStyle(regularFont, foreground, 1, 0xff111111, 0, letterSize), false);
    checkedAt(mButtons, 11)->setText("B", juce::WMKTextStyle(regularFont, foreground, 1, 0xff111111, 0, letterSize), false);
    setCompareState(compareLetter != 0);
}

WMKMainToolbar::~WMKMainToolbar() = default;

void WMKMainToolbar::setUndoRedoEnabled(bool canUndo, bool canRedo)
{
    auto& undo = *checkedAt(mButtons, 4);
    auto& redo = *checkedAt(mButtons, 5);
    undo.setState(canUndo ? 1 : 0, false);
    redo.setState(canRedo ? 1 : 0, false);
}

void WMKMainToolbar::setPresetName(juce::String const& name, bool force)
{
    if (mPresetName.isValid() && mPresetName.get() == name)
        return;
    mPresetName = name;
    refreshPresetName(force);
}

void WMKMainToolbar::setModified(bool modified)
{
    if (mPresetModified.isValid() && mPresetModified.get() == modified)
        return;
    mPresetModified = modified;
    refreshPresetName(false);
}

void WMKMainToolbar::setCompareState(bool bActive)
{
    checkedAt(mButtons, 9)->setState(bActive ? 0 : 1, false);
    checkedAt(mButtons, 11)->setState(bActive ? 1 : 0, false);
}

void WMKMainToolbar::refreshPresetName(bool force)
{
    using namespace WMKMainToolbarDetail;
    // Nothing shows until both the flag and a name have been handed in.
    if (!mPresetName.isValid() || !mPresetModified.isValid())
        return;
    juce::String const name = mPresetName.get();
    bool const modified = mPresetModified.get();
    if (mPresetShown && name == mShownPresetName && modified == mShownPresetModified && !force)
        return;
    mShownPresetName = name;
    mShownPresetModified = modified;
    mPresetShown = true;

    juce::WMKTextStyle const style(modified ? italicFont : regularFont, scaffold->findColour(foregroundColourId), 1,
                                   0xff111111, 0, nameSize);
    checkedAt(mButtons, 7)->setText(name.toStdString(), style, force);
}

} // namespace juce
