// The control context menu: what lies under the pointer, the rows built for
// it, the paste and preset items' enabling, the show operations and the one
// result handler with the actions its ids carry.

#include "definitions/ProductTables.h"
#include "plugin/state/WMKPresetController.h"
#include "tests/support/StubBrowser.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/MenuTestSupport.h"
#include "ui/controls/WMKHUDControl.h"
#include "ui/controls/WMKSketchControl.h"
#include "ui/editor/MenuId.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace editor_menu_test {

namespace
{
// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the object and deletes it, so nothing here may delete it through this
// pointer.
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using editor_menu_support::describe;
using editor_menu_support::rowOf;
using editor_menu_support::shownMenus;
using Lines = std::vector<std::string>;
using Editor = juce::WMKAudioProcessorEditor;

// Two separate numberings share small values. The names up to kDrive and from kFilterFreqLow on
// are parameter indexes, while kLadderFilter and kInputMeter are element ids for
// PopupInfo::sectionId. So 0 is "Master On/Off" as a parameter but kInputMeter as an element, and
// swapping the two kinds would still compile.
constexpr int kMasterOnOff = 0;
constexpr int kDrive = 1;
constexpr int kLadderFilter = 6;
constexpr int kInputMeter = 0;
constexpr int kFilterFreqLow = 24;
constexpr int kFilterSlopeLow = 26;
/** The parameters of the "Ladder Filter" element, in its list's order. */
std::vector<int> const kLadderParameters = {26, 24, 25, 27, 28, 29, 30};

/** Points of the root layer at 100 %: on nothing, on Drive, on "Master On/Off", inside the ladder display. */
juce::Point<int> const kEmptyArea{200, 200};
juce::Point<int> const kOnDrive{30, 100};
juce::Point<int> const kOnMasterOnOff{435, 251};
juce::Point<int> const kInsideLadderDisplay{600, 150};

/** The rows every menu has after its parameter part, with an empty clipboard and no preset. */
Lines const kSettingsAndPresets = {
    "# Plugin Settings",
    "Copy as URL to Clipboard [1]",
    "Paste From Clipboard [3] off",
    "Reset All to Defaults [6]",
    "---",
    "# Presets",
    "Reset to \u201c\u201d Preset [15] off",
    "Update \u201c\u201d Preset [28] off",
    "Create New Preset [21]",
};

// In these rows "#" marks a heading, ">" a submenu and "---" a separator. The number in brackets
// is the item's id, and " off" or " ticked" gives its state. Submenus appear as one row without an
// id, so a change to their contents does not show in these lists.
Lines const kGeneral = {
    "---", "# General", "> Language", "> Preferences", "> Diagnostics", "> MIDI Learn", "---", "Read Varn Manual [378]",
};

// Keeps the parts in the order given, because the tests compare whole menus row by row and a moved
// row counts as a difference just as a missing one does.
Lines joined(std::initializer_list<Lines> parts)
{
    Lines all;
    for (auto const& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

/** Notes each gesture and value change of the parameters it listens to. */
class ParameterLog : public juce::AudioProcessorParameter::Listener
{
public:
    // Leaves the new value out and notes just the index, so a change of Drive reads "value 1".
    // Tests can then compare the order and kind of the calls without rounding in the values
    // getting in the way.
    void parameterValueChanged(int index, float) override { entries.push_back("value " + std::to_string(index)); }
    void parameterGestureChanged(int index, bool starting) override
    {
        entries.push_back((starting ? "begin " : "end ") + std::to_string(index));
    }
    // Filled by the callbacks on whichever thread changes the parameter and without a lock, so the
    // log suits changes made on the test's own thread. A log must be removed from its parameter
    // before it is destroyed.
    std::vector<std::string> entries;
};

/** A component of ours that counts the menu's calls to resetInteraction. */
class CountingComponent : public juce::WMKComponent
{
public:
    void resetInteraction() override { ++resets; }
    int resets = 0;
};

class EditorMenuTest : public editor_menu_support::MenuTest
{
protected:
    // Replaces the whole set of locks instead of adding to it: the flags start out false, so a
    // parameter that is not listed ends up unlocked, and setLocks({}) unlocks everything.
    void setLocks(std::vector<int> const& locked)
    {
        juce::WMKPluginState::LockStates flags{};
        for (int index : locked)
            flags[static_cast<std::size_t>(index)] = true;
        processor->getPluginState().setParameterLockStates(flags);
    }

    // Stands in for the user picking a row: it goes straight to the handler that a closing menu
    // calls. With the default info the menu is about nothing, neither a parameter nor an element.
    void choose(int id, juce::PopupInfo info = {}) { Editor::handleMenuResult(id, editor.get(), info); }

    juce::PopupInfo aboutParameter(int index)
    {
        juce::PopupInfo info;
        info.parameterIndex = index;
        return info;
    }

    // Fills in both fields, as the menu builder does inside a display: the element and the first
    // parameter of its list. For kLadderFilter that is section 6 with parameter 26. An element
    // with an empty list cannot be described this way, because at(0) would throw.
    juce::PopupInfo aboutSection(int id)
    {
        juce::PopupInfo info = aboutParameter(juce::WMKAudioProcessorEditor::sectionRecord(id).parameters.at(0));
        info.sectionId = id;
        return info;
    }
};
} // namespace

// The ids pack an action and a value into one number by the Cantor pairing: with s = action +
// value, the id is s(s + 1)/2 + value. For action 25 and value 2, s is 27 and the id 378 + 2 =
// 380. With value 0 the ids are the triangular numbers 1, 3, 6 and so on. An action's number is
// therefore part of its ids, and renumbering it changes every row that uses it.
TEST(MenuIdTest, EveryIdOfTheActionTableDecodesToItsActionAndEncodesBack)
{
    struct Case
    {
        int id;
        int action;
        int value;
    };
    Case const cases[] = {
        {1, 1, 0},    {3, 2, 0},    {6, 3, 0},    {15, 5, 0},   {21, 6, 0},   {28, 7, 0},   {36, 8, 0},
        {45, 9, 0},   {55, 10, 0},  {66, 11, 0},  {79, 11, 1},  {78, 12, 0},  {92, 12, 1},  {91, 13, 0},
        {105, 14, 0}, {120, 15, 0}, {136, 16, 0}, {154, 16, 1}, {153, 17, 0}, {171, 18, 0}, {190, 19, 0},
        {210, 20, 0}, {231, 21, 0}, {253, 22, 0}, {300, 24, 0}, {325, 25, 0}, {352, 25, 1}, {380, 25, 2},
        {378, 27, 0}, {406, 28, 0}, {436, 28, 1}, {435, 29, 0}, {351, 26, 0},
        // The interface languages in menu order: 0, 6, 3, 4, 5, 1, 2, 8, 9.
        {276, 23, 0}, {441, 23, 6}, {354, 23, 3}, {382, 23, 4}, {411, 23, 5}, {301, 23, 1}, {327, 23, 2},
        {504, 23, 8}, {537, 23, 9},
    };
    for (auto const& c : cases)
    {
        auto const decoded = juce::MenuId::decode(c.id);
        EXPECT_EQ(decoded.action, c.action) << c.id;
        EXPECT_EQ(decoded.value, c.value) << c.id;
        EXPECT_EQ(juce::MenuId::encode(c.action, c.value), c.id) << c.id;
    }
    // Under the same pairing 2, 5 and 9 are action 0 with the values 1, 2 and 3, while -1 lies
    // outside the pairing altogether. All of them must come out as action 0, which the handler
    // treats as no choice.
    for (int id : {0, -1, 2, 5, 9})
        EXPECT_EQ(juce::MenuId::decode(id).action, 0) << id;
}

TEST_F(EditorMenuTest, OverAnEmptyAreaTheMenuOffersSettingsPresetsAndTheGeneralPart)
{
    openEditor();
    juce::PopupInfo info;
    EXPECT_EQ(contextMenuAt(kEmptyArea, &info), joined({kSettingsAndPresets, kGeneral}));
    EXPECT_FALSE(info.parameterIndex.isValid());
    EXPECT_FALSE(info.sectionId.isValid());
    EXPECT_EQ(info.clickedComponent, &Access::rootLayer(*editor));

    // Task button 2 asks without a source: no control can be under it, even at a control's place.
    juce::PopupInfo fromTaskButton;
    // The point is the one that gives Drive's menu when a source is passed, so the missing source
    // alone is what turns this into the menu for an empty area.
    auto const menu = editor->buildControlContextMenu(kOnDrive, nullptr, fromTaskButton);
    EXPECT_EQ(describe(menu), joined({kSettingsAndPresets, kGeneral}));
    EXPECT_EQ(fromTaskButton.clickedComponent, nullptr);
    EXPECT_FALSE(fromTaskButton.parameterIndex.isValid());
}

TEST_F(EditorMenuTest, OverAControlTheMenuStartsWithItsParameterAndHasNoGeneralPart)
{
    openEditor();
    juce::PopupInfo info;
    // "Master On/Off" gets no lock row, whereas Drive below does. That makes this the place where
    // a lock item offered for the wrong parameter would show up.
    EXPECT_EQ(contextMenuAt(kOnMasterOnOff, &info),
              joined({{"# Master On/Off", "Show in Plugin Manual [45]", "Reset to Factory Default Value [36]", "---"},
                      kSettingsAndPresets}));
    EXPECT_EQ(info.parameterIndex.get(), kMasterOnOff);
    EXPECT_FALSE(info.sectionId.isValid());

    // The same info object is passed again while it still holds the previous answer. The index has
    // to go from 0 to 1, so the builder must overwrite what it finds and not merely fill in empty
    // fields.
    EXPECT_EQ(contextMenuAt(kOnDrive, &info),
              joined({{"# Drive", "Show in Plugin Manual [45]", "Reset to Factory Default Value [36]",
                       "Lock When Switching Presets [300]", "---"},
                      kSettingsAndPresets}));
    EXPECT_EQ(info.parameterIndex.get(), kDrive);
}

TEST_F(EditorMenuTest, TheResetItemFollowsTheControlsEnablementAndTheLockItemItsFlag)
{
    openEditor();
    setLocks({kDrive});
    EXPECT_EQ(rowOf(contextMenuAt(kOnDrive), 300), "Lock When Switching Presets [300] ticked");
    EXPECT_EQ(rowOf(contextMenuAt(kOnDrive), 36), "Reset to Factory Default Value [36]");

    // Disabling the control and clearing its lock together shows that the two rows are
    // independent: the reset row turns off, while the lock row loses its tick but can still be
    // chosen.
    control(kDrive).setEnabled(false);
    setLocks({});
    EXPECT_EQ(rowOf(contextMenuAt(kOnDrive), 36), "Reset to Factory Default Value [36] off");
    EXPECT_EQ(rowOf(contextMenuAt(kOnDrive), 300), "Lock When Switching Presets [300]");
}

TEST_F(EditorMenuTest, InsideADisplayTheMenuIsAboutTheElementAndOnAHandleAboutItsParameter)
{
    openEditor();
    editor->setAdvancedPaneOpen(true, false);

    // Off every handle: the element, named by its display name, with its first parameter.
    juce::PopupInfo info;
    // The info carries an element as well as a parameter here, and the element decides the
    // wording: the heading is its display name and the reset row says "Values" in the plural.
    auto lines = contextMenuAt(kInsideLadderDisplay, &info);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "# Ladder Filter");
    EXPECT_EQ(rowOf(lines, 36), "Reset to Factory Default Values [36]");
    EXPECT_EQ(info.parameterIndex.get(), kFilterSlopeLow);
    EXPECT_EQ(info.sectionId.get(), kLadderFilter);

    // On the handle of "Filter Freq Low": its name; the lock ticks by the element's first parameter.
    auto& handleOwner = dynamic_cast<juce::WMKSketchControl&>(control(kFilterFreqLow));
    // The handle is placed by hand so that the hit does not depend on where the filter's current
    // settings would draw it. The test point (115, 115) is in the control's own coordinates and
    // has to be converted, since contextMenuAt takes points of the root layer.
    handleOwner.setHandle({100.0f, 100.0f}, {30.0f, 30.0f}, 4.0f);
    auto const onHandle = Access::rootLayer(*editor).getLocalPoint(&handleOwner, juce::Point<int>(115, 115));
    struct Case
    {
        std::vector<int> locked;
        std::string lockRow;
    };
    // The heading and the index come from the handle, parameter 24, but the tick comes from
    // parameter 26, the first in the element's list. Locking 24 alone therefore leaves the row
    // without a tick, even though the pointer is on 24's own handle.
    Case const cases[] = {
        {{kFilterSlopeLow}, "Lock When Switching Presets [300] ticked"},
        {{kFilterFreqLow}, "Lock When Switching Presets [300]"},
    };
    for (auto const& c : cases)
    {
        setLocks(c.locked);
        lines = contextMenuAt(onHandle, &info);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "# Filter Freq Low");
        EXPECT_EQ(rowOf(lines, 36), "Reset to Factory Default Values [36]");
        EXPECT_EQ(rowOf(lines, 300), c.lockRow);
        EXPECT_EQ(info.parameterIndex.get(), kFilterFreqLow);
        EXPECT_EQ(info.sectionId.get(), kLadderFilter);
    }

