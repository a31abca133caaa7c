/*
 * Implements a single-line text field: editing, selection, clipboard, context menu and placeholder
 * on the component's side, and a painter that draws from what it is handed. Edits and caret moves
 * go through placeCaret, moveCaretTo and insertTextAtCaret, which keep mText, mCaretPosition and
 * mSelection in step. updateParagraph lays out the displayed text anew, then scrollToCaret sets
 * mTextPosition, and updatePainterData turns caret, selection and underlines into rectangles; this
 * order matters because each step measures the result of the one before. markDirty then asks for a
 * frame.
 */
#include "ui/toolkit/widgets/WMKTextEditor.h"

#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRRect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace juce
{

namespace WMKTextEditorDetail
{

/** JUCE's text-editor colour ids, read from the palette. */
constexpr std::int32_t kBackgroundColourId = 0x1000200;
constexpr std::int32_t kTextColourId = 0x1000201;

/** The standard application command ids of the context menu's items. */
constexpr int kDeleteId = 4098, kCutId = 4099, kCopyId = 4100, kPasteId = 4101, kSelectAllId = 4102;

/** The left margin of the text, and its fixed vertical position, in pixels. */
constexpr float kMargin = 7.0f;
constexpr float kTextTop = 3.0f;

/** Rounds to the nearest integer, halves to even (the default rounding mode). */
int roundHalfEven(float value)
{
    return static_cast<int>(std::nearbyint(value));
}

} // namespace WMKTextEditorDetail

//==============================================================================

WMKTextEditor::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}

WMKTextEditor::Painter::~Painter() = default;

void WMKTextEditor::Painter::paint(SkCanvas* canvas)
{
    Data const& data = *mData.read();
    // One pixel inside the field, so the outer half of the 2-pixel focus outline, which is centred
    // on this shape, still fits within fieldBounds.
    SkRRect const shape = SkRRect::MakeRectXY(data.fieldBounds.makeInset(1.0f, 1.0f), 2.0f, 2.0f);

    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(scaffold->findColour(WMKTextEditorDetail::kBackgroundColourId));
    canvas->drawRRect(shape, paint);

    SkPaint shadow;
    shadow.setAntiAlias(true);
    // No width is set, so Skia strokes a hairline, which the blur spreads; the outline drawn next
    // covers its middle.
    shadow.setStroke(true);
    shadow.setColor(0xbf000000);
    shadow.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(2.0f), true));
    canvas->drawRRect(shape, shadow);

    bool const focused = scaffold->focusState == 1;
    paint.setStroke(true);
    paint.setColor(scaffold->findColour(focused ? juce::TextEditor::focusedOutlineColourId
                                                : juce::TextEditor::outlineColourId));
    paint.setStrokeWidth(focused ? 2.0f : 1.0f);
    canvas->drawRRect(shape, paint);

    int const saved = canvas->save();
    // From here on drawing is cut off at the rounded shape, so text scrolled past either end does
    // not leave the field.
    canvas->clipRRect(shape, SkClipOp::kIntersect, true);

    // The load keeps the paragraph alive while it is painted.
    if (auto const paragraph = mParagraph.load())
    {
        if (!paragraph->mEmpty && paragraph->mLaidOut && paragraph->mParagraph != nullptr)
            paragraph->mParagraph->paint(canvas, data.textPosition.fX, data.textPosition.fY);
    }

    SkPaint fill;
    fill.setAntiAlias(true);
    SkRect const& selection = data.selectionBounds;
    // Drawn after the text and therefore over it, so the text shows through only with a
    // translucent highlight colour. An empty rectangle means no selection.
    if (selection.fRight > selection.fLeft && selection.fBottom > selection.fTop)
    {
        fill.setColor(scaffold->findColour(juce::TextEditor::highlightColourId));
        canvas->drawRect(selection, fill);
    }

    std::uint32_t const textColour = scaffold->findColour(WMKTextEditorDetail::kTextColourId);
    if (!data.underlinePath.isEmpty())
    {
        fill.setColor(textColour);
        canvas->drawPath(data.underlinePath, fill);
    }

    if (focused && data.caretVisible)
    {
        fill.setColor(textColour);
        // A reset, set by each caret placement and by gaining focus, restarts the blink with the
        // caret visible, so it stays solid during typing. Otherwise the phase runs on from 0 to 1
        // and the caret is transparent above 0.5. Changing fill's alpha affects nothing else, as
        // the caret is drawn last.
        if (mBlinkReset.exchange(false))
        {
            mBlinkPhase = 0.0f;
        }
        else
        {
            mBlinkPhase = std::fmod(mBlinkPhase + kBlinkStep, 1.0f);
            if (mBlinkPhase > 0.5f)
                fill.setAlpha(0);
        }
        canvas->drawRect(data.caretBounds, fill);
    }
    canvas->restoreToCount(saved);
}

