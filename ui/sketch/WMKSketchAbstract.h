#pragma once

#include "ui/sketch/QVLSketch.h"

#include <chrono>
#include <memory>
#include <vector>

/**
    The product's visual panel: its elements in drawing order and the full
    refresh that redraws all of them (render thread, or under the visual-panel
    host's mutex).
*/
class WMKSketchAbstract
{
public:
    virtual ~WMKSketchAbstract() = default;

    /** Resets every element in order, then asks for a full refresh. */
    virtual void reset();

    /** The next frame redraws the whole panel. */
    void requestFullRefresh() noexcept
    {
        mFullRefresh = true;
        mLastRefresh = std::chrono::steady_clock::now();
    }

    /** The host's transport position and tempo, passed on when they changed. */
    virtual void setHostPosition(double ppqPosition, double tempoBpm);
    /** Tempo hook for panels that follow the host's tempo. */
    virtual void setHostTempo(double tempoBpm);

    /** All elements, in drawing order (the first is drawn first, at the bottom). */
    std::vector<std::shared_ptr<QVLSketch>> mElements;
    /** Time of the last full-refresh request. */
    std::chrono::steady_clock::time_point mLastRefresh{};
    /** A full refresh was requested for this frame. */
    bool mFullRefresh = true;
};
