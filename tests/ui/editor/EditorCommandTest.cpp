// The toolbar and task-button commands: undo and redo, preset stepping and
// reloading, the preset browser, A/B comparison, the menus the buttons open,
// the web pages and the window-size steps, and which buttons step their
// state once the editor has connected them.

#include "definitions/ProductTables.h"
#include "plugin/state/WMKPresetController.h"
#include "tests/support/StubBrowser.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/MenuTestSupport.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace editor_command_test {

namespace
{
// Evaluated during static initialisation, so the environment is registered before the first test;
// the framework owns the object.
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using editor_menu_support::shownMenus;
using Lines = std::vector<std::string>;

// The parameter the tests set and read back to see whether a command took effect. It appears as
// `drv` in the settings address.
constexpr int kDrive = 1;

// The scale the shared look and feel has taken on. It is held apart from the stored preference, so
// the size tests check both.
int scalePercentOfLookAndFeel()
{
    return juce::WMKLookAndFeelWrapper::getShared()->lookAndFeel.mScalePercent.load();
}

/** A host window that keeps its editor at one size, whatever the editor asks for. */
class FixedSizeHost : public juce::Component
{
public:
    // Called whenever the child's bounds change, including by the setSize() made here. That nested
    // call ends the recursion, because setting the same size again is no change.
    void childBoundsChanged(juce::Component* child) override { child->setSize(500, 300); }
};

class EditorCommandTest : public editor_menu_support::MenuTest
{
protected:
    // Searches the main toolbar first and then the banner. An id found in neither makes at()
    // throw, which fails the test instead of returning a bad reference. Task buttons are not
    // searched.
    juce::WMKTextButton& toolbarButton(int id)
    {
        auto& main = Access::mainToolbar(*editor)->mButtons;
        if (auto found = main.find(id); found != main.end())
            return *found->second;
        return *Access::bannerToolbar(*editor)->mButtons.at(id);
    }

    int storedScale() { return Access::userPrefs(*editor).mUIScale.value(); }
};
} // namespace

TEST_F(EditorCommandTest, UndoAndRedoStepOnceEach)
{
    openEditor();
    // A host's change in a gesture: one undo step.
    parameter(kDrive).beginChangeGesture();
    setPlainValue(kDrive, 20.0f);
    parameter(kDrive).endChangeGesture();
    auto& history = processor->getUndoManager();
    // Also protects the subtraction below: the index is unsigned, so 0 - 1 would wrap to a huge
    // number.
    ASSERT_GE(history.mCurrentIndex, 1u);
    // The steps are compared with this index and not with a fixed number, so entries recorded
    // earlier do not matter.
    uint32_t const applied = history.mCurrentIndex;

    editor->handleToolbarCommand(toolbarUndo, 1);
    EXPECT_EQ(history.mCurrentIndex, applied - 1);
    EXPECT_FLOAT_EQ(plain(kDrive), 0.0f);
    editor->handleToolbarCommand(toolbarRedo, 1);
    EXPECT_EQ(history.mCurrentIndex, applied);
    EXPECT_FLOAT_EQ(plain(kDrive), 20.0f);
}

TEST_F(EditorCommandTest, PresetSteppingWrapsAtBothEndsAndNeedsACurrentPreset)
{
    openEditor();
    auto const store = useFactoryPresets();
    unsigned const count = static_cast<unsigned>(store->getPresets().size());
    // With two presets, next and previous would lead to the same entry, and the test could not
    // tell the directions apart.
    ASSERT_GE(count, 3u);
    struct Case
    {
        const char* name;
        unsigned from;
        WMTaskButtonId command;
        unsigned to;
    };
    Case const cases[] = {
        {"previous of the first", 0, toolbarPreviousPreset, count - 1},
        {"next of the last", count - 1, toolbarNextPreset, 0},
        {"next of the first", 0, toolbarNextPreset, 1},
        {"previous of the last", count - 1, toolbarPreviousPreset, count - 2},
    };
    for (auto const& c : cases)
    {
        // Sets the starting point afresh, so no case depends on where the one before it ended.
        store->selectPreset(c.from, false, false);
        editor->handleToolbarCommand(c.command, 0);
        EXPECT_EQ(store->getCurrentPreset().get(), c.to) << c.name;
        // Applied: the new entry's values are on the parameters.
        EXPECT_NEAR(parameter(kDrive).getValue(), store->getPresets()[c.to].values.at(kDrive).get(), 1e-6f) << c.name;
    }

    // The processor's own store holds no preset: nothing is current, nothing happens.
    Access::presetController(*editor) = processor->getPresetController();
    // A value that would be overwritten if either step applied a preset.
    setPlainValue(kDrive, 33.0f);
    editor->handleToolbarCommand(toolbarNextPreset, 0);
    editor->handleToolbarCommand(toolbarPreviousPreset, 0);
    EXPECT_FALSE(processor->getPresetController()->getCurrentPreset().isValid());
    EXPECT_FLOAT_EQ(plain(kDrive), 33.0f);
}

