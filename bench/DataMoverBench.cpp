// The data mover that hands painter data to the render thread: one edit and
// publication followed by one read, against the same record copied in and out
// of a shared copy under a std::mutex.

#include "bench/BenchSupport.h"

#include "engine/handover/QVLDataMover.h"

#include <benchmark/benchmark.h>

#include <array>
#include <mutex>
#include <thread>

namespace data_mover_bench {

namespace
{

/** What a button painter needs per frame: bounds, colours, a few states and animation values. */
struct PainterRecord
{
    std::array<float, 4> bounds{};
    std::array<unsigned, 4> colours{};
    std::array<float, 6> animation{};
    int state = 0;
    int focus = 0;
    bool enabled = true;
    bool hovered = false;
};

void BM_dataMoverPublishRead(benchmark::State& state)
{
    // glibc takes a lock without a locked instruction until the process starts
    // its first thread; the editor's process always has several, so the
    // reference runs as it would there.
    std::thread([] {}).join();

    QVLDataMover<PainterRecord> mover;
    PainterRecord staging;
    PainterRecord shared;
    PainterRecord painted;
    std::mutex lock;

    auto moverCall = [&] {
        {
            auto const edit = mover.write();
            ++edit.value->state;
        }
        PainterRecord const* const slot = mover.read();
        benchsupport::keep(slot->state);
    };
    auto mutexCall = [&] {
        ++staging.state;
        {
            std::lock_guard<std::mutex> const guard(lock);
            shared = staging;
        }
        {
            std::lock_guard<std::mutex> const guard(lock);
            painted = shared;
        }
        benchsupport::keep(painted.state);
    };

    for (auto _ : state)
        moverCall();
    constexpr int calls = 200000;
    double const moverNs = benchsupport::nanosecondsPerCall(moverCall, calls);
    double const mutexNs = benchsupport::nanosecondsPerCall(mutexCall, calls);
    state.counters["mover_ns_per_publish_read"] = moverNs;
    state.counters["mutex_ns_per_publish_read"] = mutexNs;
    state.counters["vs_mutex_copy"] = moverNs / mutexNs;
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_dataMoverPublishRead);

} // namespace data_mover_bench