//==============================================================================

WMKTextEditor::WMKTextEditor()
    : mPainter(std::make_shared<Painter>(scaffold.get())),
      mTextStyle(1, 0xffffffff, 0, 0xff111111, 0, 11.0f)
{
    setMouseCursor(juce::MouseCursor::IBeamCursor);
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
    setPainter(mPainter);
    // No paragraph is built here, which is why hasLaidOutText tests for null; the first
    // updateAnimations hands the painter its field bounds.
    mNeedsUpdate.store(true);
}

WMKTextEditor::~WMKTextEditor() = default;

void WMKTextEditor::setText(juce::String const& text)
{
    mText = text;
    updateParagraph();
    markDirty();
}

void WMKTextEditor::setPlaceholder(juce::String const& text, std::uint32_t colour)
{
    mPlaceholder = text;
    mPlaceholderColour = colour;
    updateParagraph();
    markDirty();
}

void WMKTextEditor::setCaretPosition(int index)
{
    // Forgets which end was being moved, so the next extension chooses one afresh.
    mDragType = 0;
    placeCaret(index);
    // Taken from the clamped position rather than from index, so the selection stays within the
    // text.
    mSelection = { mCaretPosition, mCaretPosition };
    updatePainterData();
    markDirty();
}

//==============================================================================

void WMKTextEditor::insertTextAtCaret(juce::String const& text)
{
    int const start = mSelection.getStart();
    // Replaces the selection, or inserts when it is empty: in "hello" with 1..3 selected, X gives
    // "hXlo" and the caret goes to 2. mText has to change before placeCaret, which clamps to its
    // length.
    mText = mText.substring(0, start) + text + mText.substring(mSelection.getEnd());
    mDragType = 0;
    placeCaret(start + text.length());
    mSelection = { mCaretPosition, mCaretPosition };
    updatePainterData();
    markDirty();
    textChanged.emit();
    // Built once more, from whatever mText holds after the listeners have run.
    updateParagraph();
    markDirty();
}

void WMKTextEditor::moveCaretTo(int index, bool extendSelection)
{
    placeCaret(index);
    // placeCaret has clamped index, so callers may pass -1 or one past the end.
    int const caret = mCaretPosition;
    int const start = mSelection.getStart();
    int const end = mSelection.getEnd();
    auto between = [](int a, int b) { return juce::Range<int>(std::min(a, b), std::max(a, b)); };
    if (!extendSelection)
    {
        mDragType = 0;
        mSelection = { caret, caret };
    }
    else
    {
        // mDragType names the end that moves: 1 the start, 2 the end. The first extension takes
        // the nearer one, and the end on a tie. From 5..5, caret 8 gives 5..8; caret 3 picks 2 as
        // well, then turns to 1 and gives 3..5, with 5 as the fixed end for the following moves.
        if (mDragType == 0)
            mDragType = std::abs(caret - start) < std::abs(caret - end) ? 1 : 2;
        if (mDragType == 1)
        {
            // The caret has reached or crossed the fixed end, so the roles swap: from 3..5 with
            // the start moving, caret 9 gives 5..9 and the end moves from then on.
            if (caret >= end)
                mDragType = 2;
            mSelection = between(caret, end);
        }
        else
        {
            if (caret < start)
                mDragType = 1;
            mSelection = between(caret, start);
        }
    }
    // placeCaret has already handed over data, but with the old selection, so this second call is
    // needed.
    updatePainterData();
    markDirty();
}

