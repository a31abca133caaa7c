#include "vector/QVLSSE41.h"
#include "vector/sse41/Sse41Lanes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// Threshold, triangle-wave and index-sorting kernels of the reference set.
// The element-wise ones run the same vector step over the body and, one
// broadcast element at a time, over the tail, so both give identical bits.

namespace
{

using sse41::allAligned;
using sse41::walk;

/** Explicit round-to-nearest, independent of the rounding mode a caller may have set. */
inline __m128 nearestInteger(__m128 v)
{
    return _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

inline __m128d nearestInteger(__m128d v)
{
    return _mm_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

/** Clears the sign bit alone, so NaN payloads survive. */
template <typename L, typename V>
V magnitudeOf(L, V x)
{
    return L::bitAndNot(L::signBit(), x);
}

/** max(|x|, t) carrying the sign bit of x; a NaN x gives t, since max yields its second operand. */
template <typename T>
void signedThreshold(T const* x, T t, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(x, out), [=](unsigned int i, auto L) {
        auto const v = L.load(x + i);
        auto const sign = L.signBit();
        auto const raised = L.max(magnitudeOf(L, v), L.broadcast(t));
        L.store(out + i, L.bitOr(L.bitAndNot(sign, raised), L.bitAnd(sign, v)));
    });
}

/** +c where x ≥ t, else c with its sign bit flipped; the ordered comparison sends NaN to −c. */
template <typename T>
void thresholdSignedConstant(T const* x, T t, T c, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(x, out), [=](unsigned int i, auto L) {
        auto const plus = L.broadcast(c);
        auto const minus = L.bitXor(plus, L.signBit());
        L.store(out + i, L.select(L.greaterEqual(L.load(x + i), L.broadcast(t)), plus, minus));
    });
}

/** |t − round(t)|·2A with t = x·F: either neighbour at an exact half is 0.5 away, so the tie rule is immaterial. */
template <typename T>
void triangle(T const* x, T peak, T rate, T* out, unsigned int n)
{
    T const height = T(2) * peak;
    walk<T, 4, 2>(n, allAligned(x, out), [=](unsigned int i, auto L) {
        auto const t = L.mul(L.load(x + i), L.broadcast(rate));
        auto const distance = magnitudeOf(L, L.sub(t, nearestInteger(t)));
        L.store(out + i, L.mul(distance, L.broadcast(height)));
    });
}

template <typename T>
void normalisedTriangle(T const* x, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(x, out), [=](unsigned int i, auto L) {
        auto const v = L.load(x + i);
        L.store(out + i, magnitudeOf(L, L.mul(L.broadcast(T(2)), L.sub(v, nearestInteger(v)))));
    });
}

/**
    A NaN would break the strict weak ordering that std::sort relies on, and its
    unguarded inner loops could then run past the index array. Ranking NaN after
    every number keeps the ordering strict; on NaN-free values every comparison
    answers exactly as the plain < or > does.
*/
template <typename T>
void sortIndex(T const* values, int* indices, unsigned int n, bool ascending)
{
    std::iota(indices, indices + n, 0);
    auto nanAfter = [values](int p, int q) { return std::isnan(values[q]) && ! std::isnan(values[p]); };
    if (ascending)
        std::sort(indices, indices + n, [=](int p, int q) { return values[p] < values[q] || nanAfter(p, q); });
    else
        std::sort(indices, indices + n, [=](int p, int q) { return values[p] > values[q] || nanAfter(p, q); });
}

} // namespace

void QVLSSE41::vSortIndex(float const* values, int* indices, unsigned int n, bool ascending) const
{
    sortIndex(values, indices, n, ascending);
}

void QVLSSE41::vSortIndex(double const* values, int* indices, unsigned int n, bool ascending) const
{
    sortIndex(values, indices, n, ascending);
}

void QVLSSE41::vThreshSignedConst(float const* x, float threshold, float c, float* out, unsigned int n) const
{
    thresholdSignedConstant(x, threshold, c, out, n);
}

void QVLSSE41::vThreshSignedConst(double const* x, double threshold, double c, double* out, unsigned int n) const
{
    thresholdSignedConstant(x, threshold, c, out, n);
}

void QVLSSE41::vSignedThreshold(float const* x, float threshold, float* out, unsigned int n) const
{
    signedThreshold(x, threshold, out, n);
}

void QVLSSE41::vSignedThreshold(double const* x, double threshold, double* out, unsigned int n) const
{
    signedThreshold(x, threshold, out, n);
}

void QVLSSE41::vTri(float const* x, float peak, float rate, float* out, unsigned int n) const
{
    triangle(x, peak, rate, out, n);
}

void QVLSSE41::vTri(double const* x, double peak, double rate, double* out, unsigned int n) const
{
    triangle(x, peak, rate, out, n);
}

void QVLSSE41::vTriNorm(float const* x, float* out, unsigned int n) const
{
    normalisedTriangle(x, out, n);
}

void QVLSSE41::vTriNorm(double const* x, double* out, unsigned int n) const
{
    normalisedTriangle(x, out, n);
}
