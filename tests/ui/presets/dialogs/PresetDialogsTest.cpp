// The five preset dialogs as create composes them over a real preset store:
// titles and buttons, the Save dialog's fields, the link with its "?",
// Update's explanation, Edit's tick for the default, the message line, and
// the requests create refuses.

#include "definitions/ProductTables.h"
#include "tests/ui/presets/dialogs/DialogsTestSupport.h"
#include "ui/toolkit/widgets/WMKClickableLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace preset_dialogs_test {

namespace
{

using namespace dialogs_test_support;

// The standard presets are loaded before each test, so a test that moves the default or deletes
// something does not affect the others.
class PresetDialogsTest : public DialogsTest
{
protected:
    void SetUp() override { start(); }
};

/** The text of the exception create throws for the request, or empty. */
std::string refusal(std::function<void()> const& makeDialog)
{
    // Only std::runtime_error is turned into text; another exception type passes through and fails
    // the test. An empty result means nothing was thrown, so comparing it with an expected message
    // fails as it should.
    try
    {
        makeDialog();
    }
    catch (std::runtime_error const& e)
    {
        return e.what();
    }
    return {};
}

/** The column width: the largest right edge of the items that do not float. */
int columnOf(juce::WMKPresetModal const& dialog)
{
    int column = 0;
    // Floating items are left out because the "?" lies at or beyond the column's edge and would
    // widen the result. getRight reads an item's own bounds without its layout transform, unlike
    // placed() below.
    for (auto const& item : dialog.mItems)
        if (!juce::WMKGenericForm::isFloating(*item))
            column = std::max(column, item->getRight());
    return column;
}

// Returns the first item of the type in list order, or null. The dialog keeps ownership, so the
// pointer is good only while the dialog lives.
template <typename T>
T* findItem(juce::WMKPresetModal const& dialog)
{
    for (auto const& item : dialog.mItems)
        if (auto* found = dynamic_cast<T*>(item.get()))
            return found;
    return nullptr;
}

/** Where an item lands in the form (its bounds moved by its layout transform). */
juce::Rectangle<int> placed(juce::Component const& item)
{
    return item.getBoundsInParent();
}

} // namespace

TEST_F(PresetDialogsTest, EachKindHasItsTitleButtonsAndColumn)
{
    struct Case
    {
        int kind;
        std::string title;
        std::string confirm;
        int column;
        std::size_t focusable;
    };
    // The focusable count includes the two buttons: Save's 6 are four fields plus both buttons,
    // while the 2 of Delete and Replace are the buttons alone. Those two dialogs are also just as
    // wide as their 280 px title.
    Case const cases[] = {
        { 0, "Create New Preset", "Save", 300, 6 },
        { 1, "Update \u201cA\u201d", "Save", 296, 3 },
        { 2, "Edit \u201cA\u201d", "Save", 300, 5 },
        { 3, "Delete \u201cA\u201d?", "Delete", 280, 2 },
        { 4, "Replace \u201cA\u201d?", "Replace", 280, 2 },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Save is given a uuid here as well, and it must still open as a new preset.
        auto const dialog = open(request(c.kind, "a"));
        ASSERT_NE(dialog, nullptr);
        auto& title = titleOf(*dialog);
        EXPECT_TRUE(shows(title, c.title, titleStyle(), 280.0f));
        EXPECT_EQ(title.getWidth(), 280);

        auto& row = buttonRowOf(*dialog);
        ASSERT_EQ(row.mButtons.size(), 2u);
        EXPECT_EQ(labelOf(*row.mButtons[0]), c.confirm);
        EXPECT_EQ(labelOf(*row.mButtons[1]), "Cancel");

        EXPECT_EQ(columnOf(*dialog), c.column);
        ASSERT_EQ(dialog->mFocusOrder.size(), c.focusable);
        // The buttons close the focus order, confirm before Cancel: with 6 entries they are at 4
        // and 5, with 2 at 0 and 1.
        EXPECT_EQ(dialog->mFocusOrder[c.focusable - 2], row.mButtons[0]);
        EXPECT_EQ(dialog->mFocusOrder[c.focusable - 1], row.mButtons[1]);
        // The "?" is never visited.
        for (auto const& entry : dialog->mFocusOrder)
            EXPECT_EQ(dynamic_cast<juce::WMKClickableLink*>(entry.get()), nullptr);
        // Each item must also be a child component; an item that was listed but never added would
        // make the counts differ.
        EXPECT_EQ(dialog->getNumChildComponents(), static_cast<int>(dialog->mItems.size()));
    }
}

