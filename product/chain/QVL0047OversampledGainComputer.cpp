/*
 * Turns blocks of levels into gains in the same buffer, through optional linking, optional soft
 * clipping and a one-pole follower whose times depend on the depth of the reduction. When linked,
 * channel 0 takes the maximum of the channels, is the only one computed, and is then copied to the
 * rest. The follower's state carries over between blocks in gainState, so blocks must arrive in
 * order.
 */
#include "QVL0047OversampledGainComputer.h"

#include "QVLSIMD.h"
#include "vQVL.h"

#include <cmath>

namespace
{

// How much a deep reduction shortens the times: time / (1 + k × (ln target)²).
constexpr float kAttackDepthScale = 18.861168f;
constexpr float kReleaseDepthScale = 8.382742f;
// ln 50: a time constant covers 98 % of a step.
constexpr float kTimeToCoefficient = 3.912024f;
constexpr double kDeadBand = 1e-6;

} // namespace

QVL0047OversampledGainComputer::QVL0047OversampledGainComputer(uint32_t blockSize, uint32_t numChannels_, float rate_)
    : rate(rate_),
      numChannels(numChannels_),
      gainState(numChannels_, 1.0),
      levels(numChannels_, blockSize),
      scratch(numChannels_, blockSize)
{
}

void QVL0047OversampledGainComputer::process(uint32_t n) noexcept
{
    if (link)
        linkChannels(n);
    uint32_t const computed = link ? 1 : numChannels;
    for (uint32_t c = 0; c < computed; ++c)
    {
        if (softClipBlend > 0.0f)
            softClip(c, n);
        computeGains(c, n);
    }
    if (link)
        shareLinkedGains(n);
}

void QVL0047OversampledGainComputer::linkChannels(uint32_t n) noexcept
{
    for (uint32_t c = 1; c < numChannels; ++c)
        vQVL_vMax(levels.channels[0], levels.channels[c], levels.channels[0], n);
}

void QVL0047OversampledGainComputer::softClip(uint32_t channel, uint32_t n) noexcept
{
    float* level = levels.channels[channel];
    float* clipped = scratch.channels[channel];
    vQVL_vsDiv(level, softClipScale, clipped, n);
    vQVL_vAtan(clipped, clipped, n);
    vQVL_currentSIMD->vsMul(clipped, softClipScale, clipped, n);
    // level + blend × (clipped − level)
    vQVL_vsCrossfade(clipped, level, softClipBlend, level, n);
}

void QVL0047OversampledGainComputer::computeGains(uint32_t channel, uint32_t n) noexcept
{
    float* x = levels.channels[channel];
    double state = gainState[channel];
    for (uint32_t i = 0; i < n; ++i)
    {
        // Only levels above the threshold are divided, so silence gives 1; with the default
        // threshold a level of 2 gives about 0.494.
        float const target = x[i] > threshold ? threshold / x[i] : 1.0f;
        double const difference = static_cast<double>(target) - state;
        // Within the dead band the state holds still and the log and exp are skipped.
        if (difference < -kDeadBand || difference > kDeadBand)
        {
            float const depth = std::log(target);
            bool const falling = difference < 0.0;
            // A target of 0.5 has a squared log of about 0.48, so the default attack shrinks from
            // 13 ms to about 1.3 ms before its offset is added.
            float const shortening = 1.0f + (falling ? kAttackDepthScale : kReleaseDepthScale) * depth * depth;
            float const time = falling ? attackTime / shortening + attackOffset : releaseTime / shortening + releaseOffset;
            // After time seconds the remaining distance to a steady target has decayed to 1/50.
            float const k = std::exp(-kTimeToCoefficient / (time * rate));
            state = target + (state - target) * k;
        }
        x[i] = static_cast<float>(state);
    }
    gainState[channel] = state;
}

void QVL0047OversampledGainComputer::shareLinkedGains(uint32_t n) noexcept
{
    for (uint32_t c = 1; c < numChannels; ++c)
    {
        vQVL_vCopy(levels.channels[0], levels.channels[c], n);
        // The state is shared as well, so if link is turned off later every channel continues from
        // the same gain.
        gainState[c] = gainState[0];
    }
}
