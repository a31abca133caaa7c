#include "product/definitions/ParameterValueMapping.h"

#include "product/definitions/ParameterValueGrid.h"
#include "product/definitions/QVLDspParameterDescriptor.h"

#include <algorithm>
#include <cmath>

namespace
{

// Single-precision ln 20 and ln 1000 and 1 / ln 1000 of the logarithmic frequency map over 20 Hz .. 20 kHz.
constexpr float kLn20 = 2.99573231f;
constexpr float kLn1000 = 6.90775537f;
constexpr float kOneOverLn1000 = 0.144764826f;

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
    auto const& d = dspParameterDescriptors[index];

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

    auto const step = ParameterValueGrid::stepAt(d, v);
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
