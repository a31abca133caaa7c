/*
 * Shapes audio before and after a stage in between with a shelf and a peaking band whose gains are
 * opposite on the two sides. setTilt() derives both bands from fitted curves and wakes the
 * processing. processPre() and processPost() then run once per block, in that order. processPost()
 * also decides when a flat setting has settled and sets idle, which makes both calls skip the
 * sections until the next setTilt().
 */
#include "dsp/filters/QVLTiltEmphasis.h"

#include "dsp/core/QVLCheckedLookup.h"
#include "dsp/filters/QVLFilterType.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int kShelfBand = 0;
constexpr int kPeakBand = 1;
using QVLMath::kHalfPi;
using QVLMath::kSqrt2;
using QVLMath::kDecibelsPerNeper;
constexpr double kShelfDbPerWeight = 24.0;
constexpr double kShelfQ = 0.5;

/** What a tilt makes of the ladder's curve at a cutoff. */
struct Shape
{
    double corner; // Hz
    double q;      // of the peaking band
    double gainDb; // of the peaking band
};

double signOf(double x)
{
    return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
}

/**
    The ladder's fitted resonance curves with the tilt in place of the
    resonance (not limited to ±24 dB). A negative weight adds the loss of
    4·|weight| first-order sections at the cutoff to the peak, as the ladder
    does for a positive order.
*/
Shape shapeOf(double f, double tilt, double weight, bool highpass)
{
    // The fits use the size of the tilt only; its sign returns in q0 and gainDb. At tilt 0, p is 0
    // and c about 1.609, so a low-pass at 1000 Hz has its corner near 1609 Hz and a high-pass near
    // 622 Hz.
    double const a = std::abs(tilt);
    double const p = (((9.65911272516193e-07 * a - 8.426848863881149e-05) * a + 0.001821032051426) * a
                      + 0.025097676404604) * a;
    double const c = std::exp(-1.777998524720204 * p) * 0.132717427465072 + 1.475876089098149;
    double const corner = highpass ? f / c : f * c;

    double const qb = 0.570809831826749 * std::exp(1.502143669255157 * p)
                      + 1.699608885133215e-06 * std::exp(14.598913161294163 * p);
    double const q0 = tilt >= 0.0 ? 0.172743461570277 : 0.345486923140554;
    double const s = std::sin(p * kHalfPi);
    // The cubed sine moves q from q0 at p = 0 towards qb as p nears 1.
    double const q = q0 + (qb - q0) * (s * s * s);

    double const inverseC = highpass ? corner / f : f / corner;
    double const sectionLoss = std::log(1.0 / std::sqrt(inverseC * inverseC + 1.0));
    // sectionLoss is negative, so only a negative weight makes u positive. At tilt 24 and weight
    // −1, u is about 6.3 dB and the peak gain about 30.3 dB; smaller tilts take a proportional
    // share of u, and tilt 0 gives 0 dB.
    double const u = 4.0 * weight * kDecibelsPerNeper * sectionLoss;
    double const gainDb = signOf(tilt) * (std::max(u, 0.0) * std::clamp(a / 24.0, 0.0, 1.0) + a);
    return {corner, q, gainDb};
}

/** Coefficients exact about once per millisecond while a section eases. */
uint32_t intervalFor(double sampleRate)
{
    long const k = std::lround(sampleRate * 0.001);
    // 48000 Hz gives k = 48 and an interval of 47. Below 2 the result is 0, since k − 1 could
    // otherwise be negative and wrap in the unsigned cast.
    return k < 2 ? 0u : static_cast<uint32_t>(k - 1);
}

} // namespace

QVLTiltEmphasis::QVLTiltEmphasis(QVLAudioConfigM config, bool highpass_) : highpass(highpass_)
{
    for (int key : {kShelfBand, kPeakBand})
    {
        auto pre = std::make_unique<QVLBiquadS<double>>(config);
        auto post = std::make_unique<QVLBiquadS<double>>(config);
        bands.emplace(key, Band{std::move(pre), std::move(post)});
    }
    uint32_t const interval = intervalFor(config.sampleRate);
    for (auto& [key, band] : bands)
    {
        band.pre->updateInterval = interval;
        band.post->updateInterval = interval;
    }
}

void QVLTiltEmphasis::setTilt(double frequency, double tilt, double weight)
{
    Shape const shape = shapeOf(frequency, tilt, weight, highpass);

    Band& peak = checkedAt(bands, kPeakBand);
    peak.pre->setFilter(QVLFilterTypes::peaking, frequency, shape.gainDb, shape.q);
    peak.post->setFilter(QVLFilterTypes::peaking, frequency, -shape.gainDb, shape.q);

    QVLFilterType const shelfType = highpass ? QVLFilterTypes::lowShelf : QVLFilterTypes::highShelf;
    // The shelf sits a factor of √2 from the corner, on the pass-band side: at 1000 Hz and tilt 0,
    // about 1137 Hz for a low-pass and 879 Hz for a high-pass.
    double const shelfFrequency = highpass ? shape.corner * kSqrt2 : shape.corner / kSqrt2;
    double const shelfDb = kShelfDbPerWeight * weight;
    Band& shelf = checkedAt(bands, kShelfBand);
    shelf.pre->setFilter(shelfType, shelfFrequency, shelfDb, kShelfQ);
    shelf.post->setFilter(shelfType, shelfFrequency, -shelfDb, kShelfQ);

    flat = tilt == 0.0 && weight == 0.0;
    // Even a flat setting has to wake the sections, so that they can ease down to 0 dB before
    // processPost() goes idle again.
    idle = false;
}

void QVLTiltEmphasis::processPre(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept
{
    if (idle)
        return;
    for (auto& [key, band] : bands)
        band.pre->process(buffer, n);
}

void QVLTiltEmphasis::processPost(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept
{
    if (idle)
    {
        // After an owner's reset the sections would jump to the next setting;
        // from flat they may ramp instead.
        if (!postRan)
            clearResetPending();
        postRan = true;
        return;
    }

    for (auto& [key, band] : bands)
        band.post->process(buffer, n);
    if (flat && sectionsSettled())
    {
        idle = true;
        // The sections are reset while flat, so no old state returns on waking. The pending flags
        // are cleared after the reset, because a reset leaves the next setting to jump.
        resetSections();
        clearResetPending();
    }
    postRan = true;
}

void QVLTiltEmphasis::reset() noexcept
{
    // idle and flat keep their values; clearing postRan lets the next idle processPost() drop the
    // pending jumps once more.
    resetSections();
    postRan = false;
}

void QVLTiltEmphasis::resetSections() noexcept
{
    for (auto& [key, band] : bands)
    {
        band.pre->reset();
        band.post->reset();
    }
}

void QVLTiltEmphasis::clearResetPending() noexcept
{
    for (auto& [key, band] : bands)
        for (auto* section : {band.pre.get(), band.post.get()})
            for (auto* easing : {section->frequencyEasing.get(), section->gainEasing.get(), section->qEasing.get(),
                                 section->orderEasing.get()})
                easing->resetPending = false;
}

bool QVLTiltEmphasis::sectionsSettled() const noexcept
{
    // One section still active on either side keeps all of them running, so pre and post stop
    // together.
    for (auto const& [key, band] : bands)
        if (band.pre->active || band.post->active)
            return false;
    return true;
}
