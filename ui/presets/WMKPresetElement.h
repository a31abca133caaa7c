#pragma once

#include "engine/handover/QVLAtomicSharedPtr.h"
#include "engine/handover/WMKSignals.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/text/WMKParagraph.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SkCanvas;

namespace juce
{

/**
    One line of the preset list: the preset's name, then its note after a thin
    dash, a highlight while it is the current preset and a mark while it is the
    default one. Presses, drags and releases go out through mMouseSignal with
    the preset's uuid; the section header decides what they mean.

    Geometry: text from x 28 (the default mark sits in (4, 0, 28, 20)), laid out
    for the list's width less the scroll bar (8 px) and that inset; the row is
    the text's height plus 3 high. Palette: 0x3000005 text and mark, 0x3000007
    current-row fill (its bar is the same colour at 5/6, opaque).

    Threads: the row lives on the message thread. Its painter runs on the
    render thread and shares three fields with it: the paragraph (atomic
    shared pointer) and the current and default indices (atomics, relaxed:
    each is a value of its own and the dirty flag raised after them orders the
    repaint).
*/
class WMKPresetElement : public juce::WMKComponent, public WMKSignals::Trackable
{
public:
    /** An index field holding no entry (no preset current yet). */
    static constexpr std::int64_t kNoEntry = -1;

    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        Painter(juce::WMKSkiaComponent::Scaffold* owner, std::uint32_t entryIndex);
        ~Painter() override;

        /** Render thread: highlight when current, mark when default, then the text at (28, 1.25). */
        void paint(SkCanvas* canvas) override;

        /** The shaped row text; null until the first layout. Never changed once stored. */
        QVLAtomicSharedPtr<juce::WMKParagraph> mParagraph;
        /** The row's entry index, fixed at construction. */
        std::uint32_t const mEntryIndex;
        /** The controller's current entry, kNoEntry while none is current. */
        std::atomic<std::int64_t> mCurrentIndex{ kNoEntry };
        /** The controller's default ("favorite") entry. */
        std::atomic<std::int64_t> mFavouriteIndex{ kNoEntry };
    };

    /** One run of the row's paragraph. */
    struct TextPiece
    {
        std::string text;
        juce::WMKTextStyle style;
    };

    /**
        The runs of a row's text in colour: the name; then, when there is a
        note, a thin space, en dash and thin space at alpha 0x40 and the note at
        alpha 0x80, both italic. The note comes last so the paragraph is
        left-aligned in every case.
    */
    static std::vector<TextPiece> textPieces(juce::String const& name, juce::String const& note, std::uint32_t colour);

    /** Copies the entry's texts and follows the controller's current and default entries. */
    WMKPresetElement(std::shared_ptr<WMKPresetController> const& controller, WMKPresetController::Preset const& entry,
                     std::uint32_t entryIndex);
    ~WMKPresetElement() override;

    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    /** Consumes nothing: keys go on to the header, the list and the view. */
    bool keyPressed(juce::KeyPress const& key) override;
    /** A size other than the one layoutForWidth gave forgets the layout, so the next call shapes the text again. */
    void resized() override;

    /**
        Shapes the text for the list width (only when the width or the row's
        size changed since the last call), sizes the row to width x (text
        height + 3) and returns that height.
    */
    int layoutForWidth(int width);

    /** Slot on presetIndexChanged: the painter's current entry. */
    void onPresetSelected(unsigned index);
    /** Slot on defaultPresetChanged: the painter's default entry. */
    void onFavouriteChanged();

    /** (uuid, event, released): released is true exactly on mouse-up. */
    WMKSignals::Signal<void(std::string, juce::MouseEvent const&, bool)> mMouseSignal;
    std::shared_ptr<WMKPresetController> const mPresetController;
    juce::String const mName;
    juce::String const mNote;
    juce::String const mUuid;
    /** Width of the last layout; 0 when there is none. */
    int mLayoutWidth = 0;
    /** Height of the last layout, truncated. */
    int mTextHeight = 0;
    std::uint32_t const mEntryIndex;
    std::shared_ptr<Painter> const mPainter;
};

} // namespace juce
