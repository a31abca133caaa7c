// The text field's keys under the Linux key map, its mouse handling and
// context menu, and the text-input interface called directly (JUCE's Linux
// peer has no input-method hook).

#include "tests/ui/toolkit/widgets/TextFieldRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace text_editor_input_window_test {

namespace
{

using text_field_rig::FieldRig;
using text_field_rig::FieldState;
using text_field_rig::kAlt;
using text_field_rig::kCtrl;
using text_field_rig::kLeft;
using text_field_rig::kRight;
using text_field_rig::kShift;
using Log = std::vector<std::string>;
using Keys = juce::KeyPress;

/** A synthetic event for direct calls: at x of the field, `clicks` clicks, moved since the press or not. */
juce::MouseEvent eventAt(juce::WMKTextEditor& field, float x, int clicks, bool dragged)
{
    juce::Point<float> const at(x, 13.0f);
    auto const now = juce::Time::getCurrentTime();
    // The same point and time serve for the event and for the press, so the last argument alone
    // tells the field whether the mouse moved.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &field, &field, now, at, now, clicks, dragged);
}

/** The menu's items as "id text" lines, "-" for a separator, "(off)" after a disabled item. */
std::vector<std::string> describe(juce::PopupMenu const& menu)
{
    std::vector<std::string> lines;
    // The iterator starts before the first item, so next() has to succeed before getItem() may be
    // called.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        auto const& item = it.getItem();
        // Separators are told apart first, because they carry no text or ID worth listing.
        if (item.isSeparator)
            lines.push_back("-");
        else
            lines.push_back(std::to_string(item.itemID) + " " + item.text.toStdString() +
                            (item.isEnabled ? "" : " (off)"));
    }
    return lines;
}

} // namespace

