#pragma once

#include "ui/sketch/QVLSketch.h"
#include "ui/toolkit/render/WMKOpenGLContext.h"
#include "ui/toolkit/render/WMKRenderContext.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

/**
    The product's visual panel: its elements in drawing order and the full
    refresh that redraws all of them (render thread, or under the visual-panel
    host's mutex).

    The drawing, key and file-drop hooks do nothing here; a panel that draws
    overrides them. The host calls every hook under its recursive mutex.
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

    /** Render thread: draws the panel into its own texture; force redraws everything. */
    virtual void renderFrame(juce::OpenGLContext* context, bool force);
    /** Render thread: composites the layers lowestLayer to highestLayer into target. */
    virtual void renderToTarget(juce::WMKRenderContext& context, juce::WMKOpenGLContext::MultisampleTarget& target,
                                int lowestLayer, int highestLayer);
    /** Render thread: draws the panel's fade-in and its own focus ring over the frame. */
    virtual void composite(juce::OpenGLContext* context);
    /** Render thread: frees the panel's GL objects. */
    virtual void releaseGLResources();

    /** Message thread: whether the panel takes these files; false here. */
    virtual bool isInterestedInFileDrag(juce::StringArray const& files);
    /** Message thread: files dropped at (x, y) in the host's coordinates. */
    virtual void filesDropped(juce::StringArray const& files, int x, int y);
    /** Message thread: a key sent to the panel; false (not used) here. */
    virtual bool keyPressed(juce::KeyPress const& key);

    /** All elements, in drawing order (the first is drawn first, at the bottom). */
    std::vector<std::shared_ptr<QVLSketch>> mElements;
    /** Time of the last full-refresh request. */
    std::chrono::steady_clock::time_point mLastRefresh{};
    /** A full refresh was requested for this frame. */
    bool mFullRefresh = true;
    /** The display scale of the last frame; 0 makes the next frame treat the scale as changed. */
    std::atomic<float> mLastDisplayScale{ 0.0f };
    /** The advanced-page slide offset, set by the editor's frame under the host's mutex. */
    std::atomic<float> mSlideOffset{ 0.0f };
};