    // Just off the handle the element takes over again.
    auto const beside = onHandle + juce::Point<int>(40, 0);
    // The point 40 to the right of the handle is still inside the display, so the heading goes
    // back to the element and not to the plain settings menu.
    EXPECT_EQ(contextMenuAt(beside).front(), "# Ladder Filter");
}

TEST_F(EditorMenuTest, AHeadsUpStripButtonNamesItsParameterWhereNoDisplayIs)
{
    openEditor();
    juce::WMKHUDControl::Description strip;
    // The button covers x from 10 up to but not including 50, and y from 200 up to but not
    // including 220. The corner (10, 200) therefore hits it, while (50, 210) and (20, 220) miss it
    // by lying exactly on the far edges.
    strip.entries.push_back({false, 5, {10.0f, 200.0f, 40.0f, 20.0f}, {}});
    Access::hudStrip(*editor) = std::make_shared<juce::WMKHUDControl>(strip);

    juce::PopupInfo info;
    auto const menu = editor->buildControlContextMenu({10, 200}, nullptr, info);
    ASSERT_FALSE(describe(menu).empty());
    EXPECT_EQ(describe(menu).front(), "# Tube Noise");
    EXPECT_EQ(info.parameterIndex.get(), 5);
    // The right and bottom edges are outside.
    EXPECT_EQ(describe(editor->buildControlContextMenu({50, 210}, nullptr, info)).front(), "# Plugin Settings");
    EXPECT_EQ(describe(editor->buildControlContextMenu({20, 220}, nullptr, info)).front(), "# Plugin Settings");

    strip.entries.front().parameterIndex = 48;
    Access::hudStrip(*editor) = std::make_shared<juce::WMKHUDControl>(strip);
    // The builder is called directly here, so the exception for the bad index reaches the caller.
    // Only the result handler keeps such failures inside, which is why code that calls the builder
    // has to be ready for a throw.
    EXPECT_THROW(editor->buildControlContextMenu({10, 200}, nullptr, info), std::out_of_range);
}

