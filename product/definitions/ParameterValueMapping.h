#pragma once

#include <cstdint>

/**
    Conversions between a parameter's plain value (its own units) and the
    normalised 0..1 value of the host boundary, saved state and presets, and
    the snapping of a plain value onto the parameter's grid and range. Pure
    functions over constant tables: any thread, the audio thread included; no
    locks, no allocation.
*/

/** Plain to normalised by the parameter's range and scale; not clamped. Index 48 and above give 0. */
float plainToNormalised(uint32_t index, float plain) noexcept;

/** Normalised to plain, the inverse of plainToNormalised; neither clamped nor snapped. Index 48 and above give 0. */
float normalisedToPlain(uint32_t index, float normalised) noexcept;

/**
    The plain value put on the parameter's value grid (steps of its
    descriptor's fine step, finer or coarser as its flags say; halves round
    away from zero) and inside its range. NaN gives the lower bound, values at
    or beyond a bound give that bound. The index must be 0 to 47.
*/
float snapParameterValue(uint32_t index, float plain) noexcept;
