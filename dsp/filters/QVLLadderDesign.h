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
    double corner;      // corner of the first-order sections (fsel), Hz
    double q;           // Q of the peaking section
    double peakGainDb;  // gain of the peaking section (G)
};

/** The fitted curves for cutoff f (Hz), resonance r (dB, limited to ±24) and tap order o. */
ResonanceShape resonanceShape(double frequency, double resonance, double order, bool highpass) noexcept;

/** Unnormalised peaking row {b0, b1, b2, a0, a1, a2} at min(f, 0.495 × rate). */
QVLDesignRow peakingRow(double frequency, double gainDb, double q, double sampleRate) noexcept;

/** Gain minus one of shelving stage l (1 … 8) of a negative order boosting boostDb in all. */
double shelfGain(double boostDb, unsigned int stage) noexcept;

} // namespace QVLLadderDesign