TEST_F(EditorMenuTest, PasteIsOfferedForClipboardTextHoldingTheLowerCaseMarker)
{
    struct Case
    {
        const char* text;
        bool enabled;
    };
    // What counts is the text "varn" in lower case anywhere in the clipboard, even in the middle
    // of a word as in "avarnb". It need not be a link, and the comparison respects case, so a link
    // in capitals is turned down.
    Case const cases[] = {
        {"https://www.example.com/varn/3.15.0?drv=25", true},
        {"see varn-wow", true},
        {"avarnb", true},
        {"HTTPS://WWW.EXAMPLE.COM/VARN/3.15.0?DRV=25", false},
        {"Varn", false},
        {"", false},
    };
    openEditor();
    for (auto const& c : cases)
    {
        // The editor stays open while the clipboard changes, so the row can follow only if the
        // clipboard is read anew each time a menu is built.
        juce::SystemClipboard::copyTextToClipboard(c.text);
        auto const row = c.enabled ? "Paste From Clipboard [3]" : "Paste From Clipboard [3] off";
        EXPECT_EQ(rowOf(contextMenuAt(kEmptyArea), 3), row) << c.text;
    }
}

TEST_F(EditorMenuTest, TheCopiedLinkIsTheCurrentSettingsLinkAndCanBePastedBack)
{
    openEditor();
    setPlainValue(kDrive, 25.0f);
    // Puts known text on the clipboard first, so that a link left there by an earlier copy cannot
    // make the checks below pass when the action did nothing.
    juce::SystemClipboard::copyTextToClipboard("unrelated");
    choose(1);
    auto const copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ(copied, Editor::currentSettingsUrl(*processor));
    EXPECT_TRUE(copied.startsWith(juce::String(productPageAddress))) << copied;
    EXPECT_EQ(rowOf(contextMenuAt(kEmptyArea), 3), "Paste From Clipboard [3]");
}

