#pragma once

#include "engine/handover/WMKSignals.h"

#include <atomic>
#include <cstdint>

namespace juce
{

/**
    One animation of a painter: a progress from 0 to 1 that advances once per
    painted frame, with the per-frame easing factor that goes with it.

    Threads: the owning widget sets the duration, starts and finishes runs on
    the message thread; the painter calls advance() on the OpenGL render thread
    after each frame it paints; the widget's animation step (message thread)
    takes justFinished with an exchange and then emits finished. Fields that
    both threads write are atomics (sequentially consistent: each is a value of
    its own, so nothing depends on a finer order). repeatCount is the render
    thread's alone; skipNextStart and enabled the message thread's alone;
    framesPerSecond, repeatLimit and repeatIncrement are set by the owner
    before the painter runs.

    A record is a fixed member of its painter's list, sized once: it is
    neither copied nor moved.
*/
class WMKAnimatedFloat
{
public:
    /** targetRatio = seriesExp(-5), then a duration of 150 ms (step 1/9), stopped at progress 1. */
    WMKAnimatedFloat();

    WMKAnimatedFloat(WMKAnimatedFloat const&) = delete;
    WMKAnimatedFloat& operator=(WMKAnimatedFloat const&) = delete;
    WMKAnimatedFloat(WMKAnimatedFloat&&) = delete;
    WMKAnimatedFloat& operator=(WMKAnimatedFloat&&) = delete;

    /**
        Message thread. Stores durationMs; when it changed, step becomes
        1 / (framesPerSecond x durationMs x 0.001) and factor
        powf((targetRatio - 1) + 1, step), all in float32.
    */
    void setDuration(float newDurationMs) noexcept;

    /**
        Message thread. Starts a run: running and restartPending set, progress
        0, or 1 (no visible run) while skipNextStart is set or enabled is clear.
    */
    void start() noexcept;

    /** Message thread. Asks the render thread to end the run at its next advance. */
    void finish() noexcept;

    /**
        Render thread, once per painted frame. A running record moves progress
        by step (capped at 1; straight to 1 when finishNow is set). At progress
        1 the run either starts another pass (progress 0) while repeats are
        left, or ends: running takes the old restartPending, which is cleared,
        and justFinished is raised. A started run therefore stays running for
        one more frame at progress 1 unless the widget's animation step has
        cleared restartPending in between.
    */
    void advance() noexcept;

    /** Emitted by the owning widget on the message thread after a run has ended. */
    WMKSignals::Signal<void()> finished;
    std::atomic<bool> running{false};
    /** 0 at the start of a pass, 1 at its end. */
    std::atomic<float> progress{1.0f};
    std::atomic<float> durationMs{0.0f};
    /** Progress per painted frame. */
    std::atomic<float> step{0.0f};
    /** What an exponential ease reaches at the end of a pass: e^-5. */
    std::atomic<float> targetRatio{0.0f};
    /** While set, a start jumps straight to the end; the widget's animation step clears it. */
    bool skipNextStart = true;
    /** While clear, a start jumps straight to the end. */
    bool enabled = true;
    float framesPerSecond = 60.0f;
    /** Per-frame easing factor. */
    std::atomic<float> factor{0.0f};
    /** Extra passes per run. */
    std::int32_t repeatLimit = 0;
    std::int32_t repeatIncrement = 1;
    std::atomic<bool> finishNow{false};
    /** Extra passes made in the current run; render thread only. */
    std::int32_t repeatCount = 0;
    /** Set by every start, taken when a run ends. */
    std::atomic<bool> restartPending{false};
    /** Raised by the render thread when a run ends; taken by the widget's animation step. */
    std::atomic<bool> justFinished{false};
};

} // namespace juce