TEST(TextEditorInputTest, KeysUnderTheLinuxMap)
{
    // One row gives the field's state before the key, the key itself, and the state, return value
    // and signals expected after it. The last two members have defaults, so only rows for
    // read-only or labelled fields spell them out.
    struct Case
    {
        char const* what;
        juce::String text;
        juce::Range<int> selection;
        int caret;
        int code, modifiers;
        // This is 0 for keys that produce no character, such as the arrows.
        juce::juce_wchar character;
        bool handled;
        juce::String expectedText;
        int expectedCaret;
        juce::Range<int> expectedSelection;
        // The log shows which signals fired: "text" when the content changed, "return" or "escape"
        // for those keys, and nothing for moving, selecting or copying.
        Log expectedLog;
        bool readOnly = false;
        // This goes into mConsumeReturnAndEscape. When it is false the signal still fires, but the
        // key is reported as not handled so that a parent can have it.
        bool consume = true;
    };
    juce::String const hw = "hello world";
    // Two bytes of UTF-8 but one code point, so typing it moves the caret by one, from 1 to 2.
    juce::String const e = juce::String::fromUTF8("\xc3\xa9");
    Case const cases[] = {
        { "Shift+Left extends an empty selection by one", "hello", { 3, 3 }, 3, Keys::leftKey, kShift, 0, true, "hello", 2, { 2, 3 }, {} },
        { "Left collapses a selection to its start", "hello", { 1, 4 }, 4, Keys::leftKey, 0, 0, true, "hello", 1, { 1, 1 }, {} },
        { "Right collapses a selection to its end", "hello", { 1, 4 }, 1, Keys::rightKey, 0, 0, true, "hello", 4, { 4, 4 }, {} },
        { "Left moves one", "hello", { 3, 3 }, 3, Keys::leftKey, 0, 0, true, "hello", 2, { 2, 2 }, {} },
        { "Right stops at the end", "hello", { 5, 5 }, 5, Keys::rightKey, 0, 0, true, "hello", 5, { 5, 5 }, {} },
        { "Alt+Right from inside a word to its end", hw, { 2, 2 }, 2, Keys::rightKey, kAlt, 0, true, hw, 5, { 5, 5 }, {} },
        { "Ctrl+Right from inside a word to its end", hw, { 7, 7 }, 7, Keys::rightKey, kCtrl, 0, true, hw, 11, { 11, 11 }, {} },
        { "Alt+Left from just after a word to its start", hw, { 11, 11 }, 11, Keys::leftKey, kAlt, 0, true, hw, 6, { 6, 6 }, {} },
        { "Ctrl+Left from just after a word to its start", hw, { 5, 5 }, 5, Keys::leftKey, kCtrl, 0, true, hw, 0, { 0, 0 }, {} },
        { "Ctrl+Left at 0 stays at 0", hw, { 0, 0 }, 0, Keys::leftKey, kCtrl, 0, true, hw, 0, { 0, 0 }, {} },
        { "Ctrl+Shift+Right selects to the end of the word", hw, { 2, 2 }, 2, Keys::rightKey, kCtrl | kShift, 0, true, hw, 5, { 2, 5 }, {} },
        { "Shift+End selects to the end of the text", hw, { 2, 2 }, 2, Keys::endKey, kShift, 0, true, hw, 11, { 2, 11 }, {} },
        { "Home goes to 0", hw, { 4, 4 }, 4, Keys::homeKey, 0, 0, true, hw, 0, { 0, 0 }, {} },
        { "End goes to the end", hw, { 4, 4 }, 4, Keys::endKey, 0, 0, true, hw, 11, { 11, 11 }, {} },
        { "Up goes to 0", hw, { 4, 4 }, 4, Keys::upKey, 0, 0, true, hw, 0, { 0, 0 }, {} },
        { "Page Up goes to 0", hw, { 4, 4 }, 4, Keys::pageUpKey, 0, 0, true, hw, 0, { 0, 0 }, {} },
        { "Down goes to the end", hw, { 4, 4 }, 4, Keys::downKey, 0, 0, true, hw, 11, { 11, 11 }, {} },
        { "Page Down goes to the end", hw, { 4, 4 }, 4, Keys::pageDownKey, 0, 0, true, hw, 11, { 11, 11 }, {} },
        { "Ctrl+Up goes to 0", hw, { 4, 4 }, 4, Keys::upKey, kCtrl, 0, true, hw, 0, { 0, 0 }, {} },
        { "Ctrl+Shift+Down selects to the end", hw, { 4, 4 }, 4, Keys::downKey, kCtrl | kShift, 0, true, hw, 11, { 4, 11 }, {} },
        { "Alt+Page Down is no navigation and types nothing", hw, { 4, 4 }, 4, Keys::pageDownKey, kAlt, 0, false, hw, 4, { 4, 4 }, {} },
        { "Ctrl+A selects all, caret at 0", hw, { 4, 4 }, 4, 'a', kCtrl, 'a', true, hw, 0, { 0, 11 }, {} },
        { "Ctrl+X cuts", "hello", { 0, 2 }, 2, 'x', kCtrl, 'x', true, "llo", 0, { 0, 0 }, { "text" } },
        { "Shift+Delete cuts", "hello", { 0, 2 }, 2, Keys::deleteKey, kShift, 0, true, "llo", 0, { 0, 0 }, { "text" } },
        { "Ctrl+C copies and changes nothing", "hello", { 0, 2 }, 2, 'c', kCtrl, 'c', true, "hello", 2, { 0, 2 }, {} },
        { "Ctrl+Insert copies and changes nothing", "hello", { 0, 2 }, 2, Keys::insertKey, kCtrl, 0, true, "hello", 2, { 0, 2 }, {} },
        { "Ctrl+V pastes the trimmed clipboard", "ab", { 1, 1 }, 1, 'v', kCtrl, 'v', true, "a<clip>b", 7, { 7, 7 }, { "text" } },
        { "Shift+Insert pastes", "ab", { 2, 2 }, 2, Keys::insertKey, kShift, 0, true, "ab<clip>", 8, { 8, 8 }, { "text" } },
        { "Delete deletes forwards", "hello", { 1, 1 }, 1, Keys::deleteKey, 0, 0, true, "hllo", 1, { 1, 1 }, { "text" } },
        { "Backspace deletes backwards", "hello", { 1, 1 }, 1, Keys::backspaceKey, 0, 0, true, "ello", 0, { 0, 0 }, { "text" } },
        { "Ctrl+Alt+Backspace is not handled", "hello", { 1, 1 }, 1, Keys::backspaceKey, kCtrl | kAlt, 0, false, "hello", 1, { 1, 1 }, {} },
        { "Escape signals and is handled", "hi", { 1, 1 }, 1, Keys::escapeKey, 0, 27, true, "hi", 1, { 1, 1 }, { "escape" } },
        { "Escape in a labelled field is passed on", "hi", { 1, 1 }, 1, Keys::escapeKey, 0, 27, false, "hi", 1, { 1, 1 }, { "escape" }, false, false },
        { "Return signals and is handled", "hi", { 1, 1 }, 1, Keys::returnKey, 0, 13, true, "hi", 1, { 1, 1 }, { "return" } },
        { "Return in a labelled field is passed on", "hi", { 1, 1 }, 1, Keys::returnKey, 0, 13, false, "hi", 1, { 1, 1 }, { "return" }, false, false },
        { "Shift+Return is not handled", "hi", { 1, 1 }, 1, Keys::returnKey, kShift, 13, false, "hi", 1, { 1, 1 }, {} },
        { "Tab is not handled", "hi", { 1, 1 }, 1, Keys::tabKey, 0, 9, false, "hi", 1, { 1, 1 }, {} },
        { "Shift+Tab is not handled", "hi", { 1, 1 }, 1, Keys::tabKey, kShift, 9, false, "hi", 1, { 1, 1 }, {} },
        { "a letter is typed", "hi", { 1, 1 }, 1, 'x', 0, 'x', true, "hxi", 2, { 2, 2 }, { "text" } },
        { "Shift+letter types the capital", "hi", { 2, 2 }, 2, 'x', kShift, 'X', true, "hiX", 3, { 3, 3 }, { "text" } },
        { "e acute inserts one code point", "hi", { 1, 1 }, 1, 0xe9, 0, 0xe9, true, "h" + e + "i", 2, { 2, 2 }, { "text" } },
        { "typing replaces the selection", "hello", { 1, 4 }, 4, 'a', 0, 'a', true, "hao", 2, { 2, 2 }, { "text" } },
        { "Ctrl+Z inserts nothing and is not handled", "hi", { 2, 2 }, 2, 'z', kCtrl, 'z', false, "hi", 2, { 2, 2 }, {} },
        { "Alt+letter inserts nothing and is not handled", "hi", { 2, 2 }, 2, 'q', kAlt, 'q', false, "hi", 2, { 2, 2 }, {} },
        { "read-only: Ctrl+C is handled", "hello", { 0, 2 }, 2, 'c', kCtrl, 'c', true, "hello", 2, { 0, 2 }, {}, true },
        { "read-only: Ctrl+A is handled", "hello", { 2, 2 }, 2, 'a', kCtrl, 'a', true, "hello", 0, { 0, 5 }, {}, true },
        { "read-only: Left is not", "hello", { 2, 2 }, 2, Keys::leftKey, 0, 0, false, "hello", 2, { 2, 2 }, {}, true },
        { "read-only: typing is not", "hello", { 2, 2 }, 2, 'x', 0, 'x', false, "hello", 2, { 2, 2 }, {}, true },
        { "read-only: Backspace is not", "hello", { 2, 2 }, 2, Keys::backspaceKey, 0, 0, false, "hello", 2, { 2, 2 }, {}, true },
        { "read-only: Ctrl+X is not", "hello", { 0, 2 }, 2, 'x', kCtrl, 'x', false, "hello", 2, { 0, 2 }, {}, true },
        { "read-only: Escape is not", "hello", { 2, 2 }, 2, Keys::escapeKey, 0, 27, false, "hello", 2, { 2, 2 }, {}, true },
    };
    // One field serves all the cases, so the loop has to set again whatever an earlier case may
    // have changed.
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    for (auto const& c : cases)
    {
        // Cutting and copying cases overwrite the clipboard, so it is filled anew each time. The
        // spaces and the line break must be trimmed on pasting: "<clip>" has 6 characters, so a
        // caret at 1 ends at 7.
        juce::SystemClipboard::copyTextToClipboard("  <clip>\n");
        rig.field->mReadOnly = false;
        rig.start(c.text);
        // The caret stands at whichever end of the selection the case names.
        int const anchor = c.caret == c.selection.getStart() ? c.selection.getEnd() : c.selection.getStart();
        // The anchor is placed first and the caret then moved away from it with the selection
        // extending. For { 1, 4 } with the caret at 1 the anchor is 4, and with the caret at 4 it
        // is 1. An empty selection has both at the same index.
        rig.field->setCaretPosition(anchor);
        rig.field->moveCaretTo(c.caret, true);
        // These checks cover the setup, not the key. They are fatal, so a wrong starting state
        // ends the test instead of giving misleading results.
        ASSERT_EQ(rig.field->getCaretPosition(), c.caret) << c.what;
        ASSERT_EQ(rig.field->getHighlightedRegion(), c.selection) << c.what;
        // The modes are switched on only now, after the text and the selection are in place.
        rig.field->mReadOnly = c.readOnly;
        rig.field->mConsumeReturnAndEscape = c.consume;
        // Whatever the setup logged is dropped, so the comparison sees only the signals caused by
        // the key.
        rig.log.clear();

        // The return value is checked apart from the state, since a key can fire a signal and
        // still be reported as not handled.
        EXPECT_EQ(rig.key(c.code, c.modifiers, c.character), c.handled) << c.what;
        EXPECT_EQ(rig.state(), (FieldState{ c.expectedText, c.expectedCaret, c.expectedSelection, c.expectedLog }))
            << c.what;
    }
}

