// The language and preferences submenus, and what each preference setter
// reaches in a running editor: controls, both layout layers, the heads-up
// strip, the sketch host, the toolbars and the modal viewer. Also the lock
// toggle and the reset to the default preset.

#include "tests/ui/editor/EditorTestSupport.h"

#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"
#include "plugin/state/PresetFileFormat.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editor_preferences_test {

namespace
{
// Each test puts preferences, a host language or a system number in place, opens an editor, and
// then either reads a menu it builds or calls one of its setters. Menus are flattened into rows
// and compared whole, so order, ids, ticks and enabled states all count. After a setter, the tests
// read the store afresh and look directly into the parts the value should have reached. What an
// editor takes up on opening must be stored before it opens, so tests with several such cases
// close the editor between them.
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using editor_test::setPreferences;
using Access = juce::EditorTestAccess;
using Prefs = juce::WMKUserPrefs;

/** One row of a menu level as the user sees it. */
struct Row
{
    std::string text;
    // Stays 0 for separators and for rows that open a submenu, which are not choices themselves.
    int id = 0;
    bool enabled = true;
    bool ticked = false;
    bool separator = false;
    bool subMenu = false;

    // Compares all six fields, so one vector comparison also catches a wrong order, a missing row
    // or an extra one.
    bool operator==(Row const&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace. A ticked
// dark mode row prints as "On" 352 ticked.
std::ostream& operator<<(std::ostream& out, Row const& r)
{
    if (r.separator)
        return out << "----";
    return out << '"' << r.text << "\" " << r.id << (r.enabled ? "" : " disabled") << (r.ticked ? " ticked" : "")
               << (r.subMenu ? " >" : "");
}

// Reads one level only: the iterator's false keeps it out of submenus, which appear as a single
// row with subMenu set.
std::vector<Row> rowsOf(juce::PopupMenu const& menu)
{
    std::vector<Row> rows;
    // next() has to run before the first getItem(), so it stands as the loop condition; an empty
    // menu gives no rows.
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
    {
        auto const& item = it.getItem();
        rows.push_back({item.text.toStdString(), item.itemID, item.isEnabled, item.isTicked, item.isSeparator,
                        item.subMenu != nullptr});
    }
    return rows;
}

/** The rows of the top-level submenu titled `title`; none when there is no such submenu. */
std::vector<Row> subMenuRows(juce::PopupMenu const& menu, std::string const& title)
{
    // Both the title and the submenu must match, so a plain item with the same text is passed
    // over.
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
        if (it.getItem().text.toStdString() == title && it.getItem().subMenu != nullptr)
            return rowsOf(*it.getItem().subMenu);
    // A non-fatal failure, because the ASSERT macros can't be used in a function that returns a
    // value. The empty result then fails the caller's comparison as well.
    ADD_FAILURE() << "no submenu " << title;
    return {};
}

/** An enabled item. */
Row item(std::string text, int id, bool ticked)
{
    return {std::move(text), id, true, ticked, false, false};
}

Row separator()
{
    // A separator counts as enabled with id 0, the state JUCE gives it, so it has to be spelled
    // out for the comparison to hold.
    return {"", 0, true, false, true, false};
}

class EditorPreferencesTest : public editor_test::EditorTest
{
protected:
    void TearDown() override
    {
        // The source is static and would outlive the test, giving later tests a made-up system.
        juce::WMKAudioProcessorEditor::operatingSystemSource = nullptr;
        editor_test::EditorTest::TearDown();
        // The reset test expects its own preset to be the only one, so no user preset file may
        // remain for a later test or run.
        juce::File(PresetFileFormat::kUserPresetPath).deleteFile();
    }

    /** The preferences as a new editor would read them from the store. */
    static Prefs stored() { return Prefs(juce::productPreferenceDomains()); }

    // The tests use parameter numbers as positions here: at(1) is Drive, and at(5) is the control
    // whose lock is toggled.
    std::vector<std::shared_ptr<juce::WMKControl>>& controls() { return Access::controls(*editor); }

    static juce::WMKControl::Painter::Data shown(juce::WMKControl& control)
    {
        // Copies the data from the mover's write() side, so a test can check what a setter passed
        // on straight after the call, without waiting for a frame.
        return *control.getPainter()->mDataMover.write().value;
    }

    // The number of the language in use, taken from what the layout was last handed.
    static int layoutLanguage(juce::WMKLayoutComponent const& layout) { return layout.handedOver().language; }
};
} // namespace

TEST_F(EditorPreferencesTest, TheLanguageMenuTicksTheLanguageInUse)
{
    struct Case
    {
        WMKLanguage::Language stored;
        char const* hostLanguage;
        // The language number whose row must be ticked, such as 4 for Français. It is neither the
        // menu position nor the item id.
        int inUse;
    };
    // "None" follows the host; a language the editor does not offer falls back to English.
    Case const cases[] = {
        {WMKLanguage::Language::None, "fr-FR", 4},
        {WMKLanguage::Language::Arabic, "ja", 0},
        {WMKLanguage::Language::ChineseTraditional, "en", 9},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored " << static_cast<int>(c.stored) << ", host " << c.hostLanguage);
        // The stored choice and the host's language are both set before opening. A stored language
        // wins over the host's, as Traditional Chinese does over "en", and the fallback for Arabic
        // is English even though the host says "ja".
        setPreferences([&](Prefs& p) { p.mLanguage.set(c.stored); });
        processor->setHostLanguage(c.hostLanguage);
        openEditor(false);
        // Rows follow the menu's own order, not the language numbers: Español is second but has
        // number 6. With nothing stored and host "fr-FR", inUse is 4 and only item 382 is ticked.
        std::vector<Row> const expected = {
            item("English", 276, c.inUse == 0),   item("Español", 441, c.inUse == 6),
            item("Português", 354, c.inUse == 3), item("Français", 382, c.inUse == 4),
            item("Italiano", 411, c.inUse == 5),  item("한국어", 301, c.inUse == 1),
            item("日本語", 327, c.inUse == 2),    item("简体中文", 504, c.inUse == 8),
            item("繁體中文", 537, c.inUse == 9),
        };
        EXPECT_EQ(rowsOf(editor->buildLanguageMenu()), expected);
        closeEditor();
    }
}

TEST_F(EditorPreferencesTest, ThePreferencesMenuIsSortedByTitleAndTicksTheStoredValues)
{
    // Metering and hover markers are switched off against their defaults. Scrolling, tooltips and
    // GPU acceleration are left alone, so their rows are expected in the default, enabled state.
    setPreferences([](Prefs& p) {
        p.mAlwaysOpenAdvPane.set(Prefs::AlwaysOpenAdvPane::Open);
        p.mGranularity.set(Prefs::Granularity::Coarse);
        p.mDoubleClickKeyEntry.set(Prefs::DoubleClickKeyEntry::DoubleClick);
        p.mDarkMode.set(Prefs::DarkMode::On);
        p.mMetering.set(Prefs::Metering::Disabled);
        p.mHoverMarkers.set(Prefs::HoverMarkers::Disabled);
        // The scale is stored in percent: 140 must tick "Extra Large (1.4x)" below.
        p.mUIScale.set(140);
    });
    openEditor(false);
    auto const menu = editor->buildPreferencesMenu();

    auto const subMenu = [](std::string text) { return Row{std::move(text), 0, true, false, false, true}; };
    // Submenus and single toggles are sorted together. This test sets no system source, so a Dark
    // Mode submenu is expected only where the running system offers Auto.
    std::vector<Row> const top = {
        subMenu("Advanced Pane"),
        subMenu("Control Granularity"),
        subMenu("Dark Mode"),
        item("Enable Hover Markers", 153, false),
        item("Enable Metering", 91, false),
        item("Enable Scroll Input", 105, true),
        item("Enable Tooltips", 120, true),
        subMenu("GPU Acceleration"),
        subMenu("Keyboard Focus"),
        subMenu("Window Size"),
    };
    EXPECT_EQ(rowsOf(menu), top);

    EXPECT_EQ(subMenuRows(menu, "Advanced Pane"),
              (std::vector<Row>{item("Closed in New Instances", 66, false), item("Open in New Instances", 79, true)}));
    EXPECT_EQ(subMenuRows(menu, "Control Granularity"),
              (std::vector<Row>{item("Standard", 136, false), item("Coarse", 154, true)}));
    EXPECT_EQ(subMenuRows(menu, "Keyboard Focus"),
              (std::vector<Row>{item("Single-Click", 78, false), item("Double-Click", 92, true)}));
    EXPECT_EQ(subMenuRows(menu, "Dark Mode"),
              (std::vector<Row>{item("Off", 325, false), item("On", 352, true), item("Auto", 380, false)}));
    EXPECT_EQ(subMenuRows(menu, "GPU Acceleration"),
              (std::vector<Row>{item("Enabled", 436, true), item("Reduced", 406, false)}));
    // 140 is one of the offered sizes, so no separator or custom row follows.
    EXPECT_EQ(subMenuRows(menu, "Window Size"),
              (std::vector<Row>{item("Small (0.8x)", 171, false), item("Standard (1.0x)", 190, false),
                                item("Large (1.2x)", 210, false), item("Extra Large (1.4x)", 231, true),
                                item("XXL (2.0x)", 253, false)}));
}

TEST_F(EditorPreferencesTest, AWindowSizeNotOfferedIsShownTickedAndDisabledAfterTheOffers)
{
    // 110 lies between the offered 100 and 120. It must not be rounded to either, so no offered
    // row is ticked.
    setPreferences([](Prefs& p) { p.mUIScale.set(110); });
    openEditor(false);
    std::vector<Row> const expected = {
        item("Small (0.8x)", 171, false),  item("Standard (1.0x)", 190, false),
        item("Large (1.2x)", 210, false),  item("Extra Large (1.4x)", 231, false),
        item("XXL (2.0x)", 253, false),    separator(),
        {"Custom (1.1x)", -1, false, true, false, false},
    };
    EXPECT_EQ(subMenuRows(editor->buildPreferencesMenu(), "Window Size"), expected);
}

TEST_F(EditorPreferencesTest, AGpuModeStoredSinceTheEditorOpenedAsksForAReopen)
{
    struct Case
    {
        // The mode in the store when the editor opens, which it goes on using until it is
        // reopened.
        Prefs::GPUAcceleration builtWith;
        Prefs::GPUAcceleration storedNow;
        Row enabled;
        Row reduced;
    };
    using Gpu = Prefs::GPUAcceleration;
    // The note appears only on the stored mode's row, and only if it differs from the mode the
    // editor was built with. The last case has both the same and expects plain titles.
    Case const cases[] = {
        {Gpu::Enabled, Gpu::Reduced, item("Enabled", 436, false), item("Reduced (Reopen to Update)", 406, true)},
        {Gpu::Reduced, Gpu::Enabled, item("Enabled (Reopen to Update)", 436, true), item("Reduced", 406, false)},
        {Gpu::Reduced, Gpu::Reduced, item("Enabled", 436, false), item("Reduced", 406, true)},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "built with " << static_cast<int>(c.builtWith) << ", stored "
                                        << static_cast<int>(c.storedNow));
        setPreferences([&](Prefs& p) { p.mGPUAcceleration.set(c.builtWith); });
        openEditor(false);
        // Written after opening, straight into the editor's preferences, so the running editor
        // keeps the mode it was built with while the menu sees the new one.
        Access::userPrefs(*editor).mGPUAcceleration.set(c.storedNow);
        EXPECT_EQ(subMenuRows(editor->buildPreferencesMenu(), "GPU Acceleration"),
                  (std::vector<Row>{c.enabled, c.reduced}));
        closeEditor();
    }
}

TEST_F(EditorPreferencesTest, WhereTheSystemHasNoDarkModeOfItsOwnOneItemSwitchesItOnAndOff)
{
    struct Case
    {
        int system;
        bool offersAuto;
    };
    using OS = juce::SystemStats;
    // 10.13 and 10.14, and Windows 8.1 and 10, lie on either side of the point where Auto is
    // offered. The plain Windows value, which names no release, must offer it too.
    Case const cases[] = {
        {OS::Linux, true},          {OS::MacOSX_10_13, false}, {OS::MacOSX_10_14, true}, {OS::MacOS_13, true},
        {OS::MacOSX | 6, true},     {OS::Windows8_1, false},   {OS::Windows10, true},    {OS::Windows, true},
    };
    // Static so that the lambda can read it without a capture; the loop changes it for each case.
    static int system = 0;
    juce::WMKAudioProcessorEditor::operatingSystemSource = [] { return system; };
    openEditor(false);
    auto& darkMode = Access::userPrefs(*editor).mDarkMode;
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "system 0x" << std::hex << c.system);
        // One editor serves all 24 combinations, because the menu looks up the system and the mode
        // each time it is built.
        system = c.system;
        for (auto mode : {Prefs::DarkMode::Off, Prefs::DarkMode::On, Prefs::DarkMode::Auto})
        {
            darkMode.set(mode);
            auto const rows = rowsOf(editor->buildPreferencesMenu());
            // Stops the test before rows[2] could be read out of range.
            ASSERT_EQ(rows.size(), 10u);
            // Auto counts as off here. With On stored the item is ticked and carries 325, the id
            // for Off; with Off or Auto it is unticked and carries 352, the id for On.
            bool const on = mode == Prefs::DarkMode::On;
            // Choosing the single item sets the mode it does not show.
            Row const expected = c.offersAuto ? Row{"Dark Mode", 0, true, false, false, true}
                                              : item("Enable Dark Mode", on ? 325 : 352, on);
            // Both "Dark Mode" and "Enable Dark Mode" sort directly after "Control Granularity",
            // so the row is third either way.
            EXPECT_EQ(rows[2], expected) << "mode " << static_cast<int>(mode);
        }
    }
}

