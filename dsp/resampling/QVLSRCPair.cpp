#include "dsp/resampling/QVLSRCPair.h"

#include <cmath>

void QVLSRCPair::setup(uint32_t blockSize, uint32_t numChannels, uint32_t factor, int32_t quality, double rate)
{
    upConverter = QVLSRC<float>();
    downConverter = QVLSRC<float>();
    latency = 0;
    try
    {
        upConverter.setup(&blockSize, numChannels, quality, rate, rate * factor);
        uint32_t highRateBlock = upConverter.maxDestLength;
        downConverter.setup(&highRateBlock, numChannels, quality, rate * factor, rate);
    }
    catch (...)
    {
        upConverter = QVLSRC<float>();
        downConverter = QVLSRC<float>();
        throw;
    }

    // With L = 2·factor·k + 1 in each direction this is k_up + k_down: the
    // up-converter runs (L − 1)/2 + factor high-rate samples late and the
    // down-converter's alignment takes one base-rate sample back.
    auto const upDelay = static_cast<uint32_t>(std::lround(upConverter.getLatency()));
    auto const downDelay = static_cast<uint32_t>(std::lround(downConverter.getLatency()));
    latency = upDelay / factor + downDelay;
}

void QVLSRCPair::reset(float upPrime, float downPrime) noexcept
{
    upConverter.reset(upPrime);
    downConverter.reset(downPrime);
}
