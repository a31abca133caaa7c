#pragma once

// The editor's frames as the tests see them: the end-of-frame hook reads the
// window's framebuffer back (render thread) and keeps the last frame and a
// count of frames; the tests wait for frames and look at pixels (message
// thread).

#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/toolkit/render/GlTestContext.h"
#include "ui/editor/WMKAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

namespace juce
{
/** What the frame tests reach of the editor beyond the fixture's access. */
struct EditorFrameTestAccess
{
    /** Stops the 16 ms tick, so that the test alone publishes what the frames draw. */
    static void stopTicks(WMKAudioProcessorEditor& editor) { editor.stopTimer(); }
    /** Render thread, in the end-of-frame hook: the record the frame drew. */
    static WMKAudioProcessorEditor::FrameData const* drawnFrame(WMKAudioProcessorEditor& editor)
    {
        return editor.mDrawnFrame;
    }
};
} // namespace juce

namespace frame_capture
{
/** What the hook saw. The render thread writes under the mutex; the tests read under it. */
struct FrameLog
{
    std::mutex mutex;
    int frames = 0;
    gl_test::Pixels pixels;
    /** Called by the hook on the render thread after the read-back (optional). */
    std::function<void(juce::WMKAudioProcessorEditor&, int frame)> onFrame;
};

inline FrameLog& frameLog()
{
    static FrameLog log;
    return log;
}

/** The GL_VERSION text the tests hand the version gate; null lets the context's own through. */
inline std::atomic<char const*>& versionText()
{
    static std::atomic<char const*> text{nullptr};
    return text;
}

inline juce::String versionFromTest() { return juce::String(versionText().load()); }

/** Render thread, end of each drawn frame: reads the whole viewport back. */
inline void readFrame(juce::WMKAudioProcessorEditor& editor)
{
    GLint viewport[4] = {0, 0, 0, 0};
    juce::gl::glGetIntegerv(juce::gl::GL_VIEWPORT, viewport);
    auto pixels = gl_test::readPixels(0, 0, viewport[2], viewport[3]);
    auto& log = frameLog();
    std::lock_guard const lock(log.mutex);
    log.pixels = std::move(pixels);
    ++log.frames;
    if (log.onFrame)
        log.onFrame(editor, log.frames);
}

/** Installs the hook (and a version text, when given) for its lifetime; the log starts empty. */
class ScopedFrameHook
{
public:
    explicit ScopedFrameHook(char const* version = nullptr)
    {
        auto& log = frameLog();
        {
            std::lock_guard const lock(log.mutex);
            log.frames = 0;
            log.pixels = {};
            log.onFrame = nullptr;
        }
        versionText().store(version);
        if (version != nullptr)
            juce::WMKAudioProcessorEditor::glVersionSource.store(&versionFromTest);
        juce::WMKAudioProcessorEditor::frameEndHook.store(&readFrame);
    }

    ~ScopedFrameHook()
    {
        juce::WMKAudioProcessorEditor::frameEndHook.store(nullptr);
        juce::WMKAudioProcessorEditor::glVersionSource.store(nullptr);
        versionText().store(nullptr);
        std::lock_guard const lock(frameLog().mutex);
        frameLog().onFrame = nullptr;
    }

    ScopedFrameHook(ScopedFrameHook const&) = delete;
    ScopedFrameHook& operator=(ScopedFrameHook const&) = delete;

    int frames() const
    {
        std::lock_guard const lock(frameLog().mutex);
        return frameLog().frames;
    }

    /** The last frame read back. */
    gl_test::Pixels pixels() const
    {
        std::lock_guard const lock(frameLog().mutex);
        return frameLog().pixels;
    }

    void onFrame(std::function<void(juce::WMKAudioProcessorEditor&, int)> callback)
    {
        std::lock_guard const lock(frameLog().mutex);
        frameLog().onFrame = std::move(callback);
    }
};

/** 0xAARRGGBB of a read-back pixel. */
inline std::uint32_t argb(gl_test::Pixels const& pixels, int x, int y)
{
    auto const* p = pixels.at(x, y);
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

/** Every channel of the pixel within `tolerance` of `expected` (0xAARRGGBB). */
inline testing::AssertionResult pixelNear(gl_test::Pixels const& pixels, int x, int y, std::uint32_t expected,
                                          int tolerance = 4)
{
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
        return testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the " << pixels.width << " x "
                                           << pixels.height << " frame";
    auto const got = argb(pixels, x, y);
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((got >> shift) & 0xff) - static_cast<int>((expected >> shift) & 0xff)) >
            tolerance)
            return testing::AssertionFailure() << "(" << x << ", " << y << ") reads 0x" << std::hex << got
                                               << ", expected 0x" << expected;
    return testing::AssertionSuccess();
}

/** The editor fixture of the frame tests: waits for frames, and draws frame records of the test's own. */
class FrameTest : public editor_test::EditorTest
{
protected:
    /** Runs the message loop (ticks and frames) until `count` more frames were read back, asking for frames. */
    void waitFrames(ScopedFrameHook const& hook, int count)
    {
        auto const target = hook.frames() + count;
        ASSERT_TRUE(waitFor([&] {
            Access::openGLContext(*editor).triggerRepaint();
            return hook.frames() >= target;
        })) << "the editor drew no frames";
    }

    /** Lets the ticks and frames run for a while (animations settle), asking for frames; returns the last frame. */
    gl_test::Pixels settle(ScopedFrameHook const& hook, int milliseconds = 700)
    {
        settleFrames([&hook] { return hook.frames(); }, milliseconds);
        return hook.pixels();
    }

    /**
        Hands the frame one record of the test's own (the tick being stopped:
        the page strip at slideOffset, no components, no focus ring) and waits
        for `frames` frames drawn with it, asking for them one at a time.
    */
    void drawRecord(ScopedFrameHook const& hook, float slideOffset, int frames = 2)
    {
        {
            auto const edit = Access::frameHandOver(*editor).write();
            edit.value->slideOffset = slideOffset;
            edit.value->nodes.clear();
            edit.value->focusTarget = nullptr;
        }
        for (int i = 0; i < frames; ++i)
        {
            auto const target = hook.frames() + 1;
            Access::openGLContext(*editor).triggerRepaint();
            ASSERT_TRUE(waitFor([&] { return hook.frames() >= target; }));
        }
    }
};

} // namespace frame_capture