TEST_F(EditorMenuTest, ThePresetItemsNameTheRecordedPresetAndFollowTheModifiedFlagAndItsFile)
{
    openEditor();
    // The user preset is saved before the list is searched, since the cases need one preset of
    // each file kind. The cases then refer to presets by their index in that list, so nothing may
    // be added or removed while they run.
    saveUserPreset("Warm Tape", 12.0f);
    auto const store = useFactoryPresets();
    auto const& presets = store->getPresets();
    auto const kindIndex = [&](int kind) {
        for (unsigned i = 0; i < presets.size(); ++i)
            if (presets[i].fileKind == kind)
                return i;
        // ADD_FAILURE is used because the fatal ASSERT macros return without a value and cannot
        // stand in a lambda that returns one. The test goes on with index 0 but is already marked
        // as failed.
        ADD_FAILURE() << "no preset of file kind " << kind;
        return 0u;
    };
    unsigned const user = kindIndex(WMKPresetRecords::userFile);
    unsigned const factory = kindIndex(WMKPresetRecords::factoryFile);

    struct Case
    {
        const char* name;
        unsigned preset;
        bool modified;
        bool reload;
        bool update;
    };
    // Reset needs just the modified flag, whatever kind of file the preset has. Update also needs
    // a user file, so a modified factory preset can be reset but not updated.
    Case const cases[] = {
        {"user preset, unmodified", user, false, false, false},
        {"user preset, modified", user, true, true, true},
        {"factory preset, modified", factory, true, true, false},
        {"factory preset, unmodified", factory, false, false, false},
    };
    for (auto const& c : cases)
    {
        store->selectPreset(c.preset, false, false);
        // The flag is set after the selection, so that the state the menu reads is the one the
        // case asks for and not whatever selecting the preset left behind.
        store->restoreModifiedFlag(c.modified);
        auto const name = juce::WMKHelpers::quoted(presets[c.preset].name).toStdString();
        auto const lines = contextMenuAt(kEmptyArea);
        EXPECT_EQ(rowOf(lines, 15), "Reset to " + name + " Preset [15]" + (c.reload ? "" : " off")) << c.name;
        EXPECT_EQ(rowOf(lines, 28), "Update " + name + " Preset [28]" + (c.update ? "" : " off")) << c.name;
    }
}

