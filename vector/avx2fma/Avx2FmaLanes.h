#pragma once

// The AVX2-with-FMA lanes (any thread, on a processor with AVX2 and FMA3):
// 256-bit vectors, over which the shared kernel bodies in vector/kernels are
// compiled for QVLAVX2FMA. Only units built with -mavx2 -mfma include this.
//
// The single-element and half-vector accesses keep the 256-bit vector type,
// so a body may mix vectors prepared once per call with its tail; they repeat
// one element or the lower half's elements across the vector and store only
// those. The fused steps round once.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace avx2fma
{

constexpr unsigned kVectorBits = 256;

#include "vector/kernels/KernelFrame.inc"

template <Access A>
struct Lanes<float, A, 256>
{
    using Vec = __m256;
    static constexpr unsigned width = A == Access::single ? 1 : A == Access::half ? 4 : 8;

    static Vec load(float const* p)
    {
        if constexpr (A == Access::aligned)
            return _mm256_load_ps(p);
        else if constexpr (A == Access::unaligned)
            return _mm256_loadu_ps(p);
        else if constexpr (A == Access::half)
            return _mm256_broadcast_ps(reinterpret_cast<__m128 const*>(p));
        else
            return _mm256_broadcast_ss(p);
    }

    static void store(float* p, Vec v)
    {
        if constexpr (A == Access::aligned)
            _mm256_store_ps(p, v);
        else if constexpr (A == Access::unaligned)
            _mm256_storeu_ps(p, v);
        else if constexpr (A == Access::half)
            _mm_storeu_ps(p, _mm256_castps256_ps128(v));
        else
            _mm_store_ss(p, _mm256_castps256_ps128(v));
    }

    static Vec broadcast(float s) { return _mm256_set1_ps(s); }
    static Vec zero() { return _mm256_setzero_ps(); }
    /** a in lane 0, b in lane 1, zeros above. */
    static Vec lowPair(float a, float b) { return _mm256_setr_ps(a, b, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f); }
    static Vec signBit() { return _mm256_set1_ps(-0.0f); }

    static Vec add(Vec a, Vec b) { return _mm256_add_ps(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm256_sub_ps(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
    static Vec div(Vec a, Vec b) { return _mm256_div_ps(a, b); }
    /** (a > b) ? a : b per lane: b on equality and on NaN. */
    static Vec max(Vec a, Vec b) { return _mm256_max_ps(a, b); }
    /** (a < b) ? a : b per lane: b on equality and on NaN. */
    static Vec min(Vec a, Vec b) { return _mm256_min_ps(a, b); }

    static Vec bitAnd(Vec a, Vec b) { return _mm256_and_ps(a, b); }
    /** ~a & b */
    static Vec bitAndNot(Vec a, Vec b) { return _mm256_andnot_ps(a, b); }
    static Vec bitOr(Vec a, Vec b) { return _mm256_or_ps(a, b); }
    static Vec bitXor(Vec a, Vec b) { return _mm256_xor_ps(a, b); }
    static Vec magnitude(Vec a) { return _mm256_andnot_ps(signBit(), a); }

    // The ordered, signalling predicates of SSE's CMPLEPS and CMPGEPS.
    static Vec lessEqual(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
    static Vec greaterEqual(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
    static Vec select(Vec mask, Vec ifSet, Vec ifClear) { return _mm256_blendv_ps(ifClear, ifSet, mask); }

    /** a·b + c, one rounding */
    static Vec mulAdd(Vec a, Vec b, Vec c) { return _mm256_fmadd_ps(a, b, c); }
    /** a·b − c, one rounding */
    static Vec mulSub(Vec a, Vec b, Vec c) { return _mm256_fmsub_ps(a, b, c); }
    /** c − a·b, one rounding */
    static Vec negMulAdd(Vec a, Vec b, Vec c) { return _mm256_fnmadd_ps(a, b, c); }

    static Vec floor(Vec a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static Vec trunc(Vec a) { return _mm256_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static Vec nearest(Vec a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    /** ((m0 + m1) + (m2 + m3)) + ((m4 + m5) + (m6 + m7)) */
    static float sumLanes(Vec v)
    {
        alignas(32) float m[8];
        _mm256_store_ps(m, v);
        return ((m[0] + m[1]) + (m[2] + m[3])) + ((m[4] + m[5]) + (m[6] + m[7]));
    }

    /** Lane o: ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)) of sums[o]'s lanes. */
    static Vec sumLanesOf(Vec const (&sums)[8])
    {
        // Each horizontal add forms lane pairs in order, so the tree is exactly the pairwise one.
        Vec const low = _mm256_hadd_ps(_mm256_hadd_ps(sums[0], sums[1]), _mm256_hadd_ps(sums[2], sums[3]));
        Vec const high = _mm256_hadd_ps(_mm256_hadd_ps(sums[4], sums[5]), _mm256_hadd_ps(sums[6], sums[7]));
        return _mm256_add_ps(_mm256_permute2f128_ps(low, high, 0x20), _mm256_permute2f128_ps(low, high, 0x31));
    }

    static Vec realParts(Vec first, Vec second)
    {
        __m256 const mixed = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
        return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
    }

    static Vec imagParts(Vec first, Vec second)
    {
        __m256 const mixed = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
        return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
    }

    /** Interleaved products: (aRe·bRe − aIm⊗bIm, aRe·bIm + aIm⊗bRe), the aRe products fused. */
    static Vec interleavedProduct(Vec a, Vec b)
    {
        Vec const crossed = _mm256_mul_ps(_mm256_movehdup_ps(a), _mm256_permute_ps(b, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm256_fmaddsub_ps(_mm256_moveldup_ps(a), b, crossed);
    }

    static Vec reversed(Vec v) { return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)); }

    static Vec gather(float const* p, std::ptrdiff_t step)
    {
        return _mm256_setr_ps(p[0], p[step], p[2 * step], p[3 * step], p[4 * step], p[5 * step], p[6 * step], p[7 * step]);
    }

    static int truncateToInt(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }

    /** Entries q and min(q + 1, last) of a table for whole positions 0 ≤ q ≤ last, q = last where atLast is set. */
    static void tableEntries(float const* table, Vec whole, Vec atLast, unsigned last, Vec& below, Vec& above)
    {
        __m256i const lastIndex = _mm256_set1_epi32(static_cast<int>(last));
        __m256i const q = _mm256_blendv_epi8(_mm256_cvttps_epi32(whole), lastIndex, _mm256_castps_si256(atLast));
        __m256i const next = _mm256_min_epu32(_mm256_add_epi32(q, _mm256_set1_epi32(1)), lastIndex);
        alignas(32) unsigned at[8], after[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), q);
        _mm256_store_si256(reinterpret_cast<__m256i*>(after), next);
        below = _mm256_setr_ps(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]], table[at[5]], table[at[6]], table[at[7]]);
        above = _mm256_setr_ps(table[after[0]], table[after[1]], table[after[2]], table[after[3]], table[after[4]], table[after[5]],
                               table[after[6]], table[after[7]]);
    }
};

template <Access A>
struct Lanes<double, A, 256>
{
    using Vec = __m256d;
    static constexpr unsigned width = A == Access::single ? 1 : A == Access::half ? 2 : 4;

    static Vec load(double const* p)
    {
        if constexpr (A == Access::aligned)
            return _mm256_load_pd(p);
        else if constexpr (A == Access::unaligned)
            return _mm256_loadu_pd(p);
        else if constexpr (A == Access::half)
            return _mm256_broadcast_pd(reinterpret_cast<__m128d const*>(p));
        else
            return _mm256_broadcast_sd(p);
    }

    static void store(double* p, Vec v)
    {
        if constexpr (A == Access::aligned)
            _mm256_store_pd(p, v);
        else if constexpr (A == Access::unaligned)
            _mm256_storeu_pd(p, v);
        else if constexpr (A == Access::half)
            _mm_storeu_pd(p, _mm256_castpd256_pd128(v));
        else
            _mm_store_sd(p, _mm256_castpd256_pd128(v));
    }

    static Vec broadcast(double s) { return _mm256_set1_pd(s); }
    static Vec zero() { return _mm256_setzero_pd(); }
    /** a in lane 0, b in lane 1, zeros above. */
    static Vec lowPair(double a, double b) { return _mm256_setr_pd(a, b, 0.0, 0.0); }
    static Vec signBit() { return _mm256_set1_pd(-0.0); }

    static Vec add(Vec a, Vec b) { return _mm256_add_pd(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm256_sub_pd(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
    static Vec div(Vec a, Vec b) { return _mm256_div_pd(a, b); }
    static Vec max(Vec a, Vec b) { return _mm256_max_pd(a, b); }
    static Vec min(Vec a, Vec b) { return _mm256_min_pd(a, b); }

    static Vec bitAnd(Vec a, Vec b) { return _mm256_and_pd(a, b); }
    static Vec bitAndNot(Vec a, Vec b) { return _mm256_andnot_pd(a, b); }
    static Vec bitOr(Vec a, Vec b) { return _mm256_or_pd(a, b); }
    static Vec bitXor(Vec a, Vec b) { return _mm256_xor_pd(a, b); }
    static Vec magnitude(Vec a) { return _mm256_andnot_pd(signBit(), a); }

    static Vec lessEqual(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
    static Vec greaterEqual(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_GE_OS); }
    static Vec select(Vec mask, Vec ifSet, Vec ifClear) { return _mm256_blendv_pd(ifClear, ifSet, mask); }

    static Vec mulAdd(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
    static Vec mulSub(Vec a, Vec b, Vec c) { return _mm256_fmsub_pd(a, b, c); }
    static Vec negMulAdd(Vec a, Vec b, Vec c) { return _mm256_fnmadd_pd(a, b, c); }

    static Vec floor(Vec a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static Vec trunc(Vec a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static Vec nearest(Vec a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    /** (m0 + m1) + (m2 + m3) */
    static double sumLanes(Vec v)
    {
        alignas(32) double m[4];
        _mm256_store_pd(m, v);
        return (m[0] + m[1]) + (m[2] + m[3]);
    }

    /** Lane o: (s0 + s1) + (s2 + s3) of sums[o]'s lanes. */
    static Vec sumLanesOf(Vec const (&sums)[4])
    {
        Vec const first = _mm256_hadd_pd(sums[0], sums[1]);
        Vec const second = _mm256_hadd_pd(sums[2], sums[3]);
        return _mm256_add_pd(_mm256_permute2f128_pd(first, second, 0x20), _mm256_permute2f128_pd(first, second, 0x31));
    }

    static Vec realParts(Vec first, Vec second)
    {
        return _mm256_permute4x64_pd(_mm256_unpacklo_pd(first, second), _MM_SHUFFLE(3, 1, 2, 0));
    }

    static Vec imagParts(Vec first, Vec second)
    {
        return _mm256_permute4x64_pd(_mm256_unpackhi_pd(first, second), _MM_SHUFFLE(3, 1, 2, 0));
    }

    static Vec interleavedProduct(Vec a, Vec b)
    {
        Vec const crossed = _mm256_mul_pd(_mm256_permute_pd(a, 0xF), _mm256_permute_pd(b, 0x5));
        return _mm256_fmaddsub_pd(_mm256_movedup_pd(a), b, crossed);
    }

    static Vec reversed(Vec v) { return _mm256_permute4x64_pd(v, _MM_SHUFFLE(0, 1, 2, 3)); }
    static Vec gather(double const* p, std::ptrdiff_t step) { return _mm256_setr_pd(p[0], p[step], p[2 * step], p[3 * step]); }

    static int truncateToInt(double v) { return _mm_cvttsd_si32(_mm_set_sd(v)); }

    static void tableEntries(double const* table, Vec whole, Vec atLast, unsigned last, Vec& below, Vec& above)
    {
        __m128i const lastIndex = _mm_set1_epi32(static_cast<int>(last));
        // The four 64-bit mask lanes narrowed to 32 bits: their low halves.
        __m256i const narrowed = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(atLast), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
        __m128i const q = _mm_blendv_epi8(_mm256_cvttpd_epi32(whole), lastIndex, _mm256_castsi256_si128(narrowed));
        __m128i const next = _mm_min_epu32(_mm_add_epi32(q, _mm_set1_epi32(1)), lastIndex);
        alignas(16) unsigned at[4], after[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), q);
        _mm_store_si128(reinterpret_cast<__m128i*>(after), next);
        below = _mm256_setr_pd(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
        above = _mm256_setr_pd(table[after[0]], table[after[1]], table[after[2]], table[after[3]]);
    }
};

/** 32-bit integer lanes (two's complement, wrapping). */
template <Access A>
struct Lanes<int, A, 256>
{
    using Vec = __m256i;
    static constexpr unsigned width = A == Access::single ? 1 : A == Access::half ? 4 : 8;

    static Vec load(int const* p)
    {
        if constexpr (A == Access::aligned)
            return _mm256_load_si256(reinterpret_cast<__m256i const*>(p));
        else if constexpr (A == Access::unaligned)
            return _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p));
        else if constexpr (A == Access::half)
            return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<__m128i const*>(p)));
        else
            return _mm256_set1_epi32(*p);
    }

    static void store(int* p, Vec v)
    {
        if constexpr (A == Access::aligned)
            _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
        else if constexpr (A == Access::unaligned)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
        else if constexpr (A == Access::half)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        else
            *p = _mm256_cvtsi256_si32(v);
    }

    static Vec broadcast(int s) { return _mm256_set1_epi32(s); }
    static Vec add(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm256_mullo_epi32(a, b); }
};

/** Scalar arithmetic of the tails and element loops; the fused steps round once.
    Compiler builtins, so no library inline function is compiled in this set's units. */
template <typename T>
struct Scalar
{
    static T mulAdd(T a, T b, T c) { return fusedMulAdd(a, b, c); }
    static T mulSub(T a, T b, T c) { return fusedMulAdd(a, b, -c); }
    static T negMulAdd(T a, T b, T c) { return fusedMulAdd(-a, b, c); }

private:
    static float fusedMulAdd(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
    static double fusedMulAdd(double a, double b, double c) { return __builtin_fma(a, b, c); }
};

constexpr bool kTriNormByFloor = true;

} // namespace avx2fma