// The keys go through the window's peer here, so JUCE's own dispatch decides what the parent
// receives, unlike the direct calls in the table test.
TEST(TextEditorInputTest, KeysTheFieldDoesNotHandleReachItsParents)
{
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    rig.start("name");
    // The peer delivers keys to the focused component, so without the focus the field would see
    // none of them.
    rig.focus();
    ASSERT_TRUE(rig.field->hasKeyboardFocus(false));
    // Return and Escape now have to do both: fire their signals and travel on to the window.
    rig.field->mConsumeReturnAndEscape = false;
    rig.keyThroughPeer(Keys::returnKey, 0, 13);
    rig.keyThroughPeer(Keys::escapeKey, 0, 27);
    rig.keyThroughPeer('z', kCtrl, 'z');
    rig.keyThroughPeer('a', 0, 'a');
    std::vector<int> codes;
    for (auto const& key : rig.window.passedOn)
        codes.push_back(key.getKeyCode());
    // The 'a' is missing because the field typed it and so kept it.
    EXPECT_EQ(codes, (std::vector<int>{ Keys::returnKey, Keys::escapeKey, 'z' }));
    // Ctrl+Z leaves no entry, as it neither changes the text nor signals.
    EXPECT_EQ(rig.log, (Log{ "return", "escape", "text" }));
    EXPECT_EQ(rig.field->mText, "namea");
}

