#pragma once

// Shared by the opto, filter-stage and emphasis tests: module configurations,
// block-wise runs of whole signals, and magnitudes measured from impulse
// responses.

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/core/QVLResetter.h"
#include "tests/support/SignalMeasures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace stagetest
{

inline QVLAudioConfigM makeConfig(double rate, uint32_t blockSize = 512, uint32_t channels = 2)
{
    return QVLAudioConfigM{blockSize, rate, std::make_shared<QVLResetter>(), channels};
}

/**
    Runs a signal through `process(buffer, n)` in blocks of blockSize: the same
    input on every channel; returns every channel's output.
*/
template <typename Process>
std::vector<std::vector<double>> runChannels(std::vector<std::vector<double>> const& input, uint32_t blockSize,
                                             Process&& process)
{
    auto const channels = static_cast<uint32_t>(input.size());
    std::size_t const length = input[0].size();
    QVLAudioBuffer<double> buffer(channels, blockSize);
    std::vector<std::vector<double>> output(channels, std::vector<double>(length));
    for (std::size_t start = 0; start < length; start += blockSize)
    {
        auto const n = static_cast<uint32_t>(std::min<std::size_t>(blockSize, length - start));
        for (uint32_t c = 0; c < channels; ++c)
            std::copy_n(input[c].data() + start, n, buffer.channels[c]);
        process(buffer, n);
        for (uint32_t c = 0; c < channels; ++c)
            std::copy_n(buffer.channels[c], n, output[c].data() + start);
    }
    return output;
}

/** The same signal on `channels` channels; returns channel 0's output. */
template <typename Process>
std::vector<double> run(std::vector<double> const& input, uint32_t channels, uint32_t blockSize, Process&& process)
{
    return runChannels(std::vector<std::vector<double>>(channels, input), blockSize, process)[0];
}

/** Silence, then a unit impulse at sample `settle`: after the settling time, an impulse response of `length` samples. */
template <typename Process>
std::vector<double> impulseResponseAfter(std::size_t settle, std::size_t length, uint32_t channels, uint32_t blockSize,
                                         Process&& process)
{
    std::vector<double> input(settle + length, 0.0);
    input[settle] = 1.0;
    auto const output = run(input, channels, blockSize, process);
    return std::vector<double>(output.begin() + static_cast<std::ptrdiff_t>(settle), output.end());
}

using measures::magnitudeDb;

/** count frequencies spaced evenly in log frequency from low to high. */
inline std::vector<double> logFrequencies(double low, double high, int count)
{
    std::vector<double> f(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        f[static_cast<std::size_t>(i)] = low * std::pow(high / low, static_cast<double>(i) / (count - 1));
    return f;
}

} // namespace stagetest
