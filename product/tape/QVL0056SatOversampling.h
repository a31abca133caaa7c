#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/buffers/QVLDelay.h"
#include "dsp/resampling/QVLSRCPair.h"

#include <cstdint>

namespace QVL0056DSP
{

/**
    Runs a saturator at a high internal rate (audio thread; built with its
    owner on the thread that builds DSPs): a converter pair from the base rate
    up to about 705.6 kHz and back, and a delay that holds the owner's dry
    signal back by the pair's latency so that dry and processed stay aligned.

    Per block of n samples the owner calls toFloat() into a high-rate buffer,
    upsample(), saturates the returned number of samples, downsample(),
    toDouble() back, and delayDry() on its dry signal. A block that accepts()
    refuses is not saturated at all: the owner hands it to passDry(), so that
    it leaves as dry signal with the same delay as every other block.
    Everything is sized at construction; nothing allocates afterwards.
*/
template <typename T>
class SatOversampling
{
public:
    /**
        Converters for converterChannels channels and a dry delay for
        delayChannels, for blocks of up to blockSize base-rate samples.
        Throws std::bad_alloc, or the converters' set-up errors.
    */
    SatOversampling(uint32_t blockSize, double sampleRate, uint32_t converterChannels, uint32_t delayChannels);

    /** The power of two that brings sampleRate nearest to 705.6 kHz from below or above; 1 from 705.6 kHz up. */
    static uint32_t factorFor(double sampleRate) noexcept;

    /** The round trip's delay in base-rate samples. */
    uint32_t latency() const noexcept { return converters.latency; }
    /** The largest high-rate block: the size of the owner's high-rate buffers. */
    uint32_t maxHighRateBlock() const noexcept { return converters.upConverter.maxDestLength; }

    /**
        Converts n samples to T, channel to channel for equal counts, one source
        channel into every destination channel, otherwise as many as both have.
    */
    static void toFloat(QVLAudioBuffer<double> const& source, QVLAudioBuffer<T>& destination, uint32_t n) noexcept;
    /** The way back, with the same channel mapping. */
    static void toDouble(QVLAudioBuffer<T> const& source, QVLAudioBuffer<double>& destination, uint32_t n) noexcept;

    /** Converts n base-rate samples up in place; returns the high-rate count, or 0 when the block was skipped. */
    uint32_t upsample(QVLAudioBuffer<T>& buffer, uint32_t n) noexcept;
    /** Converts m high-rate samples down in place; returns the base-rate count, or 0 when skipped. */
    uint32_t downsample(QVLAudioBuffer<T>& buffer, uint32_t m) noexcept;

    /** Replaces the first n samples of every channel of dry by the samples `latency` earlier. */
    void delayDry(QVLAudioBuffer<double>& dry, uint32_t n) noexcept;

    /**
        Whether both converters are set up for a block of n base-rate samples
        (n within the up-converter's largest block, factor · n within the
        down-converter's). upsample() and downsample() skip what this refuses.
    */
    bool accepts(uint32_t n) const noexcept;

    /**
        A block that accepts() refused: dry goes through the delay like every
        block, and both converters restart from their resting values, since
        they never saw this block. The processed path then resumes `latency`
        samples after the dry one, in step with it, instead of replaying the
        block before the refused one.
    */
    void passDry(QVLAudioBuffer<double>& dry, uint32_t n, float upResting, float downResting) noexcept;

    /** Silence in both converters and in the dry delay. */
    void reset() noexcept;

    uint32_t factor;
    QVLSRCPair converters;
    QVLDelay<double> dryDelay;
};

extern template class SatOversampling<float>;

} // namespace QVL0056DSP