TEST_F(EditorCommandTest, WithOnePresetBothStepsReselectIt)
{
    openEditor();
    auto& store = *processor->getPresetController();
    auto const uuid = saveUserPreset("Only", 45.0f);
    // The entry is looked up by its identifier, and get() takes the index out of the checked
    // result.
    store.selectPreset(store.findPresetIndex(uuid).get(), true, true);
    for (auto command : {toolbarNextPreset, toolbarPreviousPreset})
    {
        // Moves the value away from the preset's 45. Index 0 is current before and after the step,
        // so only the return to 45 shows that the preset was applied again and not skipped as
        // already selected.
        setPlainValue(kDrive, -10.0f);
        store.updateModifiedState({}, {});
        editor->handleToolbarCommand(command, 0);
        EXPECT_EQ(store.getCurrentPreset().get(), 0u) << command;
        EXPECT_FLOAT_EQ(plain(kDrive), 45.0f) << command;
    }
}

TEST_F(EditorCommandTest, ThePresetNameButtonOpensAndClosesTheBrowser)
{
    openEditor();
    // The second argument is the state the button steps to: 1 opens the browser and 0, further
    // down, closes it.
    editor->handleToolbarCommand(toolbarPresetName, 1);
    EXPECT_EQ(Access::modalState(*editor).load(), juce::WMKAudioProcessorEditor::modalPresetBrowser);
    EXPECT_TRUE(Access::presetView(*editor)->isVisible());
    EXPECT_EQ(Access::modalSettings(*editor).dismissible, 0);
    EXPECT_TRUE(Access::modalSettings(*editor).values.empty());

    editor->handleToolbarCommand(toolbarPresetName, 0);
    EXPECT_EQ(Access::modalState(*editor).load(), juce::WMKAudioProcessorEditor::modalNone);
    EXPECT_FALSE(Access::presetView(*editor)->isVisible());
    // Closing has to remove the browser's entry too; a hidden view with a leftover entry would
    // pass the checks above.
    EXPECT_TRUE(Access::modalStack(*editor).empty());
}

TEST_F(EditorCommandTest, AltClickOnThePresetNameReloadsAndLetsNothingEscapeWithoutAPreset)
{
    openEditor();
    auto& store = *processor->getPresetController();
    auto const uuid = saveUserPreset("Reload", 15.0f);
    store.selectPreset(store.findPresetIndex(uuid).get(), true, true);
    setPlainValue(kDrive, 60.0f);
    store.updateModifiedState({}, {});

    // Emits the button's own signal instead of calling the editor's handler, so the connection
    // between the two is tested as well.
    toolbarButton(toolbarPresetName).mAltClicked.emit(toolbarPresetName);
    EXPECT_FLOAT_EQ(plain(kDrive), 15.0f);

    // No preset carries the recorded identifier.
    processor->getPluginState().setLastPresetRecorded("00000000-0000-0000-0000-000000000000");
    // The first reload left 15 behind. Setting 60 again makes a second reload visible if one
    // happened.
    setPlainValue(kDrive, 60.0f);
    EXPECT_NO_THROW(toolbarButton(toolbarPresetName).mAltClicked.emit(toolbarPresetName));
    EXPECT_FLOAT_EQ(plain(kDrive), 60.0f);
}

TEST_F(EditorCommandTest, BothLettersSwitchToTheOtherAndTheButtonShowsTheLetterReturned)
{
    openEditor();
    auto& manager = processor->getParameterManager();
    // Reads the letter from the buttons, 0 for A and 1 for B, and checks on the way that exactly
    // one of the two is lit.
    auto const shown = [&] {
        bool const b = toolbarButton(toolbarCompareB).currentState() == 1;
        EXPECT_EQ(toolbarButton(toolbarCompareA).currentState(), b ? 0u : 1u);
        return b ? 1 : 0;
    };
    ASSERT_EQ(manager.getCompareLetter(), 0);
    setPlainValue(kDrive, 10.0f);
    // Both commands toggle, whatever letter is shown: A pressed on A goes to B, and pressed again
    // goes back. The letters run 0, 1, 0, 1, 0, so each command is tried from either side.
    for (auto command : {toolbarCompareA, toolbarCompareA, toolbarCompareB, toolbarCompareB})
    {
        int const before = manager.getCompareLetter();
        editor->handleToolbarCommand(command, 0);
        EXPECT_EQ(manager.getCompareLetter(), 1 - before) << command;
        EXPECT_EQ(shown(), manager.getCompareLetter()) << command;
    }
}

