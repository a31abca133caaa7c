#pragma once

#include <atomic>
#include <cstdint>

/**
    The running load of one measured activity, shared with the editor's
    diagnostics (fields from `running` on belong to the measuring thread;
    `enabled` and `value` are shared atomically).

    Each measurement's load joins a running mean (Welford). Storing -1 into
    `value` makes the next measurement restart the mean.
*/
struct CPUUsage
{
    std::atomic<bool> enabled{false};
    /** Published mean load in percent; -1 until measured. */
    std::atomic<float> value{-1.0f};
    bool running = false;
    int64_t startTime = 0;
    int64_t count = 0;
    double mean = 0.0;
    double lastMean = 0.0;
    double m2 = 0.0;
    double lastM2 = 0.0;

    /** Opens a measurement when measuring is enabled. */
    void begin() noexcept;
    /**
        Closes an open measurement; the load is the elapsed milliseconds times
        loadPerMillisecond (for audio 1 / samples x rate x 0.1, the share of
        the block's real-time duration in percent).
    */
    void end(double loadPerMillisecond) noexcept;

private:
    void addMeasurement(double load) noexcept;
};
