#pragma once

#include <chrono>
#include <thread>

/**
    Audio thread, rendering offline: returns once done() is true, or after a
    second at most, should the thread expected to make it true not be there.
    Sleeps 20 µs between looks; allocates and locks nothing.
*/
template <typename Done>
void awaitOffline(Done done) noexcept
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(20));
}
