// The text field's state and operations: text, caret, selection and signals
// after each operation, the displayed text (placeholder, password bullets),
// the horizontal scroll and the painter data it publishes.

#include "tests/ui/toolkit/widgets/TextFieldRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace text_editor_window_test {

namespace
{

using text_field_rig::FieldRig;
using text_field_rig::FieldState;
using Log = std::vector<std::string>;

/** The width of a text laid out as the field lays out its display text. */
float displayWidth(juce::String const& text, int fontId = 1)
{
    // Same typeface and 14.5 size for every string measured, so two widths can differ only through
    // the text or the font id passed in.
    juce::WMKTextStyle style(fontId, 0xffffffff, 0, 0xff111111, 0, 14.5f);
    juce::WMKParagraph paragraph;
    paragraph.reset(false);
    paragraph.addText(text.toStdString(), style);
    // The 10000 px limit is far wider than the strings measured here, so nothing wraps and the
    // longest line is the whole text's natural width.
    paragraph.layout(10000.0f);
    return paragraph.mParagraph->getLongestLine();
}

// Width of whatever the field has laid out at this moment. Set against displayWidth() of a
// candidate string, it tells whether the placeholder, the bullets or the plain text is on show.
float displayedWidth(juce::WMKTextEditor const& field)
{
    return field.paragraph()->mParagraph->getLongestLine();
}

} // namespace

