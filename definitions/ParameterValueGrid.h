#pragma once

#include "definitions/QVLDspParameterDescriptor.h"
#include "definitions/StepGranularity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

/**
    The value grids of one parameter at a given value, shared by the
    quantisation, the steps of the controls and the value text (any thread;
    pure functions).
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
    The decade factor of the magnitude rule: round(10 ^ max(floor(log10 v) - 2, 0))
    in f32, so values below 1000 keep whole steps and larger ones keep three
    significant digits. v <= 0 and NaN give 1.
*/
inline int64_t decadeFactor(float v) noexcept
{
    // The exponent is held below 10 so that the factor fits the rounding's integer; values
    // that would need more lie far outside every range that has this rule.
    float const exponent = std::fmin(std::fmax(std::floor(::log10f(v)) - 2.0f, 0.0f), 9.0f);
    return roundHalfAwayFromZero(::exp10f(exponent));
}

/** True when step / 10 would be finer than the descriptor's fine step (compared in f64). */
inline bool tenthBelowFine(QVLDspParameterDescriptor const& d, Step step) noexcept
{
    double const tenth = static_cast<double>(step.numerator) / (10.0 * static_cast<double>(step.denominator));
    return tenth < static_cast<double>(d.stepFine.numerator) / static_cast<double>(d.stepFine.denominator);
}

/** The magnitude rule (`logSteps`, or `linearStepsOnly` for the fine grid's exemption) at v, |v| = a. */
inline Step decadeStep(QVLDspParameterDescriptor const& d, Step step, float v, float a, StepGranularity mode) noexcept
{
    switch (mode)
    {
    case StepGranularity::coarse:
        if (static_cast<double>(step.numerator) / static_cast<double>(step.denominator) > static_cast<double>(a))
        {
            if (!tenthBelowFine(d, step))
                step.denominator *= 10;
        }
        else
        {
            step.numerator *= decadeFactor(v);
        }
        break;
    case StepGranularity::fine:
        if (!d.linearStepsOnly)
            step.numerator *= decadeFactor(v);
        break;
    default:
        step.numerator *= decadeFactor(v);
        break;
    }
    if (d.finerBelowTen && d.linearStepsOnly && a < 10.0f)
        step.denominator *= 10;
    return step;
}

/**
    Steps of a whole unit become the power of two nearest to v: {2^n, 1} or
    {1, 2^-n} with n = round(log2 v). Where log2 has no integer (v <= 0, NaN,
    infinity) the step stays, and n is held within +-30 so that it fits the
    32-bit fraction.
*/
inline Step powerOfTwoStep(Step step, float v) noexcept
{
    if (static_cast<double>(step.numerator) / static_cast<double>(step.denominator) != 1.0 || !(v > 0.0f)
        || std::isinf(v))
        return step;
    int32_t const n = std::clamp(roundHalfAwayFromZero(::log2f(v)), -30, 30);
    return n >= 0 ? Step{int64_t{1} << n, 1} : Step{1, int64_t{1} << -n};
}

/**
    The grid step of a granularity at v. The mode picks `stepFine`,
    `stepCoarse` or `stepNormal` (any other mode); then, by the descriptor's
    flags:
    - `logSteps` or `linearStepsOnly`: the decade factor multiplies the
      numerator (not on the fine grid under `linearStepsOnly`); a coarse step
      larger than |v| becomes a tenth instead, unless that is finer than the
      fine step; with `finerBelowTen` and `linearStepsOnly` the denominator is
      multiplied by 10 while |v| < 10.
    - else `finerBelowTen`: the denominator is multiplied by 10 while |v| < 10.
    - else, standard and coarse only: with `logScale` or the second spare flag
      a tenth of the step while |v| < 1 (unless finer than the fine step);
      else with the first spare flag, whole-unit steps become powers of two.
*/
inline Step stepAt(QVLDspParameterDescriptor const& d, float v,
                   StepGranularity mode = StepGranularity::fine) noexcept
{
    auto const& fraction = mode == StepGranularity::fine     ? d.stepFine
                           : mode == StepGranularity::coarse ? d.stepCoarse
                                                             : d.stepNormal;
    Step step{fraction.numerator, fraction.denominator};
    float const a = std::fabs(v);
    if (d.logSteps || d.linearStepsOnly)
        return decadeStep(d, step, v, a, mode);
    if (d.finerBelowTen)
    {
        if (a < 10.0f)
            step.denominator *= 10;
        return step;
    }
    if (mode == StepGranularity::fine)
        return step;
    if (d.logScale || d.spareFlags[1])
    {
        if (a < 1.0f && !tenthBelowFine(d, step))
            step.denominator *= 10;
        return step;
    }
    if (d.spareFlags[0])
        return powerOfTwoStep(step, v);
    return step;
}

} // namespace ParameterValueGrid
