// Sample-rate conversion round trips (base rate up and back down) over one
// second of stereo audio at 44.1 kHz in blocks of 512: the DSP host's 2×
// double converters at quality 0 (132 dB) and the 16× float pair at quality 8
// (100 dB). Figures: CPU time per second of audio, and the ratio to libsoxr
// (precision and band edges set to the same attenuation and pass band, one
// thread; at 16× its pass band ends at 0.52 instead of 0.45, the widest
// transition it accepts) and to libsamplerate (its sinc converter nearest in attenuation:
// best quality, about 145 dB, against quality 0; fastest, about 97 dB, against
// quality 8), each making the same round trip in the same run.

#include "bench/BenchSupport.h"

#include "dsp/resampling/QVLSRC.h"
#include "dsp/resampling/QVLSRCPair.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace converter_bench {

namespace
{

constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 512;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kBlocksPerSecond = 86; // 86 × 512 = 44032 samples: one second to 0.2 %

/** A stereo block of a sine pair, the same every call. */
QVLAudioBuffer<float> testBlock()
{
    QVLAudioBuffer<float> block(kChannels, kBlock);
    for (uint32_t i = 0; i < kBlock; ++i)
    {
        block.channels[0][i] = static_cast<float>(0.5 * std::sin(0.05 * i));
        block.channels[1][i] = static_cast<float>(0.5 * std::sin(0.13 * i));
    }
    return block;
}

/** Our round trip: converters as the owners use them. */
template <typename T>
class OwnRoundTrip
{
public:
    OwnRoundTrip(QVLSRC<T>& upConverter, QVLSRC<T>& downConverter)
        : up(upConverter), down(downConverter), base(testBlock()), work(kChannels, down.maxDestLength), high(kChannels, up.maxDestLength)
    {
    }

    void second()
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            uint32_t upCount = 0, downCount = 0;
            up.processSrc(base, kBlock, high, &upCount);
            down.processSrc(high, upCount, work, &downCount);
        }
        benchsupport::keep(work.channels[0][0]);
    }

private:
    QVLSRC<T>& up;
    QVLSRC<T>& down;
    QVLAudioBuffer<float> base;
    QVLAudioBuffer<float> work;
    QVLAudioBuffer<float> high;
};

/** libsoxr with split float channels, as our buffers hold them. */
class SoxrRoundTrip
{
public:
    SoxrRoundTrip(uint32_t factor, double attenuationDb, double passbandEnd)
        : factor(factor), base(testBlock()), work(kChannels, kBlock + 64), high(kChannels, factor * kBlock + 64)
    {
        up = make(kRate, kRate * factor, attenuationDb, passbandEnd);
        down = make(kRate * factor, kRate, attenuationDb, passbandEnd);
    }
    ~SoxrRoundTrip()
    {
        soxr_delete(up);
        soxr_delete(down);
    }
    SoxrRoundTrip(SoxrRoundTrip const&) = delete;
    SoxrRoundTrip& operator=(SoxrRoundTrip const&) = delete;

    void second()
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            size_t upDone = 0, downDone = 0;
            soxr_process(up, base.channels.data(), kBlock, nullptr, high.channels.data(), high.numSamples, &upDone);
            soxr_process(down, high.channels.data(), upDone, nullptr, work.channels.data(), work.numSamples, &downDone);
        }
        benchsupport::keep(work.channels[0][0]);
    }

private:
    static soxr_t make(double from, double to, double attenuationDb, double passbandEnd)
    {
        // libsoxr takes transitions of at most half the Nyquist band, so its
        // pass band ends no lower than 0.52 (a slightly harder filter at 16×).
        soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
        quality.precision = attenuationDb / 6.0206;
        quality.stopband_begin = 1.02;
        quality.passband_end = std::max(passbandEnd, quality.stopband_begin - 0.5);
        soxr_io_spec_t const io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        soxr_runtime_spec_t const runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        soxr_t resampler = soxr_create(from, to, kChannels, &error, &io, &quality, &runtime);
        if (error != nullptr)
            throw std::runtime_error(error);
        return resampler;
    }

    uint32_t factor;
    soxr_t up = nullptr;
    soxr_t down = nullptr;
    QVLAudioBuffer<float> base;
    QVLAudioBuffer<float> work;
    QVLAudioBuffer<float> high;
};

