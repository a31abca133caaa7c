/*
 * Scrolls one component by moving it inside a clipping holder. Wheel events, bar moves and owners
 * all end in a move of that component; its listener callback then runs updateScrollBars, which
 * lays out the holder and bars, corrects the position and records the result in lastVisibleArea.
 * The scroll handlers start from lastVisibleArea, so it has to match the component's real
 * position. Because moves and bar announcements call back synchronously, updateScrollBars can run
 * inside itself.
 */
#include "ui/toolkit/widgets/WMKViewport.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace WMKViewportDetail
{

constexpr int kBarThickness = 8;
/** A bar needs more room than its own thickness in both directions. */
constexpr int kMinSizeForBars = 9;
constexpr double kBarStep = 16.0;
/** Pixels per wheel unit: fourteen bar steps. */
constexpr double kWheelPixels = 224.0;

/** A wheel delta in pixels: 0 stays 0, anything else moves at least one pixel. */
int wheelPixels(float delta)
{
    // A tiny delta still scrolls: 0.001 gives 0.224, raised to 1 pixel, while 0.25 gives 56.
    if (delta == 0.0f)
        return 0;
    double v = static_cast<double>(delta) * kWheelPixels;
    if (std::abs(v) < 1.0)
        v = v < 0.0 ? -1.0 : 1.0;
    return static_cast<int>(std::lround(v));
}

bool fitsIn(juce::Rectangle<int> b, int width, int height)
{
    return b.getX() >= 0 && b.getY() >= 0 && b.getRight() <= width && b.getBottom() <= height;
}

} // namespace WMKViewportDetail

WMKViewport::WMKViewport()
{
    // The holder and the viewport let clicks on their own empty area fall through, while their
    // children still receive them.
    contentHolder.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(contentHolder);
    setInterceptsMouseClicks(false, true);
    setWantsKeyboardFocus(true);
    verticalBar = std::make_unique<juce::WMKScrollBar>(true);
    horizontalBar = std::make_unique<juce::WMKScrollBar>(false);
    addChildComponent(*verticalBar);
    addChildComponent(*horizontalBar);
    verticalBar->rangeMoved.connect(this, &WMKViewport::scrollBarMoved);
    horizontalBar->rangeMoved.connect(this, &WMKViewport::scrollBarMoved);
    // Comes last because updateScrollBars dereferences both bars.
    resized();
}

WMKViewport::~WMKViewport()
{
    if (content != nullptr)
    {
        // The component is shared and may outlive the viewport, so it must not keep a pointer to
        // this listener.
        content->removeComponentListener(this);
        contentHolder.removeChildComponent(content.get());
        content.reset();
    }
}

void WMKViewport::setViewedComponent(std::shared_ptr<juce::Component> component)
{
    // Setting the same component again keeps the current scroll position.
    if (component == content)
        return;
    if (content != nullptr)
    {
        content->removeComponentListener(this);
        contentHolder.removeChildComponent(content.get());
        content.reset();
    }
    content = std::move(component);
    if (content != nullptr)
    {
        content->setVisible(true);
        contentHolder.addChildComponent(*content);
        // Done before the listener is attached, so this move does not start a run; the call at the
        // end does the layout once.
        moveContentTo({ 0, 0 });
        // JUCE's listener list adds a listener once only.
        content->addComponentListener(this);
    }
    updateScrollBars();
}

juce::Rectangle<int> WMKViewport::contentArea() const
{
    if (content == nullptr)
        return {};
    // Converting through the holder applies the component's own transform, so sizes here are the
    // ones seen on screen.
    return contentHolder.getLocalArea(content.get(), content->getLocalBounds());
}

void WMKViewport::moveContentTo(juce::Point<int> viewPosition)
{
    if (content == nullptr)
        return;
    auto const p = contentPositionFor(viewPosition);
    content->setBounds(p.x, p.y, content->getWidth(), content->getHeight());
}

juce::Point<int> WMKViewport::contentPositionFor(juce::Point<int> viewPosition) const
{
    auto const c = contentArea();
    int const hw = contentHolder.getWidth();
    int const hh = contentHolder.getHeight();
    // With a holder 100 wide and content 300 wide, view x 250 gives max(-200, -250) = -200, the
    // far edge; view x -20 gives 0. Content narrower than the holder stays at 0.
    int const x = c.getWidth() >= hw ? std::max(hw - c.getWidth(), std::min(0, -viewPosition.x)) : 0;
    int const y = c.getHeight() >= hh ? std::max(hh - c.getHeight(), std::min(0, -viewPosition.y)) : 0;
    if (content == nullptr || !content->isTransformed())
        return { x, y };
    // JUCE's inverse of a singular transform is the transform itself.
    auto const mapped = juce::Point<float>(static_cast<float>(x), static_cast<float>(y))
                            .transformedBy(content->getTransform().inverted());
    // JUCE applies the transform after the position, so the wanted place is mapped back first: at
    // scale 2, -200 becomes -100. The casts drop the fraction towards zero.
    return { static_cast<int>(mapped.x), static_cast<int>(mapped.y) };
}

