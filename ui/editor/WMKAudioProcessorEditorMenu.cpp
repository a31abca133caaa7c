/*
 * Builds the editor's context menu, shows popup menus and carries out the chosen item. The pointer
 * position is first resolved to a target, either a parameter, a display section or nothing, and
 * that decides which parts the menu gets. The target travels in a PopupInfo beside the menu,
 * because the menu runs asynchronously and the choice arrives later in a callback. An item's
 * number packs an action and a value, encoded while the menu is built and decoded once it closes.
 * That callback first tidies up the menu state and then performs the action.
 */
#include "ui/editor/WMKAudioProcessorEditor.h"

#include "dsp/core/QVLCheckedLookup.h"
#include "dsp/core/QVLGuarded.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/ProductTables.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "definitions/WMKDisplayDefinition.h"
#include "definitions/WMKParameterDefinition.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKHUDControl.h"
#include "ui/editor/MenuId.h"
#include "ui/presets/WMKToolbar.h"
#include "ui/toolkit/core/WMKHelpers.h"
#include "ui/toolkit/resources/WMKAddressOpener.h"
#include "ui/toolkit/widgets/WMKPopupMenu.h"

#include <algorithm>
#include <string>

namespace juce
{
namespace editor_menu_detail
{
constexpr int kStandardItemHeight = 22;
constexpr int kContextMenuMinimumWidth = 30;

// The actions of the menu ids (MenuId.h); the value is the item's own.
enum MenuAction : int
{
    // These numbers must stay in step with other users of the ids: the MIDI Learn submenu encodes
    // 29 directly and relies on it reaching midiLearnSwitch.
    copyLink = 1,
    pasteLink = 2,
    resetAll = 3,
    reloadPreset = 5,
    savePreset = 6,
    updatePreset = 7,
    resetToDefault = 8,
    showInManual = 9,
    openProductPage = 10,
    alwaysOpenAdvancedPane = 11,
    keyboardFocusMode = 12,
    meteringSwitch = 13,
    scrollingSwitch = 14,
    tooltipsSwitch = 15,
    granularity = 16,
    hoverMarkersSwitch = 17,
    // The window sizes take up the whole range 18 to 22. The three between the named ends are
    // handled by range, so none of them may be reused for another action.
    windowSize80 = 18,
    windowSize200 = 22,
    language = 23,
    toggleLock = 24,
    darkMode = 25,
    readManual = 27,
    gpuAcceleration = 28,
    midiLearnSwitch = 29
};

/** The window sizes of actions 18 to 22, in that order. */
constexpr float kWindowSizePercents[] = {80.0f, 100.0f, 120.0f, 140.0f, 200.0f};

// Counterpart of the MenuId::decode call in handleMenuResult. Items without a setting of their own
// leave the value at 0.
int id(MenuAction action, int value = 0)
{
    return MenuId::encode(action, value);
}

String fromUtf8(std::string const& text)
{
    return String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

/** Whether the clipboard holds text that may be one of this product's preset links. */
bool clipboardMayHoldLink()
{
    // Serves just to enable the paste item. The clipboard is read again when the item is chosen,
    // so the text pasted may differ from the text tested here.
    auto const text = SystemClipboard::getTextFromClipboard();
    return std::any_of(productAliases.begin(), productAliases.end(),
                       [&](std::string const& marker) { return text.contains(fromUtf8(marker)); });
}

/** Inside the component's own bounds, right and bottom edges excluded. */
bool isInside(Component const& component, Point<int> local)
{
    // A component 100 wide accepts x from 0 to 99, so two controls that share an edge do not both
    // claim the pointer.
    return local.x >= 0 && local.y >= 0 && local.x < component.getWidth() && local.y < component.getHeight();
}

/** Compared as floats, right and bottom edges excluded. */
bool isInside(WMKHUDControl::Bounds const& bounds, Point<int> position)
{
    auto const x = static_cast<float>(position.x);
    auto const y = static_cast<float>(position.y);
    return x >= bounds.x && y >= bounds.y && x < bounds.x + bounds.w && y < bounds.y + bounds.h;
}
} // namespace editor_menu_detail

// Handles refer to their display through visualElement and menu targets through sectionId; both
// are ids into this one table.
WMKDisplayDefinition const& WMKAudioProcessorEditor::sectionRecord(int id)
{
    return checkedAt(displayDefinitions, id);
}

// Walks the controls from the front, then tries the HUD strip. A plain control or a handle ends
// the walk at once, while a display is kept provisionally. With no hit, the target comes back with
// no valid parameter index.
WMKAudioProcessorEditor::MenuTarget WMKAudioProcessorEditor::findMenuTarget(Point<int> position, Component* source)
{
    using namespace editor_menu_detail;
    MenuTarget target;
    if (source != nullptr)
    {
        // The focus order runs from the back of the window to the front, so the
        // walk meets the control drawn on top first.
        for (auto entry = parameterFocusOrder.rbegin(); entry != parameterFocusOrder.rend(); ++entry)
        {
            auto const& control = mControls.at(static_cast<std::size_t>(*entry));
            if (control == nullptr)
                continue;
            auto const local = control->getLocalPoint(source, position);
            // False as well when a parent is hidden, so a control that is itself visible inside a
            // hidden parent is passed over.
            if (!control->isShowing())
                continue;
            auto const& definition = control->getDefinition();
            if (definition.controlKind == ControlKind::sketch)
            {
                if (control->hitTest(local.x, local.y))
                {
                    // A handle keeps its own parameter and name but also carries the id of its
                    // display, which makes reset, lock and manual act on the whole section.
                    target = {definition.index, definition.visualElement, definition.name, true};
                    break;
                }
                // Inside a display but off every handle: the display itself, unless a
                // control further on in the walk lies under the pointer.
                if (isInside(*control, local))
                {
                    auto const& element = sectionRecord(definition.visualElement);
                    // The first parameter of the section stands in for the display, so the table
                    // row needs at least one; at(0) throws on an empty list.
                    target = {element.parameters.at(0), element.index, element.displayName, false};
                }
                // Keeps a sketch control away from the plain test below, which would take its full
                // area as a hit and end the walk.
                continue;
            }
            if (isInside(*control, local))
            {
                // The empty section id matters: it replaces the one a display may have left in the
                // target, so the menu acts on this single parameter.
                target = {definition.index, {}, definition.name, false};
                break;
            }
        }
    }
    // A display or handle takes precedence over the strip. A plain control does not: an entry
    // under the pointer overwrites its index and header.
    if (!target.sectionId.isValid() && mHudStrip != nullptr)
    {
        for (auto const& entry : mHudStrip->getEntries())
        {
            if (!isInside(entry.bounds, position))
                continue;
            target.parameterIndex = entry.parameterIndex;
            target.header = parameterDefinitions.at(static_cast<std::size_t>(entry.parameterIndex)).name;
            break;
        }
    }
    return target;
}

// Needs a valid parameter index and an existing control in that slot, since the control is
// dereferenced without a test. The caller checks the index.
void WMKAudioProcessorEditor::addParameterMenuPart(PopupMenu& menu, MenuTarget const& target)
{
    using namespace editor_menu_detail;
    int const parameter = target.parameterIndex.get();
    auto const& control = *mControls.at(static_cast<std::size_t>(parameter));
    // Chooses the plural label. A section with a single parameter reads like a plain control,
    // although its reset still goes through the section.
    bool const severalParameters =
        target.sectionId.isValid() && sectionRecord(target.sectionId.get()).parameters.size() >= 2;

    WMKPopupMenu::addHeader(menu, target.header);
    menu.addItem(id(showInManual), "Show in Plugin Manual", true, false);
    menu.addItem(id(resetToDefault),
                 severalParameters ? "Reset to Factory Default Values" : "Reset to Factory Default Value",
                 control.isEnabled(), false);

    // "Master On/Off" and momentary parameters take no lock.
    auto const& definition = control.getDefinition();
    // The lock item is the last one of this part, so returning here leaves out nothing else.
    if (definition.index == 0 || definition.valueMode == 1)
        return;
    // The tick has room for one state, so a section shows that of its first parameter. With
    // section parameters 12, 13 and 14, a click on the handle of 13 shows the lock of 12, the same
    // as a click beside the handles.
    int const lockShown =
        target.onHandle ? sectionRecord(definition.visualElement).parameters.at(0) : parameter;
    auto const locks = readParameterLockStates(mProcessor.getPluginState());
    menu.addItem(id(toggleLock), "Lock When Switching Presets", true, checkedAt(locks, lockShown));
}

void WMKAudioProcessorEditor::addGeneralMenuPart(PopupMenu& menu)
{
    using namespace editor_menu_detail;
    menu.addSeparator();
    WMKPopupMenu::addHeader(menu, "General");
    // With fewer than two languages there is nothing to choose, so the submenu is left out.
    if (menuLanguages.size() >= 2)
        menu.addSubMenu(fromUtf8(mUserPrefs.mLanguage.getTitle()), buildLanguageMenu(), true);
    menu.addSubMenu("Preferences", buildPreferencesMenu(), true);
    menu.addSubMenu("Diagnostics", buildDiagnosticsMenu(), true);
    menu.addSubMenu("MIDI Learn", buildMidiLearnMenu(), true);
    menu.addSeparator();
    menu.addItem(id(readManual), "Read " + fromUtf8(productName) + " Manual", true, false);
}

// Returns the menu and fills info with what the result handler will need, since the target found
// here is gone by the time an item is chosen.
PopupMenu WMKAudioProcessorEditor::buildControlContextMenu(Point<int> position, Component* source, PopupInfo& info)
{
    using namespace editor_menu_detail;
    auto const target = findMenuTarget(position, source);
    bool const parameterPart = target.parameterIndex.isValid();

    PopupMenu menu;
    if (parameterPart)
        addParameterMenuPart(menu, target);

    // Without a parameter part the menu is still empty here, and JUCE ignores a separator added to
    // an empty menu.
    menu.addSeparator();
    WMKPopupMenu::addHeader(menu, "Plugin Settings");
    menu.addItem(id(copyLink), "Copy as URL to Clipboard", true, false);
    menu.addItem(id(pasteLink), "Paste From Clipboard", clipboardMayHoldLink(), false);
    menu.addItem(id(resetAll), "Reset All to Defaults", true, false);

    menu.addSeparator();
    WMKPopupMenu::addHeader(menu, "Presets");
    auto const name = WMKHelpers::quoted(mPresetController->getLastPresetName());
    bool const modified = mPresetController->isPresetModified();
    auto const current = mPresetController->getCurrentPreset();
    auto const& presets = mPresetController->getPresets();
    // The index is tested before it is used, so a missing or outdated current preset counts as not
    // being a factory one.
    bool const factoryCurrent = current.isValid() && current.get() < presets.size()
                                && presets[current.get()].fileKind == WMKPresetRecords::factoryFile;
    menu.addItem(id(reloadPreset), "Reset to " + name + " Preset", modified, false);
    // A modified factory preset can be reset or saved as a new preset, but not updated. With no
    // valid current preset, the modified state alone decides.
    menu.addItem(id(updatePreset), "Update " + name + " Preset", modified && !factoryCurrent, false);
    menu.addItem(id(savePreset), "Create New Preset", true, false);

    // The general entries appear just when the pointer is over no parameter, which keeps the
    // parameter menu short.
    if (!parameterPart)
        addGeneralMenuPart(menu);

    // The cast gives null for a null source or another kind of component, and handleMenuResult
    // tests for that.
    info.clickedComponent = dynamic_cast<WMKComponent*>(source);
    info.parameterIndex = target.parameterIndex;
    info.sectionId = target.sectionId;
    return menu;
}

void WMKAudioProcessorEditor::showControlContextMenu(Point<int> position, Component* source)
{
    PopupInfo info;
    auto menu = buildControlContextMenu(position, source, info);
    showEditorMenu(position, menu, info, true);
}

// For menus that concern no particular control: the info stays empty and the minimum width for
// context menus is not applied.
void WMKAudioProcessorEditor::showMenuAt(Point<int> position, PopupMenu& menu)
{
    showEditorMenu(position, menu, {}, false);
}

void WMKAudioProcessorEditor::showEditorMenu(Point<int> position, PopupMenu& menu, PopupInfo info, bool contextMenu)
{
    using namespace editor_menu_detail;
    PopupMenu::dismissAllActiveMenus();
    setMenuOpen(true);
    // The position is relative to the root layer, whereas the menu options expect screen
    // coordinates.
    auto const screen = mRootLayer.localPointToGlobal(position);
    // The order counts: withTargetComponent also sets the target area to the component's bounds,
    // so the screen area has to come after it. Its zero size makes the menu open at the point
    // itself.
    auto options = PopupMenu::Options()
                       .withTargetComponent(&mRootLayer)
                       .withTargetScreenArea({screen.x, screen.y, 0, 0})
                       .withItemThatMustBeVisible(0)
                       .withMaximumNumColumns(1)
                       .withStandardItemHeight(kStandardItemHeight);
    if (contextMenu)
        options = options.withMinimumWidth(kContextMenuMinimumWidth);
    // Loaded once, so the pointer that is tested is the one called. A hook receives the menu
    // instead of having it shown, and no result callback is set up on this path.
    if (auto const hook = menuShowHook.load())
    {
        hook(position, menu, info);
        return;
    }
    // The info is moved into the callback because this call returns while the menu is still open.
    // JUCE tracks the editor weakly and passes null if it has been deleted meanwhile.
    menu.showMenuAsync(options, ModalCallbackFunction::forComponent(&WMKAudioProcessorEditor::handleMenuResult, this,
                                                                    std::move(info)));
}

void WMKAudioProcessorEditor::handleMenuResult(int id, WMKAudioProcessorEditor* editor, PopupInfo info)
{
    if (editor == nullptr)
        return;
    // Runs inside JUCE's modal callback: a failed action changes nothing more.
    QVLGuarded::run([&] {
        // Runs on closing with or without a choice, so both usage readings stop and lose their
        // last value.
        for (auto const& usage : {editor->mAudioCpuUsage, editor->mRenderCpuUsage})
        {
            if (usage == nullptr)
                continue;
            usage->enabled.store(false);
            usage->value.store(-1.0f);
        }
        editor->setMenuOpen(false);
        if (editor->mBannerToolbar != nullptr)
            editor->mBannerToolbar->resetMenuButtons();
        if (info.clickedComponent != nullptr)
            info.clickedComponent->resetInteraction();

        // JUCE reports 0 when a menu is dismissed without a choice. The tidying above still has to
        // happen then, which is why this test comes last.
        auto const decoded = MenuId::decode(id);
        if (decoded.action > 0)
            editor->performMenuAction(decoded.action, decoded.value, info);
    });
}

// The info describes the target at the time the menu was built, not what lies under the pointer
// now.
void WMKAudioProcessorEditor::performMenuAction(int action, int value, PopupInfo const& info)
{
    using namespace editor_menu_detail;
    switch (action)
    {
        case copyLink: SystemClipboard::copyTextToClipboard(currentSettingsUrl(mProcessor)); break;
        case pasteLink: presetFromUrl(SystemClipboard::getTextFromClipboard()); break;
        case resetAll: resetAllToDefaults(); break;
        case reloadPreset: resetToCurrentPreset(); break;
        case savePreset: applyModalState(modalPresetDialog, true, WMKModalViewer::ModalSettings(0)); break;
        case updatePreset:
        {
            // The same dialog as for a new preset, opened with 1 instead of 0 and given the uuid
            // of the preset to update.
            WMKModalViewer::ModalSettings settings(1);
            settings.setString(3, mPresetController->getLastPresetUuid().toStdString());
            applyModalState(modalPresetDialog, true, settings);
            break;
        }
        case resetToDefault: resetToDefaults(info); break;
        case showInManual: openManualAt(info); break;
        case openProductPage: openAddressInBrowser(productPageAddress); break;
        case alwaysOpenAdvancedPane:
            mUserPrefs.mAlwaysOpenAdvPane.set(value != 0 ? WMKUserPrefs::AlwaysOpenAdvPane::Open
                                                         : WMKUserPrefs::AlwaysOpenAdvPane::Closed);
            break;
        case keyboardFocusMode: setKeyboardFocusMode(value); break;
        case meteringSwitch: toggleMetering(); break;
        case scrollingSwitch: toggleScrolling(); break;
        case tooltipsSwitch: toggleTooltips(); break;
        case granularity: setGranularity(value); break;
        case hoverMarkersSwitch: toggleHoverMarkers(); break;
        case language:
            // A value that is not in the offered list is ignored, leaving the language as it was.
            if (std::find(menuLanguages.begin(), menuLanguages.end(), value) != menuLanguages.end())
                setLanguage(value);
            break;
        case toggleLock:
            if (info.sectionId.isValid())
                for (int parameter : sectionRecord(info.sectionId.get()).parameters)
                    toggleParameterLock(static_cast<unsigned>(parameter));
            else if (info.parameterIndex.isValid())
                toggleParameterLock(static_cast<unsigned>(info.parameterIndex.get()));
            break;
        case darkMode: setDarkMode(value); break;
        case readManual: openAddressInBrowser(manualAddress); break;
        case gpuAcceleration: mUserPrefs.mGPUAcceleration.set(static_cast<WMKUserPrefs::GPUAcceleration>(value)); break;
        case midiLearnSwitch: toggleMidiLearn(); break;
        default:
            // The range test also protects the array index: action 20 reads entry 2, which is 120
            // percent. Unassigned actions fall through and do nothing.
            if (action >= windowSize80 && action <= windowSize200)
                setUiScalePercent(kWindowSizePercents[action - windowSize80]);
            break;
    }
}

// A section takes precedence over a single parameter, matching the plural label in the menu. With
// neither, the list stays empty and nothing changes.
void WMKAudioProcessorEditor::resetToDefaults(PopupInfo const& info)
{
    std::vector<int> indices;
    if (info.sectionId.isValid())
        indices = sectionRecord(info.sectionId.get()).parameters;
    else if (info.parameterIndex.isValid())
        indices = {info.parameterIndex.get()};
    auto const& parameters = mProcessor.getParameters();
    for (int index : indices)
    {
        auto const& definition = parameterDefinitions.at(static_cast<std::size_t>(index));
        // The table holds defaults as plain values, while setValue expects the host's range of 0
        // to 1.
        float const normalised = parameterToNormalised(static_cast<std::uint32_t>(index), definition.defaultValue);
        // Set and announced without a gesture, as one jump to the default.
        if (auto* const parameter = parameters[index])
        {
            parameter->setValue(normalised);
            parameter->sendValueChangedMessageToListeners(normalised);
        }
    }
}

// Uses the section's name as the anchor, or else the parameter's identifier. Without a target no
// page is opened; the general menu has its own item for the manual as a whole.
void WMKAudioProcessorEditor::openManualAt(PopupInfo const& info)
{
    std::string anchor;
    if (info.sectionId.isValid())
        anchor = sectionRecord(info.sectionId.get()).sectionName;
    else if (info.parameterIndex.isValid())
        anchor = parameterDefinitions.at(static_cast<std::size_t>(info.parameterIndex.get())).identifier;
    else
        return;
    openAddressInBrowser(manualAddress + "#" + anchor);
}
} // namespace juce