void WMKTextEditor::removeSelection()
{
    if (mReadOnly)
        return;
    placeCaret(mSelection.getEnd());
    // An empty insertion deletes the selection and shares the caret handling and the textChanged
    // signal; the signal is emitted for an empty selection too.
    insertTextAtCaret({});
}

void WMKTextEditor::deleteBackwards()
{
    int const start = mSelection.getStart();
    // Without a selection the character before it is selected first: an empty selection at 3
    // becomes 2..3. At 0 there is none to take.
    if (mSelection.isEmpty() && start > 0)
        mSelection = { start - 1, start };
    removeSelection();
}

void WMKTextEditor::deleteForwards()
{
    int const start = mSelection.getStart();
    if (mSelection.isEmpty() && start < getTotalNumChars())
        mSelection = { start, start + 1 };
    removeSelection();
}

void WMKTextEditor::copySelection()
{
    // A password field puts nothing on the clipboard.
    if (mIsPassword)
        return;
    juce::String const selected = getTextInRange(mSelection);
    if (selected.isNotEmpty())
        juce::SystemClipboard::copyTextToClipboard(selected);
}

void WMKTextEditor::cutSelection()
{
    // In a read-only field only the copy takes effect, as removeSelection returns early.
    copySelection();
    removeSelection();
}

void WMKTextEditor::paste()
{
    if (mReadOnly)
        return;
    // Surrounding white space is dropped, and a clipboard with nothing else leaves text and
    // selection as they are.
    juce::String const text = juce::SystemClipboard::getTextFromClipboard().trim();
    if (text.isNotEmpty())
        insertTextAtCaret(text);
}

void WMKTextEditor::selectAll()
{
    // Going from the end back to 0 leaves the caret at the front, so the field shows the start of
    // a long text.
    setCaretPosition(getTotalNumChars());
    moveCaretTo(0, true);
}

//==============================================================================

void WMKTextEditor::updateParagraph()
{
    juce::String display = mText;
    std::uint32_t colour = scaffold->findColour(WMKTextEditorDetail::kTextColourId);
    // One bullet per character, so indices into the laid-out text match those into mText.
    if (mIsPassword)
        display = juce::String::repeatedString(juce::String::charToString(0x2022), mText.length());
    // Stands in for the empty text only while the field itself has no focus; focusGained and
    // focusLost therefore rebuild the paragraph.
    if (!hasKeyboardFocusItself() && mPlaceholder.isNotEmpty() && mText.isEmpty())
    {
        display = mPlaceholder;
        colour = mPlaceholderColour;
    }

    juce::WMKTextStyle style = mTextStyle;
    style.size = 14.5f;
    style.colour = colour;

    // A new paragraph each time, because the render thread may still be painting the one it
    // loaded.
    auto paragraph = std::make_shared<juce::WMKParagraph>();
    paragraph->reset(false);
    paragraph->addText(display.toStdString(), style);
    // Wide enough that the line never wraps.
    paragraph->layout(10000.0f);
    mParagraph = paragraph;
    mPainter->mParagraph.store(std::move(paragraph));

    // Measures the new paragraph and must come before updatePainterData, which places everything
    // by mTextPosition.
    scrollToCaret();
    updatePainterData();
}

void WMKTextEditor::scrollToCaret()
{
    if (mParagraph->mEmpty)
    {
        mTextPosition = { WMKTextEditorDetail::kMargin, WMKTextEditorDetail::kTextTop };
        return;
    }
    float x = mTextPosition.fX;
    float const o = caretOffset();
    float const w = mParagraph->mParagraph->getLongestLine();
    float const rightLimit = static_cast<float>(getWidth() - 2 * mInset) - WMKTextEditorDetail::kMargin;
    // The first two cases bring the caret back into the visible part. With width 200 and inset 2
    // the right limit is 189: at x 7 and a caret offset of 200, 207 is too far and x becomes -11.
    // The last case closes a gap behind the text, as after a deletion: a long text's end goes to
    // the limit, a short text back to the margin.
    if (x + o > rightLimit)
        x = rightLimit - o;
    else if (x + o < WMKTextEditorDetail::kMargin)
        x = WMKTextEditorDetail::kMargin - o;
    else if (rightLimit > x + w)
        x = w > rightLimit - WMKTextEditorDetail::kMargin ? rightLimit - w : WMKTextEditorDetail::kMargin;
    mTextPosition = { x, WMKTextEditorDetail::kTextTop };
}

