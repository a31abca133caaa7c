/*
 * Copies, converts, fills and reverses strided vectors. Type conversions run through map1, with
 * the integer ones rounding in double first and then passing through saturate. Copying, filling
 * and reversing use their own loops, because the first has different rules for negative increments
 * and the others work on a single vector.
 */
#include "platform/vdsp/Conversions.h"
#include "platform/vdsp/StridedLoops.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{

using vdsp::Length;
using vdsp::Stride;
using vdsp::detail::map1;
using vdsp::detail::offset;

// With n = 4 and an increment of -2 the start is (1 - 4) * -2 = 6, and the walk visits 6, 4, 2, 0.
// Increments of opposite sign therefore copy in reverse order. A count of zero or less copies
// nothing.
template <typename T>
void blasCopy(int n, T const* x, int incX, T* y, int incY)
{
    auto start = [n](int inc) { return inc < 0 ? static_cast<Stride>(1 - n) * inc : Stride(0); };
    Stride ix = start(incX), iy = start(incY);
    for (int i = 0; i < n; ++i, ix += incX, iy += incY)
        y[iy] = x[ix];
}

/** A whole number held in a double, clamped to the range of I. */
template <typename I>
I saturate(double whole)
{
    constexpr double low = std::numeric_limits<I>::min();
    constexpr double high = std::numeric_limits<I>::max();
    // NaN must be caught before the cast, because it fails both range tests below and converting
    // it to an integer is undefined.
    if (whole != whole)
        return 0;
    // The limits are handled before the cast, since converting an out-of-range value is undefined
    // too. For short, 40000 gives 32767 and -40000 gives -32768.
    if (whole <= low)
        return std::numeric_limits<I>::min();
    if (whole >= high)
        return std::numeric_limits<I>::max();
    return static_cast<I>(whole);
}

// Widening a float to double is exact, so the result depends only on the truncation: 2.7 gives 2
// and -2.7 gives -2.
template <typename I, typename T>
I truncated(T x)
{
    return saturate<I>(std::trunc(static_cast<double>(x)));
}

// std::nearbyint follows the current rounding mode. Halves go to even under the default mode, so
// 2.5 gives 2 and 3.5 gives 4.
template <typename I, typename T>
I rounded(T x)
{
    return saturate<I>(std::nearbyint(static_cast<double>(x)));
}

// The value is taken by copy, so the source of vfilli may lie inside the vector being filled.
template <typename T>
void fill(T value, T* c, Stride ic, Length n)
{
    if (ic == 1)
    {
        for (Length i = 0; i < n; ++i)
            c[i] = value;
        return;
    }
    for (Length i = 0; i < n; ++i)
        c[offset(ic, i)] = value;
}

template <typename T>
void reverse(T* c, Stride ic, Length n)
{
    // Testing i + 1 < j avoids computing n - 1, so an empty vector is left alone. For n = 5 the
    // swaps are 0 with 4 and 1 with 3, and the middle element stays put.
    for (Length i = 0, j = n; i + 1 < j; ++i)
    {
        --j;
        std::swap(c[offset(ic, i)], c[offset(ic, j)]);
    }
}

} // namespace

namespace vdsp
{

void scopy(int n, float const* x, int incX, float* y, int incY) noexcept { blasCopy(n, x, incX, y, incY); }
void dcopy(int n, double const* x, int incX, double* y, int incY) noexcept { blasCopy(n, x, incX, y, incY); }

// A float has 24 significant bits, so 16777217 becomes 16777216; the double form is exact for
// 32-bit integers.
void vflt32(int const* a, Stride ia, float* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, [](int x) { return static_cast<float>(x); }); }
void vflt32D(int const* a, Stride ia, double* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, [](int x) { return static_cast<double>(x); }); }

void vfix32(float const* a, Stride ia, int* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, truncated<int, float>); }
void vfix32D(double const* a, Stride ia, int* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, truncated<int, double>); }
void vfixr32(float const* a, Stride ia, int* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, rounded<int, float>); }
void vfixr32D(double const* a, Stride ia, int* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, rounded<int, double>); }
void vfix16(float const* a, Stride ia, short* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, truncated<short, float>); }
void vfix16D(double const* a, Stride ia, short* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, truncated<short, double>); }
void vfixr16(float const* a, Stride ia, short* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, rounded<short, float>); }
void vfixr16D(double const* a, Stride ia, short* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, rounded<short, double>); }

void vdpsp(double const* a, Stride ia, float* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, [](double x) { return static_cast<float>(x); }); }
void vspdp(float const* a, Stride ia, double* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, [](float x) { return static_cast<double>(x); }); }

void vclr(float* c, Stride ic, Length n) noexcept { fill(0.0f, c, ic, n); }
void vclrD(double* c, Stride ic, Length n) noexcept { fill(0.0, c, ic, n); }
void vfilli(int const* a, int* c, Stride ic, Length n) noexcept { fill(*a, c, ic, n); }

void vrvrs(float* c, Stride ic, Length n) noexcept { reverse(c, ic, n); }
void vrvrsD(double* c, Stride ic, Length n) noexcept { reverse(c, ic, n); }

} // namespace vdsp
