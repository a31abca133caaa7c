#include "definitions/ParameterValueMapping.h"

#include "definitions/DefinitionTables.h"
#include "definitions/ParameterValueGrid.h"
#include "definitions/QVLDspParameterDescriptor.h"
#include "definitions/WMKParameterDefinition.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{

// Single-precision ln 20 and ln 1000 and 1 / ln 1000 of the logarithmic frequency map over 20 Hz .. 20 kHz.
constexpr float kLn20 = 2.99573231f;
constexpr float kLn1000 = 6.90775537f;
constexpr float kOneOverLn1000 = 0.144764826f;

StepFraction stepFraction(QVLDspParameterDescriptor const& d, StepGranularity mode, float v) noexcept
{
    auto const step = ParameterValueGrid::stepAt(d, v, mode);
    return {static_cast<int32_t>(step.numerator), static_cast<int32_t>(step.denominator)};
}

float stepSize(StepFraction step) noexcept
{
    return static_cast<float>(step.numerator) / static_cast<float>(step.denominator);
}

/** a >= b, compared exactly as fractions with the signs moved into the numerators. */
bool notSmaller(StepFraction a, StepFraction b) noexcept
{
    int64_t an = a.denominator < 0 ? -int64_t{a.numerator} : a.numerator;
    int64_t bn = b.denominator < 0 ? -int64_t{b.numerator} : b.numerator;
    int64_t const ad = a.denominator < 0 ? -int64_t{a.denominator} : a.denominator;
    int64_t const bd = b.denominator < 0 ? -int64_t{b.denominator} : b.denominator;
    return an * bd >= bn * ad;
}

float quantise(QVLDspParameterDescriptor const& d, StepGranularity mode, float v) noexcept
{
    float lo = d.minValue;
    float hi = d.maxValue;
    if (d.rangeDivisor > 0.0f)
    {
        lo = std::max(lo, lo / d.rangeDivisor);
        hi = std::min(hi, hi / d.rangeDivisor);
    }
    // Exchanged bounds clamp the same way as ordered ones.
    float const lower = std::min(lo, hi);
    float const upper = std::max(lo, hi);

    // Values at or beyond a bound, and NaN, end on the bound before the grid is computed: their
    // step count would not fit the grid's 32-bit integer.
    if (v >= upper)
        return upper;
    if (!(v > lower))
        return lower;

    auto const step = ParameterValueGrid::stepAt(d, v, mode);
    float const num = static_cast<float>(step.numerator);
    float const den = static_cast<float>(step.denominator);
    float const q = (v * den) / num;
    float const s = static_cast<float>(step.numerator * ParameterValueGrid::roundHalfAwayFromZero(q)) / den;

    // The grid can step past a bound; NaN counts as below the lower one.
    if (std::max(lower, s) >= upper)
        return upper;
    if (s <= lower || std::isnan(s))
        return lower;
    return s;
}

/** The entry of an ascending list nearest to v, the lower one on a tie; v itself for an empty list. */
float nearestSnapValue(std::vector<float> const& values, float v) noexcept
{
    if (values.empty())
        return v;
    auto const above = std::upper_bound(values.begin(), values.end(), v);
    if (above == values.end())
        return values.back();
    if (above == values.begin())
        return *above;
    float const below = *(above - 1);
    return *above - v < v - below ? *above : below;
}

} // namespace

float plainToNormalised(uint32_t index, float x) noexcept
{
    switch (index)
    {
    case 0: case 6: case 12: case 16: case 17: case 18: case 19: case 20: case 42: case 43: case 46:
        return x;
    case 1: case 26: case 29: case 36: case 39:
        return (x + 100.0f) / 200.0f;
    case 2: case 7: case 13:
        return x / 200.0f;
    case 3: case 8:
        return x / 31.0f;
    case 4: case 5: case 9: case 10: case 15:
        return x / 100.0f;
    case 11: case 25: case 28: case 35: case 38:
        return (x + 24.0f) / 48.0f;
    case 14:
        return x / 3.0f;
    case 21: case 22: case 30: case 40: case 47:
        return x * 0.5f;
    case 23: case 31: case 32: case 33: case 41:
        return (x + 18.0f) / 36.0f;
    case 24: case 27: case 34: case 37:
        return (std::log(x) + (-kLn20)) * kOneOverLn1000;
    case 44: case 45:
        return (x + 30.0f) / 60.0f;
    default:
        return 0.0f;
    }
}