TEST_F(PresetDialogsTest, SaveOpensEmptyWithItsHintOptionalNotesAndTheReadOnlyLink)
{
    auto const save = openAs<juce::WMKPresetSaveModal>(Settings(0));
    ASSERT_NE(save, nullptr);

    auto& name = *save->mNameField->mEditor;
    EXPECT_EQ(save->mNameField->mPainter->mLabel, "Preset Name");
    EXPECT_FALSE(save->mNameField->mPainter->mOptional);
    EXPECT_TRUE(name.mText.isEmpty());
    // While empty and unfocused the field shows the hint, in 0x3000004 (white at alpha 0xBF).
    std::uint32_t const hintColour = save->scaffold->findColour(0x3000004);
    EXPECT_EQ(hintColour, 0xbfffffffu);
    ASSERT_NE(name.paragraph(), nullptr);
    // Both paragraphs are painted at the same origin on equally large rasters, so equal memory
    // means the same text, style and colour together.
    Raster shown(200, 30), expected(200, 30);
    name.paragraph()->mParagraph->paint(shown.canvas(), 0.0f, 0.0f);
    juce::WMKParagraph hint;
    hint.reset(false);
    hint.addText("New Preset", juce::WMKTextStyle(0, hintColour, 0, 0xff111111, 0, 14.5f));
    // The width is far larger than the hint needs, so the expected text cannot wrap.
    hint.layout(10000.0f);
    hint.mParagraph->paint(expected.canvas(), 0.0f, 0.0f);
    EXPECT_EQ(shown.memory(), expected.memory()) << "the hint \"New Preset\" in 0x3000004";

    EXPECT_EQ(save->mNotesField->mPainter->mLabel, "Notes");
    EXPECT_TRUE(save->mNotesField->mPainter->mOptional);
    EXPECT_TRUE(save->mNotesField->mEditor->mText.isEmpty());

    auto& box = *save->mMakeDefaultButton;
    EXPECT_EQ(box.mPainter->mLabel, "Make Default");
    EXPECT_EQ(box.mComponent->numStates(), 2u);
    EXPECT_EQ(box.mComponent->currentState(), 0u);

    auto& link = *save->mUrlField->mEditor;
    EXPECT_EQ(save->mUrlField->mPainter->mLabel, "Preset URL");
    EXPECT_EQ(link.mText, kLink);
    EXPECT_TRUE(link.mReadOnly);
    EXPECT_TRUE(link.mSelectAllOnFocus);
    // Selecting everything happens when the field gains focus, not when the dialog opens, so the
    // caret is at the start and nothing is highlighted yet.
    EXPECT_EQ(link.getCaretPosition(), 0);
    EXPECT_TRUE(link.getHighlightedRegion().isEmpty());

    std::vector<juce::Component*> const order = { &name, save->mNotesField->mEditor.get(), box.mComponent.get(),
                                                  &link };
    // Compares the first four stops only; the two buttons after them are checked for all kinds in
    // EachKindHasItsTitleButtonsAndColumn.
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(save->mFocusOrder[i].get(), order[i]) << i;
    // Save has its message line from the start, while Delete creates one on demand.
    EXPECT_NE(save->mMessageBlock, nullptr);
}