// The guard refuses a paste when the host predicate is true and the text already ends with the
// clipboard. The key is then reported as not handled and the text stays as it was.
TEST(TextEditorInputTest, ThePasteGuardPassesOnARepeatedPasteOnlyInTheGuardedHost)
{
    struct Case
    {
        char const* what;
        bool guardedHost;
        // "ip" is the tail of "clip", but the comparison runs the other way: the text has to end
        // with the whole clipboard, so this paste goes ahead.
        juce::String text;
        bool handled;
        juce::String expected;
    } const cases[] = {
        { "guarded host, text ends with the clipboard", true, "abcclip", false, "abcclip" },
        { "guarded host, text does not end with it", true, "abc", true, "abcclip" },
        { "guarded host, text shorter than the clipboard", true, "ip", true, "ipclip" },
        { "any other host pastes again", false, "abcclip", true, "abcclipclip" },
    };
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    for (auto const& c : cases)
    {
        juce::SystemClipboard::copyTextToClipboard("clip");
        // The predicate is replaced for every case, so its answer follows the row being tested.
        rig.field->mIsPasteRepeatingHost = [&c] { return c.guardedHost; };
        rig.start(c.text);
        EXPECT_EQ(rig.key('v', kCtrl, 'v'), c.handled) << c.what;
        EXPECT_EQ(rig.field->mText, c.expected) << c.what;
    }
    // Without a predicate the field pastes.
    rig.field->mIsPasteRepeatingHost = nullptr;
    // This text ends with the clipboard, which a guarded host would refuse. With no predicate set
    // the guard does not apply, and "clip" becomes "clipclip".
    rig.start("clip");
    EXPECT_TRUE(rig.key('v', kCtrl, 'v'));
    EXPECT_EQ(rig.field->mText, "clipclip");
}