TEST_F(EditorCommandTest, CopyAndAControlsCopyActionStoreTheStateAsBothLetters)
{
    openEditor();
    struct Case
    {
        const char* name;
        std::function<void()> copy;
    };
    // Control 5 sends the actions while the value that is checked belongs to parameter 1, so the
    // copy has to cover more than the sending control.
    std::vector<Case> const cases = {
        {"copy button", [&] { editor->handleToolbarCommand(toolbarCompareCopy, 1); }},
        {"control's A/B copy",
         [&] { Access::controls(*editor).at(5)->mABSignal.emit(juce::WMKControl::ABAction::abCopy); }},
    };
    // The first case leaves 20 stored under the letter it switched away from. In the second case a
    // copy that did nothing would therefore bring back 20, not 10.
    for (auto const& c : cases)
    {
        setPlainValue(kDrive, 10.0f);
        c.copy();
        setPlainValue(kDrive, 20.0f);
        // The switch stores 20 under the letter shown and recalls the copy under the other.
        Access::controls(*editor).at(5)->mABSignal.emit(juce::WMKControl::ABAction::abSwitch);
        EXPECT_FLOAT_EQ(plain(kDrive), 10.0f) << c.name;
    }
}

TEST_F(EditorCommandTest, TheMenuButtonsOpenTheirMenusAtTheirButtons)
{
    openEditor();
    struct Case
    {
        WMTaskButtonId id;
        juce::Point<int> at;
    };
    // The expected y of 388 is the top edge of the banner toolbar.
    Case const cases[] = {
        {bannerPreferences, {86, 388}},
        {bannerDiagnostics, {105, 388}},
        {bannerLanguage, {162, 388}},
        {bannerMidiLearn, {181, 388}},
    };
    for (auto const& c : cases)
    {
        // The list is shared and keeps growing, so it is emptied to make the count below cover
        // this command alone.
        shownMenus.clear();
        editor->handleToolbarCommand(c.id, 1);
        ASSERT_EQ(shownMenus.size(), 1u) << c.id;
        EXPECT_EQ(shownMenus.front().position, c.at) << c.id;
        // No component and no parameter index: the menu was opened from a button and belongs to no
        // control.
        EXPECT_EQ(shownMenus.front().info.clickedComponent, nullptr) << c.id;
        EXPECT_FALSE(shownMenus.front().info.parameterIndex.isValid()) << c.id;
        EXPECT_TRUE(editor->isMenuOpen()) << c.id;
        // Result 0 is a menu dismissed without a choice. Delivering it ends this menu before the
        // next round checks that its own command opened one.
        juce::WMKAudioProcessorEditor::handleMenuResult(0, editor.get(), shownMenus.front().info);
    }

    // "Show Plugin Options": the context menu without a control, under the button.
    shownMenus.clear();
    editor->handleTaskButton(taskShowPluginOptions, 1);
    ASSERT_EQ(shownMenus.size(), 1u);
    EXPECT_EQ(shownMenus.front().position, juce::Point<int>(408, 408));
    // front() on an empty list is undefined, so the test stops here first.
    ASSERT_FALSE(shownMenus.front().lines.empty());
    EXPECT_EQ(shownMenus.front().lines.front(), "# Plugin Settings");
    EXPECT_FALSE(shownMenus.front().info.parameterIndex.isValid());
}

