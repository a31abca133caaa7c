#pragma once

#include "product/definitions/QVLDspParameterDescriptor.h"

#include <cmath>
#include <cstdint>

/**
    The value grid of one parameter at a given value, shared by the snapping
    and the value text (any thread; pure functions).
*/
namespace ParameterValueGrid
{

/** The grid step at a value: numerator / denominator, the numerator scaled by the magnitude rule. */
struct Step
{
    int64_t numerator;
    int64_t denominator;
};

/**
    Rounds half away from zero as a 32-bit integer: trunc(q + copysign(0.49999997, q)),
    with the f32 just below one half, so that a sum landing between two f32 values
    rounds to even and 0.5 still gives 1. |q| must stay below 2^31.
*/
inline int32_t roundHalfAwayFromZero(float q) noexcept
{
    constexpr float justBelowHalf = 0.49999997f;
    static_assert(justBelowHalf == 0.5f - 0x1p-25f);
    return static_cast<int32_t>(std::trunc(q + std::copysign(justBelowHalf, q)));
}

/**
    The step at v. With `logSteps` (and not `linearStepsOnly`) the numerator
    is multiplied by round(10 ^ max(floor(log10 v) - 2, 0)) in f32, so values
    below 1000 keep whole steps and larger ones keep three significant digits
    (v <= 0 and NaN give a factor of 1); otherwise, with `finerBelowTen`, the
    denominator is multiplied by 10 while |v| < 10.
*/
inline Step stepAt(QVLDspParameterDescriptor const& d, float v) noexcept
{
    Step step{d.stepFine.numerator, d.stepFine.denominator};
    if (d.logSteps && !d.linearStepsOnly)
    {
        // The exponent is held below 10 so that the factor fits the rounding's integer; values
        // that would need more lie far outside every range that has this rule.
        float const exponent = std::fmin(std::fmax(std::floor(::log10f(v)) - 2.0f, 0.0f), 9.0f);
        step.numerator *= roundHalfAwayFromZero(::exp10f(exponent));
    }
    else if (d.finerBelowTen && std::fabs(v) < 10.0f)
    {
        step.denominator *= 10;
    }
    return step;
}

} // namespace ParameterValueGrid
