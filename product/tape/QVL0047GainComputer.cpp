#include "product/tape/QVL0047GainComputer.h"

#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include <cmath>

namespace
{

/**
    How much a deep reduction shortens the times, time / (1 + k × (ln target)²),
    and the factor that turns a time constant into a one-pole coefficient, in
    the follower's sample type. The single-precision values are the ones the
    oversampled detector was tuned with, not the double ones rounded.
*/
template <typename Sample>
struct FollowerConstants;

template <>
struct FollowerConstants<double>
{
    static constexpr double attackDepthScale = 18.861169701161398;
    static constexpr double releaseDepthScale = 8.382742089405065;
    // −ln 0.02: a time constant covers 98 % of a step.
    static constexpr double timeToCoefficient = 3.912023005428145;
};

template <>
struct FollowerConstants<float>
{
    static constexpr float attackDepthScale = 18.861168f;
    static constexpr float releaseDepthScale = 8.382742f;
    static constexpr float timeToCoefficient = 3.912024f;
};

constexpr double kDeadBand = 1e-6;

} // namespace

template <typename Sample>
QVL0047BasicGainComputer<Sample>::QVL0047BasicGainComputer(uint32_t blockSize, uint32_t numChannels_,
                                                           Sample sampleRate_)
    : sampleRate(sampleRate_),
      numChannels(numChannels_),
      gainState(numChannels_, 1.0),
      levels(numChannels_, blockSize),
      scratch(numChannels_, blockSize)
{
}

template <typename Sample>
void QVL0047BasicGainComputer<Sample>::process(uint32_t n) noexcept
{
    if (link)
        linkChannels(n);
    uint32_t const computed = link ? 1 : numChannels;
    for (uint32_t c = 0; c < computed; ++c)
    {
        if (softClipBlend > Sample(0))
            softClip(c, n);
        computeGains(c, n);
    }
    if (link)
        shareLinkedGains(n);
}

template <typename Sample>
void QVL0047BasicGainComputer<Sample>::linkChannels(uint32_t n) noexcept
{
    for (uint32_t c = 1; c < numChannels; ++c)
        vQVL_vMax(levels.channels[0], levels.channels[c], levels.channels[0], n);
}

template <typename Sample>
void QVL0047BasicGainComputer<Sample>::softClip(uint32_t channel, uint32_t n) noexcept
{
    Sample* level = levels.channels[channel];
    Sample* clipped = scratch.channels[channel];
    vQVL_vsDiv(level, softClipScale, clipped, n);
    vQVL_vAtan(clipped, clipped, n);
    vQVL_currentSIMD->vsMul(clipped, softClipScale, clipped, n);
    // level + blend × (clipped − level)
    vQVL_vsCrossfade(clipped, level, softClipBlend, level, n);
}

template <typename Sample>
void QVL0047BasicGainComputer<Sample>::computeGains(uint32_t channel, uint32_t n) noexcept
{
    using K = FollowerConstants<Sample>;
    Sample* x = levels.channels[channel];
    double state = gainState[channel];
    for (uint32_t i = 0; i < n; ++i)
    {
        Sample const target = x[i] > threshold ? threshold / x[i] : Sample(1);
        double const difference = static_cast<double>(target) - state;
        if (difference < -kDeadBand || difference > kDeadBand)
        {
            Sample const depth = std::log(target);
            bool const falling = difference < 0.0;
            Sample const shortening = Sample(1) + (falling ? K::attackDepthScale : K::releaseDepthScale) * depth * depth;
            Sample const tau = falling ? attackTime / shortening + attackOffset : releaseTime / shortening + releaseOffset;
            Sample const k = std::exp(-K::timeToCoefficient / (tau * sampleRate));
            state = target + (state - target) * k;
        }
        x[i] = static_cast<Sample>(state);
    }
    gainState[channel] = state;
}

template <typename Sample>
void QVL0047BasicGainComputer<Sample>::shareLinkedGains(uint32_t n) noexcept
{
    for (uint32_t c = 1; c < numChannels; ++c)
    {
        vQVL_vCopy(levels.channels[0], levels.channels[c], n);
        gainState[c] = gainState[0];
    }
}

template class QVL0047BasicGainComputer<float>;
template class QVL0047BasicGainComputer<double>;
