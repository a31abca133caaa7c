#pragma once

// Timing of a reference inside a benchmark, so that every figure can be
// reported as a ratio measured in the same run.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace benchsupport
{

/** Best time per call in nanoseconds over a few rounds of `calls` calls. */
template <typename Fn>
double nanosecondsPerCall(Fn&& fn, int calls, int rounds = 5)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r)
    {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i)
            fn();
        auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count() / calls);
    }
    return best;
}

/** Keeps the compiler from dropping a computation whose result is unused. */
template <typename T>
inline void keep(T const& value)
{
    asm volatile("" : : "r,m"(value) : "memory");
}

} // namespace benchsupport