TEST(TextEditorInputTest, ClicksDragsAndMultipleClicksPlaceTheCaretAndSelect)
{
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    rig.start("hello brave world", 0);
    float const y = 13.0f;

    // Positions are worked out from character indices, so the test does not depend on the font's
    // widths.
    rig.click({ rig.clickXOfIndex(3), y });
    EXPECT_TRUE(rig.field->hasKeyboardFocus(false)) << "a click focuses";
    EXPECT_EQ(rig.field->getCaretPosition(), 3);
    // The window counts the presses that arrive at it, so 0 means the field kept this one.
    EXPECT_EQ(rig.window.mouseDowns, 0) << "clicks on the field never reach its parent";

    rig.click({ rig.clickXOfIndex(8), y }, kLeft, kShift);
    // The earlier click left the caret at 3, and that index stays fixed as the anchor while the
    // caret goes to 8.
    EXPECT_EQ(rig.field->getHighlightedRegion(), juce::Range<int>(3, 8)) << "Shift+click extends";

    // A drag selects from the press to the mouse.
    rig.mouse({ rig.clickXOfIndex(1), y }, 0);
    // The press sets the anchor at 1, the move with the button held extends to 4, and the event
    // without a button releases it. The release must not collapse the selection.
    rig.mouse({ rig.clickXOfIndex(1), y }, kLeft, 1);
    rig.mouse({ rig.clickXOfIndex(4), y }, kLeft, 50);
    rig.mouse({ rig.clickXOfIndex(4), y }, 0, 50);
    EXPECT_EQ(rig.field->getHighlightedRegion(), juce::Range<int>(1, 4));
    EXPECT_EQ(rig.field->getCaretPosition(), 4);

    // A double click selects the word under the mouse, caret at its start.
    rig.click({ rig.clickXOfIndex(8), y });
    // With 100 as the last argument the press is counted together with the previous click, which
    // makes it a double click.
    rig.click({ rig.clickXOfIndex(8), y }, kLeft, 0, 100);
    // Index 8 lies inside "brave", which runs from 6 to 11.
    EXPECT_EQ(rig.field->getHighlightedRegion(), juce::Range<int>(6, 11));
    EXPECT_EQ(rig.field->getCaretPosition(), 6);
    // A third click selects all with the caret at 0.
    rig.click({ rig.clickXOfIndex(8), y }, kLeft, 0, 100);
    // The whole text has 17 characters: three words of 5 and two spaces.
    EXPECT_EQ(rig.field->getHighlightedRegion(), juce::Range<int>(0, 17));
    EXPECT_EQ(rig.field->getCaretPosition(), 0);

    // mouseUp moves the caret and keeps the selection, unless the mouse moved since the press.
    rig.field->setHighlightedRegion({ 2, 5 });
    // The handler is called directly with a chosen moved flag. With true the caret stays at 5,
    // where setting the region left it.
    rig.field->mouseUp(eventAt(*rig.field, rig.clickXOfIndex(9), 1, true));
    EXPECT_EQ(rig.field->getCaretPosition(), 5);
    rig.field->mouseUp(eventAt(*rig.field, rig.clickXOfIndex(9), 1, false));
    // The caret may stand outside the highlighted region: it is at 9 while { 2, 5 } stays
    // selected.
    EXPECT_EQ(rig.field->getCaretPosition(), 9);
    EXPECT_EQ(rig.field->getHighlightedRegion(), juce::Range<int>(2, 5));
    // The handler looks at the click count itself, so an event with a count of 1 changes nothing.
    rig.field->mouseDoubleClick(eventAt(*rig.field, rig.clickXOfIndex(9), 1, false));
    EXPECT_EQ(rig.field->getHighlightedRegion(), juce::Range<int>(2, 5)) << "a single click selects nothing";
}