void WMKTextEditor::updatePainterData()
{
    float const inset = static_cast<float>(mInset);
    float const width = static_cast<float>(getWidth());
    float const height = static_cast<float>(getHeight());
    float const x = mTextPosition.fX;
    float const y = mTextPosition.fY;

    auto const staged = mPainter->mData.write();
    Painter::Data& data = *staged.value;
    // A selection hides the caret, as does a read-only field.
    data.caretVisible = !mReadOnly && mSelection.isEmpty();
    data.textPosition = mTextPosition;
    data.fieldBounds = SkRect::MakeLTRB(inset, inset, width - inset, height - inset);
    float const left = caretOffset() + x;
    // Height 24, inset 2 and y 3 give a caret from 5 to 19, two pixels wide.
    data.caretBounds = SkRect::MakeLTRB(left, inset + y, left + 2.0f, height - inset - 6.0f + y);

    // Cleared before the early return, so that a field without text keeps no old highlight or
    // underlines.
    data.selectionBounds = SkRect::MakeLTRB(0.0f, 0.0f, 0.0f, 0.0f);
    data.underlinePath.reset();
    if (!hasLaidOutText())
        return;
    auto const selection = firstBox(mSelection);
    if (selection.has_value())
        data.selectionBounds = selection->makeOffset(x, y);
    for (auto const& range : mUnderlines)
    {
        // A bar of two pixels at the bottom of the range's box; a range without a box is left out.
        if (auto const box = firstBox(range))
            data.underlinePath.addRect(SkRect::MakeLTRB(box->fLeft + x, box->fBottom - 2.0f + y, box->fRight + x,
                                                        box->fBottom + y));
    }
}

//==============================================================================

bool WMKTextEditor::isTextInputActive() const
{
    // JUCE's isEnabled is false under a disabled ancestor.
    return !mReadOnly && isEnabled();
}

juce::Range<int> WMKTextEditor::getHighlightedRegion() const
{
    return mSelection;
}

void WMKTextEditor::setHighlightedRegion(juce::Range<int> const& range)
{
    // Ends with the caret at the range's end, unlike selectAll.
    setCaretPosition(range.getStart());
    moveCaretTo(range.getEnd(), true);
}

void WMKTextEditor::setTemporaryUnderlining(juce::Array<juce::Range<int>> const& ranges)
{
    if (&ranges != &mUnderlines)
        mUnderlines = ranges;
    updatePainterData();
    markDirty();
}

juce::String WMKTextEditor::getTextInRange(juce::Range<int> const& range) const
{
    // A negative start counts as 0, and JUCE's substring stops at the end of the text, so ranges
    // beyond either side are allowed.
    int const start = std::max(range.getStart(), 0);
    if (range.getEnd() <= start)
        return {};
    return mText.substring(start, range.getEnd());
}

int WMKTextEditor::getCaretPosition() const
{
    return mCaretPosition;
}

juce::Rectangle<int> WMKTextEditor::getCaretRectangleForCharIndex(int) const
{
    using WMKTextEditorDetail::roundHalfEven;
    float const inset = static_cast<float>(mInset);
    // The same rectangle as the painter's caretBounds, rounded; the index asked for has no
    // influence.
    return { roundHalfEven(caretOffset() + mTextPosition.fX), roundHalfEven(inset + mTextPosition.fY), 2,
             roundHalfEven(static_cast<float>(getHeight()) - 2.0f * inset - 6.0f) };
}

int WMKTextEditor::getTotalNumChars() const
{
    return mText.length();
}

int WMKTextEditor::getCharIndexForPoint(juce::Point<int> point) const
{
    return indexAt(point.toFloat());
}

juce::RectangleList<int> WMKTextEditor::getTextBounds(juce::Range<int> range) const
{
    using WMKTextEditorDetail::roundHalfEven;
    juce::RectangleList<int> list;
    auto const box = firstBox(range);
    if (!box.has_value())
        return list;
    SkRect const moved = box->makeOffset(mTextPosition.fX, mTextPosition.fY);
    list.add(juce::Rectangle<int>(roundHalfEven(moved.fLeft), roundHalfEven(moved.fTop),
                                  roundHalfEven(moved.fRight - moved.fLeft), roundHalfEven(moved.fBottom - moved.fTop)));
    return list;
}

