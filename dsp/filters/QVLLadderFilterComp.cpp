/*
 * Pulls the response of a ladder low-pass or high-pass filter towards the one its design has at a
 * reference rate. design() turns the ladder's frequency, order and resonance into a peaking spec
 * and a slope spec; for a spec that changed, it evaluates the magnitude on both sides and hands
 * the pair to the matching correction filter. process() runs the two corrections in series. The
 * last designed specs are kept, so unchanged controls cost no new design.
 */
#include "dsp/filters/QVLLadderFilterComp.h"

#include "dsp/filters/QVLLadderDesign.h"
#include "vector/vQVL.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{

bool sameSpec(QVLFilterSpec const& a, QVLFilterSpec const& b)
{
    return a.frequency == b.frequency && a.gainDb == b.gainDb && a.q == b.q && a.order == b.order
           && a.type == b.type && a.invert == b.invert;
}

} // namespace

using FilterComp = QVLLadderFilterBase::FilterComp;

FilterComp::FirstOrderCoefs::FirstOrderCoefs(QVLDesignRow const& row)
{
    if (row[2] != 0.0 && row[5] != 0.0)
        throw std::runtime_error("FirstOrderCoefs: cannot be constructed from biquad");
    // Index 3 holds a0; dividing by it lets the mixed rows built later in slopeMagnitude() and
    // shelfMagnitude() use a0 = 1.
    b0 = row[0] / row[3];
    b1 = row[1] / row[3];
    a1 = row[4] / row[3];
}

FilterComp::FilterComp(QVLAudioConfigM config, bool highpass_, double referenceRate)
    : QVLAudioBaseM(config),
      highpass(highpass_),
      peakComp(childConfig(config), referenceRate),
      slopeComp(childConfig(config), referenceRate)
{
}

QVLAudioConfigM FilterComp::childConfig(QVLAudioConfigM config)
{
    config.resetter = makeChildren();
    return config;
}

void FilterComp::design(unsigned int n, double frequency, double order, double resonance) noexcept
{
    fadeOverOneBlock(peakComp, n);
    fadeOverOneBlock(slopeComp, n);

    auto const shape = QVLLadderDesign::resonanceShape(frequency, resonance, order, highpass);
    designPeak({frequency, shape.peakGainDb, shape.q, 1.0, QVLFilterTypes::peaking, false});
    designSlope({shape.corner, 0.0, 0.0, order,
                 highpass ? QVLFilterTypes::hpButterworth : QVLFilterTypes::lpButterworth, false});
}

