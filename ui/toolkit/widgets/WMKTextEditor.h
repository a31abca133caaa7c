#pragma once

#include "engine/handover/QVLAtomicSharedPtr.h"
#include "engine/handover/QVLDataMover.h"
#include "engine/handover/WMKSignals.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkRect.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/text/WMKParagraph.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SkCanvas;

namespace juce
{

/**
    The single-line text field: one line of text edited by code points, with a
    caret, a selection, a placeholder shown while the field is empty and
    unfocused, a password mode that shows bullets and a read-only mode. The
    line never wraps; it scrolls sideways to keep the caret in view.

    Every index that goes in or out (caret, selection, ranges) counts code
    points, never bytes.

    Threads. All members live on the message thread. The render thread sees
    the field only through its painter: the Data record through the data
    mover, the paragraph through atomic shared-pointer loads and stores, the
    caret-blink reset as an atomic exchange and the focus through the
    scaffold. Editors are made with std::make_shared.

    Keys follow Linux: Ctrl is the command key, Ctrl+Left/Right move by word,
    Home/End go to the line's ends, and a character typed with Ctrl or Alt
    held inserts nothing and is passed on. Only the right button opens the
    context menu.
*/
class WMKTextEditor : public juce::WMKComponent, public juce::TextInputTarget, public WMKSignals::Trackable
{
public:
    /** Draws the field on the render thread: background, outlines, text, selection, underlines and the caret. */
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        /** What the field hands to the render thread with each update. */
        struct Data
        {
            /** False in read-only mode or while the selection is not empty. */
            bool caretVisible = true;
            /** Where the paragraph's origin is drawn inside the field. */
            SkPoint textPosition{ 0.0f, 0.0f };
            /** (inset, inset, width - inset, height - inset). */
            SkRect fieldBounds = SkRect::MakeEmpty();
            SkRect caretBounds = SkRect::MakeEmpty();
            /** The first line box of the selection, in field coordinates. */
            SkRect selectionBounds = SkRect::MakeEmpty();
            /** One 2-pixel bar per temporary underline. */
            SkPath underlinePath;
        };

        /** The caret blink's step per repaint: a period of 66 repaints. */
        static constexpr float kBlinkStep = 0.015151517f;

        explicit Painter(juce::WMKSkiaComponent::Scaffold* owner);
        ~Painter() override;

        void paint(SkCanvas* canvas) override;

        /** Render thread only. */
        float mBlinkPhase = 0.0f;
        /** Set by the field whenever the caret moves, taken by the next paint: the caret is drawn solid. */
        std::atomic<bool> mBlinkReset{ false };
        QVLDataMover<Data> mData;
        /** Stored by the message thread, loaded by the render thread. */
        QVLAtomicSharedPtr<juce::WMKParagraph> mParagraph;
    };

    /** Whether the plug-in runs in the host that repeats Ctrl+V after a paste (the paste guard of keyPressed). */
    using HostPredicate = std::function<bool()>;

    WMKTextEditor();
    ~WMKTextEditor() override;

    //==============================================================================
    // Owner-facing operations.

    /** Replaces the text; emits nothing and leaves caret and selection alone. */
    void setText(juce::String const& text);
    /** The text shown instead of an empty text while the field is unfocused, and its ARGB colour. */
    void setPlaceholder(juce::String const& text, std::uint32_t colour);
    /** Moves the caret (clamped) and collapses the selection there. */
    void setCaretPosition(int index);

    //==============================================================================
    // Editing operations (keys, mouse, menu and text input end in these).

    /** Replaces the selection with text and emits textChanged; does not test mReadOnly. */
    void insertTextAtCaret(juce::String const& text) override;
    /** Moves the caret (clamped); with extendSelection the selection grows or shrinks from the dragged end. */
    void moveCaretTo(int index, bool extendSelection);
    /** Removes the selected text (nothing in read-only mode). */
    void removeSelection();
    /** Removes the character before an empty selection, or the selection. */
    void deleteBackwards();
    /** Removes the character after an empty selection, or the selection. */
    void deleteForwards();
    /** Puts the selected text on the system clipboard; nothing in password mode or for an empty selection. */
    void copySelection();
    /** copySelection, then removeSelection. */
    void cutSelection();
    /** Inserts the clipboard text with surrounding white space removed; nothing in read-only mode. */
    void paste();
    /** Selects the whole text with the caret at 0. */
    void selectAll();

    /** Rebuilds the displayed paragraph, scrolls to the caret and publishes the painter data. */
    void updateParagraph();
    /** Publishes the painter data from the current state. */
    void updatePainterData();

    //==============================================================================
    // juce::TextInputTarget

