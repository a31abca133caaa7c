/*
 * Reads the system clock with gettimeofday and truncates its microseconds to whole milliseconds.
 */
#include "dsp/core/WMKWallClock.h"

#include <sys/time.h>

int64_t systemWallClockMilliseconds() noexcept
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_usec) / 1000;
}
