#pragma once

// A render thread for the cross-thread cases: its own GL context and render
// context, rendering frames in a loop until stopped, while the test thread
// serves as the message thread.

#include "tests/ui/toolkit/render/GlTestContext.h"
#include "ui/toolkit/render/WMKRenderContext.h"

#include <atomic>
#include <functional>
#include <thread>

namespace gl_test
{

class RenderLoopThread
{
public:
    /**
        Starts the thread and waits until its context is up; `frame`
        (render context, viewport width and height, frame number) runs in a
        loop until stop. valid() says whether the GL context came up.
    */
    RenderLoopThread(int width, int height, std::function<void(juce::WMKRenderContext&, int, int, int)> frame)
        : render([this, width, height, frame = std::move(frame)] {
              GlTestContext gl(width, height);
              if (!gl.valid())
              {
                  ready = true;
                  return;
              }
              juce::WMKRenderContext context;
              up = true;
              ready = true;
              while (!stopping.load())
              {
                  frame(context, gl.width, gl.height, frames.load());
                  frames.fetch_add(1);
              }
              context.releaseGPUResources();
          })
    {
        while (!ready.load())
            std::this_thread::yield();
    }

    ~RenderLoopThread() { stop(); }

    RenderLoopThread(RenderLoopThread const&) = delete;
    RenderLoopThread& operator=(RenderLoopThread const&) = delete;

    bool valid() const { return up.load(); }

    /** Frames rendered so far. */
    int framesRendered() const { return frames.load(); }

    /** Ends the loop after the current frame and joins the thread. */
    void stop()
    {
        stopping = true;
        if (render.joinable())
            render.join();
    }

private:
    std::atomic<bool> stopping{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> up{false};
    std::atomic<int> frames{0};
    std::thread render;
};

} // namespace gl_test
