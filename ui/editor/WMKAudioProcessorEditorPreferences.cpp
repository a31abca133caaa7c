#include "ui/editor/WMKAudioProcessorEditor.h"

#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKHUDControl.h"
#include "ui/editor/MenuId.h"
#include "ui/editor/PresetLink.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace juce
{
namespace editor_builder_detail
{
/** Whether controls of this kind take the mouse wheel while scrolling is on (defined with the builder). */
bool takesWheel(ControlKind kind);
} // namespace editor_builder_detail

namespace editor_preferences_detail
{
/** Menu actions of the preference items (the first number of MenuId::encode). */
enum Action : int
{
    alwaysOpenAdvancedPane = 11,
    keyboardFocus = 12,
    metering = 13,
    scrolling = 14,
    tooltips = 15,
    granularity = 16,
    hoverMarkers = 17,
    windowSize80 = 18,
    language = 23,
    darkMode = 25,
    gpuAcceleration = 28,
};

/** The window sizes the menu offers, in percent, in the order of their actions 18 to 22. */
constexpr int kWindowSizes[] = {80, 100, 120, 140, 200};

/** "HQ Mode": in MIDI learn a click on it never takes the keyboard focus, so its key entry cannot start. */
constexpr int kHqModeIndex = 43;

/** Each interface language's name written in that language, by language index. */
String languageLabel(int language)
{
    static char const* const labels[] = {
        "English", "한국어", "日本語", "Português", "Français", "Italiano", "Español",
        "العَرَبِيَّة", "简体中文", "繁體中文", "Asemic", "עִבְרִית", "None",
    };
    if (language < 0 || language >= static_cast<int>(std::size(labels)))
        return {};
    return String::fromUTF8(labels[language]);
}

/** A preference's title, or the empty text when the map lacks it. */
String titleOf(WMKUserPrefs const& prefs, WMKUserPrefs::Prefs which)
{
    auto const found = prefs.prefMap().find(which);
    return found == prefs.prefMap().end() ? String() : String::fromUTF8(found->second->getTitle().c_str());
}

/** The label of one value of a preference, or the empty text when the map lacks it. */
String labelOf(WMKUserPrefs const& prefs, WMKUserPrefs::Prefs which, int value)
{
    auto const found = prefs.prefMap().find(which);
    return found == prefs.prefMap().end() ? String() : String::fromUTF8(found->second->getLabelFor(value).c_str());
}

/**
    Whether the system can follow a dark mode of its own, which makes the
    dark-mode entry a choice of Off, On and Auto: macOS from 10.14 (and below
    the versions JUCE numbers), Windows 10 and later, and every system JUCE
    reports without a version number (Linux among them).
*/
bool systemOffersAutoDarkMode(int operatingSystem)
{
    int const version = operatingSystem & 0xff;
    if ((operatingSystem & SystemStats::MacOSX) != 0)
        return version >= 14 || version < 7;
    if ((operatingSystem & SystemStats::Windows) != 0)
        return version >= 7 || version == 0;
    return version == 0;
}

/** Adds a ticked-or-not item with an action's id; enabled. */
void addChoice(PopupMenu& menu, int action, int value, String const& text, bool ticked)
{
    menu.addItem(MenuId::encode(action, value), text, true, ticked);
}
} // namespace editor_preferences_detail

PopupMenu WMKAudioProcessorEditor::buildLanguageMenu()
{
    using namespace editor_preferences_detail;
    int const inUse = resolveUiLanguage();
    PopupMenu menu;
    for (int language : menuLanguages)
        addChoice(menu, Action::language, language, languageLabel(language), language == inUse);
    return menu;
}

PopupMenu WMKAudioProcessorEditor::buildPreferencesMenu()
{
    using namespace editor_preferences_detail;
    using Prefs = WMKUserPrefs::Prefs;
    auto const& prefs = mUserPrefs;
    std::vector<PopupMenu::Item> entries;
    auto const addSubMenu = [&entries](String const& title, PopupMenu subMenu) {
        PopupMenu::Item item(title);
        // Id 0: a click on the submenu's own row only opens it.
        item.itemID = 0;
        item.subMenu = std::make_unique<PopupMenu>(std::move(subMenu));
        entries.push_back(std::move(item));
    };
    auto const addToggle = [&entries](int action, String const& title, bool on) {
        PopupMenu::Item item(title);
        item.itemID = MenuId::encode(action, 0);
        item.isTicked = on;
        entries.push_back(std::move(item));
    };
    auto const twoChoices = [&prefs](int action, Prefs which, bool firstTicked, bool secondTicked) {
        PopupMenu menu;
        addChoice(menu, action, 0, labelOf(prefs, which, 0), firstTicked);
        addChoice(menu, action, 1, labelOf(prefs, which, 1), secondTicked);
        return menu;
    };

    bool const alwaysOpen = prefs.mAlwaysOpenAdvPane.value() != WMKUserPrefs::AlwaysOpenAdvPane::Closed;
    addSubMenu(titleOf(prefs, Prefs::AlwaysOpenAdvPane),
               twoChoices(Action::alwaysOpenAdvancedPane, Prefs::AlwaysOpenAdvPane, !alwaysOpen, alwaysOpen));
    auto const granularity = static_cast<int>(prefs.mGranularity.value());
    addSubMenu(titleOf(prefs, Prefs::Granularity),
               twoChoices(Action::granularity, Prefs::Granularity, granularity == 0, granularity == 1));
    auto const keyEntry = static_cast<int>(prefs.mDoubleClickKeyEntry.value());
    addSubMenu(titleOf(prefs, Prefs::DoubleClickKeyEntry),
               twoChoices(Action::keyboardFocus, Prefs::DoubleClickKeyEntry, keyEntry == 0, keyEntry == 1));

    auto const dark = static_cast<int>(prefs.mDarkMode.value());
    auto const readOperatingSystem = operatingSystemSource.load();
    int const operatingSystem = readOperatingSystem != nullptr
                                    ? readOperatingSystem()
                                    : static_cast<int>(SystemStats::getOperatingSystemType());
    if (systemOffersAutoDarkMode(operatingSystem))
    {
        PopupMenu modes;
        addChoice(modes, Action::darkMode, 0, "Off", dark == 0);
        addChoice(modes, Action::darkMode, 1, "On", dark == 1);
        addChoice(modes, Action::darkMode, 2, "Auto", dark == 2);
        addSubMenu(titleOf(prefs, Prefs::DarkMode), std::move(modes));
    }
    else
    {
        // Without "Auto" the item switches between off and on.
        PopupMenu::Item item("Enable " + titleOf(prefs, Prefs::DarkMode));
        item.itemID = MenuId::encode(Action::darkMode, dark == 1 ? 0 : 1);
        item.isTicked = dark == 1;
        entries.push_back(std::move(item));
    }

    addToggle(Action::metering, titleOf(prefs, Prefs::Metering),
              prefs.mMetering.value() != WMKUserPrefs::Metering::Disabled);
    addToggle(Action::scrolling, titleOf(prefs, Prefs::Scrolling),
              prefs.mScrolling.value() != WMKUserPrefs::Scrolling::Disabled);
    addToggle(Action::tooltips, titleOf(prefs, Prefs::Tooltips),
              prefs.mTooltips.value() != WMKUserPrefs::Tooltips::Disabled);
    addToggle(Action::hoverMarkers, titleOf(prefs, Prefs::HoverMarkers),
              prefs.mHoverMarkers.value() != WMKUserPrefs::HoverMarkers::Disabled);

    // The stored mode takes effect in the next editor; until then the ticked item says so.
    auto const gpu = static_cast<int>(prefs.mGPUAcceleration.value());
    auto const gpuText = [this, gpu](char const* text, int value) {
        return String(text) + (gpu == value && mGpuAcceleration != value ? " (Reopen to Update)" : "");
    };
    PopupMenu gpuModes;
    gpuModes.addItem(MenuId::encode(Action::gpuAcceleration, 1), gpuText("Enabled", 1), kGPUAccelerationDefault,
                     gpu == 1);
    addChoice(gpuModes, Action::gpuAcceleration, 0, gpuText("Reduced", 0), gpu == 0);
    addSubMenu(titleOf(prefs, Prefs::GPUAcceleration), std::move(gpuModes));

    int const scale = prefs.mUIScale.value();
    PopupMenu sizes;
    bool anyTicked = false;
    for (int i = 0; i < static_cast<int>(std::size(kWindowSizes)); ++i)
    {
        bool const ticked = scale == kWindowSizes[i];
        anyTicked = anyTicked || ticked;
        addChoice(sizes, Action::windowSize80 + i, 0, labelOf(prefs, Prefs::UIScale, kWindowSizes[i]), ticked);
    }
    if (!anyTicked)
    {
        sizes.addSeparator();
        sizes.addItem(-1, labelOf(prefs, Prefs::UIScale, scale), false, true);
    }
    addSubMenu(titleOf(prefs, Prefs::UIScale), std::move(sizes));

    std::sort(entries.begin(), entries.end(), [](PopupMenu::Item const& a, PopupMenu::Item const& b) {
        return a.text.compareNatural(b.text, false) < 0;
    });
    PopupMenu menu;
    for (auto& entry : entries)
        menu.addItem(std::move(entry));
    return menu;
}

void WMKAudioProcessorEditor::applyDisplaySettingsToControls(int theme, bool hoverMarkers)
{
    WMKControl::DisplaySettings const settings{resolveUiLanguage(), theme};
    for (auto const& control : mControls)
        if (control != nullptr)
            control->applyDisplaySettings(settings, hoverMarkers);
}

void WMKAudioProcessorEditor::setLanguage(int language)
{
    mUserPrefs.mLanguage.set(static_cast<WMKLanguage::Language>(language));
    int const inUse = resolveUiLanguage();
    sketchHost.setLanguage(inUse);
    mMainLayout.setLanguage(inUse);
    mAdvancedLayout.setLanguage(inUse);
    mHudStrip->loadButtonLabels(inUse);
    applyDisplaySettingsToControls(currentTheme(),
                                   mUserPrefs.mHoverMarkers.value() != WMKUserPrefs::HoverMarkers::Disabled);
    mLayoutLayersDirty.store(true);
}

void WMKAudioProcessorEditor::setGranularity(int granularity)
{
    mUserPrefs.mGranularity.set(static_cast<WMKUserPrefs::Granularity>(granularity));
    for (auto const& control : mControls)
        control->mCoarseByDefault = granularity == 1 ? 1 : 0;
    sketchHost.setGranularity(granularity);
}

void WMKAudioProcessorEditor::setKeyboardFocusMode(int mode)
{
    mUserPrefs.mDoubleClickKeyEntry.set(static_cast<WMKUserPrefs::DoubleClickKeyEntry>(mode));
    if (mode == 1)
    {
        // Under double-click entry nothing of the editor keeps the keys it took by a single click.
        if (hasKeyboardFocus(true))
            giveAwayKeyboardFocus();
        setWantsKeyboardFocus(false);
    }
    else
    {
        setWantsKeyboardFocus(true);
    }
    for (auto const& control : mControls)
    {
        control->mKeyFocusMode = mode;
        bool const learningHqMode =
            control->mMidiLearnMode.load() && control->getParameterIndex() == editor_preferences_detail::kHqModeIndex;
        control->setMouseClickGrabsKeyboardFocus(!(mode == 1 || learningHqMode));
    }
    sketchHost.setDoubleClickKeyEntry(mode);
}

void WMKAudioProcessorEditor::toggleMetering()
{
    bool const on = mUserPrefs.mMetering.value() == WMKUserPrefs::Metering::Disabled;
    mUserPrefs.mMetering.set(on ? WMKUserPrefs::Metering::Enabled : WMKUserPrefs::Metering::Disabled);
    sketchHost.setMetering(on);
}

void WMKAudioProcessorEditor::toggleScrolling()
{
    bool const on = mUserPrefs.mScrolling.value() == WMKUserPrefs::Scrolling::Disabled;
    mUserPrefs.mScrolling.set(on ? WMKUserPrefs::Scrolling::Enabled : WMKUserPrefs::Scrolling::Disabled);
    for (auto const& control : mControls)
        control->mWheelEnabled = on && editor_builder_detail::takesWheel(control->getDefinition().controlKind);
}

void WMKAudioProcessorEditor::toggleTooltips()
{
    bool const on = mUserPrefs.mTooltips.value() == WMKUserPrefs::Tooltips::Disabled;
    mUserPrefs.mTooltips.set(on ? WMKUserPrefs::Tooltips::Enabled : WMKUserPrefs::Tooltips::Disabled);
    for (auto const& control : mControls)
        control->mTooltipsEnabled = on;
    for (auto const& button : mHudStrip->getButtons())
        button->mTooltipsEnabled = on;
    for (auto const* buttons : {&mMainToolbar->mButtons, &mTaskButtons->mButtons, &mBannerToolbar->mButtons})
        for (auto const& [id, button] : *buttons)
            button->mTooltipsEnabled = on;
    mModalViewer->closeButton->mTooltipsEnabled = on;
}

void WMKAudioProcessorEditor::toggleHoverMarkers()
{
    bool const on = mUserPrefs.mHoverMarkers.value() == WMKUserPrefs::HoverMarkers::Disabled;
    mUserPrefs.mHoverMarkers.set(on ? WMKUserPrefs::HoverMarkers::Enabled : WMKUserPrefs::HoverMarkers::Disabled);
    applyDisplaySettingsToControls(currentTheme(), on);
}

void WMKAudioProcessorEditor::setUiScalePercent(float percent)
{
    float const rounded = std::round(percent);
    // Only the menu's sizes arrive here; anything not finite has no window size.
    if (!std::isfinite(rounded))
        return;
    // The size asked for is kept even when the format's limits clamped the window.
    applyWindowScale(0.01f * rounded, static_cast<int>(rounded));
}

void WMKAudioProcessorEditor::toggleParameterLock(unsigned parameterIndex)
{
    auto const& definition = mControls.at(parameterIndex)->getDefinition();
    // "Master On/Off" and momentary parameters have no lock.
    if (definition.index == 0 || definition.valueMode == 1)
        return;
    auto& state = mProcessor.getPluginState();
    auto locks = readParameterLockStates(state);
    if (parameterIndex >= locks.size())
        throw std::out_of_range("array::at");
    locks[parameterIndex] = !locks[parameterIndex];
    state.setParameterLockStates(locks);
    applyStoredLocks();
}

void WMKAudioProcessorEditor::resetAllToDefaults()
{
    // Locks still hold while the default preset applies, so locked values stay.
    mPresetController->selectPreset(mPresetController->getFavouritePreset(), true, true);
    mProcessor.getPluginState().setParameterLockStates(WMKPluginState::LockStates{});
    applyStoredLocks();
}

String WMKAudioProcessorEditor::currentSettingsUrl(WMKAudioProcessor& processor)
{
    return presetToUrlQuery(WMKPresetLink::gatherCurrentValues(processor).data());
}
} // namespace juce