float normalisedToPlain(uint32_t index, float x) noexcept
{
    switch (index)
    {
    case 0: case 6: case 12: case 16: case 17: case 18: case 19: case 20: case 42: case 43: case 46:
        return x + 0.0f; // a negative zero becomes positive
    case 1: case 26: case 29: case 36: case 39:
        return x * 200.0f - 100.0f;
    case 2: case 7: case 13:
        return x * 200.0f;
    case 3: case 8:
        return x * 31.0f;
    case 4: case 5: case 9: case 10: case 15:
        return x * 100.0f;
    case 11: case 25: case 28: case 35: case 38:
        return x * 48.0f - 24.0f;
    case 14:
        return x * 3.0f;
    case 21: case 22: case 30: case 40: case 47:
        return x + x;
    case 23: case 31: case 32: case 33: case 41:
        return x * 36.0f - 18.0f;
    case 24: case 27: case 34: case 37:
        return std::exp(x * kLn1000 + kLn20);
    case 44: case 45:
        return x * 60.0f - 30.0f;
    default:
        return 0.0f;
    }
}

float snapParameterValue(uint32_t index, float v) noexcept
{
    return quantiseParameterValue(index, StepGranularity::fine, v);
}

StepFraction parameterStepFraction(uint32_t index, StepGranularity mode, float plain) noexcept
{
    return stepFraction(parameterDescriptor(index), mode, plain);
}

float quantiseParameterValue(uint32_t index, StepGranularity mode, float plain) noexcept
{
    return quantise(parameterDescriptor(index), mode, plain);
}

float quantiseNormalisedValue(uint32_t index, StepGranularity mode, float normalised)
{
    if (index >= 48)
        throw std::out_of_range("array::at");
    float v = quantiseParameterValue(index, mode, parameterFromNormalised(index, normalised));
    if (mode == StepGranularity::coarse)
        v = nearestSnapValue(parameterDefinitions[index].snapValues, v);
    return parameterToNormalised(index, v + 0.0f);
}

StepFraction parameterNudge(uint32_t index, bool up, float x) noexcept
{
    auto const& d = parameterDescriptor(index);
    float const lower = std::min(d.minValue, d.maxValue);
    float const upper = std::max(d.minValue, d.maxValue);
    float const direction = up ? 1.0f : -1.0f;
    auto s = [&d](float y) { return stepFraction(d, StepGranularity::fine, y); };
    auto q = [&d, lower, upper](float y) {
        return quantise(d, StepGranularity::fine, std::fmin(std::fmax(y, lower), upper));
    };
    auto beyond = [up](float m, float a) { return up ? m > a : m < a; };

    float const a = q(x);
    StepFraction const s0 = s(a);
    float const l = a + direction * stepSize(s0);
    float m = q(l);
    StepFraction const s1 = s(m);

    // Where the neighbour lies on a finer grid, its step is the candidate.
    StepFraction t = s0;
    float v = l;
    if (notSmaller(s1, s0))
    {
        if (m != a)
            return s0;
    }
    else
    {
        t = s1;
        v = a + direction * stepSize(s1);
    }
    float const w = q(v);
    if (w != a && notSmaller(s(w), t))
        return t;

    m = q(l);
    if (!beyond(m, a))
        return s0;
    // Walk back towards a; a value the step no longer moves ends the walk.
    StepFraction last = s0;
    while (beyond(m, a))
    {
        last = s(m);
        float const next = q(m - direction * stepSize(last));
        if (next == m)
            break;
        m = next;
    }
    return last;
}