//==============================================================================

void WMKTextEditor::mouseDown(juce::MouseEvent const& e)
{
    // Gaining focus selects the whole text in this mode, and moving the caret here would undo
    // that.
    if (mSelectAllOnFocus)
        return;
    // On Linux this is the right button only.
    if (e.mods.isPopupMenu())
    {
        showContextMenu();
        return;
    }
    moveCaretTo(indexAt(e.position), e.mods.isShiftDown());
}

void WMKTextEditor::mouseDrag(juce::MouseEvent const& e)
{
    if (mSelectAllOnFocus || e.mods.isPopupMenu())
        return;
    moveCaretTo(indexAt(e.position), true);
}

void WMKTextEditor::mouseUp(juce::MouseEvent const& e)
{
    if (mSelectAllOnFocus || e.mods.isPopupMenu() || e.mouseWasDraggedSinceMouseDown())
        return;
    // The selection stays as the press left it.
    placeCaret(indexAt(e.position));
}

void WMKTextEditor::mouseDoubleClick(juce::MouseEvent const& e)
{
    int const clicks = e.getNumberOfClicks();
    if (clicks >= 3)
    {
        setCaretPosition(getTotalNumChars());
        moveCaretTo(0, true);
        return;
    }
    if (clicks != 2)
        return;
    int start = 0;
    int end = getTotalNumChars();
    if (hasLaidOutText())
    {
        auto const word = mParagraph->mParagraph->getWordBoundary(static_cast<unsigned>(indexAt(e.position)));
        start = static_cast<int>(word.start);
        end = std::clamp(static_cast<int>(std::max(word.start, word.end)), 0, getTotalNumChars());
    }
    // Selects from end to start, so the caret ends up at the word's front.
    setCaretPosition(end);
    moveCaretTo(start, true);
}

juce::PopupMenu WMKTextEditor::contextMenu() const
{
    using namespace WMKTextEditorDetail;
    juce::PopupMenu menu;
    if (!mIsPassword)
    {
        menu.addItem(kCutId, "Cut", !mReadOnly);
        menu.addItem(kCopyId, "Copy", !mSelection.isEmpty());
    }
    menu.addItem(kPasteId, "Paste", !mReadOnly);
    menu.addItem(kDeleteId, "Delete", !mReadOnly);
    menu.addSeparator();
    menu.addItem(kSelectAllId, "Select All", true);
    return menu;
}

void WMKTextEditor::showContextMenu()
{
    juce::PopupMenu menu = contextMenu();
    juce::PopupMenu::dismissAllActiveMenus();
    auto const mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    auto const options = juce::PopupMenu::Options()
                             .withTargetComponent(this)
                             .withTargetScreenArea(juce::Rectangle<int>(mouse.x, mouse.y, 0, 0))
                             .withMaximumNumColumns(1)
                             .withStandardItemHeight(22);
    // forComponent watches the component, so menuItemChosen gets a null editor if the field was
    // deleted while the menu was open.
    menu.showMenuAsync(options, juce::ModalCallbackFunction::forComponent(menuItemChosen, this));
}

void WMKTextEditor::menuItemChosen(int result, WMKTextEditor* editor)
{
    using namespace WMKTextEditorDetail;
    // A result of 0 means the menu was dismissed without a choice.
    if (result <= 0 || editor == nullptr)
        return;
    switch (result)
    {
        case kDeleteId: editor->removeSelection(); break;
        case kCutId: editor->cutSelection(); break;
        case kCopyId: editor->copySelection(); break;
        case kPasteId: editor->paste(); break;
        case kSelectAllId: editor->selectAll(); break;
        default: break;
    }
}

//==============================================================================

