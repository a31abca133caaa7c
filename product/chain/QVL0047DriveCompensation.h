#pragma once

#include <cstdint>

/**
    The drive and loudness compensation of the product DSP (audio thread,
    pure arithmetic, no allocation).

    Raising "Drive" pushes the saturators harder and makes the chain louder;
    the compensation is the output gain in dB that takes that loudness back,
    estimated from the drive, the saturators' compensation bases for their
    modes and amounts, the dry/wet mix and what the opto does to the level at
    its position in the chain. Everything is in dB, with E the drive and m
    the mix:

    - Level share s of a saturator: the part of a level change at its input
      that it passes on (1 passes all of it). s = base^amount, where the base
      is the mode's base at amount 100 %, moved linearly towards its base at
      200 % by the amount above 100 % (1 without drive). s_tube and s_tape.
    - Loudness the saturators add: L = E·s_tape·s_tube. Each saturator also
      blends its unsaturated input back in by the mix; that dry part is
      (1 − s)·E louder than the wet part, so below a full mix each saturator
      adds 20·log10(m + (1 − m)·10^((1 − s)·E/20)). With m = 0, L = E.
    - Opto drive: the drive that reaches the opto, E before the saturators
      (PRE, SAT), E·s of the first saturator between them (BTW), E·s_tape·s_tube
      after them (POST). For an opto drive g the opto applies the correction
      R = sqrt(1 / ((D − 1)·amount·mix + 1)) with D = 10^(g·(b^P − 1)/20)
      (QVL0047Opto::computeCorrection), P = max(opto amount, 1) and b the
      opto's drive-exponent base for its mode and amount (see optoBases in the
      source).
    - Compensation: −(L + w·20·log10 R), with w = 1 − the level share of the
      saturators after the opto (PRE, SAT: 1 − s_tape·s_tube; BTW: 1 − s of
      the second saturator); POST and unknown positions have no opto term.
*/
namespace QVL0047DriveCompensation
{

/** What the compensation reads; each value is the plain one the engine holds. */
struct Inputs
{
    double driveDb = 0.0;        ///< the drive E: "Drive" x 0.24 dB
    double mix = 1.0;            ///< "Master Mix" x 0.01
    double tubeAmount = 0.0;     ///< tube amount (key 0 of the tube's map)
    int32_t tubeMode = 0;        ///< internal tube mode 0..8 (key 2)
    double tapeAmount = 0.0;     ///< tape amount (key 0 of the tape's map)
    int32_t tapeMode = 0;        ///< internal tape mode 0..10 (key 2); above 10 throws "array::at"
    double optoRawAmount = 1.0;  ///< "Opto Amount" x 0.01 x on; above 1 the opto adds make-up
    double optoAmountTarget = 1.0;
    double optoMixTarget = 1.0;
    double optoModeFlag = 0.0;   ///< 1 for "COMP", 0 for "LIMIT"
    bool tapeBeforeTube = false; ///< "Tape -> Tube"
    int32_t optoPosition = 0;    ///< 0 PRE, 1 BTW, 2 POST, 3 SAT
};

struct Result
{
    double compensationDb = 0.0;  ///< target of the drive-compensation smoother
    double optoDriveDb = 0.0;     ///< the opto drive g: how much of the drive reaches the opto
    double driveExponent = 0.0;   ///< b^P − 1 with b for g, the target of the opto's drive-exponent smoother
};

/** Tube compensation bases at amounts 100 % and 200 %, indexed by tube mode. */
double tubeBaseAt100(int32_t tubeMode) noexcept;
double tubeBaseAt200(int32_t tubeMode) noexcept;

/** Computes the compensation, the opto drive and the drive exponent. Throws std::out_of_range "array::at" for a tape mode above 10. */
Result compute(Inputs const& in);

} // namespace QVL0047DriveCompensation
