/*
 * Keeps a visible range inside a total range and turns it into a thumb in pixels. Track clicks,
 * drags and wheel turns go through setVisibleRange, which constrains and stores the range, updates
 * the thumb and then emits rangeMoved. updateThumbBounds is the step from range to pixels, and it
 * also decides the real visibility from the ranges and the owner's request in shownRequested. The
 * painter sees only what publishGeometry hands over.
 */
#include "ui/toolkit/widgets/WMKScrollBar.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace WMKScrollBarDetail
{

struct Range
{
    double start;
    double end;
};

/**
    [start, end] moved into [totalStart, totalEnd] keeping its length; a range
    at least as long as the total range becomes the total range.
*/
Range constrain(double start, double end, double totalStart, double totalEnd)
{
    // For 90 to 130 in a total of 0 to 100 the length is 40, the start is pulled back to 60 and
    // the result is 60 to 100.
    double const length = end - start;
    if (totalEnd - totalStart <= length)
        return { totalStart, totalEnd };
    double const s = std::max(totalStart, std::min(start, totalEnd - length));
    // A reversed range has a negative length; the max turns it into an empty range at s.
    return { s, std::max(s + length, s) };
}

} // namespace WMKScrollBarDetail

// The painter takes isVertical because the member vertical is initialised last; painter relies on
// painterOwner being declared before it.
WMKScrollBar::WMKScrollBar(bool isVertical)
    : painterOwner(std::make_shared<Painter>(scaffold.get(), isVertical)),
      painter(painterOwner.get()),
      vertical(isVertical)
{
    setPainter(painterOwner);
    publishGeometry();
}

WMKScrollBar::~WMKScrollBar() = default;

std::int32_t WMKScrollBar::thickness() const
{
    return std::min(getWidth(), getHeight());
}

std::int32_t WMKScrollBar::along(juce::MouseEvent const& e) const
{
    return vertical ? e.getPosition().y : e.getPosition().x;
}

void WMKScrollBar::publishGeometry()
{
    painter->publish({ trackLength, thumbStart, thumbSize, 2 * thickness() });
}

void WMKScrollBar::setRangeLimits(double end)
{
    if (totalStart == 0.0 && totalEnd == end)
        return;
    totalStart = 0.0;
    totalEnd = end;
    auto const kept = WMKScrollBarDetail::constrain(visibleStart, visibleEnd, totalStart, totalEnd);
    if (kept.start != visibleStart || kept.end != visibleEnd)
    {
        visibleStart = kept.start;
        visibleEnd = kept.end;
        // Before the signal, so that listeners find the thumb already in step with the range.
        updateThumbBounds();
        rangeMoved.emit(this, visibleStart);
    }
    // Needed even if the visible range held: with 0 to 100 visible, an end going from 200 to 400
    // takes the thumb from half the track to a quarter.
    updateThumbBounds();
}

// Set the limits first: on a new bar, whose total is 0 to 1, a request for 0 to 100 is cut to 0 to
// 1 and nothing is emitted.
void WMKScrollBar::setVisibleRange(double start, double end)
{
    auto const next = WMKScrollBarDetail::constrain(start, end, totalStart, totalEnd);
    // Also lets a rangeMoved listener write the same range back without recursing.
    if (next.start == visibleStart && next.end == visibleEnd)
        return;
    visibleStart = next.start;
    visibleEnd = next.end;
    updateThumbBounds();
    rangeMoved.emit(this, visibleStart);
}

void WMKScrollBar::setVisible(bool shouldBeVisible)
{
    if (shouldBeVisible == shownRequested)
        return;
    shownRequested = shouldBeVisible;
    double const total = totalEnd - totalStart;
    double const visible = visibleEnd - visibleStart;
    juce::Component::setVisible(shouldBeVisible && total > visible && visible > 0.0);
}

void WMKScrollBar::resized()
{
    std::int32_t const length = vertical ? getHeight() : getWidth();
    if (length < 2 * thickness() + 32)
    {
        trackStart = length / 2;
        trackLength = 0;
    }
    else
    {
        trackStart = 0;
        trackLength = length;
    }
    // updateThumbBounds publishes only a changed thumb, so a new track length or thickness has to
    // be published here.
    publishGeometry();
    updateThumbBounds();
}

