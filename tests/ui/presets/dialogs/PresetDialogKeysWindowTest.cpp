// The preset dialogs in a real window: Tab and Shift-Tab follow the focus
// order and never visit the "?", Return submits unless a button uses it, the
// link field can be focused and copied but not changed, and a click on the
// "?" hands the help page's address to the browser.

#include "definitions/ProductTables.h"
#include "tests/support/StubBrowser.h"
#include "tests/ui/presets/dialogs/DialogWindow.h"
#include "tests/ui/presets/dialogs/DialogsTestSupport.h"
#include "ui/toolkit/widgets/WMKClickableLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace preset_dialog_keys_window_test {

namespace
{

using namespace dialogs_test_support;
using Closes = std::vector<unsigned>;

// Each test begins with a Save dialog whose name is still empty, so a submit is refused and leaves
// the dialog open with its message. That makes a submit visible through refused() without writing
// a preset.
class PresetDialogKeysTest : public DialogsTest
{
protected:
    void SetUp() override
    {
        start();
        save = openAs<juce::WMKPresetSaveModal>(Settings(0));
    }

    std::shared_ptr<juce::WMKPresetSaveModal> save;

    // The confirming button is at index 0 and Cancel at index 1.
    juce::WMKTextButton& saveButton() { return *buttonRowOf(*save).mButtons[0]; }
    juce::WMKTextButton& cancelButton() { return *buttonRowOf(*save).mButtons[1]; }

    /** Whether the last submit refused the empty name (the message shows). */
    bool refused() { return shows(*save->mMessageBlock, "Preset name is required", messageStyle(), 220.0f); }
};

} // namespace

TEST_F(PresetDialogKeysTest, TabWalksTheSaveDialogInItsOrderAndWraps)
{
    DialogWindow rig(*save);
    auto* const name = save->mNameField->mEditor.get();
    // The walk starts in the name field, so the list begins with the notes and ends with the name:
    // six Tabs go round once, and the last entry proves the wrap.
    std::vector<juce::Component*> const expected = { save->mNotesField->mEditor.get(),
                                                     save->mMakeDefaultButton->mComponent.get(),
                                                     save->mUrlField->mEditor.get(),
                                                     &saveButton(),
                                                     &cancelButton(),
                                                     name };
    ASSERT_TRUE(rig.focus(*name));
    std::vector<juce::Component*> visited;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        rig.key(juce::KeyPress::tabKey);
        visited.push_back(DialogWindow::focused());
    }
    EXPECT_EQ(visited, expected);

    // The loop left the focus on the name field, the first stop, so going back from there must
    // wrap to the last one.
    rig.key(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(DialogWindow::focused(), &cancelButton()) << "Shift-Tab from the name field";
    rig.key(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(DialogWindow::focused(), &saveButton());
}

TEST_F(PresetDialogKeysTest, ReturnSubmitsFromTheFieldsAndButtonsUseItThemselves)
{
    DialogWindow rig(*save);
    for (juce::Component* field : { static_cast<juce::Component*>(save->mNameField->mEditor.get()),
                                    static_cast<juce::Component*>(save->mUrlField->mEditor.get()) })
    {
        // Clears the message left by the previous field. Without this the second pass would find
        // the old text and succeed even if its Return did nothing.
        save->mMessageBlock->mPainter->setParagraph({});
        ASSERT_TRUE(rig.focus(*field));
        rig.key(juce::KeyPress::returnKey);
        EXPECT_TRUE(refused()) << "Return in a text field submits";
    }

    // Cleared again because the check after the two toggles expects no message.
    save->mMessageBlock->mPainter->setParagraph({});
    auto& box = *save->mMakeDefaultButton->mComponent;
    ASSERT_TRUE(rig.focus(box));
    rig.key(juce::KeyPress::returnKey);
    EXPECT_EQ(box.currentState(), 1u) << "Return on Make Default toggles it";
    rig.key(juce::KeyPress::returnKey);
    EXPECT_EQ(box.currentState(), 0u);
    EXPECT_FALSE(refused()) << "and does not submit";
    EXPECT_TRUE(requests.closes.empty());

    // No clearing is needed here: the check above has just shown the line without the message, so
    // finding it now means this Return submitted.
    ASSERT_TRUE(rig.focus(saveButton()));
    rig.key(juce::KeyPress::returnKey);
    EXPECT_TRUE(refused()) << "Return on Save submits once";

    // No close request was recorded before this point, so the single 1 comes from this key press.
    ASSERT_TRUE(rig.focus(cancelButton()));
    rig.key(juce::KeyPress::returnKey);
    EXPECT_EQ(requests.closes, Closes{ 1 }) << "Return on Cancel cancels";
    EXPECT_TRUE(requests.opens.empty());
}

TEST_F(PresetDialogKeysTest, TheLinkFieldSelectsItsLinkOnFocusAndRefusesEdits)
{
    DialogWindow rig(*save);
    auto& link = *save->mUrlField->mEditor;
    ASSERT_TRUE(rig.focus(link));
    // With the whole link selected, an edit that got through would replace or remove all of it, so
    // the keys below test the read-only rule at its most sensitive.
    EXPECT_EQ(link.getHighlightedRegion(), juce::Range<int>(0, kLink.length()));
    rig.key('x', 0, 'x');
    rig.key(juce::KeyPress::backspaceKey);
    rig.key(juce::KeyPress::deleteKey);
    // The command modifier is Ctrl on Windows and Linux and Cmd on macOS, which makes this the
    // paste shortcut on each.
    rig.key('v', juce::ModifierKeys::commandModifier, 'v');
    EXPECT_EQ(link.mText, kLink);
}

TEST_F(PresetDialogKeysTest, TheQuestionMarkOpensTheHelpPageOnCopyingLinks)
{
    auto const update = open(request(1, "a"));
    // The list needs one element type, so the Save dialog is cast to the base class to stand
    // beside the Update dialog.
    for (auto const& dialog : { std::static_pointer_cast<juce::WMKPresetModal>(save), update })
    {
        DialogWindow rig(*dialog);
        juce::WMKClickableLink* link = nullptr;
        for (auto const& item : dialog->mItems)
            if (auto* found = dynamic_cast<juce::WMKClickableLink*>(item.get()))
                link = found;
        ASSERT_NE(link, nullptr);
        // The stub has to be in place before the click. The record expected from it is exactly one
        // argument, the address with its fragment still attached.
        StubBrowser const browser;
        rig.click(*link);
        EXPECT_EQ(browser.waitForRecord(),
                  (std::vector<std::string>{ "argc=1", "arg=" + productPageAddress + "/faq#copypaste" }));
    }
}

} // namespace preset_dialog_keys_window_test