TEST_F(PresetDialogsTest, TheQuestionMarkSitsRightOfTheLinkFieldAndOpensTheHelpPage)
{
    struct Case
    {
        int kind;
        int column;
        int x;
    };
    // In Save the "?" begins 2 px inside the column's right edge, 298 against 300; in Update it
    // begins exactly at the edge, 296.
    for (auto const& c : { Case{ 0, 300, 298 }, Case{ 1, 296, 296 } })
    {
        SCOPED_TRACE(c.kind);
        auto const dialog = open(request(c.kind, "a"));
        // A form exactly as wide as the column: no offset, only the item's own place.
        dialog->setSize(c.column, 600);
        auto* const link = findItem<juce::WMKClickableLink>(*dialog);
        ASSERT_NE(link, nullptr);
        auto const at = std::find_if(dialog->mItems.begin(), dialog->mItems.end(),
                                     [link](auto const& item) { return item.get() == link; });
        // The link row is the item directly before the "?" in the list, so this depends on the
        // order in which the dialog adds them.
        auto const& linkRow = **std::prev(at);
        EXPECT_EQ(placed(*link).getX(), c.x);
        EXPECT_EQ(placed(*link).getY(), placed(linkRow).getY() + 6) << "6 px below the top of the link row";
        EXPECT_EQ(link->url().toString(true).toStdString(), productPageAddress + "/faq#copypaste");
    }
}

TEST_F(PresetDialogsTest, UpdateExplainsTheLinkOnTwoLines)
{
    auto const update = openAs<juce::WMKPresetUpdateModal>(request(1, "a"));
    ASSERT_NE(update, nullptr);
    // The explanation is the fourth item. If the composition changes and something else stands
    // there, the reference cast throws and the test fails.
    auto& block = dynamic_cast<juce::WMKTextBlock&>(*update->mItems.at(3));
    std::string const text = "Copy and paste this URL into any\n" + productName
                             + " to instantly set all controls to this preset. ";
    juce::WMKTextStyle const style(1, 0xffffffff, 0, 0xff111111, 0, 14.0f);
    // The blank at the end belongs to the expected text. The text wraps at 256 px although the
    // block itself is 296 px wide, the full column.
    EXPECT_TRUE(shows(block, text, style, 256.0f));

    // As tall as the text wrapped at 256 px (the committed italic face wraps the second line once more).
    juce::WMKParagraph wrapped;
    wrapped.reset(false);
    wrapped.addText(text, style);
    wrapped.layout(256.0f);
    // The expected height is measured from an identical paragraph rather than written as a number,
    // and its fraction is cut off by the conversion to int.
    EXPECT_EQ(block.getBounds(), juce::Rectangle<int>(0, 12, 296, static_cast<int>(wrapped.mParagraph->getHeight())));
}