TEST_F(EditorCommandTest, TheWebPageCommandsOpenTheirAddresses)
{
    openEditor();
    setPlainValue(kDrive, 25.0f);
    // Taken after the value is set, since the address carries the current settings. The commands
    // below must then produce this same text.
    auto const link = juce::WMKAudioProcessorEditor::currentSettingsUrl(*processor).toStdString();
    // Checks the beginning only; further parameters may follow the first.
    EXPECT_EQ(link.rfind(productPageAddress + "/3.15.0?drv=25", 0), 0u) << link;
    struct Case
    {
        const char* name;
        std::function<void()> command;
        std::string address;
    };
    // The manual's address carries the first two parts of the version, 3.15, while the settings
    // address carries all three.
    std::vector<Case> const cases = {
        {"manual", [&] { editor->handleToolbarCommand(bannerManual, 0); }, productPageAddress + "/manual/3.15"},
        {"current settings", [&] { editor->handleToolbarCommand(bannerCurrentSettings, 0); }, link},
        {"get current settings", [&] { editor->handleTaskButton(taskGetCurrentSettings, 1); }, link},
        {"prerelease", [&] { editor->handleTaskButton(taskPrereleaseVersion, 1); },
         productPageAddress + "/prerelease/3X"},
    };
    for (auto const& c : cases)
    {
        // A new stub for each case, so a record cannot come from an earlier command. "argc=1"
        // shows that the address arrives whole, as one argument.
        StubBrowser const browser;
        c.command();
        EXPECT_EQ(browser.waitForRecord(), (Lines{"argc=1", "arg=" + c.address})) << c.name;
    }

    StubBrowser const browser;
    // Puts other text on the clipboard first, so that a command that copied nothing cannot pass on
    // old content.
    juce::SystemClipboard::copyTextToClipboard("unrelated");
    editor->handleToolbarCommandClick(bannerCurrentSettings);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard().toStdString(), link);
    // That nothing was opened can only be shown by waiting a limited time and finding the record
    // still empty.
    EXPECT_TRUE(browser.waitForRecord(300).empty()) << "copying opens nothing";
}

TEST_F(EditorCommandTest, TheWindowSizeButtonsStepThroughTheOfferedSizesAndStoreWhatWasTaken)
{
    openEditor();
    struct Case
    {
        const char* name;
        std::function<void()> command;
        int percent;
    };
    // The order matters, because each case starts from the size the one before it left, and the
    // first from 100. Clicks move one step along 80, 100, 120, 140, 200 and stay at 200 when they
    // reach it. An alt-click goes to 100 from either button. A ctrl-click goes to the end of the
    // range on its button's side, 200 or 80.
    std::vector<Case> const cases = {
        {"larger from 100", [&] { editor->handleToolbarCommand(bannerLargerWindow, 1); }, 120},
        {"larger from 120", [&] { editor->handleToolbarCommand(bannerLargerWindow, 1); }, 140},
        {"larger from 140", [&] { editor->handleToolbarCommand(bannerLargerWindow, 1); }, 200},
        {"larger at the largest asks for it again", [&] { editor->handleToolbarCommand(bannerLargerWindow, 1); }, 200},
        {"ctrl-click larger at 200", [&] { editor->handleToolbarCommandClick(bannerLargerWindow); }, 200},
        {"smaller from 200", [&] { editor->handleToolbarCommand(bannerSmallerWindow, 1); }, 140},
        {"alt-click smaller", [&] { editor->handleToolbarAltClick(bannerSmallerWindow); }, 100},
        {"alt-click larger at 100", [&] { editor->handleToolbarAltClick(bannerLargerWindow); }, 100},
        {"smaller from 100", [&] { editor->handleToolbarCommand(bannerSmallerWindow, 1); }, 80},
        {"alt-click larger", [&] { editor->handleToolbarAltClick(bannerLargerWindow); }, 100},
        {"ctrl-click larger", [&] { editor->handleToolbarCommandClick(bannerLargerWindow); }, 200},
        {"ctrl-click smaller", [&] { editor->handleToolbarCommandClick(bannerSmallerWindow); }, 80},
    };
    for (auto const& c : cases)
    {
        c.command();
        EXPECT_EQ(storedScale(), c.percent) << c.name;
        EXPECT_EQ(scalePercentOfLookAndFeel(), c.percent) << c.name;
        // The closed pane's width at that size: floor(466 x scale).
        EXPECT_EQ(editor->getWidth(), static_cast<int>(466.0f * static_cast<float>(c.percent) * 0.01f)) << c.name;
    }
}

