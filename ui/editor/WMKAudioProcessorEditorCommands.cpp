/*
 * Turns clicks on the toolbars, the task buttons and the controls into actions on the processor,
 * the preset controller and the window. connectCommands ties their signals to handlers, which
 * switch on a button id and do nothing for an id without a case. An A/B action from a control is
 * passed on as the matching toolbar command, so both routes end in switchCompare. Stepped and
 * fixed window sizes meet in applyWindowScale, which records a size after it has been applied.
 */
#include "ui/editor/WMKAudioProcessorEditor.h"

#include "dsp/core/QVLCheckedLookup.h"
#include "dsp/core/QVLGuarded.h"
#include "definitions/ProductTables.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/controls/WMKControl.h"
#include "ui/editor/EditorWindowGeometry.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/resources/WMKAddressOpener.h"

#include <cmath>

namespace juce
{
namespace editor_commands_detail
{
/** The float just below 0.8: the smallest window size, asked for directly. */
constexpr float kSmallestScale = 0.79999995f;

/** The top-left corner of a button's rectangle in the editor at 100 %. */
Point<int> topLeftOf(WMTaskButtonId id)
{
    auto const& layout = checkedAt(buttonLayouts, static_cast<int>(id));
    return {static_cast<int>(layout.x), static_cast<int>(layout.y)};
}

/** The bottom-left corner of a button's rectangle in the editor at 100 %. */
Point<int> bottomLeftOf(WMTaskButtonId id)
{
    auto const& layout = checkedAt(buttonLayouts, static_cast<int>(id));
    return {static_cast<int>(layout.x), static_cast<int>(layout.y + layout.height)};
}

/** The prerelease page: the product page, "/prerelease/" and the plug-in code without its maker prefix. */
std::string prereleaseAddress()
{
    // substr throws std::out_of_range when the code has fewer than two characters;
    // handleTaskButton calls this inside its guard.
    return productPageAddress + "/prerelease/" + productCode.substr(2);
}
} // namespace editor_commands_detail

// The toolbars and mTaskButtons are dereferenced unchecked, so they must exist before this runs.
// Controls have to be in mControls by then too, as one added later gets no A/B connection.
void WMKAudioProcessorEditor::connectCommands()
{
    using namespace editor_commands_detail;
    // The casts to the shared base give both list entries one type, which the braced list needs
    // for its element type to be deduced.
    for (auto* toolbar : {static_cast<WMKToolbar*>(mMainToolbar.get()), static_cast<WMKToolbar*>(mBannerToolbar.get())})
    {
        for (auto const& [buttonId, button] : toolbar->mButtons)
        {
            // The lambdas capture this local by value, so each connection keeps its own id after
            // the loop has moved on.
            auto const id = static_cast<WMTaskButtonId>(buttonId);
            button->mClicked.connect(
                [this, id](unsigned state, unsigned) { handleToolbarCommand(id, static_cast<int>(state)); }, this);
            button->mAltClicked.connect([this, id](unsigned) { handleToolbarAltClick(id); }, this);
            button->mCommandClicked.connect([this, id](unsigned) { handleToolbarCommandClick(id); }, this);
        }
    }
    for (auto const& [buttonId, button] : mTaskButtons->mButtons)
    {
        auto const id = static_cast<WMTaskButtonId>(buttonId);
        button->mClicked.connect(
            [this, id](unsigned state, unsigned) { handleTaskButton(id, static_cast<int>(state)); }, this);
    }
    auto const abAction = [this](WMKControl::ABAction action) {
        handleControlABAction(static_cast<std::int32_t>(action));
    };
    for (auto const& control : mControls)
        if (control != nullptr)
            control->mABSignal.connect(abAction, this);
}

// Only the preset name button looks at value; the other commands ignore it, which is why
// handleControlABAction can pass 0.
void WMKAudioProcessorEditor::handleToolbarCommand(WMTaskButtonId id, int value)
{
    using namespace editor_commands_detail;
    // A button's signal runs inside the host's mouse handling: a failed command changes nothing more.
    QVLGuarded::run([&] {
        // The corner is looked up when a menu is about to be shown, so commands without a menu
        // never touch the layout table.
        auto const showAtButton = [&](PopupMenu menu) { showMenuAt(topLeftOf(id), menu); };
        switch (id)
        {
            case toolbarUndo: mProcessor.getUndoManager().undo(); break;
            case toolbarRedo: mProcessor.getUndoManager().redo(); break;
            case toolbarPreviousPreset: stepPreset(false); break;
            case toolbarNextPreset: stepPreset(true); break;
            case toolbarPresetName:
                // State 1 opens the preset browser; any other state closes the modal.
                if (value == 1)
                    applyModalState(modalPresetBrowser, true, {});
                else
                    closeModal();
                break;
            case toolbarCompareA:
            // Both letters run the same toggle. Which one was clicked is not passed on; the letter
            // to show comes back from switchABState.
            case toolbarCompareB: switchCompare(false); break;
            case toolbarCompareCopy: switchCompare(true); break;
            case bannerPreferences: showAtButton(buildPreferencesMenu()); break;
            case bannerDiagnostics: showAtButton(buildDiagnosticsMenu()); break;
            case bannerLanguage: showAtButton(buildLanguageMenu()); break;
            case bannerMidiLearn: showAtButton(buildMidiLearnMenu()); break;
            case bannerManual: openAddressInBrowser(manualAddress); break;
            case bannerCurrentSettings: openAddressInBrowser(currentSettingsUrl(mProcessor).toStdString()); break;
            case bannerLargerWindow: stepWindowSize(true); break;
            case bannerSmallerWindow: stepWindowSize(false); break;
            default: break;
        }
    });
}

void WMKAudioProcessorEditor::handleToolbarAltClick(WMTaskButtonId id)
{
    QVLGuarded::run([&] {
        switch (id)
        {
            case toolbarPresetName: resetToCurrentPreset(); break;
            case bannerLargerWindow:
            // Both size buttons share this reset. The two arguments state one size, as a factor
            // and as the percentage to be stored, and have to agree.
            case bannerSmallerWindow: applyWindowScale(1.0f, 100); break;
            default: break;
        }
    });
}

void WMKAudioProcessorEditor::handleToolbarCommandClick(WMTaskButtonId id)
{
    using namespace editor_commands_detail;
    QVLGuarded::run([&] {
        switch (id)
        {
            case bannerCurrentSettings: SystemClipboard::copyTextToClipboard(currentSettingsUrl(mProcessor)); break;
            case bannerLargerWindow: applyWindowScale(2.0f, 200); break;
            // In float arithmetic 80 * 0.01f also rounds to 0.79999995, so this click and a step
            // down to 80 % in stepWindowSize ask for exactly the same scale.
            case bannerSmallerWindow: applyWindowScale(kSmallestScale, 80); break;
            default: break;
        }
    });
}

void WMKAudioProcessorEditor::handleTaskButton(WMTaskButtonId id, int value)
{
    using namespace editor_commands_detail;
    QVLGuarded::run([&] {
        switch (id)
        {
            // Any nonzero state opens the pane and 0 closes it.
            case taskAdvancedControls: setAdvancedPaneOpen(value != 0, false); break;
            case taskShowPluginOptions: showControlContextMenu(bottomLeftOf(id), nullptr); break;
            case taskGetCurrentSettings: openAddressInBrowser(currentSettingsUrl(mProcessor).toStdString()); break;
            case taskPrereleaseVersion: openAddressInBrowser(prereleaseAddress()); break;
            default: break;
        }
    });
}

// Going through handleToolbarCommand gives a control's A/B action the same guard and the same
// toolbar update as a click on the compare buttons.
void WMKAudioProcessorEditor::handleControlABAction(std::int32_t action)
{
    switch (static_cast<WMKControl::ABAction>(action))
    {
        case WMKControl::ABAction::abSwitch: handleToolbarCommand(toolbarCompareA, 0); break;
        case WMKControl::ABAction::abCopy: handleToolbarCommand(toolbarCompareCopy, 0); break;
        default: break;
    }
}

void WMKAudioProcessorEditor::resetToCurrentPreset()
{
    auto const uuid = mPresetController->getLastPresetUuid();
    // The recorded preset may have been deleted, or the store holds no preset
    // at all: there is nothing to reload then, and the controller would throw.
    if (!mPresetController->findPresetIndex(uuid).isValid())
        return;
    mPresetController->selectPresetByUuid(uuid.toStdString());
}

void WMKAudioProcessorEditor::stepPreset(bool next)
{
    auto const current = mPresetController->getCurrentPreset();
    auto const count = static_cast<unsigned>(mPresetController->getPresets().size());
    // Without a valid current preset there is no position to step from. The count check also keeps
    // count - 1 below from wrapping round to the largest unsigned value.
    if (!current.isValid() || count == 0)
        return;
    unsigned const index = current.get();
    // Stepping wraps at both ends: with 5 presets, next from index 4 gives 0 and previous from
    // index 0 gives 4. With a single preset both directions select index 0 again.
    unsigned const target = next ? (index + 1 < count ? index + 1 : 0) : (index == 0 ? count - 1 : index - 1);
    mPresetController->selectPreset(target, true, true);
}

void WMKAudioProcessorEditor::switchCompare(bool copyToBoth)
{
    // The preset's uuid goes along with the switch. The returned number is the state now in force,
    // and the toolbar is set from it rather than from a guess made here.
    int const letter =
        mProcessor.getParameterManager().switchABState(mPresetController->getLastPresetUuid(), copyToBoth);
    mMainToolbar->setCompareState(letter != 0);
}

void WMKAudioProcessorEditor::stepWindowSize(bool larger)
{
    using namespace editor_window_detail;
    auto const limits = widthLimits(mProcessor.wrapperType);
    // The step starts from the stored percentage, not from the window's measured size. The base
    // width depends on whether the advanced pane is open, so the choices on offer can differ
    // between the two layouts.
    auto const choice = windowScaleChoices(static_cast<int>(mUserPrefs.mUIScale.value()),
                                           static_cast<unsigned>(limits.minimum), static_cast<unsigned>(limits.maximum),
                                           static_cast<unsigned>(baseWidth(mAdvancedPaneOpen)));
    // Rounding comes before the scale is derived, so the window and the stored preference describe
    // the same size: a choice of 110.4 becomes 110 and then a scale of about 1.1.
    auto const percent = static_cast<int>(std::lround(larger ? choice.larger : choice.smaller));
    applyWindowScale(static_cast<float>(percent) * 0.01f, percent);
}

// Expects percent to be scale times 100, as nothing here compares them. The size is tried first,
// and the preference and the look-and-feel's percentage are then updated together or not at all.
void WMKAudioProcessorEditor::applyWindowScale(float scale, int percent)
{
    // The host may keep another size; the stored size then stays the one it had.
    if (!applyWindowSize(mAdvancedPaneOpen, scale))
        return;
    mUserPrefs.mUIScale.set(percent);
    mLookAndFeel->lookAndFeel.mScalePercent.store(percent);
}
} // namespace juce