void WMKViewport::updateScrollBars()
{
    using namespace WMKViewportDetail;
    auto const run = ++runsStarted;
    int const w = getWidth();
    int const h = getHeight();
    bool const possible = w >= kMinSizeForBars && h >= kMinSizeForBars;
    bool const canH = showHorizontalBar && possible;
    bool const canV = showVerticalBar && possible;

    bool hBar = false;
    bool vBar = false;
    int areaW = w;
    int areaH = h;
    // The test uses the current position too, so content scrolled to a negative x or y counts as
    // not fitting even if its size would fit.
    if (content != nullptr && !fitsIn(content->getBounds(), w, h))
    {
        auto const b = content->getBounds();
        hBar = canH && (b.getX() < 0 || b.getRight() > w);
        vBar = canV && (b.getY() < 0 || b.getBottom() > h);
        areaW = vBar ? w - kBarThickness : w;
        areaH = hBar ? h - kBarThickness : h;
        // One bar takes room that can make the other necessary. In a 100 x 100 viewport, content
        // of 100 x 150 at the origin needs the vertical bar; that leaves 92 pixels of width, so
        // the horizontal bar is needed as well.
        if (!fitsIn(b, areaW, areaH))
        {
            hBar = canH && (hBar || b.getRight() > areaW);
            vBar = canV && (vBar || b.getBottom() > areaH);
            areaW = vBar ? w - kBarThickness : w;
            areaH = hBar ? h - kBarThickness : h;
        }
    }
    contentHolder.setBounds(0, 0, areaW, areaH);

    // Read after the holder has its new size; ox and oy are the view position the component shows
    // now.
    auto const c = contentArea();
    int ox = -c.getX();
    int oy = -c.getY();

    horizontalBar->setBounds(0, areaH, areaW, kBarThickness);
    horizontalBar->setRangeLimits(std::max(c.getWidth(), 0));
    horizontalBar->setVisibleRange(ox, std::max(ox + areaW, ox));
    horizontalBar->singleStep = kBarStep;
    // Where a bar is allowed but not needed, the view returns to the start. Where bars are
    // switched off the offset stays, so an owner can still scroll by moving the component.
    if (canH && !hBar)
        ox = 0;

    verticalBar->setBounds(areaW, 0, kBarThickness, areaH);
    verticalBar->setRangeLimits(std::max(c.getHeight(), 0));
    verticalBar->setVisibleRange(oy, std::max(oy + areaH, oy));
    verticalBar->singleStep = kBarStep;
    if (canV && !vBar)
        oy = 0;

    horizontalBar->setVisible(hBar);
    verticalBar->setVisible(vBar);

    if (content != nullptr)
    {
        // Clamps against the new holder size. If the holder grows from 100 to 150 with content 300
        // wide at -200, the position becomes -150, and the run started by that move publishes the
        // result.
        auto const p = contentPositionFor({ ox, oy });
        if (content->getPosition() != p)
        {
            // The move comes back here through componentMovedOrResized.
            content->setBounds(p.x, p.y, content->getWidth(), content->getHeight());
            return;
        }
        // The bars' announcements above may have moved the viewed component,
        // and each move ran this operation again, to its end, from the bounds
        // after the move. The component is now where this run wants it, and
        // the last of those runs published what it shows; this run's bounds
        // are from before the moves and must not overwrite that.
        if (runsStarted != run)
            return;
    }

    // The size is cut to what remains of the content, so content smaller than the holder reports
    // its own size.
    juce::Rectangle<int> const visible(ox, oy, std::min(c.getWidth() - ox, areaW), std::min(c.getHeight() - oy, areaH));
    if (visible != lastVisibleArea)
        lastVisibleArea = visible;

    if (content != nullptr)
    {
        // Brings the component to the starts the bars actually hold, rounded to whole pixels. The
        // second move reads x from lastVisibleArea again, because the first may have run this
        // method and changed it.
        moveContentTo({ static_cast<int>(std::lround(horizontalBar->visibleStart)), oy });
        moveContentTo({ lastVisibleArea.getX(), static_cast<int>(std::lround(verticalBar->visibleStart)) });
    }
}

void WMKViewport::scrollBarMoved(juce::WMKScrollBar* bar, double start)
{
    int const s = static_cast<int>(std::lround(start));
    juce::Point<int> position;
    // A bar knows one axis only; the other keeps its last published value.
    if (bar == horizontalBar.get())
        position = { s, lastVisibleArea.getY() };
    else if (bar == verticalBar.get())
        position = { lastVisibleArea.getX(), s };
    else
        return;
    moveContentTo(position);
}

void WMKViewport::mouseWheelMove(juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel)
{
    using namespace WMKViewportDetail;
    bool const canScrollH = horizontalBar->isVisible();
    bool const canScrollV = verticalBar->isVisible();
    auto const passOn = [&] { juce::Component::mouseWheelMove(e, wheel); };
    // Events not used for scrolling go to Component's handler, which passes them to the parent.
    if (e.mods.isCtrlDown() || e.mods.isAltDown() || e.mods.isCommandDown() || !(canScrollH || canScrollV))
        return passOn();

    int const dx = wheelPixels(wheel.deltaX);
    int const dy = wheelPixels(wheel.deltaY);
    int x = lastVisibleArea.getX();
    int y = lastVisibleArea.getY();
    // Order matters: a diagonal move needs both deltas and both bars, then a horizontal delta
    // wins, then Shift or a missing vertical bar turns the vertical delta sideways.
    if (dx != 0 && dy != 0 && canScrollH && canScrollV)
    {
        x -= dx;
        y -= dy;
    }
    else if (canScrollH && dx != 0)
        x -= dx;
    else if (canScrollH && (e.mods.isShiftDown() || !canScrollV))
    {
        if (dy == 0)
            return passOn();
        x -= dy;
    }
    else if (canScrollV && dy != 0)
        y -= dy;
    else
        return passOn();
    // The target may lie outside the content, since moveContentTo clamps it. At the end of the
    // range the event is still consumed.
    moveContentTo({ x, y });
}

void WMKViewport::resized()
{
    updateScrollBars();
}

void WMKViewport::componentMovedOrResized(juce::Component&, bool, bool)
{
    // Catches moves made by owners as well as the viewport's own.
    updateScrollBars();
}

} // namespace juce
