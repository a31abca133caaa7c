/*
 * Narrows a stereo programme by filtering and lowering its side signal. The stage turns left and
 * right into mid and side in place, crossfades the side towards its filtered copy, and converts
 * back. takeOverMode() sets the filter, the side scale and the enabled flag for a mode, while
 * setAmountTarget() moves the crossfade that process() advances. For channel counts other than two
 * there is no stage, and each of these calls then leaves the audio alone.
 */
#include "product/tape/TapeWidth.h"

#include "dsp/filters/QVLBiquadDesign.h"
#include "dsp/filters/QVLFilterType.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include <algorithm>
#include <array>

namespace QVL0047AnalogTape
{

namespace
{

constexpr unsigned int kSideSections = 2;

/** {b0, b1, b2, a1, a2} of a first-order Butterworth design at hz, designed in the one row of `rows`. */
std::array<double, 5> firstOrderSection(QVLDesignRows& rows, QVLFilterType type, double sampleRate, double hz) noexcept
{
    designBiquadCascade(rows, type, false, sampleRate, hz, 0.0, 0.0, 1.0);
    // For a first-order design the section's second-order terms are expected to be 0, which is why
    // designSideFilter() reads just b0, b1 and a1 of the low-pass.
    std::array<double, 5> section{};
    normaliseDesignRows(rows, 1, section.data());
    return section;
}

} // namespace

TapeWidth::Stereo::Stereo(QVLAudioConfig const& config)
    : QVLAudioBase(config),
      sideFilter(QVLAudioConfig{config.blockSize, config.sampleRate, makeChildren()}, kSideSections, false),
      scratch(config.blockSize, true),
      blend(QVLAudioConfig{config.blockSize, config.sampleRate, children}),
      designRows(1)
{
}

void TapeWidth::Stereo::designSideFilter(WidthShape const& shape) noexcept
{
    auto const highPass = firstOrderSection(designRows, QVLFilterTypes::hpButterworth, sampleRate, shape.highPassHz);
    auto const lowPass = firstOrderSection(designRows, QVLFilterTypes::lpButterworth, sampleRate, shape.lowPassHz);
    double const t = shape.lowPassBlend;

    // (1 − t) + t · H(z) over H's own denominator 1 + a1·z⁻¹.
    std::array<double, 5> const blended{(1.0 - t) + t * lowPass[0], (1.0 - t) * lowPass[3] + t * lowPass[1], 0.0,
                                        lowPass[3], 0.0};

    sideFilter.clearFilters();
    // Each section takes five coefficients in a row, so the blended low-pass starts at index 5.
    std::copy(highPass.begin(), highPass.end(), sideFilter.coefficients.data());
    std::copy(blended.begin(), blended.end(), sideFilter.coefficients.data() + 5);
    sideFilter.numSections = kSideSections;
    sideFilter.dirty = true;
}

void TapeWidth::Stereo::process(double* left, double* right, uint32_t n) noexcept
{
    // After this call left holds the mid and right the side, until the second call turns them
    // back.
    vQVL_currentSIMD->vMidSide(left, right, left, right, n, true);
    blendSide(right, n);
    vQVL_currentSIMD->vMidSide(left, right, left, right, n, false);
}

void TapeWidth::Stereo::blendSide(double* side, uint32_t n) noexcept
{
    double* filtered = scratch.data();
    // The filter works on a copy because the crossfade still needs the untouched side. The copy
    // limits n to the block size that scratch was built for.
    vQVL_vCopy(side, filtered, n);
    sideFilter.process(filtered, n);
    if (sideScale != 1.0)
        vQVL_currentSIMD->vsMul(filtered, sideScale, filtered, n);

    blend.process(n);
    if (blend.isEasing())
    {
        // S + w · (F − S): the crossfade weighs the filtered side by w.
        vQVL_currentSIMD->vCrossfade(filtered, side, blend.block.data(), side, n);
        return;
    }
    // A settled blend of 0 leaves the side alone, yet the filter above has run and its history is
    // current when the blend rises again. For b = 0.25, a side of 1 and a filtered value of 0.2
    // give 0.8.
    double const b = blend.output;
    if (b == 1.0)
        vQVL_vCopy(filtered, side, n);
    else if (b != 0.0)
        for (uint32_t i = 0; i < n; ++i)
            side[i] = side[i] + b * (filtered[i] - side[i]);
}

TapeWidth::TapeWidth(QVLAudioConfigM const& config) : QVLAudioBaseM(config)
{
    if (numChannels == 2)
        mStereo = std::make_unique<Stereo>(QVLAudioConfig{blockSize, sampleRate, makeChildren()});
}

void TapeWidth::process(QVLAudioBuffer<double>& programme, uint32_t n) noexcept
{
    if (!mStereo || !mStereo->enabled || programme.numChannels < 2)
        return;
    mStereo->process(programme.channels[0], programme.channels[1], n);
}

void TapeWidth::setAmountTarget(double target) noexcept
{
    if (mStereo)
        mStereo->blend.setTarget(target, 0.25);
}

void TapeWidth::takeOverMode(WidthShape const* shape) noexcept
{
    if (mStereo)
    {
        mStereo->enabled = shape != nullptr;
        if (shape)
        {
            if (shape->highPassOn && shape->lowPassOn)
                mStereo->designSideFilter(*shape);
            // A width level of 0.3 scales the filtered side by 0.7. Levels above 1 stop at 0,
            // since a negative scale would swap left and right in the side signal.
            mStereo->sideScale = std::max(1.0 - shape->widthLevel, 0.0);
        }
    }
    reset();
}

} // namespace QVL0047AnalogTape