TEST_F(EditorMenuTest, BothShowOperationsSetTheFlagAndEveryClosingEndsTheMenusEffects)
{
    openEditor();
    auto& banner = *Access::bannerToolbar(*editor);
    CountingComponent clicked;
    struct Case
    {
        const char* name;
        int id;
    };
    // No choice, the ids that decode to no action, the diagnostics row and a plain item's -1.
    Case const cases[] = {{"0", 0}, {"-1", -1}, {"2", 2}, {"5", 5}, {"9", 9}, {"351", 351}};
    for (auto const& c : cases)
    {
        // Each case first puts back everything a closing menu has to undo: four pressed toolbar
        // buttons and two CPU readings that are switched on and hold a value. Without this, the
        // second case would pass on what the first one had cleaned up.
        for (int id : {12, 13, 15, 19})
            banner.mButtons.at(id)->setState(1, false);
        for (auto const& usage : {Access::audioCpuUsage(*editor), Access::renderCpuUsage(*editor)})
        {
            usage->enabled.store(true);
            usage->value.store(12.5f);
        }
        juce::PopupMenu menu;
        menu.addItem(1, "one");
        editor->showMenuAt({86, 388}, menu);
        ASSERT_TRUE(editor->isMenuOpen()) << c.name;
        float const drive = parameter(kDrive).getValue();

        juce::PopupInfo info;
        info.clickedComponent = &clicked;
        // A real parameter goes along with each id, so an id wrongly taken for a reset or a lock
        // has something to act on. Drive's value and the modal state, compared below, show that no
        // parameter changed and no dialog opened.
        info.parameterIndex = kDrive;
        Editor::handleMenuResult(c.id, editor.get(), info);

        EXPECT_FALSE(editor->isMenuOpen()) << c.name;
        for (auto const& usage : {Access::audioCpuUsage(*editor), Access::renderCpuUsage(*editor)})
        {
            EXPECT_FALSE(usage->enabled.load()) << c.name;
            EXPECT_EQ(usage->value.load(), -1.0f) << c.name;
        }
        for (int id : {12, 13, 15, 19})
            EXPECT_EQ(banner.mButtons.at(id)->currentState(), 0u) << c.name << ", button " << id;
        EXPECT_EQ(parameter(kDrive).getValue(), drive) << c.name;
        EXPECT_EQ(Access::modalState(*editor).load(), 0) << c.name;
    }
    // One reset for each of the six cases: the clicked component is told once per closing, also
    // when nothing was chosen.
    EXPECT_EQ(clicked.resets, 6);

    // The context menu too; a menu that closes after its editor has gone does nothing.
    editor->showControlContextMenu(kOnDrive, &Access::rootLayer(*editor));
    // Six menus from the loop plus this one. The recorded entry also shows that the context menu
    // hands its own info on to the handler, with the parameter and the component that was clicked.
    ASSERT_EQ(shownMenus.size(), 7u);
    EXPECT_TRUE(editor->isMenuOpen());
    EXPECT_EQ(shownMenus.back().position, kOnDrive);
    EXPECT_EQ(shownMenus.back().info.parameterIndex.get(), kDrive);
    EXPECT_EQ(shownMenus.back().info.clickedComponent, &Access::rootLayer(*editor));
    // Id 6 would reset everything if there were an editor. The handler is static and takes the
    // editor as a pointer for this reason: a menu's answer can arrive after its editor is gone, so
    // the null check has to come before any use of it.
    EXPECT_NO_FATAL_FAILURE(Editor::handleMenuResult(6, nullptr, shownMenus.back().info));
}

TEST_F(EditorMenuTest, AnActionThatFailsStaysInsideTheHandler)
{
    openEditor();
    juce::PopupMenu menu;
    // A menu is opened first so that the check at the end means something: the menu must be marked
    // closed even when the chosen action throws.
    editor->showMenuAt({0, 0}, menu);
    // A parameter index past the table: the reset's lookup throws std::out_of_range.
    EXPECT_NO_THROW(choose(36, aboutParameter(48)));
    EXPECT_FALSE(editor->isMenuOpen());
}

// The visual panel's host covers the whole editor; a right click where no
// control is passes through it and opens the menu without a parameter part.
TEST_F(EditorMenuTest, ARightClickOnAnEmptyAreaOpensTheMenuThroughThePanelsHost)
{
    openEditor();
    auto* const peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    juce::Point<float> const empty{75.0f, 85.0f};
    // Makes sure the click really lands on the panel's host. If some other component lay on top,
    // the menu could open without the path through the host having been used.
    ASSERT_EQ(editor->getComponentAt(empty.toInt()), &editor->sketchHost);
    // One click as the window system would deliver it: a move without buttons, the press, then the
    // release. The time moves on by 700 with each event, so the events reach JUCE in rising order
    // and well apart.
    for (int mods : {0, static_cast<int>(juce::ModifierKeys::rightButtonModifier), 0})
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, empty, juce::ModifierKeys(mods),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               mouseTime += 700);
    ASSERT_EQ(shownMenus.size(), 1u);
    EXPECT_EQ(shownMenus.front().position, juce::Point<int>(75, 85));
    EXPECT_FALSE(shownMenus.front().info.parameterIndex.isValid());
    // The menu was recorded and not put on screen, so nobody will close it. Answering with 0 ends
    // it as a dismissal would.
    Editor::handleMenuResult(0, editor.get(), shownMenus.front().info);
}