// In this mode gaining the focus selects the whole text, and later single clicks, drags and right
// clicks must leave that selection alone. A double click still picks out a word.
TEST(TextEditorInputTest, SelectAllOnFocusIgnoresClicksAndDragsButNotDoubleClicks)
{
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    rig.field->mReadOnly = true;
    rig.field->mSelectAllOnFocus = true;
    rig.start("https://example.org/p?x=1", 0);
    float const y = 13.0f;

    rig.click({ rig.clickXOfIndex(5), y });
    EXPECT_TRUE(rig.field->hasKeyboardFocus(false));
    // The range covers all 25 characters of the address, although the click landed at index 5.
    EXPECT_EQ(rig.field->getHighlightedRegion(), juce::Range<int>(0, 25));

    // Here the field already has the focus, so this drag from 2 to 9 shows that the mouse alone
    // cannot shrink the selection.
    rig.mouse({ rig.clickXOfIndex(2), y }, kLeft, 1000);
    rig.mouse({ rig.clickXOfIndex(9), y }, kLeft, 50);
    rig.mouse({ rig.clickXOfIndex(9), y }, 0, 50);
    rig.click({ rig.clickXOfIndex(3), y });
    EXPECT_EQ(rig.field->getHighlightedRegion(), juce::Range<int>(0, 25));
    rig.click({ rig.clickXOfIndex(3), y }, kRight);
    // dismissAllActiveMenus() returns whether a menu was open, so false proves that the right
    // click opened none.
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << "no menu";
    EXPECT_EQ(rig.window.mouseDowns, 0);

    rig.click({ rig.clickXOfIndex(2), y });
    rig.click({ rig.clickXOfIndex(2), y }, kLeft, 0, 100);
    // The word ends before the colon, so "https" gives 0 to 5.
    EXPECT_EQ(rig.field->getHighlightedRegion(), juce::Range<int>(0, 5)) << "the word under the mouse";
}

