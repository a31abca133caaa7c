#pragma once

// The blocks a machine kernel shares with the tape, built the way the tape
// builds them, and a driver that feeds a kernel its parameters and blocks.

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquad.h"
#include "dsp/filters/QVLVSButterworth.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "product/tape/QVLParameterRecord.h"
#include "dsp/core/QVLResetter.h"
#include "product/tape/SharedProcessData.h"
#include "vector/QVLMathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tapetest
{

struct SharedBlocks
{
    SharedBlocks(uint32_t blockSize, double sampleRate, uint32_t channels)
        : config{blockSize, sampleRate, std::make_shared<QVLResetter>(), channels},
          driveCompensation(std::make_shared<QVLEasingFloat<double>>(QVLAudioConfig{blockSize, sampleRate, nullptr}))
    {
        driveCompensation->jumpTo(1.0);
        driveCompensation->process(blockSize);
        parameters[0].write(1.0f);
        parameters[1].write(-std::numeric_limits<float>::infinity());
        parameters[2].write(0.0f);
        parameters[3].write(0.0f);
        parameters[4].write(1.0f);
        parameters[5].write(60.0f);
        shared.thd = std::make_unique<QVL0056DSP::THD>(blockSize, channels, sampleRate);
        shared.dynamics = std::make_unique<QVL0047AnalogTape::LevelDynamics>(sampleRate, blockSize, channels);
        shared.noise = std::make_unique<QVL0047AnalogTape::TapeNoise>(config, &parameters, driveCompensation);
        shared.width = std::make_unique<QVL0047AnalogTape::TapeWidth>(config);
    }

    /** What the tape does between blocks for the noise block. */
    void advance(uint32_t n)
    {
        shared.noise->updateLevels();
        shared.noise->updateMainsFrequency();
        shared.noise->advanceGains(n);
        clearParameterFlags(parameters);
    }

    QVLAudioConfigM config;
    std::shared_ptr<QVLEasingFloat<double>> driveCompensation;
    QVLParameterMap parameters;
    QVL0047AnalogTape::SharedProcessData shared;
};

/** Sets a kernel's mode the way the tape's take-over does: mode record, then reset. */
template <typename Kernel>
void takeOver(Kernel& kernel, int mode, float amount, float mix, float bias = 0.0f)
{
    kernel.setParameter(0, amount);
    kernel.setParameter(3, bias);
    kernel.setParameter(4, mix);
    kernel.setParameter(2, static_cast<float>(mode));
    kernel.reset();
}

/** One setting of a kernel in a table of cases. */
struct KernelCase
{
    const char* name;
    int mode;
    float amount;
    float mix;
    float bias = 0.0f;
};

inline void PrintTo(KernelCase const& c, std::ostream* os)
{
    *os << c.name;
}

/** The case's name as the test's name. */
inline std::string caseName(::testing::TestParamInfo<KernelCase> const& info)
{
    return info.param.name;
}

/** Zeroes the first n samples of every channel. */
inline void silence(QVLAudioBuffer<double>& buffer, uint32_t n)
{
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        std::fill_n(buffer.channels[c], n, 0.0);
}

/** Runs one block through a kernel after the noise block's per-block steps, as the tape does. */
template <typename Kernel>
void runBlock(Kernel& kernel, SharedBlocks& blocks, QVLAudioBuffer<double>& buffer, uint32_t n)
{
    blocks.advance(n);
    kernel.process(buffer, n, blocks.shared);
}

/** Takes the case's settings over and runs one silent block, in which the kernel takes them up. */
template <typename Kernel>
void start(Kernel& kernel, SharedBlocks& blocks, QVLAudioBuffer<double>& buffer, KernelCase const& c)
{
    takeOver(kernel, c.mode, c.amount, c.mix, c.bias);
    silence(buffer, buffer.numSamples);
    runBlock(kernel, blocks, buffer, buffer.numSamples);
}

/** The machine equaliser passes the signal untouched once it has faded over to a flat response. */
template <typename Kernel>
void flattenEqualiser(Kernel& kernel)
{
    std::vector<double> const flat(kernel.mResponse.size(), 0.0);
    kernel.mMachineEq.setResponse(flat.data());
}

/** Runs `count` silent blocks. */
template <typename Kernel>
void runSilence(Kernel& kernel, SharedBlocks& blocks, QVLAudioBuffer<double>& buffer, int count)
{
    for (int b = 0; b < count; ++b)
    {
        silence(buffer, buffer.numSamples);
        runBlock(kernel, blocks, buffer, buffer.numSamples);
    }
}

/** The largest deviation of a run from its reference and where it lay. */
struct WorstDeviation
{
    void note(double actual, double expected, size_t at)
    {
        // A NaN on either side counts as the worst.
        if (double const e = std::fabs(actual - expected); !(e <= worst))
        {
            worst = e;
            worstAt = at;
        }
    }

    double worst = 0.0;
    size_t worstAt = 0;
};

/**
    Feeds a signal through a kernel in blocks, channel 0 as it is and every
    other channel at half level, inverted, and fills a buffer of the same
    shape with the same input for `reference(expected, n)` to turn into what
    the kernel should give; returns the worst deviation over all channels.
*/
template <typename Kernel, typename Reference>
WorstDeviation compareBlocks(Kernel& kernel, SharedBlocks& blocks, std::vector<double> const& signal,
                             Reference&& reference)
{
    uint32_t const blockSize = blocks.config.blockSize;
    uint32_t const channels = blocks.config.numChannels;
    QVLAudioBuffer<double> buffer(channels, blockSize);
    QVLAudioBuffer<double> expected(channels, blockSize);
    WorstDeviation deviation;
    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        auto const n = static_cast<uint32_t>(std::min<size_t>(blockSize, signal.size() - start));
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < n; ++i)
                buffer.channels[c][i] = expected.channels[c][i] = (c == 0 ? 1.0 : -0.5) * signal[start + i];
        runBlock(kernel, blocks, buffer, n);
        reference(expected, n);
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < n; ++i)
                deviation.note(buffer.channels[c][i], expected.channels[c][i], start + i);
    }
    return deviation;
}

