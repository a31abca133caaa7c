// The tape stage as the product runs it: stereo at 48 kHz in blocks of 512,
// mode 0 ("2 Track Hi") at full amount with hiss, HQ off and on. Figures:
// the real-time factor (seconds of audio per second of CPU time), the ratio
// to the converter pair alone at the same factor (the floor of HQ) and the
// ratio to Calf's Tape Simulator (Debian's calf-plugins, hosted through lilv)
// on the same audio, all in the same run.

#include "bench/BenchSupport.h"
#include "tests/support/LilvPeer.h"

#include "product/tape/QVL0056SatOversampling.h"
#include "dsp/core/QVLResetter.h"
#include "product/tape/Tape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <exception>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tape_bench {

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kBlocksPerSecond = 94; // 94 × 512 = 48128 samples: one second to 0.3 %

double testSample(uint32_t channel, uint32_t i)
{
    return 0.5 * std::sin((channel == 0 ? 0.05 : 0.13) * i);
}

/** The tape with its owner's parts, processing the same block every call. */
class TapeSecond
{
public:
    explicit TapeSecond(bool oversample)
        : driveCompensation(std::make_shared<QVLEasingFloat<double>>(QVLAudioConfig{kBlock, kRate, nullptr})),
          tape(QVLAudioConfigM{kBlock, kRate, std::make_shared<QVLResetter>(), kChannels}, 1, oversample,
               driveCompensation),
          gainTrack(kBlock, kChannels),
          work(kChannels, kBlock)
    {
        driveCompensation->jumpTo(1.0);
        tape.setParameter(0, 1.0f);   // amount 100 %
        tape.setParameter(1, -30.0f); // hiss
        tape.setParameter(2, 0.0f);   // "2 Track Hi"
        tape.setParameter(3, 0.5f);   // bias
        tape.setParameter(5, 50.0f);  // mains
        gainTrack.enabled = true;
        second(); // settle the easings
    }

    void second()
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            for (uint32_t c = 0; c < kChannels; ++c)
                for (uint32_t i = 0; i < kBlock; ++i)
                    work.channels[c][i] = testSample(c, i);
            driveCompensation->process(kBlock);
            tape.process(work, &gainTrack, kBlock);
        }
        benchsupport::keep(work.channels[0][0]);
    }

    std::shared_ptr<QVLEasingFloat<double>> driveCompensation;
    QVL0047AnalogTape::Tape tape;
    QVL0047GainTrack gainTrack;
    QVLAudioBuffer<double> work;
};

/** The converter pair alone, as the HQ kernels run it: double to float, up, down, back. */
class ConverterSecond
{
public:
    ConverterSecond()
        : wrapper(kBlock, kRate, kChannels, kChannels), high(kChannels, wrapper.maxHighRateBlock()), work(kChannels, kBlock)
    {
    }

    void second()
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            for (uint32_t c = 0; c < kChannels; ++c)
                for (uint32_t i = 0; i < kBlock; ++i)
                    work.channels[c][i] = testSample(c, i);
            QVL0056DSP::SatOversampling<float>::toFloat(work, high, kBlock);
            uint32_t const m = wrapper.upsample(high, kBlock);
            wrapper.downsample(high, m);
            QVL0056DSP::SatOversampling<float>::toDouble(high, work, kBlock);
        }
        benchsupport::keep(work.channels[0][0]);
    }

    QVL0056DSP::SatOversampling<float> wrapper;
    QVLAudioBuffer<float> high;
    QVLAudioBuffer<double> work;
};

/** Calf's tape simulator on the same stereo audio, at its defaults with the noise on. */
class CalfSecond
{
public:
    CalfSecond() : peer("http://calf.sourceforge.net/plugins/TapeSimulator", kRate, kBlock) {}

    void second()
    {
        auto& in = peer.inputs();
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            for (uint32_t c = 0; c < kChannels; ++c)
                for (uint32_t i = 0; i < kBlock; ++i)
                    in[c][i] = static_cast<float>(testSample(c, i));
            peer.run(kBlock);
        }
        benchsupport::keep(peer.outputs()[0][0]);
    }

    testsupport::LilvPeer peer;
};

void BM_tapeStage(benchmark::State& state)
{
    std::unique_ptr<CalfSecond> calf;
    try
    {
        calf = std::make_unique<CalfSecond>();
    }
    catch (std::exception const& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    bool const oversample = state.range(0) != 0;
    TapeSecond own(oversample);
    for (auto _ : state)
        own.second();

    constexpr int calls = 3;
    double const ownNs = benchsupport::nanosecondsPerCall([&] { own.second(); }, calls);
    double const audioNs = kBlocksPerSecond * kBlock / kRate * 1e9;
    state.counters["realtime_factor"] = audioNs / ownNs;

    ConverterSecond converters;
    double const convertersNs = benchsupport::nanosecondsPerCall([&] { converters.second(); }, calls);
    state.counters["vs_converter_pair"] = ownNs / convertersNs;

    double const calfNs = benchsupport::nanosecondsPerCall([&] { calf->second(); }, calls);
    state.counters["vs_calf_tape"] = ownNs / calfNs;
}

BENCHMARK(BM_tapeStage)->ArgName("hq")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace tape_bench