// Table test: each row starts from a text and a caret, runs one operation and compares text,
// caret, selection and signals together, so an unwanted side effect fails the row as much as a
// wrong result.
TEST(TextEditorTest, OperationsLeaveTextCaretSelectionAndSignals)
{
    struct Case
    {
        char const* what;
        juce::String text;
        int caret;
        std::function<void(juce::WMKTextEditor&)> operation;
        juce::String expectedText;
        int expectedCaret;
        // An empty selection sits at the caret, so a row without one expects { caret, caret }, not
        // { 0, 0 }.
        juce::Range<int> expectedSelection;
        // Holds only the operation's own signals, because start() clears the log after it has set
        // the text and the caret.
        Log expectedLog;
    };
    // Returns an operation instead of running it, so a row can use it whole, or call it on the
    // field first and go on from that selection.
    auto select = [](int start, int end) {
        return [start, end](juce::WMKTextEditor& f) { f.setHighlightedRegion({ start, end }); };
    };
    // The first row shows that the caret may lie past the text: "hi" has two code points and the
    // caret stays at 5. In the anchor row the drag starts at 3, gives 3..4, then 1..3 with the
    // caret at 1. JUCE's Range raises an end below its start, so select(4, 1) is the empty range
    // at 4, from which extending to 0 gives 0..4. The literal before "b" is split because a hex
    // escape would take the b as another digit.
    Case const cases[] = {
        { "a shorter setText leaves the caret", "hello", 5, [](auto& f) { f.setText("hi"); }, "hi", 5, { 5, 5 }, {} },
        { "setCaretPosition (0) moves it", "hello", 5, [](auto& f) { f.setCaretPosition(0); }, "hello", 0, { 0, 0 }, {} },
        { "setCaretPosition clamps below", "hello", 2, [](auto& f) { f.setCaretPosition(-3); }, "hello", 0, { 0, 0 }, {} },
        { "setCaretPosition clamps above", "hello", 2, [](auto& f) { f.setCaretPosition(99); }, "hello", 5, { 5, 5 }, {} },
        { "deleteBackwards at 0 removes nothing but signals", "hello", 0, [](auto& f) { f.deleteBackwards(); }, "hello",
          0, { 0, 0 }, { "text" } },
        { "deleteForwards at the end removes nothing but signals", "hello", 5, [](auto& f) { f.deleteForwards(); },
          "hello", 5, { 5, 5 }, { "text" } },
        { "deleteBackwards removes the code point before", juce::String::fromUTF8("h\xc3\xa9llo"), 2,
          [](auto& f) { f.deleteBackwards(); }, "hllo", 1, { 1, 1 }, { "text" } },
        { "deleteForwards removes the code point after", juce::String::fromUTF8("h\xc3\xa9llo"), 1,
          [](auto& f) { f.deleteForwards(); }, "hllo", 1, { 1, 1 }, { "text" } },
        { "deleteBackwards with a selection removes it", "hello", 0,
          [select](auto& f) { select(1, 4)(f); f.deleteBackwards(); }, "ho", 1, { 1, 1 }, { "text" } },
        { "insertTextAtCaret replaces the selection", "hello", 0,
          [select](auto& f) { select(1, 3)(f); f.insertTextAtCaret("EY!"); }, "hEY!lo", 4, { 4, 4 }, { "text" } },
        { "insertTextAtCaret counts code points", "ab", 1,
          [](auto& f) { f.insertTextAtCaret(juce::String::fromUTF8("\xc3\xa9\xe2\x80\xa2")); },
          juce::String::fromUTF8("a\xc3\xa9\xe2\x80\xa2" "b"), 3, { 3, 3 }, { "text" } },
        { "setHighlightedRegion leaves the caret at the range end", "hello", 0, select(1, 4), "hello", 4, { 1, 4 }, {} },
        { "extending past the anchor swaps the dragged end", "hello", 3,
          [](auto& f) { f.moveCaretTo(4, true); f.moveCaretTo(1, true); }, "hello", 1, { 1, 3 }, {} },
        { "extending from the start end keeps the end", "hello", 0,
          [select](auto& f) { select(4, 1)(f); f.moveCaretTo(0, true); }, "hello", 0, { 0, 4 }, {} },
        { "moving without extending collapses", "hello", 0, [select](auto& f) { select(1, 4)(f); f.moveCaretTo(2, false); },
          "hello", 2, { 2, 2 }, {} },
        { "selectAll selects everything with the caret at 0", "hello", 3, [](auto& f) { f.selectAll(); }, "hello", 0,
          { 0, 5 }, {} },
        { "read-only removeSelection does nothing", "hello", 0,
          [select](auto& f) { select(0, 5)(f); f.mReadOnly = true; f.removeSelection(); f.deleteForwards(); },
          "hello", 5, { 0, 5 }, {} },
        { "read-only still inserts through insertTextAtCaret", "hello", 5,
          [](auto& f) { f.mReadOnly = true; f.insertTextAtCaret("!"); }, "hello!", 6, { 6, 6 }, { "text" } },
        { "cut removes in password mode", "secret", 0,
          [select](auto& f) { f.mIsPassword = true; select(0, 3)(f); f.cutSelection(); }, "ret", 0, { 0, 0 }, { "text" } },
    };
    for (auto const& c : cases)
    {
        // A new rig for each row, since some rows switch on read-only or password mode and that
        // would carry over into the next.
        FieldRig rig;
        rig.start(c.text, c.caret);
        c.operation(*rig.field);
        EXPECT_EQ(rig.state(), (FieldState{ c.expectedText, c.expectedCaret, c.expectedSelection, c.expectedLog }))
            << c.what;
    }
}

