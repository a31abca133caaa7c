// The command ring: a batch of small items pushed and then drained on one
// thread, per item, against boost::lockfree::spsc_queue carrying the same items.

#include "bench/BenchSupport.h"

#include "engine/handover/WMKCommandRing.h"

#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>

#include <cstdint>

namespace handover_bench {

namespace
{

struct Owner
{
    double sum = 0.0;
};

using Ring = WMKCommandRing<Owner>;

/** What block processing hands to the editor per block: a position and a tempo. */
Ring::Item positionItem(int i)
{
    double const ppq = 0.25 * i;
    double const bpm = 120.0;
    return [ppq, bpm](Owner* owner) { owner->sum += ppq * bpm; };
}

void BM_commandRingPushDrain(benchmark::State& state)
{
    auto const batch = static_cast<int>(state.range(0));
    Ring ring(false);
    boost::lockfree::spsc_queue<Ring::Item, boost::lockfree::capacity<Ring::capacity>> queue;
    Owner owner;

    auto ringCall = [&] {
        for (int i = 0; i < batch; ++i)
            ring.push(positionItem(i));
        ring.drain(&owner);
        benchsupport::keep(owner.sum);
    };
    auto boostCall = [&] {
        for (int i = 0; i < batch; ++i)
            queue.push(positionItem(i));
        queue.consume_all([&owner](Ring::Item& item) { item(&owner); });
        benchsupport::keep(owner.sum);
    };

    for (auto _ : state)
        ringCall();
    constexpr int calls = 20000;
    double const ringNs = benchsupport::nanosecondsPerCall(ringCall, calls) / batch;
    double const boostNs = benchsupport::nanosecondsPerCall(boostCall, calls) / batch;
    state.counters["ring_ns_per_item"] = ringNs;
    state.counters["boost_ns_per_item"] = boostNs;
    state.counters["vs_boost_spsc"] = ringNs / boostNs;
    state.SetItemsProcessed(state.iterations() * batch);
}

} // namespace

BENCHMARK(BM_commandRingPushDrain)->Arg(1)->Arg(16)->Arg(64);

} // namespace handover_bench
