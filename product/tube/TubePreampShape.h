#pragma once

#include "dsp/filters/QVLFilterType.h"

#include <array>
#include <cstdint>

// Pieces the preamp's signal path and its bias compensation share.

namespace QVL0047AnalogTube
{

/**
    -18 dB: the preamp splits its curve input into the pre-emphasised signal
    and the high residual, which goes through the curve at this level and is
    brought back up afterwards, so the highs distort less.
*/
inline constexpr double kPreampSplit = 0.12589254117941667;

/** The preamp's pre-emphasis: low shelf 175 Hz -12 dB and high shelf 4 kHz -15 dB, both Q 0.5. */
inline constexpr std::array<QVLFilterSpec, 2> kPreampShelves{{
    {175.0, -12.0, 0.5, 0.0, QVLFilterTypes::lowShelf, false},
    {4000.0, -15.0, 0.5, 0.0, QVLFilterTypes::highShelf, false},
}};

/** x = curve(x), clamped at both ends of the curve (position 1023.75 x + 4095). */
void lookUpPreampCurve(double const* curve, uint32_t curveLength, double* x, uint32_t n) noexcept;
void lookUpPreampCurve(float const* curve, uint32_t curveLength, float* x, uint32_t n) noexcept;

} // namespace QVL0047AnalogTube
