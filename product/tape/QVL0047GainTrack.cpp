#include "product/tape/QVL0047GainTrack.h"

#include "vector/vQVL.h"

QVL0047GainTrack::QVL0047GainTrack(uint32_t blockSize, uint32_t numChannels)
    : processedMagnitudes(blockSize, true), referenceMagnitudes(blockSize, true), gains(numChannels, blockSize)
{
}

void QVL0047GainTrack::accumulateRatio(double const* processed, double const* reference, uint32_t n,
                                       uint32_t channel) noexcept
{
    float* p = processedMagnitudes.data();
    float* r = referenceMagnitudes.data();
    vQVL_vCopy(processed, p, n);
    vQVL_vCopy(reference, r, n);
    vQVL_vAbs(p, p, n);
    vQVL_vAbs(r, r, n);
    vQVL_vThreshold(p, kMagnitudeFloor, p, n, false);
    vQVL_vThreshold(r, kMagnitudeFloor, r, n, false);
    vQVL_vDiv(p, r, p, n);
    vQVL_vMul(p, gains.channels[channel], n);
}