TEST_F(PresetDialogsTest, EditOpensWithThePresetAndTicksTheBoxOnlyForTheDefault)
{
    auto const edit = openAs<juce::WMKPresetEditModal>(request(2, "a"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->mNameField->mEditor->mText, "A");
    EXPECT_EQ(edit->mNotesField->mEditor->mText, "warm");
    EXPECT_TRUE(edit->mNotesField->mPainter->mOptional);
    EXPECT_EQ(edit->mMakeDefaultButton->mComponent->currentState(), 0u) << "F1 is the default";

    // The argument is a place in the store's list, where 0 is A. The box is read when a dialog is
    // created, so new dialogs are opened below to see the change.
    files.store->setFavouritePreset(0);
    ASSERT_EQ(defaultName(), "A");
    auto const ofDefault = openAs<juce::WMKPresetEditModal>(request(2, "a"));
    EXPECT_EQ(ofDefault->mMakeDefaultButton->mComponent->currentState(), 1u);
    // S is in the second section and not the default: the tick must follow the default itself and
    // not remain on once A has it.
    auto const ofOther = openAs<juce::WMKPresetEditModal>(request(2, "s"));
    EXPECT_EQ(ofOther->mNameField->mEditor->mText, "S");
    EXPECT_EQ(ofOther->mMakeDefaultButton->mComponent->currentState(), 0u);
}

TEST_F(PresetDialogsTest, ShowMessageLeavesOnlyTheLatestTextAndGivesADialogWithoutALineOne)
{
    auto const save = open(Settings(0));
    save->setSize(466, 410);
    // The longer text comes first so that anything left of it would show up in the comparison with
    // the shorter one.
    save->showMessage("A first and rather longer message");
    save->showMessage("Preset name is required");
    auto& line = *save->mMessageBlock;
    EXPECT_TRUE(shows(line, "Preset name is required", messageStyle(), 220.0f));
    // The height depends on the text and is set to zero on both sides; only the position 0, 6 and
    // the width 220 are compared.
    EXPECT_EQ(line.getBounds().withHeight(0), juce::Rectangle<int>(0, 6, 220, 0));

    // Delete has no line until it needs one: then just above its buttons, which stay below it.
    auto const remove = open(request(3, "a"));
    remove->setSize(466, 410);
    ASSERT_EQ(remove->mMessageBlock, nullptr);
    // Holds the button row before the message is added, to prove below that the same row is still
    // last.
    auto const row = remove->mItems.back();
    remove->showMessage(kWriteFailed);
    ASSERT_NE(remove->mMessageBlock, nullptr);
    // Delete starts with its title and its buttons. The new line must go between them, not at the
    // end, which gives title, message, buttons.
    EXPECT_EQ(remove->mItems, (std::vector<std::shared_ptr<juce::Component>>{ remove->mItems.front(),
                                                                             remove->mMessageBlock, row }));
    // The form's two lists and the child order have to agree after the insertion; index 1 is the
    // place between the title at 0 and the buttons at 2.
    EXPECT_EQ(remove->items, remove->mItems);
    EXPECT_EQ(remove->getIndexOfChildComponent(remove->mMessageBlock.get()), 1);
    EXPECT_TRUE(shows(*remove->mMessageBlock, kWriteFailed, messageStyle(), 220.0f));
    EXPECT_LE(placed(titleOf(*remove)).getBottom(), placed(*remove->mMessageBlock).getY());
    EXPECT_LE(placed(*remove->mMessageBlock).getBottom(), placed(*row).getY());
}

TEST_F(PresetDialogsTest, CreateRefusesRequestsNoDialogServes)
{
    // The kinds run from 0 to 4. A number just outside that range gives a null dialog, not an
    // exception.
    for (int kind : { -1, 5 })
        EXPECT_EQ(open(request(kind, "a")), nullptr) << kind;

    // A request with no kind at all is a different failure: create throws, even though the uuid is
    // present.
    Settings noKind;
    noKind.dismissible = 1;
    noKind.setString(3, "a");
    EXPECT_EQ(refusal([&] { open(noKind); }), "QVLChecked: value not valid");
    // These kinds act on an existing preset and throw when the request carries no uuid. Kind 0 is
    // not in the list because Save opens without one.
    for (int kind : { 1, 2, 3, 4 })
        EXPECT_EQ(refusal([&] { open(Settings(kind)); }), "QVLChecked: value not valid") << kind;
    // Edit also throws when the uuid is given but no preset has it.
    EXPECT_EQ(refusal([&] { open(request(2, "gone")); }), "QVLChecked: value not valid");

    // The others open for a preset that is gone, with "None" as its name.
    EXPECT_TRUE(shows(titleOf(*open(request(3, "gone"))), "Delete \u201cNone\u201d?", titleStyle(), 280.0f));
    // The dialog returned by open lives until the end of the full expression, so the title
    // reference is still valid while shows runs.
    EXPECT_TRUE(shows(titleOf(*open(request(1, "gone"))), "Update \u201cNone\u201d", titleStyle(), 280.0f));
}

TEST_F(PresetDialogsTest, ReturnSubmitsAndEveryOtherKeyIsLeftToTheParents)
{
    auto const save = openAs<juce::WMKPresetSaveModal>(Settings(0));
    // Returning false leaves the key unhandled, and JUCE then offers it to the parent components.
    // Escape and Tab depend on that.
    for (auto const& key : { juce::KeyPress(juce::KeyPress::escapeKey), juce::KeyPress('a'),
                             juce::KeyPress(juce::KeyPress::tabKey), juce::KeyPress(juce::KeyPress::spaceKey) })
        EXPECT_FALSE(save->keyPressed(key)) << key.getTextDescription();
    // The line has no paragraph until a message is shown, so null here means that none of the keys
    // above started a submit.
    EXPECT_EQ(save->mMessageBlock->mPainter->mParagraph.load(), nullptr) << "no submit yet";

    EXPECT_TRUE(save->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(shows(*save->mMessageBlock, "Preset name is required", messageStyle(), 220.0f));
}

} // namespace preset_dialogs_test
