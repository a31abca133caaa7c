#pragma once

#include "engine/host/QVLAbstractDSP.h"
#include "dsp/buffers/QVLDelay.h"
#include "engine/host/QVLPublicDSP.h"
#include "vector/vQVL.h"
#include "tests/support/SignalMeasures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

/** Settings and records shared by the engines that one test builds (any thread). */
struct TestEngineOptions
{
    /** Own latency of the engine built at the host rate, and of the one built with a factor. */
    uint32_t hostRateLatency = 0;
    uint32_t hqLatency = 0;
    float gain = 1.0f;
    /** With a factor of 2 or more and a latency that is not a multiple of it, pad with a latency sanitizer. */
    bool sanitize = false;
    std::atomic<bool> throwAtHostRate{false};
    std::atomic<bool> throwWithFactor{false};
    /** An engine answers latencyWithFactor() with the latency an engine built with that factor has. */
    bool knowsHqLatency = false;
    /** The next block leaves the engine's state broken: it puts out NaN until it is reset. */
    std::atomic<bool> breakState{false};

    std::atomic<int> built{0};
    std::atomic<int> alive{0};
    std::mutex mutex;
    std::vector<std::thread::id> builtOn;
    std::vector<std::thread::id> destroyedOn;
};

/**
    An engine that delays its input by its latency and scales it (thread of its
    host). Mono input reaches every output channel.
*/
class TestEngine : public QVLAbstractDSP
{
public:
    TestEngine(HostConfig const& c, uint32_t factor, std::shared_ptr<TestEngineOptions> o)
        : QVLAbstractDSP(c, factor, dspParameterDescriptors.data(), 48, 1, 12, [](uint32_t, float v) { return std::round(v); },
                         nullptr),
          options(std::move(o)), scratch(static_cast<uint32_t>(c.numOutputChannels), blockSize)
    {
        if (factor == 0 ? options->throwAtHostRate.load() : options->throwWithFactor.load())
            throw std::runtime_error("Analog Tape latencies must match.");
        uint32_t const own = factor == 0 ? options->hostRateLatency : options->hqLatency;
        delayAmount = own;
        delay.prepare(scratch.numChannels, blockSize, own);
        uint32_t pad = 0;
        if (options->sanitize && factor >= 2 && own % factor != 0)
        {
            pad = own % factor;
            latencySanitizer = std::make_unique<QVLLatencySanitizer<float>>(config, factor);
            latencySanitizer->latencyPad = pad;
        }
        if (!latencySet)
        {
            latencySamples = own + pad;
            latencySet = true;
        }
        ++options->built;
        ++options->alive;
        std::lock_guard<std::mutex> lock(options->mutex);
        options->builtOn.push_back(std::this_thread::get_id());
    }

    ~TestEngine() override
    {
        --options->alive;
        std::lock_guard<std::mutex> lock(options->mutex);
        options->destroyedOn.push_back(std::this_thread::get_id());
    }

    void process(QVLAudioBuffer<float> const* input, QVLAudioBuffer<float>* output, QVLAudioBuffer<float> const*,
                 uint32_t n, bool) noexcept override
    {
        if (n == 0)
            return;
        broken = broken || options->breakState.exchange(false);
        scratch.copyFrom(*input, n);
        delay.write(scratch, n);
        for (uint32_t c = 0; c < output->numChannels; ++c)
        {
            delay.read(delayAmount, output->channels[c], n);
            vQVL_currentSIMD->vsMul(output->channels[c], options->gain, output->channels[c], n);
            if (broken)
                vQVL_vFill(output->channels[c], std::numeric_limits<float>::quiet_NaN(), n);
        }
    }

    void reset() noexcept override
    {
        broken = false;
        delay.clear();
        QVLAbstractDSP::reset();
    }

    void markForReset() noexcept override { ++resetMarks; }

    std::optional<Latency> latencyWithFactor(uint32_t factor) const override
    {
        if (!options->knowsHqLatency || factor == 0)
            return std::nullopt;
        uint32_t const own = options->hqLatency;
        uint32_t const pad = options->sanitize && factor >= 2 ? own % factor : 0;
        return Latency{static_cast<int32_t>(own + pad), true};
    }

    std::shared_ptr<TestEngineOptions> options;
    QVLAudioBuffer<float> scratch;
    QVLDelay<float> delay;
    uint32_t delayAmount = 0;
    int resetMarks = 0;
    bool broken = false;
};

inline QVLPublicDSP::EngineFactory testEngineFactory(std::shared_ptr<TestEngineOptions> options)
{
    return [options](QVLAbstractDSP::HostConfig const& c, uint32_t factor) -> std::shared_ptr<QVLAbstractDSP> {
        return std::make_shared<TestEngine>(c, factor, options);
    };
}

inline QVLAbstractDSP::HostConfig testConfig(double sampleRate = 48000.0, int32_t inputs = 2, int32_t outputs = 2,
                                             int32_t maxBlock = 64)
{
    QVLAbstractDSP::HostConfig c;
    c.maxBlockSize = maxBlock;
    c.sampleRate = sampleRate;
    c.numInputChannels = inputs;
    c.numOutputChannels = outputs;
    c.inputChannelTypes.assign(static_cast<size_t>(inputs), 0);
    return c;
}

/** Planar multichannel signal with a buffer view over it (test thread). */
struct Signal
{
    Signal(uint32_t channels, size_t length) : data(channels, std::vector<float>(length, 0.0f)) {}

    /** A view of samples [offset, offset + n) of every channel. */
    QVLAudioBuffer<float> view(size_t offset = 0)
    {
        QVLAudioBuffer<float> b(static_cast<uint32_t>(data.size()));
        for (size_t c = 0; c < data.size(); ++c)
            b.channels[c] = data[c].data() + offset;
        return b;
    }

    size_t length() const { return data.empty() ? 0 : data[0].size(); }

    std::vector<std::vector<float>> data;
};

/** Sine of frequency f (Hz) and amplitude a, channel c shifted in phase by c. */
inline Signal sineSignal(uint32_t channels, size_t length, double sampleRate, double f = 997.0, float a = 0.5f)
{
    Signal s(channels, length);
    for (uint32_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < length; ++i)
            s.data[c][i] = a * static_cast<float>(std::sin(2.0 * M_PI * f * static_cast<double>(i) / sampleRate + c));
    return s;
}

/** Runs input through host in blocks of blockSize, calling beforeBlock(offset) first; returns the output. */
template <typename BeforeBlock>
Signal runHost(QVLPublicDSP& host, Signal& input, uint32_t outputs, uint32_t blockSize, BeforeBlock beforeBlock)
{
    Signal output(outputs, input.length());
    for (size_t offset = 0; offset < input.length(); offset += blockSize)
    {
        beforeBlock(offset);
        auto const n = static_cast<uint32_t>(std::min<size_t>(blockSize, input.length() - offset));
        auto in = input.view(offset);
        auto out = output.view(offset);
        host.process(in, out, n, false);
    }
    return output;
}

inline Signal runHost(QVLPublicDSP& host, Signal& input, uint32_t outputs, uint32_t blockSize)
{
    return runHost(host, input, outputs, blockSize, [](size_t) {});
}

/** Largest absolute difference between two samples in a row of any channel, over [begin, end). */
inline float largestStep(Signal const& s, size_t begin, size_t end)
{
    float largest = 0.0f;
    for (auto const& channel : s.data)
        largest = std::max(largest, measures::largestStep(channel, begin, end));
    return largest;
}
