#pragma once

#include "product/tape/QVL0047AmountGain.h"
#include "vector/QVLArray.h"
#include "dsp/filters/QVLBiquad.h"
#include "dsp/smoothing/QVLEasingFloat.h"

#include <cstdint>

namespace QVL0047AnalogTube
{

class Dynamics;

/**
    The bias of voicings 0 to 7 (audio thread; built with the stage): the
    offset added in front of the curves and the DC that offset produces at
    the curve outputs, which the stage subtracts again. The DC is computed by
    running the bias alone through the same path as the signal; it is
    recomputed while the bias moves and frozen once it has settled.
*/
class BiasOffset
{
public:
    /** Throws std::bad_alloc. */
    BiasOffset(uint32_t blockSize, double sampleRate);

    /** The curves and scale of the voicing the DC is computed for. */
    struct Path
    {
        double const* curveA;
        double const* curveB;
        double biasScale;
    };

    /**
        Recomputes dcA and dcB for n samples while the amount gain moves or a
        voicing change asked for it (call after computeBoost); otherwise the
        last values stand. Uses the dynamics' bias envelope and channel 0 gains.
    */
    void updateCompensation(Path const& path, Dynamics& dynamics, uint32_t n) noexcept;

    /** y -= the DC of curve A (or of curve B); per sample while it is being recomputed. */
    void subtractA(double* y, uint32_t n) const noexcept;
    void subtractB(double* y, uint32_t n) const noexcept;

    QVL0047AmountGain amountGain;
    QVLArray<double> work;
    QVLArray<double> workB;
    QVLArray<double> dcA;
    QVLArray<double> dcB;
    /** A copy of the voicing's pre-emphasis for the bias-only signal. */
    QVLBiquad<double> sideFilter;
    bool dirty = false;
    double lastDcA = 0.0;
    double lastDcB = 0.0;

private:
    void subtract(double const* dc, double last, double* y, uint32_t n) const noexcept;
};

} // namespace QVL0047AnalogTube
