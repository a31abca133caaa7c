#pragma once

#include <cstdint>
#include <functional>

/**
    Wall-clock time in whole milliseconds (seconds x 1000 + microseconds /
    1000), the stamp of undo steps and the "now" of the parameter manager's
    step rule. Injectable so that tests can sit on either side of a boundary;
    any thread.
*/
using WMKWallClock = std::function<int64_t()>;

/** The system's wall clock. */
int64_t systemWallClockMilliseconds() noexcept;
