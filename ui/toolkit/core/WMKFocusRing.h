#pragma once

#include "engine/handover/QVLAtomicSharedPtr.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class SkCanvas;

namespace juce
{

/**
    The mix-in of a focusable widget: the description of the dashed ring the
    editor draws round it while it holds the keyboard focus.

    Threads: the widget changes its ring on the message thread; the editor's
    render step copies it on the render thread. A widget whose ring follows
    what it draws may also publish from its render step (the visual panel's
    host does, from its composite); such a widget keeps its two writers from
    interleaving. A published description is never changed: every change
    stores a fresh copy under a new shared pointer (an atomic shared-pointer
    store with release order, read with acquire), so readers only ever copy
    records nobody writes, and the editor sees a change as a different
    pointer.
*/
class WMKFocusRing
{
public:
    /** One ring: its shape and place in the focused widget's coordinates, its look and its dash. */
    struct Data
    {
        /** The parameter index of a control (the first of a pair), -1 for no ring. */
        std::int32_t id = -1;
        /** Stroke colour r, g, b, a in 0..1 before the ring's alpha factor. */
        std::array<float, 4> colour{0.0f, 0.0f, 0.0f, 0.0f};
        /** Dash and gap lengths in pixels before they are fitted to the outline. */
        float dashOn = 4.0f;
        float dashOff = 3.0f;
        /** How far the ring stands outside the rectangle (shapes 0, 2 and 3). */
        float offset = 3.0f;
        bool visible = false;
        float x = 0.0f;
        float y = 0.0f;
        /** Corner radius of shapes 0 and 2. */
        float cornerRadius = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        float strokeWidth = 2.0f;
        /** 0 rounded rectangle, 2 bracket open on the left, 3 over- and underline, anything else a line from the top-left to the bottom-right corner. */
        std::int32_t shape = 0;
        /** mat00, mat01, mat02, mat10, mat11, mat12, applied before the path is drawn. */
        std::array<float, 6> transform{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};

        /** Every field equal; floats by ordinary float equality, so a NaN makes two records differ. */
        bool operator==(Data const& other) const noexcept;
    };

    /** A ring with the given id and every other field at its default. */
    explicit WMKFocusRing(std::int32_t id);
    ~WMKFocusRing();

    WMKFocusRing(WMKFocusRing const&) = delete;
    WMKFocusRing& operator=(WMKFocusRing const&) = delete;

    /** Any thread: the current description; never null, never changed once published. */
    std::shared_ptr<const Data> getFocusRing() const noexcept;

    /** Message thread (or the widget's render step, see above): publishes a fresh copy of ring unless it equals the current one. */
    void setFocusRing(Data const& ring);

private:
    QVLAtomicSharedPtr<const Data> current;
};

/**
    The editor's ring layer: one overlay on top of the widgets that the editor
    moves over the focused widget (8 pixels larger on every side) and whose
    painter draws the ring with a dash that marches along the outline.

    Threads: `currentRing` is stored by the editor's UI tick and loaded by the
    animation step (message thread) and the render step (render thread),
    with atomic shared-pointer operations (release store, acquire load).
    `ringChanged` belongs to the message thread; `shownRing` and the painter's
    ring and phase to the render thread.
*/
class WMKFocusRingParent : public juce::WMKComponent
{
public:
    /** Draws the ring it was handed on the render thread. */
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::WMKSkiaComponent::Scaffold* owner);
        ~Painter() override;

        /**
            Nothing while the ring is not visible. Otherwise advances `phase`
            by -1/90 (kept in (-1, 0]), fits a whole number of dash periods to
            the outline and strokes it in the ring's colour at 0.65 of its alpha.
        */
        void paint(SkCanvas* canvas) override;

        /** Fraction of a dash period the pattern has moved. Render thread. */
        float phase = 0.0f;
        /** The ring to draw. Render thread. */
        WMKFocusRing::Data ring;
    };

    /** Takes no clicks and no focus; installs a painter with the default ring. */
    WMKFocusRingParent();
    ~WMKFocusRingParent() override;

    /** While a visible ring is current, or once after it changed, or when forced: raises the dirty flag and returns true. */
    bool updateAnimations(bool force) override;

    /** Set by the editor when the current ring pointer changed; message thread. */
    bool ringChanged = false;
    /** The focused widget's ring, empty for none. */
    QVLAtomicSharedPtr<const WMKFocusRing::Data> currentRing;
    /** What the painter was handed last. Render thread. */
    WMKFocusRing::Data shownRing;
    /** Owned by `painterOwner`. */
    Painter* painter = nullptr;

private:
    std::shared_ptr<Painter> painterOwner;
};

} // namespace juce
