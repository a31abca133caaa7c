#pragma once

#include "definitions/StepGranularity.h"

#include <cstdint>

/**
    Conversions between a parameter's plain value (its own units) and the
    normalised 0..1 value of the host boundary, saved state and presets, and
    the snapping of a plain value onto the parameter's grid and range, and
    the steps of the controls at three granularities. Pure functions over
    constant tables (parameterDescriptor, parameterDefinitions): any thread,
    the audio thread included; no locks, no allocation but a failure's.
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
    The same as quantiseParameterValue in fine mode.
*/
float snapParameterValue(uint32_t index, float plain) noexcept;

/** plainToNormalised under the name the controls use. */
inline float parameterToNormalised(uint32_t index, float plain) noexcept
{
    return plainToNormalised(index, plain);
}

/** normalisedToPlain under the name the controls use. */
inline float parameterFromNormalised(uint32_t index, float normalised) noexcept
{
    return normalisedToPlain(index, normalised);
}

/**
    The step of a granularity at a plain value (ParameterValueGrid::stepAt),
    a positive fraction for the product's parameters. The index must be 0 to 47.
*/
StepFraction parameterStepFraction(uint32_t index, StepGranularity mode, float plain) noexcept;

/**
    The plain value rounded onto the grid of a granularity (halves away from
    zero) and clamped into the range; with a positive `rangeDivisor` d the
    range is [max(min, min / d), min(max, max / d)]. NaN and values at or
    beyond a bound give that bound before any grid is computed. The index
    must be 0 to 47.
*/
float quantiseParameterValue(uint32_t index, StepGranularity mode, float plain) noexcept;

/**
    quantiseParameterValue for a normalised value; in coarse mode the result
    then moves to the nearest entry of the definition's `snapValues` (the
    lower one on a tie). Returns a normalised value, +0 for a plain zero.
    Throws std::out_of_range("array::at") for an index above 47.
*/
float quantiseNormalisedValue(uint32_t index, StepGranularity mode, float normalised);

/**
    The fine step to move by from a plain value, up or down, so that one step
    never jumps over a value where the fine step changes size (from 1000 Hz:
    10 up, 1 down). The caller adds or subtracts it. Ranges come from the
    descriptor. The index must be 0 to 47.
*/
StepFraction parameterNudge(uint32_t index, bool up, float plain) noexcept;
