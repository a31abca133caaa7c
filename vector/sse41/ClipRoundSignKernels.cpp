#include "vector/QVLSSE41.h"
#include "vector/sse41/Sse41Lanes.h"

// Clipping, comparison, rounding and sign operations of the reference set.
// max(p, q) = (p > q) ? p : q and min(p, q) = (p < q) ? p : q, exactly what
// MAXPS/MINPS do: on equal operands (+0 against -0) and on NaN the second
// operand wins, so the operand order below is part of the result.

namespace
{

using sse41::allAligned;
using sse41::walk;

/** Clears the sign bit alone, so NaN payloads survive. */
template <typename L, typename V>
V magnitudeOf(L, V x)
{
    return L::bitAndNot(L::signBit(), x);
}

/** Raise to lo first, then lower to hi: a NaN element ends up as min(lo, hi). */
template <typename T>
void clip(T const* x, T lo, T hi, T* out, unsigned int n)
{
    walk<T, 16, 8>(n, allAligned(x, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.min(L.max(L.load(x + i), L.broadcast(lo)), L.broadcast(hi)));
    });
}

template <typename T>
void maximum(T const* a, T const* b, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, b, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.max(L.load(a + i), L.load(b + i)));
    });
}

template <typename T>
void maximumMagnitude(T const* a, T const* b, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, b, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.max(magnitudeOf(L, L.load(a + i)), magnitudeOf(L, L.load(b + i))));
    });
}

/** (t <= x) ? x : t: unlike max(x, t), an x equal to t is kept (so -0 stays -0). */
template <typename T>
void threshold(T const* x, T t, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(x, out), [=](unsigned int i, auto L) {
        auto const v = L.load(x + i), limit = L.broadcast(t);
        L.store(out + i, L.select(L.lessEqual(limit, v), v, limit));
    });
}

template <typename T>
void floorOf(T const* x, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(x, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.floor(L.load(x + i)));
    });
}

/** x − trunc(x): keeps the sign of non-integral x; integral x (and -0) give +0, infinities NaN. */
template <typename T>
void fractionOf(T const* x, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(x, out), [=](unsigned int i, auto L) {
        auto const v = L.load(x + i);
        L.store(out + i, L.sub(v, L.trunc(v)));
    });
}

template <typename T>
void copySign(T const* a, T const* b, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, b, out), [=](unsigned int i, auto L) {
        auto const sign = L.signBit();
        L.store(out + i, L.bitOr(L.bitAndNot(sign, L.load(a + i)), L.bitAnd(sign, L.load(b + i))));
    });
}

/**
    x >= 0 (-0 included) goes to pos with +0 in neg; anything else (negative
    or NaN) goes to neg, sign-flipped when a magnitude is wanted, with +0 in pos.
*/
template <typename T>
void signSplit(T const* x, T* pos, T* neg, unsigned int n, bool magnitude)
{
    T const flip = magnitude ? T(-0.0) : T(0);
    walk<T, 16, 8>(n, allAligned(x, pos, neg), [=](unsigned int i, auto L) {
        auto const v = L.load(x + i);
        auto const nonNegative = L.greaterEqual(v, L.zero());
        L.store(pos + i, L.bitAnd(nonNegative, v));
        L.store(neg + i, L.bitAndNot(nonNegative, L.bitXor(L.broadcast(flip), v)));
    });
}

} // namespace

void QVLSSE41::vCopySign(float const* a, float const* b, float* out, unsigned int n) const { copySign(a, b, out, n); }
void QVLSSE41::vCopySign(double const* a, double const* b, double* out, unsigned int n) const { copySign(a, b, out, n); }
void QVLSSE41::vClip(float const* x, float lo, float hi, float* out, unsigned int n) const { clip(x, lo, hi, out, n); }
void QVLSSE41::vClip(double const* x, double lo, double hi, double* out, unsigned int n) const { clip(x, lo, hi, out, n); }
void QVLSSE41::vFloor(float const* x, float* out, unsigned int n) const { floorOf(x, out, n); }
void QVLSSE41::vFloor(double const* x, double* out, unsigned int n) const { floorOf(x, out, n); }
void QVLSSE41::vFrac(float const* x, float* out, unsigned int n) const { fractionOf(x, out, n); }
void QVLSSE41::vFrac(double const* x, double* out, unsigned int n) const { fractionOf(x, out, n); }
void QVLSSE41::vMax(float const* a, float const* b, float* out, unsigned int n) const { maximum(a, b, out, n); }
void QVLSSE41::vMax(double const* a, double const* b, double* out, unsigned int n) const { maximum(a, b, out, n); }
void QVLSSE41::vMaxMag(float const* a, float const* b, float* out, unsigned int n) const { maximumMagnitude(a, b, out, n); }
void QVLSSE41::vMaxMag(double const* a, double const* b, double* out, unsigned int n) const { maximumMagnitude(a, b, out, n); }

void QVLSSE41::vSignSplit(float const* x, float* pos, float* neg, unsigned int n, bool magnitude) const
{
    signSplit(x, pos, neg, n, magnitude);
}

void QVLSSE41::vSignSplit(double const* x, double* pos, double* neg, unsigned int n, bool magnitude) const
{
    signSplit(x, pos, neg, n, magnitude);
}

void QVLSSE41::vThreshold(float const* x, float t, float* out, unsigned int n) const { threshold(x, t, out, n); }
void QVLSSE41::vThreshold(double const* x, double t, double* out, unsigned int n) const { threshold(x, t, out, n); }
