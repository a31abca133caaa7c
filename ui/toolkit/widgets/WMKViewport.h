#pragma once

#include "engine/handover/WMKSignals.h"
#include "ui/toolkit/widgets/WMKScrollBar.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace juce
{

/**
    A scrolling container: one viewed component inside a clipping holder,
    with a vertical scroll bar at the right edge and a horizontal one at the
    bottom edge, each 8 pixels thick and shown only when needed and allowed.
    Scrolling moves the viewed component inside the holder; the bars follow.
    Owners scroll by moving the viewed component to contentPositionFor of a
    view position, and read the view position and visible size from
    lastVisibleArea. All positions are integer pixels.

    A range change made by updateScrollBars reaches scrollBarMoved
    synchronously, which may move the viewed component, whose move notifies
    the viewport and runs updateScrollBars again from inside the first run.

    Message thread only.
*/
class WMKViewport : public juce::WMKSkiaComponent, public WMKSignals::Trackable, public juce::ComponentListener
{
public:
    /** Adds the holder and the two (hidden) bars and lays them out. */
    WMKViewport();
    ~WMKViewport() override;

    /** Replaces the viewed component (empty for none) and shows its top-left. */
    void setViewedComponent(std::shared_ptr<juce::Component> component);

    /** Sizes the holder and the bars to the viewed component and shows the bars it needs. */
    virtual void updateScrollBars();

    /**
        Where the viewed component's top-left must be (in the holder) to show
        the view position, clamped so that no gap opens past its far edge.
    */
    juce::Point<int> contentPositionFor(juce::Point<int> viewPosition) const;

    /** Scrolls to a bar's new start (rangeMoved of either bar). */
    void scrollBarMoved(juce::WMKScrollBar* bar, double start);

    /** Scrolls by 224 pixels per wheel unit, at least 1; with Ctrl or Alt, or no bar shown, the parent gets it. */
    void mouseWheelMove(juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel) override;
    void resized() override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    std::unique_ptr<juce::WMKScrollBar> verticalBar;
    std::unique_ptr<juce::WMKScrollBar> horizontalBar;
    /** The parent of the viewed component; it clips it. */
    juce::Component contentHolder;
    std::shared_ptr<juce::Component> content;
    /** The view position (x, y) and visible size last published. */
    juce::Rectangle<int> lastVisibleArea;
    bool showHorizontalBar = true;
    bool showVerticalBar = true;

private:
    /** Counts the runs of updateScrollBars, so that a run can tell when another ran inside it. */
    std::uint64_t runsStarted = 0;
    /** The viewed component's area in the holder's coordinates (transform applied); empty without one. */
    juce::Rectangle<int> contentArea() const;
    /** Moves the viewed component, keeping its size, to contentPositionFor the view position. */
    void moveContentTo(juce::Point<int> viewPosition);
};

} // namespace juce
