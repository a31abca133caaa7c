#pragma once

// The AVX-512F lanes (any thread): 512-bit vectors for the kernels that
// QVLAVX512F runs at that width, over which the shared kernel bodies in
// vector/kernels are compiled. AVX-512F alone: the float bit operations and
// the 256-bit float extract are DQ, so they go through the integer forms with
// casts; compares give opmasks, which become all-ones lanes for the bodies'
// masks, and select takes each mask lane's sign bit as blendv does. The
// 256-bit kernels of QVLAVX512F are the avx2fma instances, not compiled here.
//
// Compiled only in the set's own units (-mavx512f -mfma).

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace avx512f
{

constexpr unsigned kVectorBits = 512;

#include "vector/kernels/KernelFrame.inc"

template <Access A>
struct Lanes<float, A, 512>
{
    using Vec = __m512;
    static constexpr unsigned width = A == Access::single ? 1 : A == Access::half ? 8 : 16;

    static Vec load(float const* p)
    {
        if constexpr (A == Access::aligned)
            return _mm512_load_ps(p);
        else if constexpr (A == Access::unaligned)
            return _mm512_loadu_ps(p);
        else if constexpr (A == Access::half)
            return _mm512_castpd_ps(_mm512_broadcast_f64x4(_mm256_castps_pd(_mm256_loadu_ps(p))));
        else
            return _mm512_set1_ps(*p);
    }

    static void store(float* p, Vec v)
    {
        if constexpr (A == Access::aligned)
            _mm512_store_ps(p, v);
        else if constexpr (A == Access::unaligned)
            _mm512_storeu_ps(p, v);
        else if constexpr (A == Access::half)
            _mm512_mask_storeu_ps(p, 0xFF, v);
        else
            *p = _mm512_cvtss_f32(v);
    }

    static Vec broadcast(float s) { return _mm512_set1_ps(s); }
    static Vec zero() { return _mm512_setzero_ps(); }
    static Vec signBit() { return _mm512_set1_ps(-0.0f); }

    static Vec add(Vec a, Vec b) { return _mm512_add_ps(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm512_sub_ps(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm512_mul_ps(a, b); }
    static Vec div(Vec a, Vec b) { return _mm512_div_ps(a, b); }
    /** (a > b) ? a : b per lane: b on equality and on NaN. */
    static Vec max(Vec a, Vec b) { return _mm512_max_ps(a, b); }
    /** (a < b) ? a : b per lane: b on equality and on NaN. */
    static Vec min(Vec a, Vec b) { return _mm512_min_ps(a, b); }

    static Vec bitAnd(Vec a, Vec b) { return bits(_mm512_and_si512(bits(a), bits(b))); }
    /** ~a & b */
    static Vec bitAndNot(Vec a, Vec b) { return bits(_mm512_andnot_si512(bits(a), bits(b))); }
    static Vec bitOr(Vec a, Vec b) { return bits(_mm512_or_si512(bits(a), bits(b))); }
    static Vec bitXor(Vec a, Vec b) { return bits(_mm512_xor_si512(bits(a), bits(b))); }

    static Vec lessEqual(Vec a, Vec b) { return laneMask(_mm512_cmp_ps_mask(a, b, _CMP_LE_OS)); }
    static Vec greaterEqual(Vec a, Vec b) { return laneMask(_mm512_cmp_ps_mask(a, b, _CMP_GE_OS)); }
    /** Per lane: ifSet where the mask lane's sign bit is set, else ifClear. */
    static Vec select(Vec mask, Vec ifSet, Vec ifClear)
    {
        return _mm512_mask_blend_ps(_mm512_cmplt_epi32_mask(bits(mask), _mm512_setzero_si512()), ifClear, ifSet);
    }

    /** Clears the sign bit alone, so NaN payloads survive. */
    static Vec magnitude(Vec a) { return bitAndNot(signBit(), a); }

    /** a·b + c, rounded once */
    static Vec mulAdd(Vec a, Vec b, Vec c) { return _mm512_fmadd_ps(a, b, c); }
    /** a·b − c, rounded once */
    static Vec mulSub(Vec a, Vec b, Vec c) { return _mm512_fmsub_ps(a, b, c); }
    /** c − a·b, rounded once */
    static Vec negMulAdd(Vec a, Vec b, Vec c) { return _mm512_fnmadd_ps(a, b, c); }

    static Vec floor(Vec a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static Vec trunc(Vec a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    /** Round to nearest even, whatever rounding mode a caller has set. */
    static Vec nearest(Vec a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    /** Lanes k + 8 folded onto lanes k, then ((m0 + m1) + (m2 + m3)) + ((m4 + m5) + (m6 + m7)). */
    static float sumLanes(Vec v)
    {
        alignas(32) float m[8];
        __m256 const low = _mm512_castps512_ps256(v);
        __m256 const high = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
        _mm256_store_ps(m, _mm256_add_ps(low, high));
        return ((m[0] + m[1]) + (m[2] + m[3])) + ((m[4] + m[5]) + (m[6] + m[7]));
    }

    /**
        Lane o: sumLanes of sums[o], as a tree over all sixteen at once. Each
        level adds the same pairs in the same order as sumLanes (lanes k and
        k + 8, then neighbours, then neighbouring pairs, then the two halves),
        two to four sums sharing a vector; a last permutation puts sum o in
        lane o.
    */
    static Vec sumLanesOf(Vec const (&sums)[16])
    {
        Vec folded[8];
        for (unsigned k = 0; k < 8; ++k)
            folded[k] = _mm512_add_ps(_mm512_shuffle_f32x4(sums[2 * k], sums[2 * k + 1], _MM_SHUFFLE(1, 0, 1, 0)),
                                      _mm512_shuffle_f32x4(sums[2 * k], sums[2 * k + 1], _MM_SHUFFLE(3, 2, 3, 2)));
        Vec pairs[4];
        for (unsigned k = 0; k < 4; ++k)
            pairs[k] = _mm512_add_ps(_mm512_shuffle_ps(folded[2 * k], folded[2 * k + 1], _MM_SHUFFLE(2, 0, 2, 0)),
                                     _mm512_shuffle_ps(folded[2 * k], folded[2 * k + 1], _MM_SHUFFLE(3, 1, 3, 1)));
        Vec quads[2];
        for (unsigned k = 0; k < 2; ++k)
            quads[k] = _mm512_add_ps(_mm512_shuffle_ps(pairs[2 * k], pairs[2 * k + 1], _MM_SHUFFLE(2, 0, 2, 0)),
                                     _mm512_shuffle_ps(pairs[2 * k], pairs[2 * k + 1], _MM_SHUFFLE(3, 1, 3, 1)));
        // Lanes hold the sums of 0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9, 11, 13, 15.
        Vec const whole = _mm512_add_ps(_mm512_shuffle_f32x4(quads[0], quads[1], _MM_SHUFFLE(2, 0, 2, 0)),
                                        _mm512_shuffle_f32x4(quads[0], quads[1], _MM_SHUFFLE(3, 1, 3, 1)));
        return _mm512_permutexvar_ps(_mm512_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15), whole);
    }

    static Vec reversed(Vec v) { return _mm512_permutexvar_ps(_mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), v); }

    /** Lanes k hold p[k · step]. */
    static Vec gather(float const* p, std::ptrdiff_t step)
    {
        alignas(64) float lane[16];
        for (unsigned k = 0; k < 16; ++k)
            lane[k] = p[static_cast<std::ptrdiff_t>(k) * step];
        return _mm512_load_ps(lane);
    }

    /**
        Entries q and min(q + 1, last) of a table for whole positions 0 ≤ q ≤ last,
        q = last where atLast is set. Both come from one 64-bit read per lane:
        the pair T[p], T[p + 1] at p = min(q, last − 1), two 8-lane gathers in
        all, which never reads past T[last]. Where q passed p (q = last) both
        entries are the pair's second. A one-entry table has T[0] alone.
    */
    static void tableEntries(float const* table, Vec whole, Vec atLast, unsigned last, Vec& below, Vec& above)
    {
        if (last == 0)
        {
            below = above = _mm512_set1_ps(table[0]);
            return;
        }
        __m512i const lastIndex = _mm512_set1_epi32(static_cast<int>(last));
        __mmask16 const atEnd = _mm512_cmplt_epi32_mask(bits(atLast), _mm512_setzero_si512());
        __m512i const q = _mm512_mask_blend_epi32(atEnd, _mm512_cvttps_epi32(whole), lastIndex);
        __m512i const p = _mm512_min_epu32(q, _mm512_set1_epi32(static_cast<int>(last - 1)));
        Vec const low = _mm512_castpd_ps(_mm512_i32gather_pd(_mm512_castsi512_si256(p), table, 4));
        Vec const high = _mm512_castpd_ps(_mm512_i32gather_pd(_mm512_extracti64x4_epi64(p, 1), table, 4));
        Vec const firsts = _mm512_permutex2var_ps(low, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), high);
        Vec const seconds = _mm512_permutex2var_ps(low, _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), high);
        below = _mm512_mask_blend_ps(_mm512_cmpgt_epu32_mask(q, p), firsts, seconds);
        above = seconds;
    }

private:
    static __m512i bits(Vec v) { return _mm512_castps_si512(v); }
    static Vec bits(__m512i v) { return _mm512_castsi512_ps(v); }
    static Vec laneMask(__mmask16 m) { return bits(_mm512_maskz_set1_epi32(m, -1)); }
};

template <Access A>
struct Lanes<double, A, 512>
{
    using Vec = __m512d;
    static constexpr unsigned width = A == Access::single ? 1 : A == Access::half ? 4 : 8;

    static Vec load(double const* p)
    {
        if constexpr (A == Access::aligned)
            return _mm512_load_pd(p);
        else if constexpr (A == Access::unaligned)
            return _mm512_loadu_pd(p);
        else if constexpr (A == Access::half)
            return _mm512_broadcast_f64x4(_mm256_loadu_pd(p));
        else
            return _mm512_set1_pd(*p);
    }

    // Stores through the all-lanes masked form, which g++ 12 emits as the
    // plain store: with the plain intrinsic it may forward the stored lanes to
    // later element reads as register extracts, and its extract of lanes 4 to
    // 7 of a double vector is vextractf64x2, an AVX-512DQ instruction.
    static void store(double* p, Vec v)
    {
        if constexpr (A == Access::aligned)
            _mm512_mask_store_pd(p, 0xFF, v);
        else if constexpr (A == Access::unaligned)
            _mm512_mask_storeu_pd(p, 0xFF, v);
        else if constexpr (A == Access::half)
            _mm512_mask_storeu_pd(p, 0x0F, v);
        else
            *p = _mm512_cvtsd_f64(v);
    }

    static Vec broadcast(double s) { return _mm512_set1_pd(s); }
    static Vec zero() { return _mm512_setzero_pd(); }
    static Vec signBit() { return _mm512_set1_pd(-0.0); }

    static Vec add(Vec a, Vec b) { return _mm512_add_pd(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm512_sub_pd(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm512_mul_pd(a, b); }
    static Vec div(Vec a, Vec b) { return _mm512_div_pd(a, b); }
    static Vec max(Vec a, Vec b) { return _mm512_max_pd(a, b); }
    static Vec min(Vec a, Vec b) { return _mm512_min_pd(a, b); }

    static Vec bitAnd(Vec a, Vec b) { return bits(_mm512_and_si512(bits(a), bits(b))); }
    static Vec bitAndNot(Vec a, Vec b) { return bits(_mm512_andnot_si512(bits(a), bits(b))); }
    static Vec bitOr(Vec a, Vec b) { return bits(_mm512_or_si512(bits(a), bits(b))); }
    static Vec bitXor(Vec a, Vec b) { return bits(_mm512_xor_si512(bits(a), bits(b))); }

    static Vec lessEqual(Vec a, Vec b) { return laneMask(_mm512_cmp_pd_mask(a, b, _CMP_LE_OS)); }
    static Vec greaterEqual(Vec a, Vec b) { return laneMask(_mm512_cmp_pd_mask(a, b, _CMP_GE_OS)); }
    static Vec select(Vec mask, Vec ifSet, Vec ifClear)
    {
        return _mm512_mask_blend_pd(_mm512_cmplt_epi64_mask(bits(mask), _mm512_setzero_si512()), ifClear, ifSet);
    }

    static Vec magnitude(Vec a) { return bitAndNot(signBit(), a); }

    static Vec mulAdd(Vec a, Vec b, Vec c) { return _mm512_fmadd_pd(a, b, c); }
    static Vec mulSub(Vec a, Vec b, Vec c) { return _mm512_fmsub_pd(a, b, c); }
    static Vec negMulAdd(Vec a, Vec b, Vec c) { return _mm512_fnmadd_pd(a, b, c); }

    static Vec floor(Vec a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static Vec trunc(Vec a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static Vec nearest(Vec a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    /** Lanes k + 4 folded onto lanes k, then (m0 + m1) + (m2 + m3). */
    static double sumLanes(Vec v)
    {
        alignas(32) double m[4];
        _mm256_store_pd(m, _mm256_add_pd(_mm512_castpd512_pd256(v), _mm512_extractf64x4_pd(v, 1)));
        return (m[0] + m[1]) + (m[2] + m[3]);
    }

    /** Lane o: sumLanes of sums[o], as a tree over all eight with sumLanes' pairs and order (see the float form). */
    static Vec sumLanesOf(Vec const (&sums)[8])
    {
        Vec folded[4];
        for (unsigned k = 0; k < 4; ++k)
            folded[k] = _mm512_add_pd(_mm512_shuffle_f64x2(sums[2 * k], sums[2 * k + 1], _MM_SHUFFLE(1, 0, 1, 0)),
                                      _mm512_shuffle_f64x2(sums[2 * k], sums[2 * k + 1], _MM_SHUFFLE(3, 2, 3, 2)));
        Vec pairs[2];
        for (unsigned k = 0; k < 2; ++k)
            pairs[k] = _mm512_add_pd(_mm512_unpacklo_pd(folded[2 * k], folded[2 * k + 1]),
                                     _mm512_unpackhi_pd(folded[2 * k], folded[2 * k + 1]));
        // Lanes hold the sums of 0, 2, 1, 3, 4, 6, 5, 7.
        Vec const whole = _mm512_add_pd(_mm512_shuffle_f64x2(pairs[0], pairs[1], _MM_SHUFFLE(2, 0, 2, 0)),
                                        _mm512_shuffle_f64x2(pairs[0], pairs[1], _MM_SHUFFLE(3, 1, 3, 1)));
        return _mm512_permutexvar_pd(_mm512_setr_epi64(0, 2, 1, 3, 4, 6, 5, 7), whole);
    }

    static Vec reversed(Vec v) { return _mm512_permutexvar_pd(_mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0), v); }

    static Vec gather(double const* p, std::ptrdiff_t step)
    {
        alignas(64) double lane[8];
        for (unsigned k = 0; k < 8; ++k)
            lane[k] = p[static_cast<std::ptrdiff_t>(k) * step];
        return _mm512_load_pd(lane);
    }

private:
    static __m512i bits(Vec v) { return _mm512_castpd_si512(v); }
    static Vec bits(__m512i v) { return _mm512_castsi512_pd(v); }
    static Vec laneMask(__mmask8 m) { return bits(_mm512_maskz_set1_epi64(m, -1)); }
};

/** Scalar arithmetic of the tails and element loops: the fused steps round once. */
template <typename T>
struct Scalar
{
    /** a·b + c */
    static T mulAdd(T a, T b, T c) { return fused(a, b, c); }
    /** a·b − c */
    static T mulSub(T a, T b, T c) { return fused(a, b, -c); }
    /** c − a·b */
    static T negMulAdd(T a, T b, T c) { return fused(-a, b, c); }

private:
    static T fused(T a, T b, T c)
    {
        if constexpr (sizeof(T) == 4)
            return __builtin_fmaf(a, b, c);
        else
            return __builtin_fma(a, b, c);
    }
};

/** The wide sets' vTriNorm takes floor(x + 0.5) in its vector part. */
constexpr bool kTriNormByFloor = true;

} // namespace avx512f
