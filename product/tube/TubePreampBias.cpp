/*
 * Works out the DC that a bias leaves behind the curve by sending the offset alone through the
 * same shelves, split and curve as the audio. subtract relies on the offsets updateCompensation
 * wrote for the same block.
 */
#include "product/tube/TubePreampBias.h"

#include "vector/QVLSIMD.h"
#include "product/tube/TubePreampShape.h"
#include "vector/vQVL.h"

#include <cmath>

namespace QVL0047AnalogTube
{

PreampBias::PreampBias(uint32_t blockSize, double sampleRate)
    : amountGain(blockSize, sampleRate),
      offset(blockSize, true),
      residual(blockSize, true),
      shelves(QVLAudioConfig{blockSize, sampleRate, nullptr}, 2, false)
{
    shelves.setFilterSpecs(kPreampShelves.data(), kPreampShelves.size());
}

void PreampBias::updateCompensation(double const* curve, uint32_t curveLength, uint32_t n) noexcept
{
    // A moving boost restarts the tracking, even after a freeze.
    if (amountGain.boostIsPerSample)
        active = true;
    if (!active)
        return;

    double* p = offset.data();
    double* q = residual.data();
    vQVL_currentSIMD->vClr(p, n);
    amountGain.process(p, n);
    vQVL_vCopy(p, q, n);
    shelves.process(q, n);
    // p = curve(q) + curve((p - q) k) / k, the split the signal path makes.
    vQVL_currentSIMD->vSubsMul(p, q, kPreampSplit, p, n);
    lookUpPreampCurve(curve, curveLength, q, n);
    lookUpPreampCurve(curve, curveLength, p, n);
    vQVL_currentSIMD->vsMulAdd(p, 1.0 / kPreampSplit, q, p, n);

    // Needs n of at least 1.
    double const last = p[n - 1];
    // Freezes once the end value moves by less than a millionth per sample between blocks,
    // 0.000512 for n = 512.
    if (!amountGain.boostIsPerSample && std::abs(lastBias - last) / static_cast<double>(n) < 1e-6)
        active = false;
    lastBias = last;
}

void PreampBias::subtract(double* y, uint32_t n) const noexcept
{
    // Once frozen, offset is no longer refreshed and lastBias stands for the whole block.
    if (active)
        vQVL_currentSIMD->vSub(y, offset.data(), y, n);
    else if (lastBias != 0.0)
        vQVL_currentSIMD->vsAdd(y, -lastBias, y, n);
}

} // namespace QVL0047AnalogTube
