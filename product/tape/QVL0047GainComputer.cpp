#include "QVL0047GainComputer.h"

#include "QVLSIMD.h"
#include "vQVL.h"

#include <cmath>

namespace
{

// How much a deep reduction shortens the times: time / (1 + k × (ln target)²).
constexpr double kAttackDepthScale = 18.861169701161398;
constexpr double kReleaseDepthScale = 8.382742089405065;
// −ln 0.02: a time constant covers 98 % of a step.
constexpr double kTimeToCoefficient = 3.912023005428145;
constexpr double kDeadBand = 1e-6;

} // namespace

QVL0047GainComputer::QVL0047GainComputer(uint32_t blockSize, uint32_t numChannels_, double sampleRate_)
    : sampleRate(sampleRate_),
      numChannels(numChannels_),
      gainState(numChannels_, 1.0),
      levels(numChannels_, blockSize),
      scratch(numChannels_, blockSize)
{
}

void QVL0047GainComputer::process(uint32_t n) noexcept
{
    if (link)
        linkChannels(n);
    uint32_t const computed = link ? 1 : numChannels;
    for (uint32_t c = 0; c < computed; ++c)
    {
        if (softClipBlend > 0.0)
            softClip(c, n);
        computeGains(c, n);
    }
    if (link)
        shareLinkedGains(n);
}

void QVL0047GainComputer::linkChannels(uint32_t n) noexcept
{
    for (uint32_t c = 1; c < numChannels; ++c)
        vQVL_vMax(levels.channels[0], levels.channels[c], levels.channels[0], n);
}

void QVL0047GainComputer::softClip(uint32_t channel, uint32_t n) noexcept
{
    double* level = levels.channels[channel];
    double* clipped = scratch.channels[channel];
    vQVL_vsDiv(level, softClipScale, clipped, n);
    vQVL_vAtan(clipped, clipped, n);
    vQVL_currentSIMD->vsMul(clipped, softClipScale, clipped, n);
    // level + blend × (clipped − level)
    vQVL_vsCrossfade(clipped, level, softClipBlend, level, n);
}

void QVL0047GainComputer::computeGains(uint32_t channel, uint32_t n) noexcept
{
    double* x = levels.channels[channel];
    double state = gainState[channel];
    for (uint32_t i = 0; i < n; ++i)
    {
        double const target = x[i] > threshold ? threshold / x[i] : 1.0;
        double const difference = target - state;
        if (difference < -kDeadBand || difference > kDeadBand)
        {
            double const depth = std::log(target);
            bool const falling = difference < 0.0;
            double const shortening = 1.0 + (falling ? kAttackDepthScale : kReleaseDepthScale) * depth * depth;
            double const tau = falling ? attackTime / shortening + attackOffset : releaseTime / shortening + releaseOffset;
            double const k = std::exp(-kTimeToCoefficient / (tau * sampleRate));
            state = target + (state - target) * k;
        }
        x[i] = state;
    }
    gainState[channel] = state;
}

void QVL0047GainComputer::shareLinkedGains(uint32_t n) noexcept
{
    for (uint32_t c = 1; c < numChannels; ++c)
    {
        vQVL_vCopy(levels.channels[0], levels.channels[c], n);
        gainState[c] = gainState[0];
    }
}