    bool isTextInputActive() const override;
    juce::Range<int> getHighlightedRegion() const override;
    void setHighlightedRegion(juce::Range<int> const& range) override;
    void setTemporaryUnderlining(juce::Array<juce::Range<int>> const& ranges) override;
    juce::String getTextInRange(juce::Range<int> const& range) const override;
    int getCaretPosition() const override;
    /** The current caret's rectangle, whatever the index. */
    juce::Rectangle<int> getCaretRectangleForCharIndex(int index) const override;
    int getTotalNumChars() const override;
    int getCharIndexForPoint(juce::Point<int> point) const override;
    juce::RectangleList<int> getTextBounds(juce::Range<int> range) const override;

    //==============================================================================
    // juce::Component and juce::WMKComponent

    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    void mouseDoubleClick(juce::MouseEvent const& e) override;
    bool keyPressed(juce::KeyPress const& key) override;
    void focusGained(juce::Component::FocusChangeType cause) override;
    void focusLost(juce::Component::FocusChangeType cause) override;
    /** Republishes when asked to, when forced, or on every tick while focused (the caret blinks). */
    bool updateAnimations(bool force) override;

    /** The context menu's result, bound to the editor through a weak reference: a deleted editor arrives as null. */
    static void menuItemChosen(int result, WMKTextEditor* editor);
    /** The context menu for the current mode and selection, as a right click opens it. */
    juce::PopupMenu contextMenu() const;

    /** The laid-out display text (may be empty). */
    std::shared_ptr<juce::WMKParagraph> const& paragraph() const { return mParagraph; }
    /** Where the paragraph's origin is drawn; x is the horizontal scroll. */
    SkPoint textPosition() const { return mTextPosition; }
    /** Which end a selecting caret move drags: 0 none, 1 start, 2 end. */
    int dragType() const { return mDragType; }

    /** Emitted after every edit made through insertTextAtCaret. */
    WMKSignals::Signal<void()> textChanged;
    /** Emitted when Escape is pressed. */
    WMKSignals::Signal<void()> escapePressed;
    /** Emitted when Return is pressed without modifiers. */
    WMKSignals::Signal<void()> returnPressed;

    /** The painter, also installed in the scaffold. */
    std::shared_ptr<Painter> const mPainter;

private:
    std::shared_ptr<juce::WMKParagraph> mParagraph;

public:
    // Owners set these directly, then call updateParagraph and raise the scaffold's dirty flag.
    /** Show each character as a bullet. */
    bool mIsPassword = false;
    /** Refuse edits and hide the caret. */
    bool mReadOnly = false;
    /** Whether Return and Escape count as handled keys. */
    bool mConsumeReturnAndEscape = true;
    /** Select everything when focus arrives; mouse down, drag and up are then ignored. */
    bool mSelectAllOnFocus = false;
    /** Border inset in pixels. */
    int mInset = 2;

private:
    SkPoint mTextPosition{ 7.0f, 3.0f };
    int mCaretPosition = 0;
    juce::Range<int> mSelection{ 0, 0 };
    juce::Array<juce::Range<int>> mUnderlines;
    std::atomic<bool> mNeedsUpdate{ false };
    int mDragType = 0;

public:
    /** The text; owners read it, and change it with setText. */
    juce::String mText;

private:
    juce::String mPlaceholder;
    std::uint32_t mPlaceholderColour = 0;

public:
    /** Only the font id and the justification reach the drawn text, at size 14.5. */
    juce::WMKTextStyle mTextStyle;
    /**
        Whether the plug-in runs in the host whose Ctrl+V repeats a paste that
        the field already received; JUCE's host detection never reports that
        host on Linux, so this is false unless set.
    */
    HostPredicate mIsPasteRepeatingHost;

private:
    /** The caret's offset in the laid-out text (0 at index 0 or without a paragraph). */
    float caretOffset() const;
    /** True when the paragraph exists and holds laid-out text. */
    bool hasLaidOutText() const;
    /** The first line box of a range of the displayed text, in paragraph coordinates; none without laid-out text or boxes. */
    std::optional<SkRect> firstBox(juce::Range<int> range) const;
    /** Where a navigation key moves the caret, or none for a key that does not navigate. */
    std::optional<int> navigationTarget(int keyCode, bool byWord, bool shift, bool noModifier) const;
    /** The text index under a point in component coordinates. */
    int indexAt(juce::Point<float> point) const;
    /** Scrolls the text so that the caret is in view (the last step of updateParagraph). */
    void scrollToCaret();
    /** Opens the context menu at the mouse. */
    void showContextMenu();
    /** Caret move, blink reset, paragraph and dirty flag: the common first step of the caret operations. */
    void placeCaret(int index);
    void markDirty();
    bool hasKeyboardFocusItself() const;
};

} // namespace juce