TEST_F(EditorMenuTest, ARightClickOpensTheMenuOnlyWithoutShiftAltOrCtrl)
{
    struct Case
    {
        const char* name;
        int keys;
        bool opens;
    };
    Case const cases[] = {
        {"right", juce::ModifierKeys::rightButtonModifier, true},
        {"shift right", juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier, false},
        {"ctrl right", juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier, false},
        {"alt right", juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier, false},
        {"ctrl left", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, false},
    };
    openEditor();
    auto* const peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    // The point is given in Drive's coordinates and converted to the editor's, because the peer
    // expects positions relative to the component it shows. The fractions are there to check that
    // the menu position is truncated: rounding would give (31, 101).
    auto const at = editor->getLocalPoint(&control(kDrive), juce::Point<float>(30.7f, 100.7f));
    for (auto const& c : cases)
    {
        shownMenus.clear();
        // Keeps just the held keys. For "shift right" the three events then carry shift, shift
        // with the right button, and shift again, so the key is down for the whole click and the
        // button for the press alone.
        int const keys = c.keys & ~juce::ModifierKeys::allMouseButtonModifiers;
        for (int mods : {keys, c.keys, keys})
        {
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mods);
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(mods),
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   mouseTime += 700);
        }
        // The current modifiers are global to JUCE. Left as they are, a held key would leak into
        // the next case and into later tests.
        juce::ModifierKeys::currentModifiers = {};
        ASSERT_EQ(shownMenus.size(), c.opens ? 1u : 0u) << c.name;
        if (!c.opens)
            continue;
        // The click's position in the root layer, truncated: (30.7, 100.7) on Drive.
        EXPECT_EQ(shownMenus.front().position, juce::Point<int>(30, 100)) << c.name;
        EXPECT_EQ(shownMenus.front().info.parameterIndex.get(), kDrive) << c.name;
        Editor::handleMenuResult(0, editor.get(), shownMenus.front().info);
    }
}

TEST_F(EditorMenuTest, AShownMenuClosesIntoTheHandler)
{
    // Takes out the hook that records menus, so JUCE shows a real one and its own callback has to
    // reach the handler. This must come before the menu is shown.
    juce::WMKAudioProcessorEditor::menuShowHook.store(nullptr);
    openEditor();
    editor->showControlContextMenu(kOnDrive, &Access::rootLayer(*editor));
    ASSERT_TRUE(editor->isMenuOpen());
    // Showing and closing both go through the message loop. The first wait tries again until there
    // is a menu to dismiss, and the second gives the callback time to arrive; checking straight
    // away could look too early.
    ASSERT_TRUE(waitFor([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 5000));
    EXPECT_TRUE(waitFor([this] { return !editor->isMenuOpen(); }, 5000));

    // Closing the editor with its menu open: the menu goes, and its late callback finds no editor.
    editor->showControlContextMenu(kEmptyArea, &Access::rootLayer(*editor));
    closeEditor();
    // Keeps the loop running after the close, so that a late callback happens inside this test and
    // a use of the destroyed editor shows up here, not in whichever test comes next.
    runMessageLoop(200);
}

TEST_F(EditorMenuTest, TheResetToDefaultsSetsTheParameterOrTheElementWithoutAGesture)
{
    openEditor();
    setPlainValue(kDrive, 40.0f);
    // Moves the parameters away from their defaults, so that a reset has something to change.
    // "Filter Slope Low" goes to its minimum of -100, which the check after Drive's reset uses to
    // show that the element was left alone.
    for (int index : kLadderParameters)
        setPlainValue(static_cast<uint32_t>(index), parameterDefinitions[static_cast<size_t>(index)].minValue);
    ParameterLog log;
    parameter(kDrive).addListener(&log);

    choose(36, aboutParameter(kDrive));
    EXPECT_FLOAT_EQ(plain(kDrive), 0.0f);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"value 1"}));
    // Removed before the element's reset, so the log covers Drive's reset alone, and also before
    // the log goes out of scope while the parameter lives on. The single entry "value 1" means
    // there was one change without a gesture around it.
    parameter(kDrive).removeListener(&log);
    EXPECT_FLOAT_EQ(plain(kFilterSlopeLow), -100.0f) << "the element was not asked for";

    choose(36, aboutSection(kLadderFilter));
    for (int index : kLadderParameters)
    {
        auto const& definition = parameterDefinitions[static_cast<size_t>(index)];
        // Within the round trip through the normalised value of a logarithmic range.
        float const range = definition.maxValue - definition.minValue;
        EXPECT_NEAR(plain(index), definition.defaultValue, 1e-6f * range) << index;
    }
}

TEST_F(EditorMenuTest, TheManualOpensAtTheParameterOrTheElementsSection)
{
    struct Case
    {
        const char* name;
        int id;
        juce::PopupInfo info;
        std::string address;
    };
    openEditor();
    // The second case carries both parameter 26 and the element, and the element wins: the address
    // names the section and not the parameter. An element without a manual section still opens the
    // manual, with an empty fragment.
    std::vector<Case> const cases = {
        {"parameter", 45, aboutParameter(kDrive), manualAddress + "#Drive"},
        {"element with a section", 45, aboutSection(kLadderFilter), manualAddress + "#section-LadderFilter"},
        {"element without one", 45, [] {
             juce::PopupInfo info;
             info.sectionId = kInputMeter;
             return info;
         }(), manualAddress + "#"},
        {"read the manual", 378, {}, productPageAddress + "/manual/3.15"},
        {"product page", 55, {}, productPageAddress},
    };
    for (auto const& c : cases)
    {
        // A fresh stub for each case keeps the records apart, so a page opened by one case cannot
        // satisfy the next. "argc=1" also checks that the address arrives as a single argument.
        StubBrowser const browser;
        choose(c.id, c.info);
        EXPECT_EQ(browser.waitForRecord(), (Lines{"argc=1", "arg=" + c.address})) << c.name;
    }
    StubBrowser const browser;
    choose(45);
    EXPECT_TRUE(browser.waitForRecord(300).empty()) << "a menu about nothing opens nothing";
}

