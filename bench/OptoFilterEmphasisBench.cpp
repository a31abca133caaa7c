// The compressor, filter and emphasis stages per 512-sample stereo host block
// at 48 kHz, HQ off (engine at 48 kHz) and on (engine at 96 kHz, 1024 samples
// per host block). Figures: real-time factor (the block's duration over the
// time it takes), and the ratio to the raw block each stage is built on,
// measured in the same run: the bare FIR equaliser for the filter stage, two
// of them for the emphasis pair, and for the compressor the level follower
// alone (HQ off) or the converter round trip alone (HQ on).

#include "bench/BenchSupport.h"

#include "product/chain/QVL0047Emphasis.h"
#include "product/chain/QVL0047FilterStage.h"
#include "product/tape/QVL0047GainComputer.h"
#include "product/chain/QVL0047Opto.h"
#include "product/tape/QVL0056SatOversampling.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/fir/QVLFAMEQ.h"
#include "dsp/core/QVLResetter.h"
#include "vector/vQVL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace opto_filter_emphasis_bench {

namespace
{

constexpr double kHostRate = 48000.0;
constexpr uint32_t kHostBlock = 512;
constexpr uint32_t kChannels = 2;
// The double kHostRate keeps this a floating-point division: 512 / 48000 s is about 1.067e7 ns. It
// holds for both engine rates, since 1024 samples at 96 kHz last just as long.
constexpr double kBudgetNs = kHostBlock / kHostRate * 1e9;
constexpr int kCalls = 100;

struct Engine
{
    explicit Engine(bool hq)
        : hq(hq),
          block(hq ? 2 * kHostBlock : kHostBlock),
          config{block, hq ? 2 * kHostRate : kHostRate, std::make_shared<QVLResetter>(), kChannels},
          buffer(kChannels, block)
    {
    }

    // Each call restarts the sine at i = 0, so successive fills are identical blocks, not a
    // continuous tone. The second channel is 1 radian ahead, and the fixed step per sample gives
    // about 237 Hz at 48 kHz and twice that at 96 kHz.
    void fillSignal(double amplitude)
    {
        for (uint32_t c = 0; c < kChannels; ++c)
            for (uint32_t i = 0; i < block; ++i)
                buffer.channels[c][i] = amplitude * std::sin(0.031 * i + c);
    }

