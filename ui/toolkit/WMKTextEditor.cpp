/*
 * Holds an editor's text, placeholder, caret and selection, and tells its painter when they
 * change. Setters store the new state first, then call the update methods, and mark the scaffold
 * dirty last. Caret moves go through placeCaret, which keeps the index inside the text;
 * setCaretPosition then collapses the selection onto it. The painter is shared between the editor
 * and the base class, and flags reach it through atomics.
 */
#include "ui/toolkit/WMKTextEditor.h"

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
    // A plain cast would truncate instead: here 2.5 gives 2, 3.5 gives 4 and 2.7 gives 3. The
    // value must fit an int.
    return static_cast<int>(std::nearbyint(value));
}

} // namespace WMKTextEditorDetail

//==============================================================================

WMKTextEditor::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}

WMKTextEditor::Painter::~Painter() = default;

void WMKTextEditor::Painter::paint(SkCanvas*) {}

//==============================================================================

WMKTextEditor::WMKTextEditor()
    : mPainter(std::make_shared<Painter>(scaffold.get())),
      mTextStyle(1, 0xffffffff, 0, 0xff111111, 0, 11.0f)
{
    setMouseCursor(juce::MouseCursor::IBeamCursor);
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
    // A click can bring the focus here only because the editor also asks for keyboard focus above.
    setMouseClickGrabsKeyboardFocus(true);
    // The base gets the same object that mPainter keeps; placeCaret needs the typed pointer to
    // reach mBlinkReset.
    setPainter(mPainter);
    mNeedsUpdate.store(true);
}

WMKTextEditor::~WMKTextEditor() = default;

void WMKTextEditor::setText(juce::String const& text)
{
    // The text must be stored before updateParagraph is called, so that the update sees the new
    // string.
    mText = text;
    updateParagraph();
    markDirty();
}

void WMKTextEditor::setPlaceholder(juce::String const& text, std::uint32_t colour)
{
    // Text and colour are both stored before the single update, so no update sees one without the
    // other.
    mPlaceholder = text;
    mPlaceholderColour = colour;
    updateParagraph();
    markDirty();
}

void WMKTextEditor::setCaretPosition(int index)
{
    // Clears the drag state, so a caret set from code does not continue a drag.
    mDragType = 0;
    placeCaret(index);
    // Uses the clamped caret, not index: with five characters and an index of 9, both ends of the
    // selection become 5. This must therefore follow placeCaret.
    mSelection = { mCaretPosition, mCaretPosition };
    updatePainterData();
    markDirty();
}

void WMKTextEditor::insertTextAtCaret(juce::String const&) {}
void WMKTextEditor::moveCaretTo(int, bool) {}
void WMKTextEditor::removeSelection() {}
void WMKTextEditor::deleteBackwards() {}
void WMKTextEditor::deleteForwards() {}
void WMKTextEditor::copySelection() {}
void WMKTextEditor::cutSelection() {}
void WMKTextEditor::paste() {}
void WMKTextEditor::selectAll() {}
void WMKTextEditor::updateParagraph() {}
void WMKTextEditor::updatePainterData() {}

bool WMKTextEditor::isTextInputActive() const
{
    // isEnabled also takes the ancestors into account, so a disabled parent turns text input off
    // too.
    return !mReadOnly && isEnabled();
}

juce::Range<int> WMKTextEditor::getHighlightedRegion() const
{
    // An empty range means that nothing is selected; after setCaretPosition it sits at the caret.
    return mSelection;
}

void WMKTextEditor::setHighlightedRegion(juce::Range<int> const&) {}
void WMKTextEditor::setTemporaryUnderlining(juce::Array<juce::Range<int>> const&) {}

juce::String WMKTextEditor::getTextInRange(juce::Range<int> const&) const
{
    return {};
}

int WMKTextEditor::getCaretPosition() const
{
    return mCaretPosition;
}

juce::Rectangle<int> WMKTextEditor::getCaretRectangleForCharIndex(int) const
{
    return {};
}

int WMKTextEditor::getTotalNumChars() const
{
    // This is also the highest caret position, the one after the last character.
    return mText.length();
}

int WMKTextEditor::getCharIndexForPoint(juce::Point<int>) const
{
    return 0;
}

juce::RectangleList<int> WMKTextEditor::getTextBounds(juce::Range<int>) const
{
    return {};
}

void WMKTextEditor::mouseDown(juce::MouseEvent const&) {}
void WMKTextEditor::mouseDrag(juce::MouseEvent const&) {}
void WMKTextEditor::mouseUp(juce::MouseEvent const&) {}
void WMKTextEditor::mouseDoubleClick(juce::MouseEvent const&) {}

bool WMKTextEditor::keyPressed(juce::KeyPress const&)
{
    return false;
}

void WMKTextEditor::focusGained(juce::Component::FocusChangeType) {}
void WMKTextEditor::focusLost(juce::Component::FocusChangeType) {}

bool WMKTextEditor::updateAnimations(bool force)
{
    return force;
}

void WMKTextEditor::menuItemChosen(int, WMKTextEditor*) {}

juce::PopupMenu WMKTextEditor::contextMenu() const
{
    return {};
}

float WMKTextEditor::caretOffset() const
{
    return 0.0f;
}

bool WMKTextEditor::hasLaidOutText() const
{
    return false;
}

int WMKTextEditor::indexAt(juce::Point<float>) const
{
    return 0;
}

void WMKTextEditor::scrollToCaret() {}
void WMKTextEditor::showContextMenu() {}

// Leaves the selection alone; a caller that wants it collapsed must do so afterwards, as
// setCaretPosition does.
void WMKTextEditor::placeCaret(int index)
{
    // Negative indices become 0 and large ones the text length, so empty text always gives 0.
    mCaretPosition = std::clamp(index, 0, getTotalNumChars());
    // Raised on every placement, even when the index stays the same.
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
    // Compares with this component alone, so a focused child does not count; with nothing focused
    // the result is false.
    return juce::Component::getCurrentlyFocusedComponent() == this;
}

} // namespace juce