TEST(TextEditorTest, GetTextInRangeCountsCodePointsAndClampsItsRange)
{
    FieldRig rig;
    // Five code points in six UTF-8 bytes, so a count of bytes would show up here.
    rig.start(juce::String::fromUTF8("h\xc3\xa9llo"));
    EXPECT_EQ(rig.field->getTotalNumChars(), 5);
    struct Case
    {
        // The rows reach past both ends: -2 is taken as 0 and 99 as 5, while 7..9 lies wholly
        // outside and gives nothing. { 4, 2 } becomes the empty range at 4 when the Range is
        // built.
        int start, end;
        char const* expected;
    } const cases[] = {
        { 1, 2, "\xc3\xa9" }, { -2, 2, "h\xc3\xa9" }, { 3, 3, "" }, { 3, 99, "lo" }, { 4, 2, "" }, { 7, 9, "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(rig.field->getTextInRange({ c.start, c.end }), juce::String::fromUTF8(c.expected))
            << c.start << " " << c.end;
}

TEST(TextEditorTest, PlaceholderShowsWhileEmptyAndUnfocusedAndPasswordMasksOnlyTheText)
{
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    rig.field->setPlaceholder("Name", 0xff00ff00);
    EXPECT_FLOAT_EQ(displayedWidth(*rig.field), displayWidth("Name"));
    rig.focus();
    // Stops here if focus never arrived, as the zero width below would then fail for another
    // reason.
    ASSERT_TRUE(rig.field->hasKeyboardFocus(false));
    // Focus hides the placeholder before anything is typed.
    EXPECT_FLOAT_EQ(displayedWidth(*rig.field), 0.0f);
    rig.unfocus();
    EXPECT_FLOAT_EQ(displayedWidth(*rig.field), displayWidth("Name"));

    rig.field->mIsPassword = true;
    // The mode was set directly on the member, so the display text is laid out again before its
    // width is read.
    rig.field->updateParagraph();
    EXPECT_FLOAT_EQ(displayedWidth(*rig.field), displayWidth("Name")) << "the placeholder is not masked";
    rig.start(juce::String::fromUTF8("h\xc3\xa9llo"));
    // repeatedString() is static and uses only its arguments, which gives five bullets: one for
    // each code point, not for each byte.
    EXPECT_FLOAT_EQ(displayedWidth(*rig.field), displayWidth(juce::String::fromUTF8("\xe2\x80\xa2").repeatedString(
                                                    juce::String::fromUTF8("\xe2\x80\xa2"), 5)));
    // Shows that the masked and plain widths differ, without which the equality above would prove
    // nothing.
    EXPECT_NE(displayedWidth(*rig.field), displayWidth(juce::String::fromUTF8("h\xc3\xa9llo")));
}

TEST(TextEditorTest, TheLineScrollsToKeepTheCaretBetweenTheMargins)
{
    FieldRig rig(120, 26);
    ASSERT_TRUE(rig.display) << "no X display";
    rig.focus();
    // 120 less 2 px on both sides and a 7 px margin: 109, the furthest right the caret may stand.
    float const rightLimit = 120.0f - 2.0f * 2.0f - 7.0f;
    auto caretLeft = [&rig] { return rig.data().caretBounds.fLeft; };

    rig.type("short");
    EXPECT_FLOAT_EQ(rig.field->textPosition().fX, 7.0f);
    rig.type(" and then a good deal longer than the field");
    EXPECT_NEAR(caretLeft(), rightLimit, 1e-3f) << "typing past the edge keeps the caret at width - 11";
    // A negative x means the start of the line has scrolled out past the field's left edge.
    EXPECT_LT(rig.field->textPosition().fX, 0.0f);

    rig.key(juce::KeyPress::homeKey);
    EXPECT_NEAR(caretLeft(), 7.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rig.field->textPosition().fX, 7.0f);

    // Deleting at the end of the scrolled line pulls the end back to the right limit.
    rig.key(juce::KeyPress::endKey);
    for (int i = 0; i < 6; ++i)
        rig.key(juce::KeyPress::backspaceKey);
    // Text position plus width is the line's right end, which must stay at 109 with no gap opening
    // behind it.
    EXPECT_NEAR(rig.field->textPosition().fX + displayedWidth(*rig.field), rightLimit, 1e-3f);
    EXPECT_NEAR(caretLeft(), rightLimit, 1e-3f);

    // Once the text fits again it starts at the left margin.
    while (displayedWidth(*rig.field) > rightLimit - 7.0f)
        rig.key(juce::KeyPress::backspaceKey);
    // The loop stops at the first width of at most 109 - 7 = 102, so this checks the position as
    // soon as scrolling is no longer needed.
    EXPECT_FLOAT_EQ(rig.field->textPosition().fX, 7.0f);
    EXPECT_FLOAT_EQ(rig.field->textPosition().fY, 3.0f);
}

TEST(TextEditorTest, PainterDataFollowsCaretSelectionAndMode)
{
    FieldRig rig(200, 26);
    rig.start("hello", 2);
    auto data = rig.data();
    // The test never asks for focus, yet the caret counts as visible: this flag follows selection
    // and mode, and the painter goes by the scaffold's focusState as well.
    EXPECT_TRUE(data.caretVisible);
    EXPECT_EQ(data.fieldBounds, SkRect::MakeLTRB(2.0f, 2.0f, 198.0f, 24.0f));
    // The bar runs from 5 to height - 5 and is 2 px wide, at the caret's offset.
    EXPECT_FLOAT_EQ(data.caretBounds.fTop, 5.0f);
    EXPECT_FLOAT_EQ(data.caretBounds.fBottom, 21.0f);
    EXPECT_FLOAT_EQ(data.caretBounds.width(), 2.0f);
    EXPECT_FLOAT_EQ(data.caretBounds.fLeft, rig.xOfIndex(2));
    EXPECT_EQ(data.textPosition, (SkPoint{ 7.0f, 3.0f }));
    EXPECT_TRUE(data.selectionBounds.isEmpty());

    rig.field->setHighlightedRegion({ 1, 3 });
    // data() returns a copy, so it has to be read again after each change.
    data = rig.data();
    EXPECT_FALSE(data.caretVisible) << "no caret with a selection";
    EXPECT_FLOAT_EQ(data.selectionBounds.fLeft, rig.xOfIndex(1));
    EXPECT_FLOAT_EQ(data.selectionBounds.fRight, rig.xOfIndex(3));

    // Collapses the selection first, so that read-only mode alone can account for the hidden
    // caret.
    rig.field->setCaretPosition(1);
    rig.field->mReadOnly = true;
    rig.field->updatePainterData();
    EXPECT_FALSE(rig.data().caretVisible) << "no caret in read-only mode";

    // A pasted line break makes a second line; the highlight covers the first line box only.
    rig.field->mReadOnly = false;
    rig.start("ab\ncd");
    rig.field->selectAll();
    data = rig.data();
    // Both lines use one style, so half the paragraph's height is one line; a highlight over both
    // would be twice that, far beyond the 1 px tolerance.
    float const lineHeight = rig.field->paragraph()->mParagraph->getHeight() / 2.0f;
    EXPECT_NEAR(data.selectionBounds.height(), lineHeight, 1.0f);
    EXPECT_FLOAT_EQ(data.selectionBounds.fTop, 3.0f);
}

TEST(TextEditorTest, FocusChangesSelectAndCollapseAndTheTickRepublishesWhileFocused)
{
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    // The constructor asked for one update.
    EXPECT_TRUE(rig.field->updateAnimations(false));
    // The first call used up the pending request; the next one passes true and gets an update with
    // nothing pending.
    EXPECT_FALSE(rig.field->updateAnimations(false));
    EXPECT_TRUE(rig.field->updateAnimations(true));

    rig.start("hello world", 4);
    rig.field->mSelectAllOnFocus = true;
    rig.focus();
    EXPECT_EQ(rig.field->getHighlightedRegion(), juce::Range<int>(0, 11));
    // Selecting through focus leaves the caret at the end, 11, whereas selectAll() leaves it at 0
    // for the same kind of range.
    EXPECT_EQ(rig.field->getCaretPosition(), 11);
    for (int tick = 0; tick < 3; ++tick)
    {
        // Cleared before each tick, so a set flag afterwards can only come from that tick.
        rig.field->scaffold->dirty.store(false);
        EXPECT_TRUE(rig.field->updateAnimations(false)) << "a focused field republishes at every tick";
        EXPECT_TRUE(rig.field->scaffold->dirty.load());
    }

    rig.field->setTemporaryUnderlining({ juce::Range<int>(0, 2) });
    // Confirms there is an underline to lose before focus goes.
    EXPECT_FALSE(rig.data().underlinePath.isEmpty());
    rig.unfocus();
    EXPECT_EQ(rig.field->getCaretPosition(), 0);
    EXPECT_TRUE(rig.field->getHighlightedRegion().isEmpty());
    EXPECT_TRUE(rig.data().underlinePath.isEmpty()) << "losing focus drops the underlines";
    EXPECT_TRUE(rig.field->updateAnimations(false)) << "focus loss asks for one more update";
    EXPECT_FALSE(rig.field->updateAnimations(false));
}

} // namespace text_editor_window_test
