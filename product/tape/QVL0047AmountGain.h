#pragma once

#include "vector/QVLArray.h"
#include "dsp/smoothing/QVLEasingFloat.h"

#include <cstdint>

/**
    The bias offset of a saturator (audio thread): adds an eased DC offset in
    front of its transfer curve and gives the level boost that goes with that
    offset, up to +3 dB at full amount.

    Per block the owner advances its level easing, calls computeBoost() (which
    advances this block's own easings) and then process(). The owner sets the
    amount's target, may set low and high, and restarts the fade when its
    stage resets.
*/
class QVL0047AmountGain
{
public:
    /** Easings and scratch for blocks of up to blockSize samples; throws std::bad_alloc. */
    QVL0047AmountGain(uint32_t blockSize, double sampleRate);

    /**
        Advances amount and fade by n samples and returns the boost: per sample
        (boostIsPerSample) while amount, fade or level moves, otherwise one value
        in element 0. level (0 … 1, read but not advanced) scales the boost.
    */
    double const* computeBoost(QVLEasingFloat<double> const& level, uint32_t n) noexcept;

    /** signal += low + (high − low) × amount, faded in by fade. */
    void process(double* signal, uint32_t n) noexcept;

    /** Fades the offset in again from 0, as after construction. */
    void restartFade() noexcept;

    /** 10^(3/20): the boost at full amount and level. */
    static constexpr double kFullBoost = 1.412537544622754;

    bool boostIsPerSample = false;
    /** Bias amount 0 … 1. */
    QVLEasingFloat<double> amount;
    /** Fade-in of the offset 0 … 1. */
    QVLEasingFloat<double> fade;
    QVLArray<double> boost;
    QVLArray<double> offset;
    /** Offset at amount 0. */
    double low = 0.0;
    /** Offset at amount 1. */
    double high = 1.0;
};