TEST_F(EditorCommandTest, ASizeTheHostRefusesIsNotStored)
{
    openEditor(false);
    FixedSizeHost host;
    host.addAndMakeVisible(*editor);
    // Read before the preference is set to 140 below, so the two scales are held against separate
    // starting values.
    int const lookAndFeelBefore = scalePercentOfLookAndFeel();
    struct Case
    {
        const char* name;
        std::function<void()> command;
    };
    std::vector<Case> const cases = {
        {"larger", [&] { editor->handleToolbarCommand(bannerLargerWindow, 1); }},
        {"smaller", [&] { editor->handleToolbarCommand(bannerSmallerWindow, 1); }},
        {"ctrl-click larger", [&] { editor->handleToolbarCommandClick(bannerLargerWindow); }},
        {"ctrl-click smaller", [&] { editor->handleToolbarCommandClick(bannerSmallerWindow); }},
        {"alt-click larger", [&] { editor->handleToolbarAltClick(bannerLargerWindow); }},
    };
    // Away from 100, so that the alt-click's 100 would show too.
    Access::userPrefs(*editor).mUIScale.set(140);
    // The ctrl-clicks would store 200 or 80, so any size that was kept in spite of the host would
    // differ from this 140.
    int const before = storedScale();
    for (auto const& c : cases)
    {
        c.command();
        // The host has put its own width back by the time the command returns, and that is how a
        // refusal shows.
        EXPECT_EQ(editor->getWidth(), 500) << c.name;
        EXPECT_EQ(storedScale(), before) << c.name;
        EXPECT_EQ(scalePercentOfLookAndFeel(), lookAndFeelBefore) << c.name;
    }
    // The editor belongs to the fixture and outlives this local host, so it is detached before the
    // host is destroyed.
    host.removeChildComponent(editor.get());
}

TEST_F(EditorCommandTest, TheAdvancedControlsButtonOpensAndClosesThePane)
{
    openEditor();
    // The second 1 checks that the pane opens again after it has been closed.
    for (int value : {1, 0, 1})
    {
        editor->handleTaskButton(taskAdvancedControls, value);
        EXPECT_EQ(Access::advancedPaneOpen(*editor), value != 0) << value;
        // Opening adds 360 pixels to the closed width of 466, which makes 826.
        EXPECT_EQ(editor->getWidth(), value != 0 ? 826 : 466) << value;
    }
}

TEST_F(EditorCommandTest, OnceConnectedOnlyThePresetMenuAndPaneButtonsStepTheirStateOnAClick)
{
    openEditor();
    // The presses below run the connected commands, and those that open a web page reach this
    // stub.
    StubBrowser const browser;
    std::map<std::string, juce::WMKTextButton*> buttons;
    std::vector<juce::WMKToolbar*> const bars = {Access::mainToolbar(*editor).get(),
                                                 Access::bannerToolbar(*editor).get()};
    // The prefix keeps toolbar and task buttons apart in one map, where equal ids would otherwise
    // overwrite each other.
    for (auto const* bar : bars)
        for (auto const& [id, button] : bar->mButtons)
            buttons["toolbar " + std::to_string(id)] = button.get();
    for (auto const& [id, button] : Access::taskButtons(*editor)->mButtons)
        buttons["task " + std::to_string(id)] = button.get();
    std::set<std::string> const stepping = {"toolbar 7",  "toolbar 12", "toolbar 13",
                                            "toolbar 15", "toolbar 19", "task 0"};
    // The total also guards the map itself: two buttons sharing a key would leave fewer than 19
    // entries.
    ASSERT_EQ(buttons.size(), 19u);

    for (auto const& [name, button] : buttons)
    {
        WMKSignals::Trackable receiver;
        // Read before the press, because the press may change the state.
        unsigned const before = button->currentState();
        QVLChecked<unsigned> emitted;
        button->mClicked.connect([&emitted](unsigned state, unsigned) { emitted = state; }, &receiver);
        // A single left click two pixels inside the button, with no drag. The same time serves as
        // event time and press time.
        auto const now = juce::Time::getCurrentTime();
        juce::MouseEvent const press(juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f},
                                     juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, button, button, now, {2.0f, 2.0f}, now, 1, false);
        button->mouseDown(press);
        // The signal must come from the press alone, as no mouse-up is sent.
        ASSERT_TRUE(emitted.isValid()) << name;
        // A stepping button reports the other of its two states, 0 to 1 or 1 to 0; the rest report
        // the state they already had.
        EXPECT_EQ(emitted.get(), stepping.count(name) != 0 ? (before + 1) % 2 : before) << name;
        // Dismisses any menu the press opened, so the next button starts without one; the list is
        // then cleared so that no menu is answered twice.
        for (auto const& menu : shownMenus)
            juce::WMKAudioProcessorEditor::handleMenuResult(0, editor.get(), menu.info);
        shownMenus.clear();
    }
}

} // namespace editor_command_test