    // Members initialise in this declared order, and config and buffer read block, so block has to
    // stay above both.
    bool hq;
    uint32_t block;
    QVLAudioConfigM config;
    QVLAudioBuffer<double> buffer;
};

// Both times are for one host block: a stage taking 106667 ns gives a realtime_factor of about
// 100, and a vs_raw_block of 2 means twice the reference's time.
void report(benchmark::State& state, double stageNs, double referenceNs)
{
    state.counters["realtime_factor"] = kBudgetNs / stageNs;
    state.counters["vs_raw_block"] = stageNs / referenceNs;
}

/** The bare equaliser with a tilted response, as the stages' reference. */
std::unique_ptr<QVLFAMEQ<float, double>> makeEqualiser(QVLAudioConfigM const& config, uint32_t kernelLength)
{
    auto eq = std::make_unique<QVLFAMEQ<float, double>>();
    eq->prepare(config, kernelLength, false, 1.0);
    // setResponse gets only a pointer, so the vector has to hold getNumPoints() values, asked for
    // once prepare has the kernel length.
    std::vector<double> response(eq->getNumPoints());
    // Rises by 0.5 for each doubling of 1 + i: 0 at i = 0, 0.5 at i = 1, 1.0 at i = 3.
    for (std::size_t i = 0; i < response.size(); ++i)
        response[i] = 6.0 * std::log2(1.0 + static_cast<double>(i)) / 12.0;
    eq->setResponse(response.data());
    return eq;
}

void BM_FilterStage(benchmark::State& state)
{
    Engine e(state.range(0) != 0);
    QVL0047FilterStage stage(e.config, e.hq);
    stage.setHighCutFrequency(8000.0);
    stage.setHighCutSlope(-0.5);
    stage.setHighCutResonance(6.0);
    stage.setLowCutFrequency(80.0);
    stage.setLowCutSlope(-0.5);
    stage.setLowCutResonance(6.0);
    stage.setTilt(6.0);
    stage.setTrim(1.2);
    e.fillSignal(0.3);
    auto run = [&] {
        stage.process(e.buffer, e.block);
        benchsupport::keep(e.buffer.channels[0][0]);
    };
    for (int i = 0; i < 200; ++i)
        run(); // past the easings and the equaliser's first fade

    // Taking the kernel length from the stage's own equaliser gives both sides an FIR of the same
    // length, so the ratio shows what the stage adds around it.
    auto eq = makeEqualiser(e.config, stage.tiltEqualiser->kernelLength);
    auto reference = [&] {
        eq->process(e.buffer, e.block);
        benchsupport::keep(e.buffer.channels[0][0]);
    };
    for (auto _ : state)
        run();
    // C++ leaves the evaluation order of these two arguments open, so neither lambda may depend on
    // the other having run first.
    report(state, benchsupport::nanosecondsPerCall(run, kCalls), benchsupport::nanosecondsPerCall(reference, kCalls));
}

void BM_EmphasisPair(benchmark::State& state)
{
    Engine e(state.range(0) != 0);
    QVL0047Emphasis emphasis(e.config);
    emphasis.setParameter(QVL0047Emphasis::tilt, 6.0);
    emphasis.setParameter(QVL0047Emphasis::lowFrequency, 150.0);
    emphasis.setParameter(QVL0047Emphasis::lowGain, 6.0);
    emphasis.setParameter(QVL0047Emphasis::lowWeight, 0.5);
    emphasis.setParameter(QVL0047Emphasis::highFrequency, 6000.0);
    emphasis.setParameter(QVL0047Emphasis::highGain, -6.0);
    emphasis.setParameter(QVL0047Emphasis::highWeight, 0.5);
    emphasis.setTrim(1.5);
    e.fillSignal(0.3);
    // The buffer is not refilled between calls, so each applyTrim needs its removeTrim: a gain
    // left in would compound over the 200 warm-up calls and the timed ones.
    auto run = [&] {
        emphasis.processPre(e.buffer, e.block);
        emphasis.applyTrim(e.buffer, e.block);
        emphasis.processPost(e.buffer, e.block);
        emphasis.removeTrim(e.buffer, e.block);
        benchsupport::keep(e.buffer.channels[0][0]);
    };
    for (int i = 0; i < 200; ++i)
        run();

    auto pre = makeEqualiser(e.config, emphasis.preEqualiser->kernelLength);
    auto de = makeEqualiser(e.config, emphasis.deEqualiser->kernelLength);
    auto reference = [&] {
        pre->process(e.buffer, e.block);
        de->process(e.buffer, e.block);
        benchsupport::keep(e.buffer.channels[0][0]);
    };
    for (auto _ : state)
        run();
    report(state, benchsupport::nanosecondsPerCall(run, kCalls), benchsupport::nanosecondsPerCall(reference, kCalls));
}

void BM_Opto(benchmark::State& state)
{
    Engine e(state.range(0) != 0);
    // Shown as sat in the benchmark's name. It changes only the measured opto call; the reference
    // below is chosen by hq alone.
    bool const gainOnly = state.range(1) != 0;
    QVL0047Opto opto(e.config, e.hq, 64);
    opto.setMode(0.0);
    opto.setAmount(1.2);
    opto.setMix(1.0);
    opto.setDriveCompensation(6.0, 0.0);
    auto run = [&] {
        // Refilling inside the call gives every block the same input instead of the previous
        // call's output. Both references refill too, so this cost sits on both sides of the ratio.
        e.fillSignal(1.5);
        opto.process(e.buffer, nullptr, nullptr, e.block, gainOnly);
        benchsupport::keep(e.buffer.channels[0][0]);
    };
    for (int i = 0; i < 200; ++i)
        run();

    // The two branches assign lambdas of different types, hence std::function. They capture by
    // reference, so follower, wrapper and high are declared at function scope to outlive the
    // branch.
    std::function<void()> reference;
    QVL0047GainComputer follower(e.block, kChannels, e.config.sampleRate);
    follower.link = true;
    follower.softClipBlend = 1.0;
    follower.softClipScale = 3.9355007545577756;
    follower.threshold = 0.9885530946569389;
    std::unique_ptr<QVL0056DSP::SatOversampling<float>> wrapper;
    QVLAudioBuffer<float> high(0u);
    if (e.hq)
    {
        wrapper = std::make_unique<QVL0056DSP::SatOversampling<float>>(e.block, e.config.sampleRate, kChannels, kChannels);
        high = QVLAudioBuffer<float>(kChannels, wrapper->maxHighRateBlock());
        reference = [&] {
            e.fillSignal(1.5);
            QVL0056DSP::SatOversampling<float>::toFloat(e.buffer, high, e.block);
            // The high-rate sample count comes from upsample and must be handed on to downsample;
            // the conversions around the pair count in engine samples, e.block.
            uint32_t const m = wrapper->upsample(high, e.block);
            wrapper->downsample(high, m);
            QVL0056DSP::SatOversampling<float>::toDouble(high, e.buffer, e.block);
            wrapper->delayDry(e.buffer, e.block);
            benchsupport::keep(e.buffer.channels[0][0]);
        };
    }
    else
    {
        reference = [&] {
            e.fillSignal(1.5);
            for (uint32_t c = 0; c < kChannels; ++c)
                vQVL_vAbs(e.buffer.channels[c], follower.levels.channels[c], e.block);
            // process takes only a sample count: it finds the rectified input in levels, and the
            // multiplication below reads levels again as the gain for each channel.
            follower.process(e.block);
            for (uint32_t c = 0; c < kChannels; ++c)
                vQVL_currentSIMD->vMul(follower.levels.channels[c], e.buffer.channels[c], e.block);
            benchsupport::keep(e.buffer.channels[0][0]);
        };
    }
    for (auto _ : state)
        run();
    report(state, benchsupport::nanosecondsPerCall(run, kCalls), benchsupport::nanosecondsPerCall(reference, kCalls));
}

BENCHMARK(BM_FilterStage)->ArgName("hq")->Arg(0)->Arg(1);
BENCHMARK(BM_EmphasisPair)->ArgName("hq")->Arg(0)->Arg(1);
// Runs three of the four combinations: sat is switched on only together with hq.
BENCHMARK(BM_Opto)->ArgNames({"hq", "sat"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

} // namespace

} // namespace opto_filter_emphasis_bench
