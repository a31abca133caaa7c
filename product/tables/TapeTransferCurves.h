#pragma once

#include <array>

// The kernel transfer curves of the tape machines (any thread; constants).
// They are the project's own approximations through the fixed points listed
// in tools/chain_tables/telling_points.py, not measured data.

/**
    A transfer curve of the two-track and cassette kernel: the output's
    deviation from the input over inputs -2..+2 in 4097 points (point 2048 is
    input 0 and holds 0.0), stored with one more element, 0.0, behind point
    4096, so that a lookup that touches the point after the last one at the
    upper end reads a defined 0.0 there.
*/
struct QVLCassetteTransferCurve
{
    std::array<double, 4097> points;
    double trailing;
};

/** Transfer curves 0 to 3, those of the two-track and cassette machines. */
extern const std::array<QVLCassetteTransferCurve, 4> cassetteTransferCurves;

/** Transfer curve 4, of the eight-track machines: companded input -1..+1 in 4097 points. */
extern const std::array<double, 4097> eightTrackTransferCurve;

/**
    The five transfer curves as the tape-mode stages point at them: entries 0
    to 3 the points of the cassette curves, entry 4 the eight-track curve.
*/
extern const std::array<std::array<double, 4097> const*, 5> tapeTransferCurves;