TEST_F(EditorPreferencesTest, LanguageAndGranularityReachEveryPartThatShowsThem)
{
    // Set before opening so that the second case, with nothing stored, resolves to Japanese,
    // number 2.
    processor->setHostLanguage("ja");
    openEditor(false);
    struct Case
    {
        WMKLanguage::Language stored;
        int inUse;
    };
    // The parts take the language in use, which for "None" is the host's.
    for (auto const& c : {Case{WMKLanguage::Language::French, 4}, Case{WMKLanguage::Language::None, 2}})
    {
        SCOPED_TRACE(testing::Message() << "Language " << static_cast<int>(c.stored));
        // Cleared first, so that finding the flags set afterwards proves this call raised them and
        // not the opening or the previous case.
        Access::layoutLayersDirty(*editor) = false;
        editor->sketchHost.mLanguage.changed = false;
        editor->setLanguage(static_cast<int>(c.stored));
        // The store keeps the choice itself, even "None"; only the parts get the resolved
        // language.
        EXPECT_EQ(stored().mLanguage.value(), c.stored);
        EXPECT_EQ(editor->sketchHost.mLanguage.value.load(), c.inUse);
        EXPECT_TRUE(editor->sketchHost.mLanguage.changed.load());
        EXPECT_EQ(layoutLanguage(Access::mainLayout(*editor)), c.inUse);
        EXPECT_EQ(layoutLanguage(Access::advancedLayout(*editor)), c.inUse);
        EXPECT_TRUE(Access::layoutLayersDirty(*editor).load());
        for (auto const& control : controls())
            ASSERT_EQ(shown(*control).language, c.inUse) << control->getParameterIndex();
    }

    // 1 is coarse and 0 standard. Going back to 0 shows that the setter also clears the controls'
    // coarse flag.
    for (int granularity : {1, 0})
    {
        SCOPED_TRACE(testing::Message() << "Granularity " << granularity);
        editor->setGranularity(granularity);
        EXPECT_EQ(static_cast<int>(stored().mGranularity.value()), granularity);
        EXPECT_EQ(editor->sketchHost.mGranularity.value.load(), granularity);
        for (auto const& control : controls())
            ASSERT_EQ(control->mCoarseByDefault, granularity) << control->getParameterIndex();
    }
}

