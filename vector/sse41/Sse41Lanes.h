#pragma once

// Lane traits and the array walk shared by the SSE4.1 kernels (any thread).
//
// A kernel is written once as a generic step `fn(i, L)` that reads element i
// onwards through L::load, computes with L's operations and writes through
// L::store. The walk calls it with whole vectors over the body (aligned or
// unaligned access) and with single broadcast elements over the tail, so both
// parts evaluate exactly the same sequence of rounded operations.

#include <smmintrin.h>

#include <cstdint>

namespace sse41
{

/** How a step touches memory: whole aligned vectors, whole unaligned vectors,
    or one element broadcast into every lane and stored from lane 0. */
enum class Access
{
    aligned,
    unaligned,
    single
};

template <typename T, Access A>
struct Lanes;

template <Access A>
struct Lanes<float, A>
{
    using Vec = __m128;
    static constexpr unsigned width = A == Access::single ? 1 : 4;

    static Vec load(float const* p)
    {
        if constexpr (A == Access::aligned)
            return _mm_load_ps(p);
        else if constexpr (A == Access::unaligned)
            return _mm_loadu_ps(p);
        else
            return _mm_load1_ps(p);
    }

    static void store(float* p, Vec v)
    {
        if constexpr (A == Access::aligned)
            _mm_store_ps(p, v);
        else if constexpr (A == Access::unaligned)
            _mm_storeu_ps(p, v);
        else
            _mm_store_ss(p, v);
    }

    static Vec broadcast(float s) { return _mm_set1_ps(s); }
    static Vec zero() { return _mm_setzero_ps(); }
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

    static Vec floor(Vec a) { return _mm_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static Vec trunc(Vec a) { return _mm_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
};

template <Access A>
struct Lanes<double, A>
{
    using Vec = __m128d;
    static constexpr unsigned width = A == Access::single ? 1 : 2;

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

    static Vec floor(Vec a) { return _mm_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static Vec trunc(Vec a) { return _mm_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
};

/** 32-bit integer lanes (two's complement, wrapping). */
template <Access A>
struct Lanes<int, A>
{
    using Vec = __m128i;
    static constexpr unsigned width = A == Access::single ? 1 : 4;

    static Vec load(int const* p)
    {
        if constexpr (A == Access::aligned)
            return _mm_load_si128(reinterpret_cast<__m128i const*>(p));
        else if constexpr (A == Access::unaligned)
            return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
        else
            return _mm_set1_epi32(*p);
    }

    static void store(int* p, Vec v)
    {
        if constexpr (A == Access::aligned)
            _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        else if constexpr (A == Access::unaligned)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        else
            *p = _mm_cvtsi128_si32(v);
    }

    static Vec broadcast(int s) { return _mm_set1_epi32(s); }
    static Vec add(Vec a, Vec b) { return _mm_add_epi32(a, b); }
    /** Low 32 bits of the product. */
    static Vec mul(Vec a, Vec b) { return _mm_mullo_epi32(a, b); }
};

/** True when every pointer lies on a 16-byte boundary. */
template <typename... P>
inline bool allAligned(P const*... pointers)
{
    return ((reinterpret_cast<std::uintptr_t>(pointers) | ...) & 15u) == 0;
}

template <typename T, Access A, unsigned Block, typename Step>
inline void walkBody(unsigned end, Step& step)
{
    using L = Lanes<T, A>;
    for (unsigned i = 0; i < end; i += Block)
        for (unsigned j = 0; j < Block; j += L::width)
            step(i + j, L {});
}

/**
    Runs `body` over elements 0 … B-1 (B = n rounded down to the block size,
    FloatBlock for 4-byte and DoubleBlock for 8-byte elements), one vector per
    call, then `tail` over B … n-1 one element per call. The aligned access is
    used only when the caller found every array aligned.
*/
template <typename T, unsigned FloatBlock, unsigned DoubleBlock, typename Body, typename Tail>
inline void walk(unsigned n, bool aligned, Body body, Tail tail)
{
    constexpr unsigned block = sizeof(T) == 8 ? DoubleBlock : FloatBlock;
    static_assert(block % Lanes<T, Access::aligned>::width == 0);

    unsigned const bodyEnd = n / block * block;
    if (aligned)
        walkBody<T, Access::aligned, block>(bodyEnd, body);
    else
        walkBody<T, Access::unaligned, block>(bodyEnd, body);

    for (unsigned i = bodyEnd; i < n; ++i)
        tail(i, Lanes<T, Access::single> {});
}

/** The common case: body and tail evaluate the same step. */
template <typename T, unsigned FloatBlock, unsigned DoubleBlock, typename Step>
inline void walk(unsigned n, bool aligned, Step step)
{
    walk<T, FloatBlock, DoubleBlock>(n, aligned, step, step);
}

} // namespace sse41
