#pragma once

#include "ui/sketch/WMKSketchAbstract.h"

#include <memory>
#include <mutex>
#include <utility>

/**
    The editor's host of the visual panel. It keeps the UI state that the panel
    applies at the start of a frame, here the host's transport position, and
    the panel itself, which may be absent (before the processor has described
    its audio, or when the description is not valid).

    Every call into the panel holds mMutex; the render thread and the message
    thread both reach the panel through this host.
*/
class WMKSketchPublic
{
public:
    struct HostPosition
    {
        double ppqPosition = 0.0;
        double tempoBpm = 120.0;
    };

    /** Stores the pair when either value differs; the next frame applies it to the panel. */
    void setHostPosition(double ppqPosition, double tempoBpm);

    /** Applies all UI state to the panel, whatever changed (after a rebuild and a processor reset). */
    void initializeSketch();

    /** Puts a freshly built panel in place of the current one (or removes it with null). */
    void adoptPanel(std::unique_ptr<WMKSketchAbstract> panel);

    /** The panel, or null; call into it only while holding mMutex. */
    WMKSketchAbstract* panel() const noexcept { return mSketch.get(); }

    HostPosition hostPosition() const;

    mutable std::recursive_mutex mMutex;

private:
    std::unique_ptr<WMKSketchAbstract> mSketch;
    HostPosition mHostPosition;
    bool mHostPositionChanged = true;
};