TEST_F(EditorPreferencesTest, TheToggledPreferencesReachWhatTheyGovern)
{
    // Replaces the product's empty strip by one with a button, so the strip's tooltips can be seen.
    juce::WMKHUDControl::Description strip;
    strip.entries.push_back({false, 1, {0.0f, 0.0f, 20.0f, 20.0f}, {{0.0f, "off"}, {50.0f, "half"}}});
    openEditor(false);
    // Swapped in after opening, so the tooltip toggle has to reach whichever strip the editor
    // holds at that moment.
    Access::hudStrip(*editor) = std::make_shared<juce::WMKHUDControl>(strip);
    // Gathers the buttons anew on each call, as raw pointers that the editor's parts still own, so
    // the result should not be kept once the editor closes.
    auto const allButtons = [this] {
        std::vector<juce::WMKTextButton*> buttons;
        for (auto const& button : Access::hudStrip(*editor)->getButtons())
            buttons.push_back(button.get());
        for (auto const* row : {&Access::mainToolbar(*editor)->mButtons, &Access::taskButtons(*editor)->mButtons,
                                &Access::bannerToolbar(*editor)->mButtons})
            for (auto const& [id, button] : *row)
                buttons.push_back(button.get());
        buttons.push_back(Access::modalViewer(*editor)->closeButton.get());
        return buttons;
    };
    // One strip button, eight main, three task, eight banner and the viewer's close button make
    // 21. Without this check an empty toolbar would let the tooltip loop pass without testing
    // anything.
    ASSERT_EQ(allButtons().size(), 1u + 8u + 3u + 8u + 1u);

    // Each starts on (the defaults): the first toggle turns it off, the second on again.
    for (bool on : {false, true})
    {
        SCOPED_TRACE(on ? "on again" : "off");
        editor->toggleScrolling();
        EXPECT_EQ(stored().mScrolling.value() == Prefs::Scrolling::Enabled, on);
        for (auto const& control : controls())
        {
            auto const kind = static_cast<int>(control->getDefinition().controlKind);
            // Only kinds 0, 6 and 13 ever respond to the wheel; for other kinds the flag must stay
            // false even while scrolling is enabled.
            ASSERT_EQ(control->mWheelEnabled.load(), on && (kind == 0 || kind == 6 || kind == 13))
                << control->getParameterIndex() << " of kind " << kind;
        }

        editor->toggleTooltips();
        EXPECT_EQ(stored().mTooltips.value() == Prefs::Tooltips::Enabled, on);
        for (auto const& control : controls())
            ASSERT_EQ(control->mTooltipsEnabled.load(), on) << control->getParameterIndex();
        for (auto const* button : allButtons())
            ASSERT_EQ(button->mTooltipsEnabled, on) << button->getComponentID();

        // Cleared so that the set flag below can only come from this toggle.
        editor->sketchHost.mMetering.changed = false;
        editor->toggleMetering();
        EXPECT_EQ(stored().mMetering.value() == Prefs::Metering::Enabled, on);
        EXPECT_EQ(editor->sketchHost.mMetering.value.load(), on);
        EXPECT_TRUE(editor->sketchHost.mMetering.changed.load());

        editor->toggleHoverMarkers();
        EXPECT_EQ(stored().mHoverMarkers.value() == Prefs::HoverMarkers::Enabled, on);
        for (auto const& control : controls())
            ASSERT_EQ(shown(*control).hoverMarkers, on) << control->getParameterIndex();
    }
}

