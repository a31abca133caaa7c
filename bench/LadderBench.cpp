// The ladder filter per 512-sample stereo block at 48 kHz: the per-sample
// path that runs while a control moves (every coefficient recomputed per
// sample), the block path that runs otherwise, and the design of one
// magnitude correction of its compensation stage. Figures: time per call as a
// fraction of the block's real-time budget (512 / 48000 s = 10.67 ms).

#include "bench/BenchSupport.h"

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadComp.h"
#include "dsp/filters/QVLLadderFilter.h"
#include "dsp/filters/QVLLadderFilterComp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace ladder_bench {

namespace
{

constexpr uint32_t kBlock = 512;
constexpr uint32_t kChannels = 2;
constexpr double kRate = 48000.0;
constexpr double kBudgetNs = kBlock / kRate * 1e9;

std::unique_ptr<QVLLadderFilter> makeLadder(bool compensated)
{
    auto ladder = std::make_unique<QVLLadderFilter>(QVLAudioConfigM{kBlock, kRate, nullptr, kChannels}, false, 0.0);
    if (compensated)
        ladder->enableCompensation(2.0 * kRate);
    ladder->reset();
    ladder->setFrequency(1000.0);
    ladder->setResonance(21.0);
    ladder->setSlope(-0.5);
    return ladder;
}

QVLAudioBuffer<double> makeSignal()
{
    QVLAudioBuffer<double> buffer(kChannels, kBlock);
    for (uint32_t c = 0; c < kChannels; ++c)
        for (uint32_t i = 0; i < kBlock; ++i)
            buffer.channels[c][i] = 0.5 * std::sin(0.05 * i + c);
    return buffer;
}

void report(benchmark::State& state, double ns, char const* name = "ns_per_block")
{
    state.counters[name] = ns;
    state.counters["of_realtime_budget"] = ns / kBudgetNs;
}

/** Automation: a new cutoff every block keeps the per-sample path running. */
void BM_LadderAutomatedBlock(benchmark::State& state)
{
    bool const compensated = state.range(0) != 0;
    auto ladder = makeLadder(compensated);
    auto buffer = makeSignal();
    unsigned int step = 0;
    auto block = [&] {
        ladder->setFrequency(800.0 + 400.0 * static_cast<double>(++step % 2));
        ladder->process(buffer, kBlock);
        ladder->addResonance(buffer, kBlock);
        benchsupport::keep(buffer.channels[0][0]);
    };
    for (auto _ : state)
        block();
    report(state, benchsupport::nanosecondsPerCall(block, 50));
}

/** Settled controls: the block path. */
void BM_LadderSettledBlock(benchmark::State& state)
{
    bool const compensated = state.range(0) != 0;
    auto ladder = makeLadder(compensated);
    auto buffer = makeSignal();
    ladder->process(buffer, kBlock);
    ladder->process(buffer, kBlock);
    auto block = [&] {
        ladder->process(buffer, kBlock);
        ladder->addResonance(buffer, kBlock);
        benchsupport::keep(buffer.channels[0][0]);
    };
    for (auto _ : state)
        block();
    report(state, benchsupport::nanosecondsPerCall(block, 500));
}

/** One correction design from the magnitudes the compensation stage evaluated for the ladder above. */
void BM_BiquadCompDesign(benchmark::State& state)
{
    auto ladder = makeLadder(true);
    auto buffer = makeSignal();
    ladder->process(buffer, kBlock);
    auto& comp = ladder->compensation->peakComp;
    QVLArray<double> actual(comp.numPoints, true);
    QVLArray<double> reference(comp.numPoints, true);
    vQVL_vCopy(comp.actual.magnitude.data(), actual.data(), comp.numPoints);
    vQVL_vCopy(comp.reference.magnitude.data(), reference.data(), comp.numPoints);
    auto design = [&] {
        comp.design(actual.data(), reference.data());
        benchsupport::keep(comp.newKernel[0]);
    };
    for (auto _ : state)
        design();
    report(state, benchsupport::nanosecondsPerCall(design, 500), "ns_per_design");
}

BENCHMARK(BM_LadderAutomatedBlock)->ArgName("compensated")->Arg(0)->Arg(1);
BENCHMARK(BM_LadderSettledBlock)->ArgName("compensated")->Arg(0)->Arg(1);
BENCHMARK(BM_BiquadCompDesign);

} // namespace

} // namespace ladder_bench