bool WMKTextEditor::keyPressed(juce::KeyPress const& key)
{
    using Keys = juce::ModifierKeys;
    int const code = key.getKeyCode();
    auto const mods = key.getModifiers().withoutMouseButtons();
    int const flags = mods.getRawFlags();
    bool const exactlyCommand = flags == Keys::commandModifier;
    auto isLetter = [code](char letter) {
        // Codes of 256 and above are not treated as letters; below that, v and V match alike.
        return code < 256 && juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(code)) == letter;
    };

    if (exactlyCommand && isLetter('v') && mIsPasteRepeatingHost && mIsPasteRepeatingHost())
    {
        // That host delivers Ctrl+V again after the field has pasted: pass a
        // key on whose paste already ends the text.
        juce::String const clip = juce::SystemClipboard::getTextFromClipboard();
        // With "abc" on the clipboard and "xabc" in the field, from is 1 and the tail equals the
        // clip, so the key goes on. A clip longer than the text gives a negative from, which
        // getTextInRange raises to 0, and cannot match.
        int const total = getTotalNumChars();
        int const from = total - clip.length();
        if (getTextInRange({ from, std::max(from, total) }) == clip)
            return false;
    }

    // Arrow keys, Escape and Return are also left to others in a read-only field.
    if (mReadOnly && !(exactlyCommand && (isLetter('c') || isLetter('a'))))
        return false;

    bool const shift = mods.isShiftDown();
    bool const control = mods.isCtrlDown();
    bool const alt = mods.isAltDown();
    int const held = (control ? 1 : 0) + (alt ? 1 : 0);
    // Shift is masked out, so Ctrl+Shift with the vertical arrows extends the selection to the
    // ends.
    bool const onlyCommand = (flags & ~Keys::shiftModifier) == Keys::commandModifier;
    int const total = getTotalNumChars();

    // Ctrl+Left and Ctrl+Right move by word below, so Ctrl with the
    // vertical arrows alone goes to the ends.
    if (onlyCommand && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
    {
        moveCaretTo(code == juce::KeyPress::upKey ? 0 : total, shift);
        return true;
    }

    if (held <= 1)
    {
        // Ctrl or Alt alone moves by word; with both held no navigation takes place.
        if (auto const target = navigationTarget(code, control || alt, shift, held == 0))
        {
            moveCaretTo(*target, shift);
            return true;
        }
    }

    bool const exactlyShift = flags == Keys::shiftModifier;
    if ((exactlyCommand && isLetter('c')) || (flags == Keys::ctrlModifier && code == juce::KeyPress::insertKey))
    {
        copySelection();
        return true;
    }
    // Has to come before the Delete test below, which ignores Shift and would remove the text
    // without copying it.
    if ((exactlyCommand && isLetter('x')) || (exactlyShift && code == juce::KeyPress::deleteKey))
    {
        cutSelection();
        return true;
    }
    if ((exactlyCommand && isLetter('v')) || (exactlyShift && code == juce::KeyPress::insertKey))
    {
        paste();
        return true;
    }
    if (held <= 1 && code == juce::KeyPress::deleteKey)
    {
        deleteForwards();
        return true;
    }
    if (held <= 1 && code == juce::KeyPress::backspaceKey)
    {
        deleteBackwards();
        return true;
    }
    if (exactlyCommand && isLetter('a'))
    {
        selectAll();
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        escapePressed.emit();
        updatePainterData();
        markDirty();
        // The listeners run in either case; the flag only decides whether the key counts as used.
        return mConsumeReturnAndEscape;
    }
    if (code == juce::KeyPress::returnKey && flags == 0)
    {
        returnPressed.emit();
        updatePainterData();
        markDirty();
        return mConsumeReturnAndEscape;
    }

    // A character typed with Ctrl or Alt held is a shortcut for someone else.
    juce::juce_wchar const character = key.getTextCharacter();
    if (control || alt || character < 32)
        return false;
    insertTextAtCaret(juce::String::charToString(character));
    return true;
}