/**
    Sine bursts at 0.1, 0.7 and 2.0 (997 Hz at 48 kHz) with silence between
    them, a step up to 1.5 and down to −0.4, then silence: levels on both
    sides of the curves' knees, their extrapolated ends and exact zeros.
*/
inline std::vector<double> probeSignal(double sampleRate)
{
    std::vector<double> s;
    for (double level : {0.1, 0.7, 2.0})
    {
        for (int i = 0; i < 4800; ++i)
            s.push_back(level * std::sin(2.0 * QVLMath::kPi * 997.0 * i / sampleRate));
        s.insert(s.end(), 1200, 0.0);
    }
    s.insert(s.end(), 2400, 1.5);
    s.insert(s.end(), 2400, -0.4);
    s.insert(s.end(), 2400, 0.0);
    return s;
}

/**
    A reference model's linear filter: one cascade per channel designed from
    filter descriptions by the library's designer, without crossfades (the
    design applies from the first sample).
*/
class ReferenceCascade
{
public:
    ReferenceCascade(uint32_t blockSize, double sampleRate, uint32_t channels, std::vector<QVLFilterSpec> const& specs)
    {
        for (uint32_t c = 0; c < channels; ++c)
        {
            auto& cascade = cascades.emplace_back(std::make_unique<QVLBiquad<double>>(
                QVLAudioConfig{blockSize, sampleRate, std::make_shared<QVLResetter>()},
                static_cast<unsigned int>(std::max<size_t>(specs.size(), 1) * 2), false));
            cascade->setFilterSpecs(specs.data(), specs.size());
        }
    }

    void process(double* x, uint32_t channel, uint32_t n) { cascades[channel]->process(x, n); }

private:
    std::vector<std::unique_ptr<QVLBiquad<double>>> cascades;
};

/** A reference model's fractional-order Butterworth high-pass, settled at one corner and order. */
class ReferenceLowCut
{
public:
    ReferenceLowCut(uint32_t blockSize, double sampleRate, uint32_t channels, unsigned int maxOrder, double hz,
                    double order)
        : filter(QVLAudioConfigM{blockSize, sampleRate, std::make_shared<QVLResetter>(), channels}, maxOrder)
    {
        filter.setFrequencyAndOrder(hz, order);
    }

    /** Call for channel 0 first in every block, as the filter asks. */
    void process(double* x, uint32_t channel, uint32_t n) { filter.processChannel(x, channel, n); }

private:
    QVLVSButterworth<double> filter;
};

} // namespace tapetest
