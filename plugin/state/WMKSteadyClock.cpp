/*
 * Reads std::chrono::steady_clock through a plain function that fits WMKSteadyClock.
 */
#include "plugin/state/WMKSteadyClock.h"

std::chrono::steady_clock::time_point systemSteadyClockNow() noexcept
{
    return std::chrono::steady_clock::now();
}
