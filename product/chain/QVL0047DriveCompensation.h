#pragma once

#include <cstdint>

/**
    The drive and loudness compensation of the product DSP (audio thread,
    pure arithmetic, no allocation).

    Raising "Drive" pushes the saturators harder and makes the chain louder;
    the compensation is the output gain in dB that takes that loudness back,
    estimated from the drive, the saturators' compensation bases for their
    modes and amounts, the dry/wet mix and what the opto does to the level at
    its position in the chain.
*/
namespace QVL0047DriveCompensation
{

/** What the compensation reads; each value is the plain one the engine holds. */
struct Inputs
{
    double driveDb = 0.0;        ///< E: "Drive" x 0.24 dB
    double mix = 1.0;            ///< "Master Mix" x 0.01
    double tubeAmount = 0.0;     ///< tube amount (key 0 of the tube's map)
    int32_t tubeMode = 0;        ///< internal tube mode 0..8 (key 2)
    double tapeAmount = 0.0;     ///< tape amount (key 0 of the tape's map)
    int32_t tapeMode = 0;        ///< internal tape mode 0..10 (key 2); above 10 throws "array::at"
    double optoRawAmount = 1.0;  ///< A: opto amount x on, may exceed 1
    double optoAmountTarget = 1.0;
    double optoMixTarget = 1.0;
    double optoModeFlag = 0.0;   ///< 1 for "COMP", 0 for "LIMIT"
    bool tapeBeforeTube = false; ///< "Tape -> Tube"
    int32_t optoPosition = 0;    ///< 0 PRE, 1 BTW, 2 POST, 3 SAT
};

struct Result
{
    double compensationDb = 0.0;  ///< c: target of the drive-compensation smoother
    double optoDriveDb = 0.0;     ///< g: the level the opto sees
    double driveExponent = 0.0;   ///< b'^P - 1 for the opto's drive-exponent smoother
};

/** Tube compensation bases at amounts 100 % and 200 %, indexed by tube mode. */
double tubeBaseAt100(int32_t tubeMode) noexcept;
double tubeBaseAt200(int32_t tubeMode) noexcept;

/** Computes c, g and the drive exponent. Throws std::out_of_range "array::at" for a tape mode above 10. */
Result compute(Inputs const& in);

} // namespace QVL0047DriveCompensation
