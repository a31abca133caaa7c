#include "ui/presets/WMKMainToolbar.h"

#include "definitions/ProductTables.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "ui/toolkit/text/WMKParagraph.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <cmath>
#include <memory>

namespace juce
{

namespace WMKMainToolbarDetail
{

/** Font ids of the name: regular, and italic for a modified preset. */
constexpr int regularFont = 0;
constexpr int italicFont = 1;
constexpr int symbolsFont = 3;
constexpr float nameSize = 14.0f;
constexpr float copyGlyphSize = 17.0f;
/** The name keeps this much of button 7's width free, half on each side. */
constexpr float nameMargin = 20.0f;
/** Waiting this long before a modified name turns italic keeps a dragged control from flickering it. */
constexpr int modifiedDelayMs = 300;

constexpr int presetNameButton = 7;
constexpr int letterA = 9;
constexpr int copyButton = 10;
constexpr int letterB = 11;

/** U+E208 (copy B to A) and U+E207 (copy A to B) in UTF-8. */
constexpr char const* copyToA = "\xee\x88\x88";
constexpr char const* copyToB = "\xee\x88\x87";

} // namespace WMKMainToolbarDetail

WMKMainToolbar::WMKMainToolbar(int compareLetter)
    : WMKToolbar(1), mPresetRefresh([this] { refreshPresetName(false); })
{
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
    if (!mPresetName.isValid())
        return;
    if (modified && mPresetShown)
    {
        if (!mPresetRefresh.isTimerRunning())
            mPresetRefresh.startTimer(WMKMainToolbarDetail::modifiedDelayMs);
        return;
    }
    refreshPresetName(false);
}

void WMKMainToolbar::setCompareState(bool bActive)
{
    using namespace WMKMainToolbarDetail;
    auto& copy = *checkedAt(mButtons, copyButton);
    copy.setText(bActive ? copyToA : copyToB, centredStyle(symbolsFont, foregroundColour(), copyGlyphSize), false);
    checkedAt(mButtons, letterA)->setState(bActive ? 0 : 1, false);
    checkedAt(mButtons, letterB)->setState(bActive ? 1 : 0, false);
    copy.setTooltipText(bActive ? "Copy B to A" : "Copy A to B");
}

void WMKMainToolbar::refreshPresetName(bool force)
{
    using namespace WMKMainToolbarDetail;
    // Nothing shows until both the flag and a name have been handed in; the
    // editor's order (flag, then name) makes the name's arrival the first refresh.
    if (!mPresetName.isValid() || !mPresetModified.isValid())
        return;
    juce::String const name = mPresetName.get();
    bool const modified = mPresetModified.get();
    if (mPresetShown && name == mShownPresetName && modified == mShownPresetModified && !force)
        return;
    mShownPresetName = name;
    mShownPresetModified = modified;
    mPresetShown = true;

    juce::WMKTextStyle const style = centredStyle(modified ? italicFont : regularFont, foregroundColour(), nameSize);
    auto content = std::make_shared<juce::WMKTextButton::ButtonData>();
    content->paragraph = std::make_unique<juce::WMKParagraph>();
    content->paragraph->reset(true);
    content->paragraph->addText(name.toStdString(), style);
    // The row's width is the button's (resized places it so) and is known
    // before the toolbar has bounds.
    content->paragraph->layout(std::trunc(checkedAt(buttonLayouts, presetNameButton).width) - nameMargin);

    auto& button = *checkedAt(mButtons, presetNameButton);
    for (unsigned state = 0; state < button.numStates(); ++state)
        if (state != button.currentState())
            button.setStateData(state, content, false);
    button.setStateData(button.currentState(), content, force);
}

void WMKMainToolbar::lookAndFeelChanged()
{
    WMKToolbar::lookAndFeelChanged();
    // The letters' states say which slot is active; the theme change keeps it.
    setCompareState(checkedAt(mButtons, WMKMainToolbarDetail::letterA)->currentState() != 1);
    mPresetShown = false;
    refreshPresetName(false);
}

} // namespace juce