TEST_F(EditorPreferencesTest, InMidiLearnOnlyHqModeNeverTakesTheFocusByAClick)
{
    constexpr int hqMode = 43;
    // Ties the number to the table, so a reordered parameter list fails here and not with a
    // puzzling focus mismatch further down.
    ASSERT_STREQ(parameterDefinitions[hqMode].name, "HQ Mode");
    openEditor(false);
    struct Case
    {
        int mode;
        bool learning;
    };
    // Each case changes just one of the two settings from the case before, so a stale value from
    // either shows up.
    for (auto const& c : {Case{1, true}, Case{0, true}, Case{0, false}, Case{1, false}})
    {
        SCOPED_TRACE(testing::Message() << "DoubleClickKeyEntry " << c.mode << (c.learning ? ", learning" : ""));
        // Set before the focus mode, because the setter works out each control's click behaviour
        // from the learn flag at the time of the call.
        for (auto const& control : controls())
            control->mMidiLearnMode = c.learning;
        editor->setKeyboardFocusMode(c.mode);
        EXPECT_EQ(static_cast<int>(stored().mDoubleClickKeyEntry.value()), c.mode);
        EXPECT_EQ(editor->getWantsKeyboardFocus(), c.mode != 1);
        EXPECT_EQ(editor->sketchHost.mDoubleClickKeyEntry.value.load(), c.mode);
        EXPECT_EQ(editor->sketchHost.getMouseClickGrabsKeyboardFocus(), c.mode != 1);
        for (auto const& control : controls())
        {
            int const index = control->getParameterIndex();
            // In mode 0 while learning, control 43 refuses the focus and the others take it; once
            // learning ends it takes it as well. In mode 1 no control does.
            bool const grabs = c.mode != 1 && !(c.learning && index == hqMode);
            ASSERT_EQ(control->getMouseClickGrabsKeyboardFocus(), grabs) << index;
            ASSERT_EQ(control->mKeyFocusMode, c.mode) << index;
        }
    }
}