/** libsamplerate, which takes interleaved channels. */
class LibsamplerateRoundTrip
{
public:
    LibsamplerateRoundTrip(uint32_t factor, int converter)
        : factor(factor), base(kBlock * kChannels), high(factor * kBlock * kChannels + 256), work((kBlock + 64) * kChannels)
    {
        QVLAudioBuffer<float> block = testBlock();
        for (uint32_t i = 0; i < kBlock; ++i)
            for (uint32_t c = 0; c < kChannels; ++c)
                base[i * kChannels + c] = block.channels[c][i];
        int error = 0;
        up = src_new(converter, kChannels, &error);
        down = src_new(converter, kChannels, &error);
        if (up == nullptr || down == nullptr)
            throw std::runtime_error(src_strerror(error));
    }
    ~LibsamplerateRoundTrip()
    {
        src_delete(up);
        src_delete(down);
    }
    LibsamplerateRoundTrip(LibsamplerateRoundTrip const&) = delete;
    LibsamplerateRoundTrip& operator=(LibsamplerateRoundTrip const&) = delete;

    void second()
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            SRC_DATA upData {base.data(), high.data(), kBlock, static_cast<long>(high.size() / kChannels), 0, 0, 0,
                             static_cast<double>(factor)};
            src_process(up, &upData);
            SRC_DATA downData {high.data(), work.data(), upData.output_frames_gen, static_cast<long>(work.size() / kChannels), 0, 0, 0,
                               1.0 / static_cast<double>(factor)};
            src_process(down, &downData);
        }
        benchsupport::keep(work[0]);
    }

private:
    uint32_t factor;
    SRC_STATE* up = nullptr;
    SRC_STATE* down = nullptr;
    std::vector<float> base;
    std::vector<float> high;
    std::vector<float> work;
};

template <typename Own>
void report(benchmark::State& state, Own& own, uint32_t factor, double attenuationDb, double passbandEnd, int lsrConverter)
{
    for (auto _ : state)
        own.second();

    SoxrRoundTrip soxr(factor, attenuationDb, passbandEnd);
    LibsamplerateRoundTrip lsr(factor, lsrConverter);
    constexpr int calls = 3;
    double const ownNs = benchsupport::nanosecondsPerCall([&] { own.second(); }, calls);
    double const soxrNs = benchsupport::nanosecondsPerCall([&] { soxr.second(); }, calls);
    double const lsrNs = benchsupport::nanosecondsPerCall([&] { lsr.second(); }, calls);
    double const audioNs = kBlocksPerSecond * kBlock / kRate * 1e9;
    state.counters["cpu_per_audio_s"] = ownNs / audioNs;
    state.counters["vs_soxr"] = ownNs / soxrNs;
    state.counters["vs_libsamplerate"] = ownNs / lsrNs;
}

void BM_hostConverters2xQuality0Double(benchmark::State& state)
{
    uint32_t block = kBlock;
    QVLSRC<double> up, down;
    up.setup(&block, nullptr, kChannels, 0, 0, kRate, 2 * kRate);
    uint32_t high = up.maxDestLength;
    down.setup(&high, nullptr, kChannels, 0, 0, 2 * kRate, kRate);
    OwnRoundTrip<double> own(up, down);
    report(state, own, 2, 132.0, 40000.0 / kRate * 0.9771, SRC_SINC_BEST_QUALITY);
}

void BM_pair16xQuality8Float(benchmark::State& state)
{
    QVLSRCPair pair;
    pair.setup(kBlock, kChannels, 16, 8, kRate);
    OwnRoundTrip<float> own(pair.upConverter, pair.downConverter);
    report(state, own, 16, 100.0, 20000.0 / kRate, SRC_SINC_FASTEST);
}

BENCHMARK(BM_hostConverters2xQuality0Double)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pair16xQuality8Float)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace converter_bench
