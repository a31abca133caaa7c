#pragma once

#include <array>

// The tube stage's data curves. Point i of a tube curve holds the curve at
// x = (i - 4095) / 1023.75; points 4095 and 8191 hold 0. The preamp curve is
// read with the same index rule and covers x from -4 to about 0.64.
//
// The values are the project's own approximations, smooth curves drawn through
// a handful of fixed points per curve (tools/chain_tables/telling_points.py),
// not measured data of any tube.

/** Tube curves 0 to 4; curves 5 to 8 are formulas built by the tube stage. */
extern const std::array<std::array<double, 8192>, 5> tubeCurveData;

/** The curve of the preamp voicing. */
extern const std::array<double, 4752> preampCurve;
