/*
 * Collapses a strided vector into one scalar by a single forward pass. Templates hold the loops
 * once for float and double, and the exported functions pick the element type, the comparison and
 * the value an empty vector yields. Plain extrema, sums and means come from simple accumulating
 * loops, while the forms that also report a position share one scan driven by a key function and a
 * comparison. No state survives a call, and *c is written only once the scan has ended.
 */
#include "platform/vdsp/Reductions.h"

#include <cmath>
#include <limits>

namespace
{

using vdsp::Length;
using vdsp::Stride;

template <typename T>
constexpr T kMinusInf = -std::numeric_limits<T>::infinity();

template <typename T>
constexpr T kPlusInf = std::numeric_limits<T>::infinity();

/** Element i of a strided vector; the product is formed in Stride so negative strides work. */
template <typename T>
T at(T const* a, Stride ia, Length i)
{
    return a[static_cast<Stride>(i) * ia];
}

// Starting from minus infinity gives the empty result without a special case. A NaN compares false
// and is passed over, so {NaN, 2} yields 2 and an all-NaN vector yields minus infinity.
template <typename T>
void largest(T const* a, Stride ia, T* c, Length n)
{
    T best = kMinusInf<T>;
    for (Length i = 0; i < n; ++i)
        best = at(a, ia, i) > best ? at(a, ia, i) : best;
    *c = best;
}

template <typename T>
void smallest(T const* a, Stride ia, T* c, Length n)
{
    T best = kPlusInf<T>;
    for (Length i = 0; i < n; ++i)
        best = at(a, ia, i) < best ? at(a, ia, i) : best;
    *c = best;
}

template <typename T>
void largestMagnitude(T const* a, Stride ia, T* c, Length n)
{
    // Zero works as the starting value because no absolute value lies below it; {-3, 2} gives 3.
    T best = 0;
    for (Length i = 0; i < n; ++i)
    {
        T m = std::fabs(at(a, ia, i));
        best = m > best ? m : best;
    }
    *c = best;
}

// Adds in scan order in the element type itself, so float input also accumulates float rounding.
template <typename T>
T sum(T const* a, Stride ia, Length n)
{
    T total = 0;
    for (Length i = 0; i < n; ++i)
        total += at(a, ia, i);
    return total;
}

// The squares stay in T, so a large element can overflow to infinity even where its root would
// fit.
template <typename T>
T sumOfSquares(T const* a, Stride ia, Length n)
{
    T total = 0;
    for (Length i = 0; i < n; ++i)
        total += at(a, ia, i) * at(a, ia, i);
    return total;
}

/**
    Scan keeping the first element whose key beats every earlier one. The first
    element starts as the winner, so an all-equal (or all-NaN) vector reports
    offset 0; an empty one reports `empty` at offset 0.
*/
template <typename T, typename Key, typename Beats>
void extremumWithIndex(T const* a, Stride ia, T* c, Length* index, Length n, Key key, Beats beats, T empty)
{
    *index = 0;
    // This exit must come before a[0] is read, since an empty vector has no first element.
    if (n == 0)
    {
        *c = empty;
        return;
    }
    // Holds the winner's key, not the element, so a magnitude scan reports the value without its
    // sign. A NaN here stays the winner, because no comparison against it is true.
    T best = key(a[0]);
    // Counts elements in scan order; the stride is applied once at the end. With ia = 2 and the
    // winner at i = 3, the reported offset is 6.
    Length bestAt = 0;
    for (Length i = 1; i < n; ++i)
    {
        // The supplied comparisons are strict, so a tie keeps the earlier element: {2, 7, 7}
        // reports offset 1 at unit stride.
        T candidate = key(at(a, ia, i));
        if (beats(candidate, best))
        {
            best = candidate;
            bestAt = i;
        }
    }
    *c = best;
    *index = static_cast<Length>(static_cast<Stride>(bestAt) * ia);
}

template <typename T>
T identity(T x)
{
    return x;
}

template <typename T>
T magnitude(T x)
{
    return std::fabs(x);
}

template <typename T>
bool greater(T a, T b)
{
    return a > b;
}

template <typename T>
bool less(T a, T b)
{
    return a < b;
}

} // namespace

namespace vdsp
{

void maxv(float const* a, Stride ia, float* c, Length n) noexcept { largest(a, ia, c, n); }
void maxvD(double const* a, Stride ia, double* c, Length n) noexcept { largest(a, ia, c, n); }
void minv(float const* a, Stride ia, float* c, Length n) noexcept { smallest(a, ia, c, n); }
void minvD(double const* a, Stride ia, double* c, Length n) noexcept { smallest(a, ia, c, n); }
void maxmgv(float const* a, Stride ia, float* c, Length n) noexcept { largestMagnitude(a, ia, c, n); }
void maxmgvD(double const* a, Stride ia, double* c, Length n) noexcept { largestMagnitude(a, ia, c, n); }

// With n = 0 this divides zero by zero and stores NaN.
void meanv(float const* a, Stride ia, float* c, Length n) noexcept { *c = sum(a, ia, n) / static_cast<float>(n); }
void meanvD(double const* a, Stride ia, double* c, Length n) noexcept { *c = sum(a, ia, n) / static_cast<double>(n); }
// For {3, 4} the squares sum to 25, the mean is 12.5 and the result about 3.54. An empty vector
// gives NaN, as for the mean.
void rmsqv(float const* a, Stride ia, float* c, Length n) noexcept { *c = std::sqrt(sumOfSquares(a, ia, n) / static_cast<float>(n)); }
void rmsqvD(double const* a, Stride ia, double* c, Length n) noexcept { *c = std::sqrt(sumOfSquares(a, ia, n) / static_cast<double>(n)); }
void sve(float const* a, Stride ia, float* c, Length n) noexcept { *c = sum(a, ia, n); }
void sveD(double const* a, Stride ia, double* c, Length n) noexcept { *c = sum(a, ia, n); }

void maxvi(float const* a, Stride ia, float* c, Length* index, Length n) noexcept
{
    extremumWithIndex(a, ia, c, index, n, identity<float>, greater<float>, kMinusInf<float>);
}

void maxviD(double const* a, Stride ia, double* c, Length* index, Length n) noexcept
{
    extremumWithIndex(a, ia, c, index, n, identity<double>, greater<double>, kMinusInf<double>);
}

void maxmgvi(float const* a, Stride ia, float* c, Length* index, Length n) noexcept
{
    // The empty value is 0, matching maxmgv, where the signed scans use an infinity.
    extremumWithIndex(a, ia, c, index, n, magnitude<float>, greater<float>, 0.0f);
}

void maxmgviD(double const* a, Stride ia, double* c, Length* index, Length n) noexcept
{
    extremumWithIndex(a, ia, c, index, n, magnitude<double>, greater<double>, 0.0);
}

void minvi(float const* a, Stride ia, float* c, Length* index, Length n) noexcept
{
    extremumWithIndex(a, ia, c, index, n, identity<float>, less<float>, kPlusInf<float>);
}

void minviD(double const* a, Stride ia, double* c, Length* index, Length n) noexcept
{
    extremumWithIndex(a, ia, c, index, n, identity<double>, less<double>, kPlusInf<double>);
}

} // namespace vdsp
