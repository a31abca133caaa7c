// A settled smoothed value costs one scalar pass per block: its per-block call
// against an empty block loop, measured in the same run.

#include "bench/BenchSupport.h"

#include "dsp/smoothing/QVLEasingFloat.h"

#include <benchmark/benchmark.h>

namespace smoothing_bench {

namespace
{

constexpr uint32_t kBlockSize = 512;

template <typename T>
void BM_SettledEasingPerBlock(benchmark::State& state)
{
    QVLEasingFloat<T> easing(QVLAudioConfig{kBlockSize, 48000.0, nullptr});
    easing.jumpTo(T(0.5));
    easing.process(kBlockSize);

    auto settledBlock = [&] {
        easing.process(kBlockSize);
        benchsupport::keep(easing.output);
    };
    uint32_t blockIndex = 0;
    auto emptyBlock = [&] { benchsupport::keep(++blockIndex); };

    for (auto _ : state)
        settledBlock();

    constexpr int calls = 200000;
    double const easingNs = benchsupport::nanosecondsPerCall(settledBlock, calls);
    double const emptyNs = benchsupport::nanosecondsPerCall(emptyBlock, calls);
    state.counters["easing_ns_per_block"] = easingNs;
    state.counters["empty_ns_per_block"] = emptyNs;
    state.counters["vs_empty_block"] = easingNs / emptyNs;
    state.counters["extra_ns_per_sample"] = (easingNs - emptyNs) / kBlockSize;
}

BENCHMARK(BM_SettledEasingPerBlock<float>);
BENCHMARK(BM_SettledEasingPerBlock<double>);

} // namespace

} // namespace smoothing_bench
