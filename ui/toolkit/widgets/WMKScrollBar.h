#pragma once

#include "engine/handover/WMKSignals.h"
#include "ui/toolkit/core/WMKComponent.h"

#include <atomic>
#include <cstdint>
#include <memory>

class SkCanvas;

namespace juce
{

/**
    A painted scroll bar without arrow buttons that hides itself when nothing
    needs scrolling. It maps a visible range inside a total range (doubles,
    in pixels of the scrolled content) onto a thumb inside a track (integer
    pixels along the bar: y for a vertical bar, x otherwise), moves the
    visible range on track clicks, thumb drags and wheel turns, and emits
    rangeMoved on every change of the visible range.

    A bar shorter than twice its thickness + 32 has no track: it draws nothing
    and its thumb cannot be dragged. Palette ids: 0x1000401 the track (a
    1-pixel line at the left edge), 0x1000400 the thumb (20 % towards white
    while hovered).

    Message thread, except the painter, which reads the geometry record and
    the hover flag on the render thread; both are written with atomic stores.
*/
class WMKScrollBar : public juce::WMKComponent
{
public:
    /** Track and thumb along the bar, in pixels; handed to the painter whole. */
    struct alignas(16) Geometry
    {
        std::int32_t trackLength = 0;
        std::int32_t thumbStart = 0;
        std::int32_t thumbSize = 0;
        /** Twice the bar's thickness: a track no longer than this shows no thumb. */
        std::int32_t minThumbSize = 0;

        bool operator==(Geometry const&) const = default;
    };

    /**
        Draws the track line and the thumb (render thread). The geometry is one
        16-byte atomic (libatomic): the message thread stores it whole with
        release order and the painter loads it whole with acquire order, so a
        frame never sees a thumb from one update and a track from another.
    */
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        Painter(juce::WMKSkiaComponent::Scaffold* owner, bool isVertical);
        ~Painter() override;

        void paint(SkCanvas* canvas) override;

        /** Message thread: one atomic store of the whole record. */
        void publish(Geometry const& g) noexcept;
        /** Any thread: one atomic load of the whole record. */
        Geometry load() const noexcept;

        /** The thumb colour for the palette's thumb colour c: hovered, 20 % of the way to white. */
        static std::uint32_t thumbColour(std::uint32_t c, bool isHovered) noexcept;

        /** Copied from the bar. */
        bool const vertical;
        /** The mouse is over the bar (not its children). Written by the message thread. */
        std::atomic<bool> hovered{ false };

    private:
        std::atomic<Geometry> geometry{ Geometry{} };
    };

    explicit WMKScrollBar(bool isVertical);
    ~WMKScrollBar() override;

    /** The total range becomes [0, end]; the visible range is constrained into it. */
    void setRangeLimits(double end);

    /**
        Constrains [start, end] into the total range (keeping its length when it
        fits, else the whole total range) and, when that changes the visible
        range, stores it, updates the thumb and emits rangeMoved synchronously.
    */
    void setVisibleRange(double start, double end);

    /**
        The owner's request: the bar shows only while requested and while the
        visible range is shorter than the total range and not empty.
    */
    void setVisible(bool shouldBeVisible) override;

    /** Recomputes the thumb from the ranges, sets the visibility and publishes a changed thumb. */
    void updateThumbBounds();

    void resized() override;
    void mouseMove(juce::MouseEvent const& e) override;
    void mouseEnter(juce::MouseEvent const& e) override;
    void mouseExit(juce::MouseEvent const& e) override;
    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    void mouseWheelMove(juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel) override;

    /** (this bar, the new visibleStart) after each change of the visible range. */
    WMKSignals::Signal<void(juce::WMKScrollBar*, double)> rangeMoved;

private:
    std::int32_t thickness() const;
    /** The mouse position along the bar. */
    std::int32_t along(juce::MouseEvent const& e) const;
    void updateHover(juce::MouseEvent const& e);
    /** Hands {trackLength, thumbStart, thumbSize, 2 x thickness} to the painter. */
    void publishGeometry();

    std::shared_ptr<Painter> const painterOwner;

public:
    /** Owned by painterOwner and the scaffold. */
    Painter* const painter;

    double totalStart = 0.0;
    double totalEnd = 1.0;
    double visibleStart = 0.0;
    double visibleEnd = 1.0;
    /** The wheel step, in range units. */
    double singleStep = 0.1;

    double dragStartValue = 0.0;
    std::int32_t dragStartPos = 0;
    std::int32_t lastDragPos = 0;

    std::int32_t trackStart = 0;
    std::int32_t trackLength = 0;
    std::int32_t thumbStart = 0;
    std::int32_t thumbSize = 0;

    bool const vertical;
    bool dragging = false;
    bool shownRequested = false;
};

} // namespace juce
