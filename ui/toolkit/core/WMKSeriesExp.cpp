#include "ui/toolkit/core/WMKSeriesExp.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float e = 2.7182817f;
constexpr float eps = 1.1920929e-7f;

/** The series for a non-negative argument. */
float seriesFromZero(float x) noexcept
{
    float const s = 1.0f + x;
    if (std::fabs(1.0f - s) <= eps)
        return 1.0f;

    float previous = s;
    int k = 2;
    float factorial = 1.0f;
    float power = x;
    for (;;)
    {
        factorial = factorial * static_cast<float>(k);
        k = k + 1;
        power = power * x;
        float const next = power / factorial + previous;
        // Once a term overflows the sums would only turn into NaN and never settle.
        if (!std::isfinite(next))
            return std::numeric_limits<float>::infinity();
        if (std::fabs(previous - next) <= eps)
            return previous;
        previous = next;
    }
}
} // namespace

float seriesExp(float x) noexcept
{
    if (std::isnan(x))
        return x;
    // e^-200 is far below the smallest float: 1 / e repeated reaches 0 after
    // about 105 divisions and stays there. This also keeps x + 1 == x away.
    if (x < -200.0f)
        return 0.0f;

    // The recursion seriesExp(x + 1) / e unrolled: the same additions to the
    // argument, then the same divisions of the result, in the same order.
    int divisions = 0;
    while (x < 0.0f)
    {
        x = x + 1.0f;
        ++divisions;
    }
    float result = seriesFromZero(x);
    for (int i = 0; i < divisions; ++i)
        result = result / e;
    return result;
}