TEST_F(EditorMenuTest, TheNextEditorsPreferencesAreOnlyStored)
{
    openEditor();
    bool const paneOpen = Access::advancedPaneOpen(*editor);
    int const gpu = Access::gpuAcceleration(*editor);
    auto& prefs = Access::userPrefs(*editor);
    struct Case
    {
        int id;
        int advancedPane;
        int gpuAcceleration;
    };
    // The order matters, because each row also expects the other preference to stand as the row
    // before left it. Id 406 turns GPU acceleration to 0 while the pane stays at 1 from id 79, and
    // id 66 then changes the pane alone.
    Case const cases[] = {{79, 1, 1}, {406, 1, 0}, {66, 0, 0}, {436, 0, 1}};
    for (auto const& c : cases)
    {
        choose(c.id);
        EXPECT_EQ(static_cast<int>(prefs.mAlwaysOpenAdvPane.value()), c.advancedPane) << c.id;
        EXPECT_EQ(static_cast<int>(prefs.mGPUAcceleration.value()), c.gpuAcceleration) << c.id;
        EXPECT_EQ(Access::advancedPaneOpen(*editor), paneOpen) << c.id;
        EXPECT_EQ(Access::gpuAcceleration(*editor), gpu) << c.id;
    }
    // What a new editor reads.
    juce::WMKUserPrefs stored(juce::productPreferenceDomains());
    EXPECT_EQ(static_cast<int>(stored.mAlwaysOpenAdvPane.value()), 0);
    EXPECT_EQ(static_cast<int>(stored.mGPUAcceleration.value()), 1);
}

TEST_F(EditorMenuTest, TheSaveAndUpdateItemsOpenTheirDialogs)
{
    openEditor();
    choose(21);
    EXPECT_EQ(Access::modalState(*editor).load(), Editor::modalPresetDialog);
    // A reference to the editor's own settings, not a copy, so it has to be read while this dialog
    // is the current one. The first value tells the dialogs apart: 0 for creating a preset, 1 for
    // updating one, and the update also carries the preset's identifier as string 3.
    auto const& save = Access::modalSettings(*editor);
    EXPECT_EQ(save.dismissible, 1);
    EXPECT_EQ(save.values.size(), 1u);
    EXPECT_EQ(static_cast<int>(save.values.at(0)), 0);
    editor->closeModal();

    // Without a recorded preset the update is for the product's default identifier.
    choose(28);
    EXPECT_EQ(static_cast<int>(Access::modalSettings(*editor).values.at(0)), 1);
    EXPECT_EQ(Access::modalSettings(*editor).getString(3).get(), defaultPresetUuid);
    editor->closeModal();

    auto const uuid = saveUserPreset("Mine", 30.0f);
    auto const& store = *processor->getPresetController();
    processor->getPresetController()->selectPreset(store.findPresetIndex(uuid).get(), true, true);
    choose(28);
    EXPECT_EQ(Access::modalSettings(*editor).dismissible, 1);
    EXPECT_EQ(Access::modalSettings(*editor).getString(3).get(), uuid.toStdString());
}

TEST_F(EditorMenuTest, ReloadingRestoresTheRecordedPresetAndIgnoresAnUnknownOne)
{
    openEditor();
    auto& store = *processor->getPresetController();
    auto const uuid = saveUserPreset("Reload Me", 30.0f);
    store.selectPreset(store.findPresetIndex(uuid).get(), true, true);
    setPlainValue(kDrive, -20.0f);
    // Works out the modified flag after the edit. The assertion below makes sure the preset counts
    // as modified, so that finding the flag cleared after the reload proves something.
    store.updateModifiedState({}, {});
    ASSERT_TRUE(store.isPresetModified());

    choose(15);
    EXPECT_FLOAT_EQ(plain(kDrive), 30.0f);
    EXPECT_FALSE(store.isPresetModified());

    // The recorded preset no longer exists: nothing changes and nothing escapes.
    processor->getPluginState().setLastPresetRecorded("00000000-0000-0000-0000-000000000000");
    setPlainValue(kDrive, -20.0f);
    // Called directly as well as through the menu. The handler swallows exceptions, so the menu
    // call alone could not show that the reload itself copes with a preset it cannot find.
    EXPECT_NO_THROW(editor->resetToCurrentPreset());
    EXPECT_NO_THROW(choose(15));
    EXPECT_FLOAT_EQ(plain(kDrive), -20.0f);
}

