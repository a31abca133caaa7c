#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"

#include <cstdint>

/**
    The chain's running gain change (audio thread): each saturating stage
    multiplies its per-sample output/input magnitude ratio into `gains`, so the
    meters can show what the whole chain did to the level. The product DSP owns
    the records, refills `gains` with 1 at the start of every enabled block
    and reads them afterwards.
*/
struct QVL0047GainTrack
{
    /** Scratch and gains for blocks of up to blockSize samples; throws std::bad_alloc. */
    QVL0047GainTrack(uint32_t blockSize, uint32_t numChannels);

    /**
        gains[channel][i] *= |processed[i]| / |reference[i]| for i < n, in
        single precision. Both magnitudes are floored at kMagnitudeFloor, so
        silence on both sides leaves the gain as it is.
    */
    void accumulateRatio(double const* processed, double const* reference, uint32_t n, uint32_t channel) noexcept;

    /** Two single-precision steps above the float nearest to 1e-6. */
    static constexpr float kMagnitudeFloor = 1.0000002e-6f;

    QVLArray<float> processedMagnitudes;
    QVLArray<float> referenceMagnitudes;
    QVLAudioBuffer<float> gains;
    bool enabled = false;
};
