#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadM.h"

#include <cstdint>

namespace QVL0056DSP
{

/**
    The harmonic-distortion companion of a saturator (audio thread): a
    compressed, full-wave rectified and 20 Hz high-passed copy of a signal,
    which the product DSP adds into its VU meter source.

    process() leaves one channel's result in `output`; the owner reads it
    after the call. Not a registered module: the owner calls reset().

    Only the drive meter reads the result, so an owner whose meter is not
    shown switches it off with setWanted(false) and process() does nothing;
    switched on again it starts from cleared state, as after reset().
*/
class THD
{
public:
    /** Filters and output storage for blocks of up to blockSize samples; throws std::bad_alloc. */
    THD(uint32_t blockSize, uint32_t numChannels, double sampleRate);

    /** output[channel] = scale × |HP20(input)|^(1/√2) over n samples, while wanted. */
    void process(double const* input, uint32_t channel, uint32_t n) noexcept;

    /** Whether process() computes anything; turning it on clears the state (audio thread). */
    void setWanted(bool wanted) noexcept;
    bool isWanted() const noexcept { return mWanted; }

    /** Clears every channel's filter state and output. */
    void reset() noexcept;

    /** Zeroes the first n samples of every output channel: nothing saturated in this block. */
    void silence(uint32_t n) noexcept;

    /** −12 dB. */
    float scale = 0.25118864f;
    QVLAudioBuffer<float> output;
    /** Second-order Butterworth high-pass at 20 Hz, one per channel. */
    QVLBiquadM<float> highPass;

private:
    bool mWanted = true;
};

} // namespace QVL0056DSP
