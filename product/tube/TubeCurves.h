#pragma once

#include <array>
#include <cstdint>

// The shaping curves of the tube voicings, constant tables read from any
// thread. Point i of a curve holds it at x = (i - 4095) / 1023.75, so the
// 8191 used points span x from -4 to +4 with 0 at point 4095; the last point
// holds 0 and is only touched by interpolation at the upper end. Every curve
// is 0 at x = 0.

inline constexpr uint32_t kTubeCurveLength = 8192;
/** The points a lookup interpolates between. */
inline constexpr uint32_t kTubeCurveUsedPoints = 8191;
/** Table position of x: kTubeCurveScale * x + kTubeCurveCentre. */
inline constexpr double kTubeCurveScale = 1023.75;
inline constexpr double kTubeCurveCentre = 4095.0;

/**
    Curves 0 to 4 are measured shapes (the data tables); curves 5 to 8 are
    a x^2 + b x^3 inside |x| <= 1 and continue along their end tangents.
*/
extern const std::array<double const*, 9> tubeCurves;