TEST_F(EditorMenuTest, ResetAllAppliesTheFavouritePresetAndUnlocksEverything)
{
    openEditor();
    auto const store = useFactoryPresets();
    auto const& favourite = store->getPresets().at(store->getFavouritePreset());
    setPlainValue(kDrive, 77.0f);
    setPlainValue(2, 11.0f);
    setLocks({kDrive});
    store->updateModifiedState({}, {});

    // The order inside this action matters: the preset has to be applied while the locks still
    // hold, and the locks cleared afterwards. Unlocking first would let the preset overwrite
    // Drive's 77. Parameter 2 is not locked and shows that the preset was applied at all.
    choose(6);
    EXPECT_FLOAT_EQ(plain(kDrive), 77.0f) << "the locked parameter keeps its value";
    EXPECT_NEAR(parameter(2).getValue(), favourite.values.at(2).get(), 1e-6f);
    auto const locks = juce::readParameterLockStates(processor->getPluginState());
    EXPECT_EQ(std::count(locks.begin(), locks.end(), true), 0);
}

TEST_F(EditorMenuTest, TheLockItemTogglesEachParameterOfAnElementOnItsOwn)
{
    openEditor();
    // Starts with a mixed element: 26 and 27 locked, the other five not. Toggling flips each one,
    // so those two end up unlocked and the five locked. Setting all of them to the opposite of the
    // first would leave everything unlocked, although the tick in the menu does follow the first.
    setLocks({kFilterSlopeLow, 27});
    choose(300, aboutSection(kLadderFilter));
    auto const locks = juce::readParameterLockStates(processor->getPluginState());
    for (int index : kLadderParameters)
        EXPECT_EQ(locks[static_cast<size_t>(index)], index != kFilterSlopeLow && index != 27) << index;

    choose(300, aboutParameter(kDrive));
    EXPECT_TRUE(juce::readParameterLockStates(processor->getPluginState())[kDrive]);
}

TEST_F(EditorMenuTest, ThePreferenceActionsReachTheirOperations)
{
    openEditor();
    auto& prefs = Access::userPrefs(*editor);
    struct Case
    {
        const char* name;
        int id;
        std::function<int()> read;
        int expected;
    };
    // The cases run in order on one set of preferences. The last one relies on this: language 7
    // must leave the 0 that the English case has just stored. Its id is computed with encode, as
    // no menu row carries it.
    std::vector<Case> const cases = {
        {"single click", 78, [&] { return static_cast<int>(prefs.mDoubleClickKeyEntry.value()); }, 0},
        {"double click", 92, [&] { return static_cast<int>(prefs.mDoubleClickKeyEntry.value()); }, 1},
        {"coarse", 154, [&] { return static_cast<int>(prefs.mGranularity.value()); }, 1},
        {"standard", 136, [&] { return static_cast<int>(prefs.mGranularity.value()); }, 0},
        {"dark", 352, [&] { return static_cast<int>(prefs.mDarkMode.value()); }, 1},
        {"auto", 380, [&] { return static_cast<int>(prefs.mDarkMode.value()); }, 2},
        {"light", 325, [&] { return static_cast<int>(prefs.mDarkMode.value()); }, 0},
        {"small", 171, [&] { return prefs.mUIScale.value(); }, 80},
        {"large", 210, [&] { return prefs.mUIScale.value(); }, 120},
        {"extra large", 231, [&] { return prefs.mUIScale.value(); }, 140},
        {"xxl", 253, [&] { return prefs.mUIScale.value(); }, 200},
        {"standard size", 190, [&] { return prefs.mUIScale.value(); }, 100},
        {"Español", 441, [&] { return static_cast<int>(prefs.mLanguage.value()); }, 6},
        {"简体中文", 504, [&] { return static_cast<int>(prefs.mLanguage.value()); }, 8},
        {"English", 276, [&] { return static_cast<int>(prefs.mLanguage.value()); }, 0},
        // 7 (Arabic) is no interface language: nothing.
        {"not offered", juce::MenuId::encode(23, 7), [&] { return static_cast<int>(prefs.mLanguage.value()); }, 0},
    };
    for (auto const& c : cases)
    {
        choose(c.id);
        EXPECT_EQ(c.read(), c.expected) << c.name;
    }

    struct Toggle
    {
        const char* name;
        int id;
        std::function<int()> read;
    };
    // Each toggle is compared with its own starting value, so the test does not depend on the
    // defaults. Choosing it twice checks both directions and puts the setting back. MIDI learn is
    // read from the editor, because it is a mode there and not one of the preferences.
    std::vector<Toggle> const toggles = {
        {"metering", 91, [&] { return static_cast<int>(prefs.mMetering.value()); }},
        {"scrolling", 105, [&] { return static_cast<int>(prefs.mScrolling.value()); }},
        {"tooltips", 120, [&] { return static_cast<int>(prefs.mTooltips.value()); }},
        {"hover markers", 153, [&] { return static_cast<int>(prefs.mHoverMarkers.value()); }},
        {"MIDI learn", 435, [&] { return Access::midiLearnMode(*editor) ? 1 : 0; }},
    };
    for (auto const& t : toggles)
    {
        int const before = t.read();
        choose(t.id);
        EXPECT_EQ(t.read(), 1 - before) << t.name;
        choose(t.id);
        EXPECT_EQ(t.read(), before) << t.name;
    }
}

} // namespace editor_menu_test