TEST(TextEditorInputTest, TheContextMenuFollowsModeAndSelectionAndEachItemDoesItsOperation)
{
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    rig.start("hello world", 2);

    // A right click opens the menu without moving the caret.
    rig.click({ rig.clickXOfIndex(8), 13.0f }, kRight);
    // The click was at index 8, so a caret still at 2 shows that the right button does not place
    // it.
    EXPECT_EQ(rig.field->getCaretPosition(), 2);
    // The call also closes the menu, so the checks that follow run with none open.
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "a menu was open";
    EXPECT_EQ(rig.window.mouseDowns, 0);

    using Lines = std::vector<std::string>;
    // The menu is built without being shown. With nothing selected only Copy is disabled; Cut and
    // Delete stay enabled.
    EXPECT_EQ(describe(rig.field->contextMenu()),
              (Lines{ "4099 Cut", "4100 Copy (off)", "4101 Paste", "4098 Delete", "-", "4102 Select All" }));
    rig.field->setHighlightedRegion({ 0, 5 });
    EXPECT_EQ(describe(rig.field->contextMenu()),
              (Lines{ "4099 Cut", "4100 Copy", "4101 Paste", "4098 Delete", "-", "4102 Select All" }));
    rig.field->mReadOnly = true;
    // Read-only mode disables the items that would change the text and leaves Copy and Select All
    // usable.
    EXPECT_EQ(describe(rig.field->contextMenu()),
              (Lines{ "4099 Cut (off)", "4100 Copy", "4101 Paste (off)", "4098 Delete (off)", "-", "4102 Select All" }));
    rig.field->mReadOnly = false;
    rig.field->mIsPassword = true;
    // A password field leaves Cut and Copy out instead of disabling them, even though a selection
    // exists.
    EXPECT_EQ(describe(rig.field->contextMenu()), (Lines{ "4101 Paste", "4098 Delete", "-", "4102 Select All" }));
    // Password mode has to be off again, because the cases below expect Cut and Copy to fill the
    // clipboard.
    rig.field->mIsPassword = false;

    // The last three members are the state expected after choosing the item, starting from "hello"
    // selected in "hello world" and "before" on the clipboard. Delete and Cut leave the same text
    // but differ in the clipboard. Pasting puts 6 characters in place of "hello", so the caret
    // ends at 6. The IDs 4103, 0 and -1 must change nothing; 0 is what JUCE reports for a menu
    // closed without a choice.
    struct Case
    {
        int id;
        juce::String text;
        juce::Range<int> selection;
        juce::String clipboard;
    } const cases[] = {
        { 4098, " world", { 0, 0 }, "before" },
        { 4099, " world", { 0, 0 }, "hello" },
        { 4100, "hello world", { 0, 5 }, "hello" },
        { 4101, "before world", { 6, 6 }, "before" },
        { 4102, "hello world", { 0, 11 }, "before" },
        { 4103, "hello world", { 0, 5 }, "before" },
        { 0, "hello world", { 0, 5 }, "before" },
        { -1, "hello world", { 0, 5 }, "before" },
    };
    for (auto const& c : cases)
    {
        // Cut and Copy replace the clipboard, so each case starts from a known text.
        juce::SystemClipboard::copyTextToClipboard("before");
        rig.start("hello world");
        rig.field->setHighlightedRegion({ 0, 5 });
        // The handler is static and takes the editor as a pointer, so an item can be chosen
        // without a menu on the screen.
        juce::WMKTextEditor::menuItemChosen(c.id, rig.field.get());
        EXPECT_EQ(rig.field->mText, c.text) << c.id;
        EXPECT_EQ(rig.field->getHighlightedRegion(), c.selection) << c.id;
        EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), c.clipboard) << c.id;
    }
    // A deleted editor arrives as null and gets nothing.
    juce::WMKTextEditor::menuItemChosen(4102, nullptr);
}

