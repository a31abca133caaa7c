#pragma once

#include "dsp/filters/QVLBiquadDesign.h"

/**
    Formulas of the ladder filter that its compensation stage repeats: the
    fitted resonance curves, the peaking row and the shelf gains of negative
    orders (pure functions, any thread).
*/
namespace QVLLadderDesign
{

/** What one resonance setting makes of the ladder at a cutoff. */
struct ResonanceShape
{
    double corner;      // corner of the first-order sections, Hz
    double q;           // Q of the peaking section
    double peakGainDb;  // gain of the peaking section, dB
};

/** The part of the fitted curves that depends on the resonance alone. */
struct ResonanceCurve
{
    double resonance;  // dB, limited to ±24
    double magnitude;  // |resonance|
    double cornerRatio;
    double q;
};

/** The fitted curves for a cutoff (Hz), a resonance (dB, limited to ±24) and a tap order. */
ResonanceShape resonanceShape(double frequency, double resonance, double order, bool highpass) noexcept;
/** resonanceShape in two steps: what the resonance alone gives, then the cutoff and order applied to it. */
ResonanceCurve resonanceCurve(double resonance) noexcept;
ResonanceShape shapeAt(ResonanceCurve const& curve, double frequency, double order, bool highpass) noexcept;

/** The peaking section's angle terms: sin w and −2 cos w. */
struct PeakingAngle
{
    double sine;
    double cosineTerm;
};

/** Unnormalised peaking row {b0, b1, b2, a0, a1, a2} at min(frequency, 0.495 × rate): the RBJ audio-EQ cookbook peaking EQ. */
QVLDesignRow peakingRow(double frequency, double gainDb, double q, double sampleRate) noexcept;
/** peakingRow in parts: w = 2π·min(frequency, 0.495 × rate)/rate, its angle terms, and the row from them. */
double peakingAngleOf(double frequency, double sampleRate) noexcept;
PeakingAngle peakingAngle(double w) noexcept;
QVLDesignRow peakingRowAt(PeakingAngle const& angle, double amplitude, double q) noexcept;
/** The peaking section's amplitude, 10^(gainDb / 40). */
double peakingAmplitude(double gainDb) noexcept;

/** Gain minus one of shelving stage 1 … 8 of a negative order boosting boostDb in all: stage l gives min(boostDb − 6·(l − 1), 6) dB, at least 0 dB. */
double shelfGain(double boostDb, unsigned int stage) noexcept;

} // namespace QVLLadderDesign
