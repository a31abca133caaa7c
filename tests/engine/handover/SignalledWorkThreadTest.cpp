#include "engine/handover/QVLSignalledWorkThread.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace signalled_work_thread_test {

namespace
{

using namespace std::chrono_literals;

/** Polls done until it holds or a deadline passes (a lost wake-up shows as false, not as a hang). */
template <typename Done>
bool within(std::chrono::seconds deadline, Done const& done)
{
    auto const end = std::chrono::steady_clock::now() + deadline;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

/** A one-shot signal between threads. */
struct Gate
{
    void open() { promise.set_value(); }
    void wait() const { future.wait(); }

    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
};

// A raise while the job runs returns at once (the audio thread must never
// wait for the worker) and makes the job run again with what was raised;
// waitUntilIdle returns only after that second run.
TEST(SignalledWorkThread, RaiseNeverWaitsForTheRunningJobAndIsNotLost)
{
    Gate started, release;
    std::vector<uint32_t> runs; // only the job touches it until the thread is idle
    std::atomic<int> finished{0};
    QVLSignalledWorkThread thread([&](uint32_t requests) {
        runs.push_back(requests);
        if (runs.size() == 1)
        {
            started.open();
            release.wait();
        }
        ++finished;
    });
    thread.raise(1);
    started.wait();

    std::promise<void> raised;
    std::thread raiser([&] {
        thread.raise(2);
        thread.raise(4);
        raised.set_value();
    });
    EXPECT_EQ(raised.get_future().wait_for(10s), std::future_status::ready) << "raise waited for the running job";
    release.open();
    raiser.join();
    ASSERT_TRUE(within(10s, [&] { return finished.load() == 2; })) << "the raises during the job were lost";
    thread.waitUntilIdle();
    EXPECT_EQ(runs, (std::vector<uint32_t>{1, 2 | 4}));
}

TEST(SignalledWorkThread, AJobThatThrowsIsKeptAndTheThreadGoesOn)
{
    std::atomic<int> runs{0};
    QVLSignalledWorkThread thread([&](uint32_t requests) {
        ++runs;
        if (requests == 1)
            throw std::runtime_error("engine failed");
        if (requests == 2)
            throw 7;
    });
    struct Case
    {
        uint32_t request;
        char const* error;
    };
    for (auto const& c : {Case{1, "engine failed"}, Case{4, "engine failed"}, Case{2, "unknown exception"}})
    {
        thread.raise(c.request);
        thread.waitUntilIdle();
        EXPECT_EQ(thread.lastJobError(), c.error) << c.request;
    }
    EXPECT_EQ(runs.load(), 3);
}

TEST(SignalledWorkThread, DestructionLetsTheRunningJobFinishAndDropsWaitingRequests)
{
    Gate started, release;
    std::atomic<bool> finished{false};
    std::atomic<int> runs{0};
    auto thread = std::make_unique<QVLSignalledWorkThread>([&](uint32_t) {
        if (++runs == 1)
        {
            started.open();
            release.wait();
            std::this_thread::sleep_for(10ms);
            finished = true;
        }
    });
    thread->raise(1);
    started.wait();
    thread->raise(2);
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        release.open();
    });
    thread.reset();
    opener.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(runs.load(), 1);
}

// Under ThreadSanitizer: raisers publish a value and raise their bit; the job
// reads the values of the bits it got. Whatever a raiser wrote before its
// last raise is what the job saw last, so no raise was lost or seen early.
TEST(SignalledWorkThread, ConcurrentRaisersStress)
{
    constexpr int kRaisers = 3;
    constexpr int kRaises = 2000;
    std::array<std::atomic<int>, kRaisers> written{};
    std::array<std::atomic<int>, kRaisers> seen{};
    QVLSignalledWorkThread thread([&](uint32_t requests) {
        for (int r = 0; r < kRaisers; ++r)
            if ((requests & (1u << r)) != 0)
                seen[static_cast<size_t>(r)] = written[static_cast<size_t>(r)].load(std::memory_order_relaxed);
    });
    auto const allSeen = [&] {
        for (auto const& s : seen)
            if (s.load() != kRaises)
                return false;
        return true;
    };
    std::vector<std::thread> raisers;
    for (int r = 0; r < kRaisers; ++r)
        raisers.emplace_back([&, r] {
            for (int i = 1; i <= kRaises; ++i)
            {
                written[static_cast<size_t>(r)].store(i, std::memory_order_relaxed);
                thread.raise(1u << r);
            }
        });
    for (auto& t : raisers)
        t.join();
    EXPECT_TRUE(within(10s, allSeen));
    thread.waitUntilIdle();
    for (int r = 0; r < kRaisers; ++r)
        EXPECT_EQ(seen[static_cast<size_t>(r)].load(), kRaises) << "raiser " << r;
}

} // namespace

} // namespace signalled_work_thread_test
