// Designing a new correction in the composite biquad filter, which runs on the
// audio thread whenever its owner's filter settings move. Figures: the design
// (two response evaluations and the FIR design, as an owner runs them) as a
// fraction of one 64-sample block at 48 kHz (1333.3 µs), and against the
// filter's own processing of one stereo 64-sample block, timed in the same run.

#include "bench/BenchSupport.h"

#include "dsp/filters/QVLBiquadComp.h"
#include "dsp/core/QVLResetter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace composite_biquad_bench {

namespace
{

constexpr double kBlockMicroseconds = 64.0 / 48000.0 * 1e6;
constexpr uint32_t kBlock = 64;

/** Loads the RBJ peaking row for (f, gain, q) at each side's own rate and evaluates both sides. */
void evaluatePeak(QVLBiquadComp<double>& comp, double f, double gainDb, double q)
{
    for (auto* side : {&comp.actual, &comp.reference})
    {
        double const rate = side->response->sampleRate;
        double const a = std::pow(10.0, gainDb / 40.0);
        double const w = 2.0 * std::numbers::pi * std::min(f, 0.495 * rate) / rate;
        double const alpha = std::sin(w) / (2.0 * q);
        side->response->rows[0] = {1 + alpha * a, -2 * std::cos(w), 1 - alpha * a, 1 + alpha / a, -2 * std::cos(w), 1 - alpha / a};
        side->response->evaluate(side->magnitude.data(), side->response->rows, 1);
    }
}

void BM_compositeDesign(benchmark::State& state)
{
    double const rate = static_cast<double>(state.range(0));
    auto registry = std::make_shared<QVLResetter>();
    QVLBiquadComp<double> comp(QVLAudioConfigM{kBlock, rate, registry, 2}, 2.0 * rate);
    QVLAudioBuffer<double> buffer(2, kBlock);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < kBlock; ++i)
            buffer.channels[c][i] = std::sin(0.05 * i + c);

    // Two settings in turn, so that every design has something to correct.
    double gain = 9.0;
    auto design = [&] {
        gain = gain == 9.0 ? 12.0 : 9.0;
        evaluatePeak(comp, 11000.0, gain, 2.0);
        comp.design(comp.actual.magnitude.data(), comp.reference.magnitude.data());
        benchsupport::keep(comp.newKernel[0]);
    };
    for (auto _ : state)
        design();

    // The block the design competes with: the settled filter on a stereo block.
    for (int i = 0; i < 200; ++i)
        comp.process(buffer, kBlock);
    auto block = [&] {
        comp.process(buffer, kBlock);
        benchsupport::keep(buffer.channels[0][0]);
    };

    constexpr int calls = 200;
    double const blockNs = benchsupport::nanosecondsPerCall(block, calls * 10);
    double const designNs = benchsupport::nanosecondsPerCall(design, calls);
    state.counters["design_us"] = designNs / 1000.0;
    state.counters["of_64_block_48k"] = designNs / 1000.0 / kBlockMicroseconds;
    state.counters["vs_process_block"] = designNs / blockNs;
}

BENCHMARK(BM_compositeDesign)->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace composite_biquad_bench
