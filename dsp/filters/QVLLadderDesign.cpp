/*
 * Computes the numbers a resonant ladder is built from: corner, peak Q and gain, the peaking
 * biquad row and the shelf gains. The work is split so that callers can keep the parts whose input
 * has not changed: resonanceCurve() needs the resonance alone and shapeAt() adds cutoff and order,
 * while peakingAngle() and peakingAmplitude() feed peakingRowAt(). Nothing here holds state.
 */
#include "dsp/filters/QVLLadderDesign.h"

#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace QVLLadderDesign
{

namespace
{

using QVLMath::kPi;
using QVLMath::kDecibelsPerNeper;
using QVLMath::kNepersPerDecibel;

double signOf(double x)
{
    return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
}

} // namespace

ResonanceShape resonanceShape(double frequency, double resonance, double order, bool highpass) noexcept
{
    return shapeAt(resonanceCurve(resonance), frequency, order, highpass);
}

ResonanceCurve resonanceCurve(double resonance) noexcept
{
    // The fitted polynomials are evaluated within ±24 dB only; at the limit p is about 0.81.
    double const r = std::clamp(resonance, -24.0, 24.0);
    double const a = std::abs(r);

    // Curves fitted to the measured peak and corner of a resonant ladder.
    double const p = (((9.65911272516193e-07 * a - 8.426848863881149e-05) * a + 0.001821032051426) * a
                      + 0.025097676404604) * a;
    double const c = std::exp(-1.777998524720204 * p) * 0.132717427465072 + 1.475876089098149;

    double const qb = 0.570809831826749 * std::exp(1.502143669255157 * p)
                      + 1.699608885133215e-06 * std::exp(14.598913161294163 * p);
    double const q0 = r >= 0.0 ? 0.172743461570277 : 0.345486923140554;
    double const s = std::sin(p * (kPi / 2.0));
    double const q = q0 + (qb - q0) * (s * s * s);
    return {r, a, c, q};
}

ResonanceShape shapeAt(ResonanceCurve const& curve, double frequency, double order, bool highpass) noexcept
{
    double const r = curve.resonance;
    double const a = curve.magnitude;
    double const c = curve.cornerRatio;
    double const corner = highpass ? frequency / c : frequency * c;

    // Attenuation of one first-order section at the cutoff, which the peak makes up.
    double const ratio = highpass ? corner / frequency : frequency / corner;
    // Both forms of the ratio come to 1 / c, so the attenuation does not depend on the cutoff.
    // Without resonance it is about 1.42 dB per section.
    double const sectionDb = -kDecibelsPerNeper * std::log(1.0 / std::sqrt(ratio * ratio + 1.0));
    // The make-up for the sections fades in with the resonance and is complete at 24 dB. Negative
    // orders add none, and a resonance of 0 gives exactly 0.
    double const gain = signOf(r) * (a + std::clamp(a / 24.0, 0.0, 1.0) * std::max(sectionDb * order, 0.0));

    return {corner, curve.q, gain};
}

QVLDesignRow peakingRow(double frequency, double gainDb, double q, double sampleRate) noexcept
{
    return peakingRowAt(peakingAngle(peakingAngleOf(frequency, sampleRate)), peakingAmplitude(gainDb), q);
}

double peakingAngleOf(double frequency, double sampleRate) noexcept
{
    double const fp = std::min(frequency, 0.495 * sampleRate);
    return 2.0 * kPi * fp / sampleRate;
}

PeakingAngle peakingAngle(double w) noexcept
{
    return {std::sin(w), -2.0 * std::cos(w)};
}

double peakingAmplitude(double gainDb) noexcept
{
    return std::pow(10.0, gainDb / 40.0);
}

QVLDesignRow peakingRowAt(PeakingAngle const& angle, double amplitude, double q) noexcept
{
    double const alpha = angle.sine / (2.0 * q);
    double const cosTerm = angle.cosineTerm;
    // a0 is not 1 here, so the row has to be divided by it before a normalised biquad can load it.
    return {1.0 + alpha * amplitude, cosTerm, 1.0 - alpha * amplitude,
            1.0 + alpha / amplitude, cosTerm, 1.0 - alpha / amplitude};
}

double shelfGain(double boostDb, unsigned int stage) noexcept
{
    // Stages count from 1. A boost of 9 dB gives 6 dB to stage 1 and 3 dB to stage 2 (gain minus
    // one 0.41), and later stages get 0.
    double const stageDb = std::min(boostDb - 6.0 * static_cast<double>(stage - 1), 6.0);
    return std::max(std::exp(stageDb * kNepersPerDecibel) - 1.0, 0.0);
}

} // namespace QVLLadderDesign
