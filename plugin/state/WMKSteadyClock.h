#pragma once

#include <chrono>
#include <functional>

/**
    Steady (monotonic) time, for intervals that must not jump with the wall
    clock, such as a control's type-ahead pause. Injectable so that tests can
    sit on either side of a boundary; any thread.
*/
using WMKSteadyClock = std::function<std::chrono::steady_clock::time_point()>;

/** The system's steady clock. */
std::chrono::steady_clock::time_point systemSteadyClockNow() noexcept;
