#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "vector/QVLSIMD.h"

#include <cmath>
#include <cstdint>
#include <limits>

// A smoothed gain applied to a block (audio thread): per sample while it
// moves, as one scalar once it has settled, and not at all when that scalar
// is the neutral 1. The easing must have been advanced for this block.

inline void multiplyByEasedGain(QVLEasingFloat<double> const& gain, QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    if (gain.isEasing())
    {
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            vQVL_currentSIMD->vMul(gain.block.data(), buffer.channels[c], n);
    }
    else if (gain.output != 1.0)
    {
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            vQVL_currentSIMD->vsMul(buffer.channels[c], gain.output, buffer.channels[c], n);
    }
}

inline void divideByEasedGain(QVLEasingFloat<double> const& gain, QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    if (gain.isEasing())
    {
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            vQVL_currentSIMD->vDiv(buffer.channels[c], gain.block.data(), buffer.channels[c], n);
    }
    else if (gain.output != 1.0)
    {
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            vQVL_currentSIMD->vsDiv(buffer.channels[c], gain.output, buffer.channels[c], n);
    }
}

/**
    A new target that the easing reaches in the given time whatever the size
    of the move (at once for 0 ms): range and step are set from the distance
    still to go.
*/
inline void retarget(QVLEasingFloat<double>& easing, double target, double milliseconds, double rampTime) noexcept
{
    if (target != easing.current)
    {
        double const range = std::abs(target - easing.current);
        easing.setRange(range);
        easing.setMaxStep(milliseconds == 0.0 ? std::numeric_limits<double>::infinity()
                                              : range * 1000.0 / milliseconds / easing.sampleRate);
    }
    easing.setTarget(target, rampTime);
}
