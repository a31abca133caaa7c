// The triple buffer that hands the audio description to the editor: writes
// followed by one read that takes the newest, per write, against
// boost::lockfree::spsc_queue carrying the same records, whose reader pops
// everything and keeps the last.

#include "bench/BenchSupport.h"

#include "engine/handover/AudioParamsForUI.h"
#include "engine/handover/MeterMessaging.h"
#include "engine/handover/WMKTripleBuffer.h"

#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>

#include <memory>

namespace triple_buffer_bench {

namespace
{

// The argument is the number of writes before each read. Writing and reading happen on one thread,
// so the figures hold the cost of the operations without contention between threads.
void BM_tripleBufferWriteRead(benchmark::State& state)
{
    auto const writesPerRead = static_cast<int>(state.range(0));
    auto transport = std::make_shared<MeterMessaging>(12);
    AudioParamsForUI record;
    record.audioParams.blockSize = 1024;
    record.audioParams.hostBlockSize = 512;
    record.audioParams.sampleRate = 88200.0;
    record.audioParams.hostSampleRate = 44100.0;
    record.meterMessaging = transport;

    WMKTripleBuffer<AudioParamsForUI> buffer;
    // Capacity 4 covers the largest registered batch of 2, and each call drains the queue, so no
    // push fails. A batch above 4 would lose its newest records unnoticed, as the result of push
    // is ignored.
    boost::lockfree::spsc_queue<AudioParamsForUI, boost::lockfree::capacity<4>> queue;
    AudioParamsForUI taken;

    auto bufferCall = [&] {
        for (int i = 0; i < writesPerRead; ++i)
        {
            // Changing a field before each write makes successive records differ; both lambdas
            // advance the same counter.
            ++record.audioParams.latencySamples;
            buffer.write(record);
        }
        auto const [slot, fresh] = buffer.read();
        benchsupport::keep(slot->audioParams.latencySamples);
        benchsupport::keep(fresh);
    };
    auto boostCall = [&] {
        for (int i = 0; i < writesPerRead; ++i)
        {
            ++record.audioParams.latencySamples;
            queue.push(record);
        }
        // Records arrive oldest first, each overwriting the last, so the newest remains; with two
        // writes this costs two assignments.
        queue.consume_all([&taken](AudioParamsForUI const& r) { taken = r; });
        benchsupport::keep(taken.audioParams.latencySamples);
    };

    for (auto _ : state)
        bufferCall();
    constexpr int calls = 200000;
    // Dividing by the writes spreads the single read over them: with argument 2, each figure is
    // one write plus half a read. A ratio below 1 means the triple buffer costs less.
    double const bufferNs = benchsupport::nanosecondsPerCall(bufferCall, calls) / writesPerRead;
    double const boostNs = benchsupport::nanosecondsPerCall(boostCall, calls) / writesPerRead;
    state.counters["triple_ns_per_write"] = bufferNs;
    state.counters["boost_ns_per_write"] = boostNs;
    state.counters["vs_boost_spsc"] = bufferNs / boostNs;
    state.SetItemsProcessed(state.iterations() * writesPerRead);
}

} // namespace

BENCHMARK(BM_tripleBufferWriteRead)->Arg(1)->Arg(2);

} // namespace triple_buffer_bench