void WMKScrollBar::updateThumbBounds()
{
    double const total = totalEnd - totalStart;
    double const visible = visibleEnd - visibleStart;
    // With a track of 200, 250 visible of 1000 gives a thumb of 50. Below twice the thickness it
    // is enlarged, but it leaves at least one pixel of travel.
    auto size = static_cast<std::int32_t>(total > 0.0 ? std::round(trackLength * visible / total) : trackLength);
    std::int32_t const minimum = 2 * thickness();
    if (size < minimum)
        size = std::min(minimum, trackLength - 1);
    size = std::min(size, trackLength);

    std::int32_t start = trackStart;
    bool shown = false;
    if (total > visible)
    {
        // Scales over the travel left by the final size, so an enlarged thumb still ends at the
        // track's end. With the numbers above, a visibleStart of 300 gives 150 * 300 / 750 = 60.
        start += static_cast<std::int32_t>(
            std::round((trackLength - size) * (visibleStart - totalStart) / (total - visible)));
        shown = shownRequested && visible > 0.0;
    }
    // The base class call leaves shownRequested alone, so the bar can reappear once there is
    // something to scroll.
    juce::Component::setVisible(shown);

    if (start != thumbStart || size != thumbSize)
    {
        thumbStart = start;
        thumbSize = size;
        publishGeometry();
        scaffold->dirty.exchange(true);
    }
}

void WMKScrollBar::updateHover(juce::MouseEvent const& e)
{
    // JUCE's own record of what is under the pointer; it already names the
    // new component while the old one gets its mouseExit. (isMouseOver asks
    // the display for the live pointer, which events from elsewhere do not move.)
    painter->hovered.store(e.source.getComponentUnderMouse() == this, std::memory_order_relaxed);
}

void WMKScrollBar::mouseMove(juce::MouseEvent const& e)
{
    updateHover(e);
}

void WMKScrollBar::mouseEnter(juce::MouseEvent const& e)
{
    updateHover(e);
    // The hover colour changes without a change of geometry, so the scaffold is marked dirty here.
    scaffold->dirty.exchange(true);
}

void WMKScrollBar::mouseExit(juce::MouseEvent const& e)
{
    updateHover(e);
    scaffold->dirty.exchange(true);
}

void WMKScrollBar::mouseDown(juce::MouseEvent const& e)
{
    std::int32_t const pos = along(e);
    dragging = false;
    dragStartPos = lastDragPos = pos;
    dragStartValue = visibleStart;
    double const visible = visibleEnd - visibleStart;
    // A click beside the thumb moves by one visible length and stops at the ends: from 100 to 350,
    // a click before it asks for -150 to 100 and gets 0 to 250.
    if (pos < thumbStart)
        setVisibleRange(visibleStart - visible, visibleStart);
    else if (pos < thumbStart + thumbSize)
        dragging = thumbSize < trackLength && 2 * thickness() < trackLength;
    else
        setVisibleRange(visibleEnd, visibleEnd + visible);
}

void WMKScrollBar::mouseDrag(juce::MouseEvent const& e)
{
    std::int32_t const pos = along(e);
    if (dragging && pos != lastDragPos && thumbSize < trackLength)
    {
        double const total = totalEnd - totalStart;
        double const visible = visibleEnd - visibleStart;
        // Measured from the press, not the last event, so rounding does not add up. With 750 units
        // over 150 pixels of travel, 10 pixels move 50 units.
        double const start =
            dragStartValue + (total - visible) * (pos - dragStartPos) / static_cast<double>(trackLength - thumbSize);
        setVisibleRange(start, start + visible);
    }
    lastDragPos = pos;
}

void WMKScrollBar::mouseUp(juce::MouseEvent const&)
{
    dragging = false;
    scaffold->dirty.exchange(true);
}

void WMKScrollBar::mouseWheelMove(juce::MouseEvent const&, juce::MouseWheelDetails const& wheel)
{
    double d = 10.0 * (vertical ? wheel.deltaY : wheel.deltaX);
    // Even the smallest turn moves one step.
    if (d < 0.0)
        d = std::min(d, -1.0);
    else if (d > 0.0)
        d = std::max(d, 1.0);
    // A positive delta moves towards the start. A delta of 0.05 gives 0.5, raised to one step; 0.3
    // gives three steps.
    double const f = d * singleStep;
    setVisibleRange(visibleStart - f, visibleEnd - f);
}

} // namespace juce
