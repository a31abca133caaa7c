#pragma once

#include "product/tape/QVL0047AmountGain.h"
#include "vector/QVLArray.h"
#include "dsp/filters/QVLBiquad.h"

#include <cstdint>

namespace QVL0047AnalogTube
{

/**
    The bias of the preamp voicing (audio thread; built with the preamp): the
    offset in front of its curve and the DC that offset leaves at the output,
    computed from the offset alone while it moves and then frozen.
*/
class PreampBias
{
public:
    /** Throws std::bad_alloc. */
    PreampBias(uint32_t blockSize, double sampleRate);

    /**
        While active, recomputes the DC for n samples through the preamp curve
        (call after computeBoost); clears `active` once it has settled.
    */
    void updateCompensation(double const* curve, uint32_t curveLength, uint32_t n) noexcept;

    /** y -= the DC; per sample while active. */
    void subtract(double* y, uint32_t n) const noexcept;

    QVL0047AmountGain amountGain;
    QVLArray<double> offset;
    QVLArray<double> residual;
    /** The preamp's two pre-emphasis shelves. */
    QVLBiquad<double> shelves;
    bool active = false;
    double lastBias = 0.0;
};

} // namespace QVL0047AnalogTube