TEST_F(EditorPreferencesTest, DoubleClickEntryTakesTheFocusFromAFocusedControl)
{
    openEditor();
    auto& drive = *controls().at(1);
    drive.grabKeyboardFocus();
    // Without focus to begin with, the checks after mode 1 would pass without proving anything.
    ASSERT_TRUE(drive.hasKeyboardFocus(false));

    editor->setKeyboardFocusMode(0);
    EXPECT_TRUE(drive.hasKeyboardFocus(false)) << "single-click entry leaves the focus where it is";
    editor->setKeyboardFocusMode(1);
    EXPECT_FALSE(drive.hasKeyboardFocus(false));
    // The true argument includes child components, so the focus must have left the editor
    // altogether and not moved to another control.
    EXPECT_FALSE(editor->hasKeyboardFocus(true));
}

TEST_F(EditorPreferencesTest, ALockToggleRefreshesTheMarksAndSkipsMasterOnOff)
{
    openEditor(false);
    auto& state = processor->getPluginState();
    // The raw saved text, so that a toggle without effect can be shown to leave the state exactly
    // as it was.
    auto const attribute = [&] { return state.getStateElement().getStringAttribute("ParameterLockStates"); };

    auto const before = attribute();
    editor->toggleParameterLock(0);
    EXPECT_EQ(attribute(), before) << "\"Master On/Off\" has no lock";

    editor->toggleParameterLock(5);
    auto locks = readParameterLockStates(state);
    // Checks every lock, so a toggle that also touched a neighbouring parameter would fail.
    for (std::size_t i = 0; i < locks.size(); ++i)
        EXPECT_EQ(locks[i], i == 5) << i;
    EXPECT_TRUE(shown(*controls().at(5)).locked);

    editor->toggleParameterLock(5);
    EXPECT_FALSE(readParameterLockStates(state)[5]);
    EXPECT_FALSE(shown(*controls().at(5)).locked);

    // 48 is one past the last parameter. Unlike parameter 0, which is quietly ignored, it must
    // throw.
    EXPECT_THROW(editor->toggleParameterLock(48), std::out_of_range);
}