TEST(TextEditorInputTest, TextInputTargetQueries)
{
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    auto& field = *rig.field;
    // These two queries run before any text is set, so they must cope with an empty field and with
    // a range reaching past its end.
    EXPECT_EQ(field.getCharIndexForPoint({ 50, 10 }), 0) << "empty text";
    EXPECT_TRUE(field.getTextBounds({ 0, 3 }).isEmpty());
    rig.start("hello world", 4);

    // The index under a point is the nearest boundary to x - (text x + inset).
    std::vector<float> boundaries{ 0.0f };
    // Together with the leading 0 this gives 12 boundaries for 11 characters, measured from the
    // start of the text and not from the field's edge.
    for (int i = 1; i <= 11; ++i)
        boundaries.push_back(rig.xOfIndex(i) - field.textPosition().fX);
    int checked = 0;
    for (int x = 0; x < 120; ++x)
    {
        // The field's x is turned into a distance from the start of the text, so it can be
        // compared with the boundaries.
        float const local = static_cast<float>(x) - (field.textPosition().fX + 2.0f);
        int nearest = 0;
        // The strict comparison keeps the lower index when two boundaries are equally near.
        for (int i = 1; i <= 11; ++i)
            if (std::abs(boundaries[i] - local) < std::abs(boundaries[nearest] - local))
                nearest = i;
        // Points within 0.75 px of the middle between two neighbouring boundaries are left out,
        // because small rounding differences could tip them either way. With boundaries at 10 and
        // 16 the middle is 13, so 13.5 is skipped and 14 is tested.
        bool clear = true;
        for (int i = 1; i <= 11; ++i)
            clear = clear && std::abs((boundaries[i - 1] + boundaries[i]) / 2.0f - local) > 0.75f;
        if (!clear)
            continue;
        ++checked;
        EXPECT_EQ(field.getCharIndexForPoint({ x, 12 }), nearest) << x;
    }
    // This guards against a loop that skipped nearly everything: more than half of the 120 points
    // must really have been compared.
    EXPECT_GT(checked, 60);

    // The caret rectangle ignores the index.
    juce::Rectangle<int> const caret(static_cast<int>(std::nearbyint(rig.xOfIndex(4))), 5, 2, 16);
    // The caret stands at 4, and indices before, inside and past the text all give that same
    // rectangle.
    for (int index : { -5, 0, 4, 7, 99 })
        EXPECT_EQ(field.getCaretRectangleForCharIndex(index), caret) << index;

    // The first line box only, moved by the text position, rounded half to even.
    auto const box = field.paragraph()->mParagraph->getRectsForRange(1, 3, skia::textlayout::RectHeightStyle::kTight,
                                                                     skia::textlayout::RectWidthStyle::kTight)[0].rect;
    // In the default rounding mode nearbyint() takes halves to the even neighbour, so 2.5 becomes
    // 2 and 3.5 becomes 4.
    auto const round = [](float v) { return static_cast<int>(std::nearbyint(v)); };
    float const left = box.fLeft + 7.0f, top = box.fTop + 3.0f;
    auto const bounds = field.getTextBounds({ 1, 3 });
    ASSERT_EQ(bounds.getNumRectangles(), 1);
    // Width and height are rounded as sizes, not taken from rounded edges. With edges at 10.4 and
    // 20.6 the width is 10.2 and gives 10, while the rounded edges would lie 11 apart.
    EXPECT_EQ(bounds.getRectangle(0), juce::Rectangle<int>(round(left), round(top), round(box.fRight + 7.0f - left),
                                                           round(box.fBottom + 3.0f - top)));
    EXPECT_TRUE(field.getTextBounds({ 3, 3 }).isEmpty());
    rig.start("ab\ncd");
    auto const twoLines = field.getTextBounds({ 0, 5 });
    // The range spans both lines, but only the box of the first is reported, so its top is just
    // the text's offset of 3.
    ASSERT_EQ(twoLines.getNumRectangles(), 1);
    EXPECT_EQ(twoLines.getRectangle(0).getY(), 3);

    // One 2-px bar under each underlined range.
    rig.start("hello world");
    field.setTemporaryUnderlining({ juce::Range<int>(0, 5), juce::Range<int>(6, 11) });
    auto const path = rig.data().underlinePath;
    // Each rectangle is one move, three lines and a close, which makes 5 verbs.
    EXPECT_EQ(path.countVerbs(), 10) << "two closed rectangles";
    SkRect const under = path.getBounds();
    // The bounds enclose both bars, so a height of 2 also shows that they lie at the same level.
    EXPECT_FLOAT_EQ(under.height(), 2.0f);
    EXPECT_FLOAT_EQ(under.fLeft, 7.0f);
    // The outer edges are those of the first and last underlined characters, index 0 on the left
    // and index 11 on the right.
    EXPECT_FLOAT_EQ(under.fRight, rig.xOfIndex(11));
    // An empty list of ranges removes the underlining.
    field.setTemporaryUnderlining({});
    EXPECT_TRUE(rig.data().underlinePath.isEmpty());

    EXPECT_TRUE(field.isTextInputActive());
    field.mReadOnly = true;
    EXPECT_FALSE(field.isTextInputActive());
    field.mReadOnly = false;
    // Only the window is disabled, not the field: JUCE counts a component as enabled only when its
    // parents are too.
    rig.window.setEnabled(false);
    EXPECT_FALSE(field.isTextInputActive()) << "under a disabled ancestor";
    rig.window.setEnabled(true);
    // The answer comes back as soon as the window is enabled again, with no new focus or text
    // needed.
    EXPECT_TRUE(field.isTextInputActive());
}

} // namespace text_editor_input_window_test
