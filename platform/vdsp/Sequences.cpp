#include "platform/vdsp/Sequences.h"
#include "platform/vdsp/StridedLoops.h"

#include <cmath>
#include <numbers>

namespace
{

using vdsp::Length;
using vdsp::Stride;
using vdsp::detail::offset;

template <typename T>
void ramp(T start, T step, T* c, Stride ic, Length n)
{
    if (n == 0)
        return;
    // Element 0 skips the product, which an infinite step would turn into NaN.
    c[0] = start;
    for (Length i = 1; i < n; ++i)
        c[offset(ic, i)] = start + static_cast<T>(i) * step;
}

/**
    Evaluated in long double and rounded once, so the exact points (0.5 at a
    quarter, 1 at the middle) come out exact; the second half mirrors the first
    so the symmetry is exact too.
*/
template <typename T>
void hann(T* c, Length n)
{
    if (n == 0)
        return;
    long double const angle = 2.0L * std::numbers::pi_v<long double> / static_cast<long double>(n);
    for (Length i = 0; 2 * i <= n; ++i)
    {
        T w = static_cast<T>(0.5L * (1.0L - std::cos(angle * static_cast<long double>(i))));
        c[i] = w;
        if (i > 0)
            c[n - i] = w;
    }
}

template <typename T>
void runningSum(T const* a, Stride ia, T weight, T* c, Stride ic, Length n)
{
    if (n == 0)
        return;
    T total = 0;
    c[0] = total;
    for (Length k = 1; k < n; ++k)
    {
        total += weight * a[offset(ia, k)];
        c[offset(ic, k)] = total;
    }
}

/** Each window summed afresh, so no rounding drift builds up along the vector. */
template <typename T>
void slidingSum(T const* a, Stride ia, T* c, Stride ic, Length n, Length window)
{
    for (Length i = 0; i < n; ++i)
    {
        T total = 0;
        for (Length j = 0; j < window; ++j)
            total += a[offset(ia, i + j)];
        c[offset(ic, i)] = total;
    }
}

} // namespace

namespace vdsp
{

void vramp(float const* start, float const* step, float* c, Stride ic, Length n) noexcept { ramp(*start, *step, c, ic, n); }
void vrampD(double const* start, double const* step, double* c, Stride ic, Length n) noexcept { ramp(*start, *step, c, ic, n); }

void hann_window(float* c, Length n, int) noexcept { hann(c, n); }
void hann_windowD(double* c, Length n, int) noexcept { hann(c, n); }

void vrsum(float const* a, Stride ia, float const* weight, float* c, Stride ic, Length n) noexcept { runningSum(a, ia, *weight, c, ic, n); }
void vrsumD(double const* a, Stride ia, double const* weight, double* c, Stride ic, Length n) noexcept { runningSum(a, ia, *weight, c, ic, n); }

void vswsum(float const* a, Stride ia, float* c, Stride ic, Length n, Length window) noexcept { slidingSum(a, ia, c, ic, n, window); }
void vswsumD(double const* a, Stride ia, double* c, Stride ic, Length n, Length window) noexcept { slidingSum(a, ia, c, ic, n, window); }

} // namespace vdsp