void FilterComp::process(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept
{
    peakComp.process(buffer, n);
    slopeComp.process(buffer, n);
}

void FilterComp::fadeOverOneBlock(QVLBiquadComp<double>& comp, unsigned int n) noexcept
{
    comp.crossfade.setRange(1.0);
    // With equal rates the step is 1/n per sample: a block of 64 gives 1/64, so a full swing of
    // 1.0 takes one block. max() keeps n = 0 from dividing by zero.
    comp.crossfade.setMaxStep(sampleRate / static_cast<double>(std::max(n, 1u)) / comp.sampleRate);
}

void FilterComp::designPeak(QVLFilterSpec const& spec) noexcept
{
    if (peakSpec.isValid())
    {
        auto const last = peakSpec.get();
        // A peaking section at 0 dB is flat whatever its frequency and q, so going from one such
        // spec to another needs no new correction.
        if (sameSpec(last, spec) || (last.gainDb == 0.0 && spec.gainDb == 0.0))
            return;
    }

    for (auto* side : {&peakComp.actual, &peakComp.reference})
    {
        auto& response = *side->response;
        response.rows[0] = QVLLadderDesign::peakingRow(spec.frequency, spec.gainDb, spec.q, response.sampleRate);
        response.evaluate(side->magnitude.data(), response.rows, 1);
    }
    peakComp.design(peakComp.actual.magnitude.data(), peakComp.reference.magnitude.data());
    peakSpec = spec;
}

void FilterComp::designSlope(QVLFilterSpec const& spec) noexcept
{
    if (slopeSpec.isValid())
    {
        auto const last = slopeSpec.get();
        // Order 0 is flat at any corner, so a corner change alone is ignored.
        if (sameSpec(last, spec) || (last.order == 0.0 && spec.order == 0.0))
            return;
    }

    slopeMagnitude(slopeComp.actual, spec);
    slopeMagnitude(slopeComp.reference, spec);
    slopeComp.design(slopeComp.actual.magnitude.data(), slopeComp.reference.magnitude.data());
    slopeSpec = spec;
}

void FilterComp::slopeMagnitude(QVLBiquadComp<double>::ResponseSide& side, QVLFilterSpec const& spec) noexcept
{
    auto& response = *side.response;
    unsigned int const points = response.numPoints;
    double* magnitude = side.magnitude.data();

    designBiquadCascade(response.rows, spec.type, false, response.sampleRate, spec.frequency, 0.0, 0.0, 1.0);
    FirstOrderCoefs const h1(response.rows[0]);
    if (spec.order < 0.0)
    {
        shelfMagnitude(side, h1, spec.order);
        return;
    }

    // Between m and m + 1 sections the taps mix to H1^m × ((1 − t)² + (1 − (1 − t)²) × H1).
    double const whole = std::floor(spec.order);
    if (whole == 0.0)
    {
        vQVL_vFill(magnitude, 1.0, points);
    }
    else
    {
        // rows[0] still holds H1 here; the mix below overwrites it, so this evaluation has to come
        // first.
        response.evaluate(magnitude, response.rows, 1);
        if (whole >= 2.0)
        {
            // Raises |H1| to a power as exp(whole × ln |H1|): 0.5 with whole = 3 gives 0.125.
            vQVL_vLog(magnitude, magnitude, points);
            vQVL_vsMul(magnitude, whole, magnitude, points);
            vQVL_vExp(magnitude, magnitude, points);
        }
    }

    double const t = spec.order - whole;
    // Order 2.5 gives whole = 2, t = 0.5, c = 0.25 and w = 0.75, so the result is |H1|² × |0.25 +
    // 0.75 × H1|.
    double const c = (1.0 - t) * (1.0 - t);
    double const w = 1.0 - c;
    // This is c + w × H1 over H1's own denominator, hence c × a1 in the second term. At a whole
    // order w is 0 and the row reduces to a factor of 1.
    response.rows[0] = {w * h1.b0 + c, w * h1.b1 + c * h1.a1, 0.0, 1.0, h1.a1, 0.0};
    response.evaluate(side.scratch.data(), response.rows, 1);
    vQVL_vMul(side.scratch.data(), magnitude, points);
}

void FilterComp::shelfMagnitude(QVLBiquadComp<double>::ResponseSide& side, FirstOrderCoefs const& h1, double order) noexcept
{
    auto& response = *side.response;
    unsigned int const points = response.numPoints;
    vQVL_vFill(side.magnitude.data(), 1.0, points);

    // Each shelving stage is (1 + e) − e × H1; a negative order never needs more than four.
    double const boostDb = -6.0 * order;
    for (unsigned int stage = 1; stage <= 4; ++stage)
    {
        double const e = QVLLadderDesign::shelfGain(boostDb, stage);
        if (e == 0.0)
            continue;
        // The numerator is the negative of (1 + e) − e × H1, which leaves the magnitude unchanged.
        // Where H1 is 1 the stage gives 1; where H1 falls to 0 it gives 1 + e.
        response.rows[0] = {h1.b0 * e - (1.0 + e), h1.b1 * e - (1.0 + e) * h1.a1, 0.0, 1.0, h1.a1, 0.0};
        response.evaluate(side.scratch.data(), response.rows, 1);
        vQVL_vMul(side.scratch.data(), side.magnitude.data(), points);
    }
}
