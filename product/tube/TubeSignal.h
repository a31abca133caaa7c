#pragma once

#include "dsp/filters/QVLBiquadM.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/filters/QVLFilterType.h"

#include <cstddef>
#include <cstdint>

// Block helpers of the tube stage for smoothed values: per sample while a value
// moves, one scalar once it has settled, nothing when that scalar is neutral.

namespace QVL0047AnalogTube
{

/** x *= g. */
void applyGain(QVLEasingFloat<double> const& g, double* x, uint32_t n) noexcept;

/** x = dry (1 - w) + x w. */
void blendWithDry(QVLEasingFloat<double> const& w, double const* dry, double* x, uint32_t n) noexcept;

/** x = x (1 - w) + dry w. */
void blendTowardsDry(QVLEasingFloat<double> const& w, double const* dry, double* x, uint32_t n) noexcept;

/** The time left of the running ramp in milliseconds; 0 when the value is not moving. */
double remainingRampMs(QVLEasingFloat<double> const& e) noexcept;

/**
    A ramp to target that takes durationMs whatever the distance: the range
    becomes the distance and the slope covers it in that time (an instant
    change when durationMs is 0). A value already there just stops.
*/
void rampOver(QVLEasingFloat<double>& e, double target, double durationMs) noexcept;

/** Designs the filters in order on channel 0 and gives every other channel the same sections. */
void designEveryChannel(QVLBiquadM<double>& bank, QVLFilterSpec const* filters, std::size_t count) noexcept;

} // namespace QVL0047AnalogTube
