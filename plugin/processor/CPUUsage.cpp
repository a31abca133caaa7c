/*
 * Times an activity between begin and end and publishes the mean of the loads measured so far.
 */
#include "plugin/processor/CPUUsage.h"

#include <chrono>

namespace
{
int64_t nowNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void CPUUsage::begin() noexcept
{
    if (!enabled.load())
        return;
    // A stored -1 asks for a restart: the zero count makes the next addMeasurement seed the mean
    // afresh.
    if (value.load() == -1.0f)
        count = 0;
    startTime = nowNanoseconds();
    running = true;
}

void CPUUsage::end(double loadPerMillisecond) noexcept
{
    // Tests running, not enabled, so an open measurement still finishes after measuring is
    // switched off.
    if (!running)
        return;
    double const elapsedMs = static_cast<double>(nowNanoseconds() - startTime) * 1e-6;
    running = false;
    addMeasurement(elapsedMs * loadPerMillisecond);
}

void CPUUsage::addMeasurement(double x) noexcept
{
    int64_t const previous = count;
    count = previous + 1;
    if (previous == 0)
    {
        mean = lastMean = x;
        m2 = 0.0;
    }
    else
    {
        // Loads 10 then 20 give delta 10, mean 15 and m2 = (20 - 15) x 10 = 50.
        double const delta = x - mean;
        lastMean = mean + delta / static_cast<double>(count);
        lastM2 = m2 + (x - lastMean) * delta;
        mean = lastMean;
        m2 = lastM2;
    }
    value.store(static_cast<float>(mean));
}
