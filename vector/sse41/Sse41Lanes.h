#pragma once

// The SSE4.1 lanes (any thread): 128-bit vectors for the reference set, over
// which the shared kernel bodies in vector/kernels are compiled.

#include <smmintrin.h>

#include <cstddef>
#include <cstdint>

namespace sse41
{

constexpr unsigned kVectorBits = 128;

#include "vector/kernels/KernelFrame.inc"

template <Access A>
struct Lanes<float, A, 128>
{
    using Vec = __m128;
    static constexpr unsigned width = A == Access::single ? 1 : A == Access::half ? 2 : 4;

    static Vec load(float const* p)
    {
        if constexpr (A == Access::aligned)
            return _mm_load_ps(p);
        else if constexpr (A == Access::unaligned)
            return _mm_loadu_ps(p);
        else if constexpr (A == Access::half)
        {
            __m128 const pair = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(p)));
            return _mm_movelh_ps(pair, pair);
        }
        else
            return _mm_load1_ps(p);
    }

    static void store(float* p, Vec v)
    {
        if constexpr (A == Access::aligned)
            _mm_store_ps(p, v);
        else if constexpr (A == Access::unaligned)
            _mm_storeu_ps(p, v);
        else if constexpr (A == Access::half)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
        else
            _mm_store_ss(p, v);
    }

    static Vec broadcast(float s) { return _mm_set1_ps(s); }
    static Vec zero() { return _mm_setzero_ps(); }
    /** a in lane 0, b in lane 1, zeros above. */
    static Vec lowPair(float a, float b) { return _mm_setr_ps(a, b, 0.0f, 0.0f); }
    static Vec signBit() { return _mm_set1_ps(-0.0f); }

    static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm_sub_ps(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
    static Vec div(Vec a, Vec b) { return _mm_div_ps(a, b); }
    /** (a > b) ? a : b per lane: b on equality and on NaN. */
    static Vec max(Vec a, Vec b) { return _mm_max_ps(a, b); }
    /** (a < b) ? a : b per lane: b on equality and on NaN. */
    static Vec min(Vec a, Vec b) { return _mm_min_ps(a, b); }

    static Vec bitAnd(Vec a, Vec b) { return _mm_and_ps(a, b); }
    /** ~a & b */
    static Vec bitAndNot(Vec a, Vec b) { return _mm_andnot_ps(a, b); }
    static Vec bitOr(Vec a, Vec b) { return _mm_or_ps(a, b); }
    static Vec bitXor(Vec a, Vec b) { return _mm_xor_ps(a, b); }

    static Vec lessEqual(Vec a, Vec b) { return _mm_cmple_ps(a, b); }
    static Vec greaterEqual(Vec a, Vec b) { return _mm_cmpge_ps(a, b); }
    /** Per lane: ifSet where the mask lane is all ones, else ifClear. */
    static Vec select(Vec mask, Vec ifSet, Vec ifClear) { return _mm_blendv_ps(ifClear, ifSet, mask); }

    /** Clears the sign bit alone, so NaN payloads survive. */
    static Vec magnitude(Vec a) { return _mm_andnot_ps(signBit(), a); }

    // Without FMA each fused step is a rounded product and a rounded sum.
    /** a·b + c */
    static Vec mulAdd(Vec a, Vec b, Vec c) { return add(mul(a, b), c); }
    /** a·b − c */
    static Vec mulSub(Vec a, Vec b, Vec c) { return sub(mul(a, b), c); }
    /** c − a·b */
    static Vec negMulAdd(Vec a, Vec b, Vec c) { return sub(c, mul(a, b)); }

    static Vec floor(Vec a) { return _mm_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static Vec trunc(Vec a) { return _mm_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    /** Round to nearest even, whatever rounding mode a caller has set. */
    static Vec nearest(Vec a) { return _mm_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    /** (v0 + v1) + (v2 + v3) */
    static float sumLanes(Vec v)
    {
        alignas(16) float lane[4];
        _mm_store_ps(lane, v);
        return (lane[0] + lane[1]) + (lane[2] + lane[3]);
    }

    /** Lane o: (s0 + s1) + (s2 + s3) of sums[o]'s lanes. */
    static Vec sumLanesOf(Vec const (&sums)[4])
    {
        Vec r0 = sums[0], r1 = sums[1], r2 = sums[2], r3 = sums[3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        return add(add(r0, r1), add(r2, r3));
    }

    // Real parts (even positions) and imaginary parts (odd positions) of two
    // consecutive interleaved vectors.
    static Vec realParts(Vec first, Vec second) { return _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)); }
    static Vec imagParts(Vec first, Vec second) { return _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)); }

    /** Interleaved products: (aRe·bRe, aRe·bIm) minus/plus (aIm·bIm, aIm·bRe). */
    static Vec interleavedProduct(Vec a, Vec b)
    {
        Vec const straight = _mm_mul_ps(_mm_moveldup_ps(a), b);
        Vec const crossed = _mm_mul_ps(_mm_movehdup_ps(a), _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_addsub_ps(straight, crossed);
    }

    static Vec reversed(Vec v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
    /** Lanes k hold p[k · step]. */
    static Vec gather(float const* p, std::ptrdiff_t step) { return _mm_setr_ps(p[0], p[step], p[2 * step], p[3 * step]); }

    /** Truncation through the instruction: out of range and NaN give -2147483648. */
    static int truncateToInt(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }

    /** Entries q and min(q + 1, last) of a table for whole positions 0 ≤ q ≤ last, q = last where atLast is set. */
    static void tableEntries(float const* table, Vec whole, Vec atLast, unsigned last, Vec& below, Vec& above)
    {
        __m128i const lastIndex = _mm_set1_epi32(static_cast<int>(last));
        __m128i const q = _mm_blendv_epi8(_mm_cvttps_epi32(whole), lastIndex, _mm_castps_si128(atLast));
        __m128i const next = _mm_min_epu32(_mm_add_epi32(q, _mm_set1_epi32(1)), lastIndex);
        below = _mm_setr_ps(table[unsigned(_mm_extract_epi32(q, 0))], table[unsigned(_mm_extract_epi32(q, 1))],
                            table[unsigned(_mm_extract_epi32(q, 2))], table[unsigned(_mm_extract_epi32(q, 3))]);
        above = _mm_setr_ps(table[unsigned(_mm_extract_epi32(next, 0))], table[unsigned(_mm_extract_epi32(next, 1))],
                            table[unsigned(_mm_extract_epi32(next, 2))], table[unsigned(_mm_extract_epi32(next, 3))]);
    }
};

template <Access A>
struct Lanes<double, A, 128>
{
    using Vec = __m128d;
    /** Half a vector is one element: the half access is the single one. */
    static constexpr unsigned width = A == Access::single || A == Access::half ? 1 : 2;

    static Vec load(double const* p)
    {
        if constexpr (A == Access::aligned)
            return _mm_load_pd(p);
        else if constexpr (A == Access::unaligned)
            return _mm_loadu_pd(p);
        else
            return _mm_load1_pd(p);
    }

    static void store(double* p, Vec v)
    {
        if constexpr (A == Access::aligned)
            _mm_store_pd(p, v);
        else if constexpr (A == Access::unaligned)
            _mm_storeu_pd(p, v);
        else
            _mm_store_sd(p, v);
    }

    static Vec broadcast(double s) { return _mm_set1_pd(s); }
    static Vec zero() { return _mm_setzero_pd(); }
    /** a in lane 0, b in lane 1, zeros above. */
    static Vec lowPair(double a, double b) { return _mm_setr_pd(a, b); }
    static Vec signBit() { return _mm_set1_pd(-0.0); }

    static Vec add(Vec a, Vec b) { return _mm_add_pd(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm_sub_pd(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm_mul_pd(a, b); }
    static Vec div(Vec a, Vec b) { return _mm_div_pd(a, b); }
    static Vec max(Vec a, Vec b) { return _mm_max_pd(a, b); }
    static Vec min(Vec a, Vec b) { return _mm_min_pd(a, b); }

    static Vec bitAnd(Vec a, Vec b) { return _mm_and_pd(a, b); }
    static Vec bitAndNot(Vec a, Vec b) { return _mm_andnot_pd(a, b); }
    static Vec bitOr(Vec a, Vec b) { return _mm_or_pd(a, b); }
    static Vec bitXor(Vec a, Vec b) { return _mm_xor_pd(a, b); }

    static Vec lessEqual(Vec a, Vec b) { return _mm_cmple_pd(a, b); }
    static Vec greaterEqual(Vec a, Vec b) { return _mm_cmpge_pd(a, b); }
    static Vec select(Vec mask, Vec ifSet, Vec ifClear) { return _mm_blendv_pd(ifClear, ifSet, mask); }

    static Vec magnitude(Vec a) { return _mm_andnot_pd(signBit(), a); }

    static Vec mulAdd(Vec a, Vec b, Vec c) { return add(mul(a, b), c); }
    static Vec mulSub(Vec a, Vec b, Vec c) { return sub(mul(a, b), c); }
    static Vec negMulAdd(Vec a, Vec b, Vec c) { return sub(c, mul(a, b)); }

    static Vec floor(Vec a) { return _mm_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static Vec trunc(Vec a) { return _mm_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static Vec nearest(Vec a) { return _mm_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    /** v0 + v1 */
    static double sumLanes(Vec v)
    {
        alignas(16) double lane[2];
        _mm_store_pd(lane, v);
        return lane[0] + lane[1];
    }

    /** Lane o: s0 + s1 of sums[o]'s lanes. */
    static Vec sumLanesOf(Vec const (&sums)[2]) { return add(_mm_unpacklo_pd(sums[0], sums[1]), _mm_unpackhi_pd(sums[0], sums[1])); }

    static Vec realParts(Vec first, Vec second) { return _mm_unpacklo_pd(first, second); }
    static Vec imagParts(Vec first, Vec second) { return _mm_unpackhi_pd(first, second); }

    static Vec interleavedProduct(Vec a, Vec b)
    {
        Vec const straight = _mm_mul_pd(_mm_movedup_pd(a), b);
        Vec const crossed = _mm_mul_pd(_mm_unpackhi_pd(a, a), _mm_shuffle_pd(b, b, 1));
        return _mm_addsub_pd(straight, crossed);
    }

    static Vec reversed(Vec v) { return _mm_shuffle_pd(v, v, 1); }
    static Vec gather(double const* p, std::ptrdiff_t step) { return _mm_setr_pd(p[0], p[step]); }

    static int truncateToInt(double v) { return _mm_cvttsd_si32(_mm_set_sd(v)); }

    static void tableEntries(double const* table, Vec whole, Vec atLast, unsigned last, Vec& below, Vec& above)
    {
        __m128i const lastIndex = _mm_set1_epi32(static_cast<int>(last));
        __m128i const atLastLanes = _mm_shuffle_epi32(_mm_castpd_si128(atLast), _MM_SHUFFLE(3, 3, 2, 0));
        __m128i const q = _mm_blendv_epi8(_mm_cvttpd_epi32(whole), lastIndex, atLastLanes);
        __m128i const next = _mm_min_epu32(_mm_add_epi32(q, _mm_set1_epi32(1)), lastIndex);
        below = _mm_setr_pd(table[unsigned(_mm_extract_epi32(q, 0))], table[unsigned(_mm_extract_epi32(q, 1))]);
        above = _mm_setr_pd(table[unsigned(_mm_extract_epi32(next, 0))], table[unsigned(_mm_extract_epi32(next, 1))]);
    }
};

/** 32-bit integer lanes (two's complement, wrapping). */
template <Access A>
struct Lanes<int, A, 128>
{
    using Vec = __m128i;
    static constexpr unsigned width = A == Access::single ? 1 : A == Access::half ? 2 : 4;

    static Vec load(int const* p)
    {
        if constexpr (A == Access::aligned)
            return _mm_load_si128(reinterpret_cast<__m128i const*>(p));
        else if constexpr (A == Access::unaligned)
            return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
        else if constexpr (A == Access::half)
        {
            __m128i const pair = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(p));
            return _mm_unpacklo_epi64(pair, pair);
        }
        else
            return _mm_set1_epi32(*p);
    }

    static void store(int* p, Vec v)
    {
        if constexpr (A == Access::aligned)
            _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        else if constexpr (A == Access::unaligned)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        else if constexpr (A == Access::half)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        else
            *p = _mm_cvtsi128_si32(v);
    }

    static Vec broadcast(int s) { return _mm_set1_epi32(s); }
    static Vec add(Vec a, Vec b) { return _mm_add_epi32(a, b); }
    /** Low 32 bits of the product. */
    static Vec mul(Vec a, Vec b) { return _mm_mullo_epi32(a, b); }
};

/** Scalar arithmetic of the tails and element loops. Without FMA each fused
    step is a rounded product and a rounded sum. */
template <typename T>
struct Scalar
{
    /** a·b + c */
    static T mulAdd(T a, T b, T c) { return a * b + c; }
    /** a·b − c */
    static T mulSub(T a, T b, T c) { return a * b - c; }
    /** c − a·b */
    static T negMulAdd(T a, T b, T c) { return c - a * b; }
};

/** Whether vTriNorm takes floor(x + 0.5) in its vector part (the wide sets) or
    the nearest integer throughout (the reference). */
constexpr bool kTriNormByFloor = false;

} // namespace sse41
