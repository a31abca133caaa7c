// The DSP host's own cost per 512-sample stereo block at 48 kHz, with an
// engine that only copies its input to its output. Figures: nanoseconds per
// block; the ratio to memcpy of the block's bytes (input to output, both
// channels), measured in the same run; and for the HQ road (up-converter,
// engine at twice the rate, down-converter) the ratio to the host-rate road
// of another host measured in the same run.

#include "bench/StereoHostConfig.h"
#include "bench/BenchSupport.h"
#include "bench/CopyEngine.h"

#include "engine/host/QVLAbstractDSP.h"
#include "engine/host/QVLPublicDSP.h"
#include "vector/vQVL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace dsp_host_bench {

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr uint32_t kChannels = 2;
constexpr int kCalls = 200;

std::unique_ptr<QVLPublicDSP> makeHost(bool hq)
{
    return std::make_unique<QVLPublicDSP>(benchsupport::stereoHostConfig(kRate, kBlock), hq,
                                          BenchCopyEngine::make);
}

/** A host with its input and output blocks, running one block per call. */
struct HostRun
{
    explicit HostRun(bool hq) : host(makeHost(hq)), input(kChannels, kBlock), output(kChannels, kBlock)
    {
        for (uint32_t c = 0; c < kChannels; ++c)
            for (uint32_t i = 0; i < kBlock; ++i)
                input.channels[c][i] = static_cast<float>(0.5 * std::sin(0.05 * i + c));
        // Past the start-up ramps, as in steady playback.
        for (int b = 0; b < 200; ++b)
            block();
    }

    void block()
    {
        host->process(input, output, kBlock, false);
        benchsupport::keep(output.channels[0][kBlock - 1]);
    }

    std::unique_ptr<QVLPublicDSP> host;
    QVLAudioBuffer<float> input;
    QVLAudioBuffer<float> output;
};

/** memcpy of the block's bytes, channel by channel. */
struct CopyRun
{
    CopyRun() : input(kChannels, kBlock), output(kChannels, kBlock)
    {
        for (uint32_t c = 0; c < kChannels; ++c)
            for (uint32_t i = 0; i < kBlock; ++i)
                input.channels[c][i] = static_cast<float>(i + c);
    }

    void block()
    {
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            benchmark::DoNotOptimize(input.channels[c]);
            std::memcpy(output.channels[c], input.channels[c], kBlock * sizeof(float));
            benchmark::ClobberMemory();
        }
    }

    QVLAudioBuffer<float> input;
    QVLAudioBuffer<float> output;
};

void BM_dspHostNullEngineHostRate(benchmark::State& state)
{
    HostRun run(false);
    for (auto _ : state)
        run.block();

    CopyRun copy;
    double const hostNs = benchsupport::nanosecondsPerCall([&] { run.block(); }, kCalls);
    double const copyNs = benchsupport::nanosecondsPerCall([&] { copy.block(); }, kCalls);
    state.counters["ns_per_block"] = hostNs;
    state.counters["vs_memcpy"] = hostNs / copyNs;
    state.counters["cpu_per_audio_s"] = hostNs / (kBlock / kRate * 1e9);
}

void BM_dspHostNullEngineHq(benchmark::State& state)
{
    HostRun run(true);
    if (!run.host->isHqActive())
    {
        state.SkipWithError("the HQ road is not active");
        return;
    }
    for (auto _ : state)
        run.block();

    HostRun hostRate(false);
    CopyRun copy;
    double const hqNs = benchsupport::nanosecondsPerCall([&] { run.block(); }, kCalls);
    double const hostRateNs = benchsupport::nanosecondsPerCall([&] { hostRate.block(); }, kCalls);
    double const copyNs = benchsupport::nanosecondsPerCall([&] { copy.block(); }, kCalls);
    state.counters["ns_per_block"] = hqNs;
    state.counters["vs_host_rate"] = hqNs / hostRateNs;
    state.counters["vs_memcpy"] = hqNs / copyNs;
    state.counters["cpu_per_audio_s"] = hqNs / (kBlock / kRate * 1e9);
}

BENCHMARK(BM_dspHostNullEngineHostRate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dspHostNullEngineHq)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace dsp_host_bench