std::optional<int> WMKTextEditor::navigationTarget(int code, bool byWord, bool shift, bool noModifier) const
{
    int const caret = mCaretPosition;
    int const total = getTotalNumChars();
    if (code == juce::KeyPress::leftKey)
    {
        if (byWord)
        {
            if (!hasLaidOutText())
                return 0;
            // At 0 the word before the caret is the first one (an index of -1
            // would wrap around to the text's end).
            return static_cast<int>(
                mParagraph->mParagraph->getWordBoundary(static_cast<unsigned>(std::max(caret - 1, 0))).start);
        }
        // Without Shift an arrow collapses the selection to its side instead of moving one on.
        if (!shift && !mSelection.isEmpty())
            return mSelection.getStart();
        return caret - 1;
    }
    if (code == juce::KeyPress::rightKey)
    {
        if (byWord)
        {
            if (!hasLaidOutText())
                return total;
            auto const word = mParagraph->mParagraph->getWordBoundary(static_cast<unsigned>(caret));
            return static_cast<int>(std::max(word.start, word.end));
        }
        if (!shift && !mSelection.isEmpty())
            return mSelection.getEnd();
        return caret + 1;
    }
    if (code == juce::KeyPress::homeKey)
        return 0;
    if (code == juce::KeyPress::endKey)
        return total;
    if (noModifier && (code == juce::KeyPress::upKey || code == juce::KeyPress::pageUpKey))
        return 0;
    if (noModifier && (code == juce::KeyPress::downKey || code == juce::KeyPress::pageDownKey))
        return total;
    return std::nullopt;
}

//==============================================================================

void WMKTextEditor::focusGained(juce::Component::FocusChangeType)
{
    if (mSelectAllOnFocus)
    {
        setCaretPosition(0);
        moveCaretTo(getTotalNumChars(), true);
    }
    mPainter->mBlinkReset.store(true);
    updateParagraph();
    mNeedsUpdate.store(true);
}

void WMKTextEditor::focusLost(juce::Component::FocusChangeType)
{
    // clear() frees the storage too.
    mUnderlines.clear();
    // Drops the selection and scrolls back to the start of the text.
    setCaretPosition(0);
    updateParagraph();
    mNeedsUpdate.store(true);
}

bool WMKTextEditor::updateAnimations(bool force)
{
    bool const requested = mNeedsUpdate.exchange(false);
    // A focused field repaints at every tick: that drives the caret's blink.
    bool const update = force || requested || hasKeyboardFocusItself();
    if (update)
    {
        updatePainterData();
        markDirty();
    }
    return update;
}

//==============================================================================

float WMKTextEditor::caretOffset() const
{
    if (mCaretPosition <= 0)
        return 0.0f;
    // The caret stands at the right edge of the character before it; without a box it falls back
    // to 0.
    auto const box = firstBox({ mCaretPosition - 1, mCaretPosition });
    return box.has_value() ? box->fRight : 0.0f;
}

bool WMKTextEditor::hasLaidOutText() const
{
    return mParagraph != nullptr && !mParagraph->mEmpty && mParagraph->mParagraph != nullptr;
}

std::optional<SkRect> WMKTextEditor::firstBox(juce::Range<int> range) const
{
    if (!hasLaidOutText())
        return std::nullopt;
    // Negative ends are raised to 0 before the cast, as they would otherwise turn into huge
    // unsigned indices.
    auto const boxes = mParagraph->mParagraph->getRectsForRange(
        static_cast<unsigned>(std::max(range.getStart(), 0)), static_cast<unsigned>(std::max(range.getEnd(), 0)),
        skia::textlayout::RectHeightStyle::kTight, skia::textlayout::RectWidthStyle::kTight);
    if (boxes.empty())
        return std::nullopt;
    return boxes.front().rect;
}

int WMKTextEditor::indexAt(juce::Point<float> point) const
{
    if (!hasLaidOutText())
        return 0;
    // The inset is subtracted although the text is drawn at mTextPosition without it.
    float const inset = static_cast<float>(mInset);
    return mParagraph->mParagraph
        ->getGlyphPositionAtCoordinate(point.x - (mTextPosition.fX + inset), point.y - (mTextPosition.fY + inset))
        .position;
}

void WMKTextEditor::placeCaret(int index)
{
    // Leaves mSelection alone: callers that change it afterwards must hand the data over again.
    mCaretPosition = std::clamp(index, 0, getTotalNumChars());
    mPainter->mBlinkReset.store(true);
    updateParagraph();
    markDirty();
}

void WMKTextEditor::markDirty()
{
    scaffold->dirty.store(true);
}

bool WMKTextEditor::hasKeyboardFocusItself() const
{
    // A focused child does not count.
    return juce::Component::getCurrentlyFocusedComponent() == this;
}

} // namespace juce
