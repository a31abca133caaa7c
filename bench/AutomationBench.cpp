// Automation through the DSP host with the product engine at 96 kHz stereo in
// 64-sample blocks, every stage on: each continuous parameter in turn gets a
// new value in every block, sweeping its range up and down. Figures per
// parameter: the slowest block's share of its real-time budget (the best of
// three runs) and the mean block cost over that of the same host left alone,
// whose blocks run interleaved with the automated host's in the same run.

#include "bench/StereoHostConfig.h"
#include "product/chain/QVL0047EngineFactory.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "definitions/QVLDspParameterDescriptor.h"
#include "engine/host/QVLPublicDSP.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

namespace automation_bench {

namespace automation_bench
{
namespace
{

namespace P = QVL0047ParameterIndex;

constexpr double kRate = 96000.0;
constexpr uint32_t kBlock = 64;
constexpr uint32_t kChannels = 2;
constexpr int kRuns = 3;
/** One second of blocks per run: long enough for every crossfade and several designs. */
constexpr uint32_t kBlocksPerRun = static_cast<uint32_t>(kRate) / kBlock;

/** The parameters a host can move smoothly, as their owners name them. */
constexpr std::array<std::pair<uint32_t, char const*>, 27> kContinuous{{
    {P::drive, "Drive"},
    {P::tubeAmount, "Tube Amount"},
    {P::tubeBias, "Tube Bias"},
    {P::tubeNoise, "Tube Noise"},
    {P::tapeAmount, "Tape Amount"},
    {P::tapeBias, "Tape Bias"},
    {P::tapeNoise, "Tape Noise"},
    {P::outputGain, "Output Gain"},
    {P::optoAmount, "Opto Amount"},
    {P::masterMix, "Master Mix"},
    {P::filterTilt, "Filter Tilt"},
    {P::filterFreqLow, "Filter Freq Low"},
    {P::filterResonanceLow, "Filter Resonance Low"},
    {P::filterSlopeLow, "Filter Slope Low"},
    {P::filterFreqHigh, "Filter Freq High"},
    {P::filterResonanceHigh, "Filter Resonance High"},
    {P::filterSlopeHigh, "Filter Slope High"},
    {P::filterTrim, "Filter Trim"},
    {P::calibrationTrim, "Calibration Trim"},
    {P::emphasisTilt, "Emphasis Tilt"},
    {P::emphasisFreqLow, "Emphasis Freq Low"},
    {P::emphasisResonanceLow, "Emphasis Resonance Low"},
    {P::emphasisSlopeLow, "Emphasis Slope Low"},
    {P::emphasisFreqHigh, "Emphasis Freq High"},
    {P::emphasisResonanceHigh, "Emphasis Resonance High"},
    {P::emphasisSlopeHigh, "Emphasis Slope High"},
    {P::emphasisTrim, "Emphasis Trim"},
}};

/** A host with every stage switched on, past its first blocks. */
std::unique_ptr<QVLPublicDSP> makeHost(QVLAudioBuffer<float>& input, QVLAudioBuffer<float>& output)
{
    auto host = std::make_unique<QVLPublicDSP>(benchsupport::stereoHostConfig(kRate, kBlock), false, qvl0047EngineFactory());
    for (uint32_t on : {P::tubeOn, P::tapeOn, P::optoOn, P::filterOn, P::emphasisOn})
        host->setParameter(on, 1.0f, false);
    host->reset();
    for (int b = 0; b < 200; ++b)
        host->process(input, output, kBlock, false);
    return host;
}

/** Value b of a triangle over the parameter's range, one period per run. */
float sweep(QVLDspParameterDescriptor const& d, uint32_t b)
{
    double const phase = static_cast<double>(b % kBlocksPerRun) / kBlocksPerRun;
    double const t = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;
    return static_cast<float>(d.minValue + t * (d.maxValue - d.minValue));
}

double secondsOf(QVLPublicDSP& host, QVLAudioBuffer<float>& input, QVLAudioBuffer<float>& output)
{
    auto const start = std::chrono::steady_clock::now();
    host.process(input, output, kBlock, false);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_automation(benchmark::State& state)
{
    auto const& [index, name] = kContinuous[static_cast<size_t>(state.range(0))];
    QVLDspParameterDescriptor const& descriptor = dspParameterDescriptors[index];
    state.SetLabel(name);
    QVLAudioBuffer<float> input(kChannels, kBlock);
    QVLAudioBuffer<float> output(kChannels, kBlock);
    for (uint32_t c = 0; c < kChannels; ++c)
        for (uint32_t i = 0; i < kBlock; ++i)
            input.channels[c][i] = 0.25f * std::sin(0.031f * static_cast<float>(i + 17 * c));
    double const budget = kBlock / kRate;

    double slowest = 1e300;
    double automatedMean = 1e300;
    double stillMean = 1e300;
    for (auto _ : state)
    {
        auto automated = makeHost(input, output);
        auto still = makeHost(input, output);
        for (int run = 0; run < kRuns; ++run)
        {
            double worst = 0.0;
            double automatedTotal = 0.0;
            double stillTotal = 0.0;
            for (uint32_t b = 0; b < kBlocksPerRun; ++b)
            {
                auto const start = std::chrono::steady_clock::now();
                automated->setParameter(index, sweep(descriptor, b), false);
                automated->process(input, output, kBlock, false);
                double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                worst = std::max(worst, seconds);
                automatedTotal += seconds;
                stillTotal += secondsOf(*still, input, output);
            }
            slowest = std::min(slowest, worst);
            automatedMean = std::min(automatedMean, automatedTotal / kBlocksPerRun);
            stillMean = std::min(stillMean, stillTotal / kBlocksPerRun);
        }
    }
    state.counters["slowest_share"] = slowest / budget;
    state.counters["mean_over_still"] = automatedMean / stillMean;
    state.counters["still_share"] = stillMean / budget;
}
BENCHMARK(BM_automation)->DenseRange(0, static_cast<int>(kContinuous.size()) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace automation_bench

} // namespace automation_bench