TEST_F(EditorPreferencesTest, ResetAllTakesTheDefaultPresetButKeepsLockedValuesAndClearsTheLocks)
{
    openEditor(false);
    auto& presets = *Access::presetController(*editor);
    // The test home has no factory presets: a user preset of its own becomes the default one.
    WMKPresetController::PresetValues values{};
    // Starts from the table's defaults, so the preset differs from them only in the values set
    // below.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = parameterDefinitions[i].defaultValue;
    values[1] = 30.0f; // Drive
    values[2] = 60.0f; // Tube Amount
    values[11] = 1.5f; // Output Gain
    presets.saveNewPreset("Default", "", "", values);
    ASSERT_EQ(presets.getPresets().size(), 1u);
    // The reset applies the favourite preset, so the one just saved has to be it, at position 0.
    ASSERT_EQ(presets.getFavouritePreset(), 0u);

    // All three values move away from the preset's, so a value that returns to it can only have
    // come from the reset.
    setPlainValue(1, 70.0f);
    setPlainValue(2, 90.0f);
    setPlainValue(11, -3.0f);
    // The ticks must run before the check below, as they let the editor notice the changed values.
    runTicks();
    ASSERT_TRUE(presets.isPresetModified());
    editor->toggleParameterLock(2);

    // The locks must hold while the preset is applied and be cleared only afterwards. Cleared
    // first, parameter 2 would fall from 90 to the preset's 60.
    editor->resetAllToDefaults();
    // Parameters hold normalised values, so each is converted back to its plain range before it is
    // compared with the preset's numbers.
    auto const plain = [this](std::uint32_t i) { return normalisedToPlain(i, parameter(i).getValue()); };
    EXPECT_FLOAT_EQ(plain(1), 30.0f);
    EXPECT_FLOAT_EQ(plain(2), 90.0f) << "locked while the preset applied";
    EXPECT_FLOAT_EQ(plain(11), 1.5f);
    for (bool locked : readParameterLockStates(processor->getPluginState()))
        EXPECT_FALSE(locked);
    EXPECT_FALSE(shown(*controls().at(2)).locked);
}

} // namespace editor_preferences_test
