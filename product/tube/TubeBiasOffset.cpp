/*
 * Runs the bias alone through gain, pre-emphasis, dynamics and curves to find the DC it causes,
 * then takes that DC off the curve outputs. The dirty flag links the two halves: while it is set,
 * subtraction reads the per-sample arrays, otherwise the last value of each. Compensation must
 * therefore be updated before a block is subtracted.
 */
#include "product/tube/TubeBiasOffset.h"

#include "vector/QVLSIMD.h"
#include "product/tube/TubeCurves.h"
#include "product/tube/TubeDynamics.h"
#include "vector/vQVL.h"

#include <cmath>

namespace QVL0047AnalogTube
{

namespace
{

// Change per sample below which the compensation counts as settled.
constexpr double kSettled = 1e-6;

void lookUp(double const* curve, double* x, uint32_t n) noexcept
{
    vQVL_currentSIMD->vTabiExtrp(x, kTubeCurveScale, kTubeCurveCentre, curve, kTubeCurveUsedPoints, x, n);
}

} // namespace

BiasOffset::BiasOffset(uint32_t blockSize, double sampleRate)
    : amountGain(blockSize, sampleRate),
      work(blockSize, true),
      workB(blockSize, true),
      dcA(blockSize, true),
      dcB(blockSize, true),
      sideFilter(QVLAudioConfig{blockSize, sampleRate, nullptr}, 4, false)
{
}

void BiasOffset::updateCompensation(Path const& path, Dynamics& dynamics, uint32_t n) noexcept
{
    if (!amountGain.boostIsPerSample && !dirty)
        return;
    // Set even when only the gain moved, so at least one more block is computed after it stops and
    // the filter and envelope can settle.
    dirty = true;

    double* a = dcA.data();
    double* b = dcB.data();
    vQVL_currentSIMD->vClr(a, n);
    amountGain.process(a, n);
    if (path.biasScale != 1.0)
        vQVL_currentSIMD->vsMul(a, path.biasScale, a, n);
    // Curve B gets the bias without pre-emphasis, so the copy has to come before the filter.
    vQVL_vCopy(a, b, n);
    sideFilter.process(a, n);

    // This overwrites the shared level buffer and channel 0's gains, so gains for the signal must
    // be computed afterwards.
    dynamics.follow(a, dynamics.biasLevel, n);
    dynamics.computeGains(0, n);

    if (path.curveB != nullptr)
    {
        lookUp(path.curveB, b, n);
        vQVL_currentSIMD->vMul(dynamics.evenGain.channels[0], b, n);
    }
    else
    {
        vQVL_currentSIMD->vClr(b, n);
    }
    vQVL_currentSIMD->vMul(dynamics.preGain.channels[0], a, n);
    lookUp(path.curveA, a, n);
    vQVL_currentSIMD->vMul(dynamics.postGain.channels[0], a, n);

    // Needs n of at least 1. With n = 500, an end value that moved by less than 0.0005 since the
    // previous block counts as settled.
    double const perSample = static_cast<double>(n);
    bool const settled = std::abs(lastDcA - a[n - 1]) / perSample < kSettled
                         && std::abs(lastDcB - b[n - 1]) / perSample < kSettled;
    if (!amountGain.boostIsPerSample && settled)
        dirty = false;
    lastDcA = a[n - 1];
    lastDcB = b[n - 1];
}

void BiasOffset::subtractA(double* y, uint32_t n) const noexcept
{
    subtract(dcA.data(), lastDcA, y, n);
}

void BiasOffset::subtractB(double* y, uint32_t n) const noexcept
{
    subtract(dcB.data(), lastDcB, y, n);
}

void BiasOffset::subtract(double const* dc, double last, double* y, uint32_t n) const noexcept
{
    if (dirty)
        vQVL_currentSIMD->vSub(y, dc, y, n);
    else if (last != 0.0)
        vQVL_currentSIMD->vsAdd(y, -last, y, n);
}

} // namespace QVL0047AnalogTube
