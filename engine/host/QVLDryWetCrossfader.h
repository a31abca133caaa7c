#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/switching/QVLCrossfaded.h"
#include "dsp/buffers/QVLDelay.h"

#include <cstdint>
#include <memory>

/**
    The DSP host's dry path and on/off crossfade (built with the host; used on
    the audio thread). The host feeds the dry input into `mDry` or `mDelay`
    before processing, requests the state with mCrossfade.setState and moves it
    with mCrossfade.advance once per block; process then mixes the processed
    output with the dry signal delayed by the engine's latency. State true is
    processed, false dry; a fade lasts 50 ms.
*/
class QVLDryWetCrossfader
{
public:
    /** Allocates the dry buffer and, for a non-zero maxDelay, the delay line. Throws std::bad_alloc. */
    QVLDryWetCrossfader(uint32_t numChannels, uint32_t maxBlockSize, double sampleRate, uint32_t maxDelay);

    /** Mixes n samples of output with the dry signal read delay samples back (delay ≤ mMaxDelay). */
    void process(QVLAudioBuffer<float>& output, uint32_t n, uint32_t delay) noexcept;

    uint32_t mNumChannels;
    /** Capacity of the dry delay in host samples; no delay line when 0. */
    uint32_t mMaxDelay;
    QVLAudioBuffer<float> mDry;
    QVLCrossfaded<float, bool> mCrossfade;
    std::unique_ptr<QVLDelay<float>> mDelay;

private:
    void readDry(QVLAudioBuffer<float>& destination, uint32_t n, uint32_t delay) noexcept;
};
