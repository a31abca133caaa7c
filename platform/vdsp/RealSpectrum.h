#pragma once

#include "platform/vdsp/VdspTypes.h"

#include <smmintrin.h>

#include <cmath>
#include <numbers>

/**
    A real FFT of n points through a complex FFT of N = n/2 points (any thread).

    The real signal x, read as N complex values z[m] = x[2m] + i·x[2m+1], has
    the spectrum Z. With W = e^(−2πi/n), S = Z[k] + conj(Z[N−k]) and
    D = Z[k] − conj(Z[N−k]), the real spectrum is
        2·X[k] = S − i·W^k·D,        2·X[N−k] = conj(S + i·W^k·D),
    so the doubled spectrum comes out without a multiplication of its own.
    The inverse runs the same butterfly backwards: from the half spectrum Y it
    forms C[k] = S + i·conj(W^k)·D (S and D now over Y) and a backward complex
    FFT of C gives y[2m] + i·y[2m+1], with y the unnormalised real inverse.

    The butterflies run four float or two double pairs at a time where the
    arrays are contiguous (eight floats where the processor has AVX), and one
    at a time otherwise; all do the same operations in the same order, so the
    results do not depend on the path.
*/
namespace vdsp::realspectrum
{

/** How many twiddles a real size of 2^log2n needs: W^k for 0 ≤ k < n/4. */
inline Length twiddleCount(Length log2n)
{
    return log2n < 2 ? 0 : Length(1) << (log2n - 2);
}

/** Where the twiddles of 2^log2n start in a table holding every size from 4 points up. */
inline Length twiddleOffset(Length log2n)
{
    return twiddleCount(log2n) == 0 ? 0 : twiddleCount(log2n) - 1;
}

/**
    cos and sin of 2πk/n for 0 ≤ k < n/4, in long double and folded into the
    first octant, so that the quarter points come out exact.
*/
template <typename T>
void fillTwiddles(Length log2n, T* cosines, T* sines)
{
    Length n = Length(1) << log2n;
    Length quarter = n / 4;
    long double step = 2.0L * std::numbers::pi_v<long double> / static_cast<long double>(n);
    for (Length k = 0; k < twiddleCount(log2n); ++k)
    {
        Length rest = quarter - k;
        bool low = k <= rest;
        long double angle = step * static_cast<long double>(low ? k : rest);
        cosines[k] = static_cast<T>(low ? std::cos(angle) : std::sin(angle));
        sines[k] = static_cast<T>(low ? std::sin(angle) : std::cos(angle));
    }
}

/** The outputs of one butterfly (or one lane-wide batch of them): bin k and bin N−k. */
template <typename V>
struct Butterfly
{
    V lowRe, lowIm, highRe, highIm;
};

// The butterflies are always inlined: the AVX unit (RealSpectrumAvx.cpp)
// compiles them too, and an out-of-line copy from there must never serve
// this header's other users.

/** Forward: a = Z[k], b = Z[N−k], W^k = c − i·s; gives 2·X[k] and 2·X[N−k]. */
template <typename V>
[[gnu::always_inline]] inline Butterfly<V> forwardButterfly(V ar, V ai, V br, V bi, V c, V s)
{
    V sr = ar + br, si = ai - bi;
    V dr = ar - br, di = ai + bi;
    V wr = c * dr + s * di; // W^k·D
    V wi = c * di - s * dr;
    return {sr + wi, si - wr, sr - wi, (V {} - wr) - si};
}

/** Inverse: a = Y[k], b = Y[N−k], conj(W^k) = c + i·s; gives C[k] and C[N−k]. */
template <typename V>
[[gnu::always_inline]] inline Butterfly<V> inverseButterfly(V ar, V ai, V br, V bi, V c, V s)
{
    V sr = ar + br, si = ai - bi;
    V dr = ar - br, di = ai + bi;
    V wr = c * dr - s * di; // conj(W^k)·D
    V wi = c * di + s * dr;
    return {sr - wi, si + wr, sr + wi, wr - si};
}

/** SSE lanes of one sample type: four floats or two doubles. */
template <typename T>
struct Lanes;

template <>
struct Lanes<float>
{
    using V = __m128;
    static constexpr Length kCount = 4;
    static V load(float const* p) { return _mm_loadu_ps(p); }
    static void store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V reverse(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
    static void loadComplex(float const* z, V& re, V& im)
    {
        V a = load(z), b = load(z + 4);
        re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static void storeComplex(float* z, V re, V im)
    {
        store(z, _mm_unpacklo_ps(re, im));
        store(z + 4, _mm_unpackhi_ps(re, im));
    }
};

template <>
struct Lanes<double>
{
    using V = __m128d;
    static constexpr Length kCount = 2;
    static V load(double const* p) { return _mm_loadu_pd(p); }
    static void store(double* p, V v) { _mm_storeu_pd(p, v); }
    static V reverse(V v) { return _mm_shuffle_pd(v, v, 1); }
    static void loadComplex(double const* z, V& re, V& im)
    {
        V a = load(z), b = load(z + 2);
        re = _mm_unpacklo_pd(a, b);
        im = _mm_unpackhi_pd(a, b);
    }
    static void storeComplex(double* z, V re, V im)
    {
        store(z, _mm_unpacklo_pd(re, im));
        store(z + 2, _mm_unpackhi_pd(re, im));
    }
};

/**
    Packs the doubled real spectrum from the N-point spectrum z (interleaved)
    into re/im: re[0] = 2·DC, im[0] = 2·Nyquist, then bins 1 … N−1. Each value
    is multiplied by scale as it is stored: the bits of packing and scaling
    apart, without a second pass (a scale of 1 changes nothing).
*/
template <typename T, typename L = Lanes<T>>
void packForward(T const* z, Length half, T const* cosines, T const* sines, T* re, T* im, Stride stride, T scale = T(1))
{
    auto at = [stride](T* p, Length i) -> T& { return p[static_cast<Stride>(i) * stride]; };
    re[0] = T(2) * (z[0] + z[1]) * scale;
    im[0] = T(2) * (z[0] - z[1]) * scale;
    if (half < 2)
        return;
    Length quarter = half / 2, k = 1;
    if (stride == 1)
        for (; k + L::kCount <= quarter; k += L::kCount)
        {
            // Bins k … k+L−1 and, lane for lane, N−k … N−k−L+1.
            Length m = half - k - (L::kCount - 1);
            typename L::V ar, ai, br, bi;
            L::loadComplex(z + 2 * k, ar, ai);
            L::loadComplex(z + 2 * m, br, bi);
            auto b = forwardButterfly(ar, ai, L::reverse(br), L::reverse(bi), L::load(cosines + k), L::load(sines + k));
            L::store(re + k, b.lowRe * scale);
            L::store(im + k, b.lowIm * scale);
            L::store(re + m, L::reverse(b.highRe * scale));
            L::store(im + m, L::reverse(b.highIm * scale));
        }
    for (; k < quarter; ++k)
    {
        Length m = half - k;
        auto b = forwardButterfly(z[2 * k], z[2 * k + 1], z[2 * m], z[2 * m + 1], cosines[k], sines[k]);
        at(re, k) = b.lowRe * scale;
        at(im, k) = b.lowIm * scale;
        at(re, m) = b.highRe * scale;
        at(im, m) = b.highIm * scale;
    }
    // The middle bin pairs with itself, and W^(n/4) = −i: 2·X = 2·conj(Z).
    at(re, quarter) = T(2) * z[half] * scale;
    at(im, quarter) = T(-2) * z[half + 1] * scale;
}

/**
    Builds the N-point complex sequence whose backward FFT is the real inverse
    of the packed half spectrum re/im, stored interleaved into c.
*/
template <typename T, typename L = Lanes<T>>
void unpackInverse(T const* re, T const* im, Stride stride, Length half, T const* cosines, T const* sines, T* c)
{
    auto at = [stride](T const* p, Length i) { return p[static_cast<Stride>(i) * stride]; };
    T dc = re[0], nyquist = im[0];
    c[0] = dc + nyquist;
    c[1] = dc - nyquist;
    if (half < 2)
        return;
    Length quarter = half / 2, k = 1;
    if (stride == 1)
        for (; k + L::kCount <= quarter; k += L::kCount)
        {
            Length m = half - k - (L::kCount - 1);
            auto b = inverseButterfly(L::load(re + k), L::load(im + k), L::reverse(L::load(re + m)), L::reverse(L::load(im + m)),
                                      L::load(cosines + k), L::load(sines + k));
            L::storeComplex(c + 2 * k, b.lowRe, b.lowIm);
            L::storeComplex(c + 2 * m, L::reverse(b.highRe), L::reverse(b.highIm));
        }
    for (; k < quarter; ++k)
    {
        Length m = half - k;
        auto b = inverseButterfly(at(re, k), at(im, k), at(re, m), at(im, m), cosines[k], sines[k]);
        c[2 * k] = b.lowRe;
        c[2 * k + 1] = b.lowIm;
        c[2 * m] = b.highRe;
        c[2 * m + 1] = b.highIm;
    }
    c[half] = T(2) * at(re, quarter);
    c[half + 1] = T(-2) * at(im, quarter);
}

/** The float butterflies eight at a time in AVX registers (RealSpectrumAvx.cpp), contiguous arrays only; only for a processor with AVX. */
void packForwardAvx(float const* z, Length half, float const* cosines, float const* sines, float* re, float* im, float scale = 1.0f) noexcept;
void unpackInverseAvx(float const* re, float const* im, Length half, float const* cosines, float const* sines, float* c) noexcept;

/**
    FFTW's own real transform gives bins 0 … N interleaved; the packed layout
    moves the Nyquist bin into im[0] and doubles every value (exact), then
    multiplies it by scale as packForward does.
*/
template <typename T>
void packFromBins(T const* bins, Length half, T* re, T* im, Stride stride, T scale = T(1))
{
    for (Length k = 0; k < half; ++k)
    {
        re[static_cast<Stride>(k) * stride] = T(2) * bins[2 * k] * scale;
        im[static_cast<Stride>(k) * stride] = T(2) * bins[2 * k + 1] * scale;
    }
    im[0] = T(2) * bins[2 * half] * scale;
}

/** The packed half spectrum as bins 0 … N interleaved, for FFTW's complex-to-real transform. */
template <typename T>
void unpackToBins(T const* re, T const* im, Stride stride, Length half, T* bins)
{
    T nyquist = im[0];
    for (Length k = 0; k < half; ++k)
    {
        bins[2 * k] = re[static_cast<Stride>(k) * stride];
        bins[2 * k + 1] = im[static_cast<Stride>(k) * stride];
    }
    bins[1] = T(0);
    bins[2 * half] = nyquist;
    bins[2 * half + 1] = T(0);
}

} // namespace vdsp::realspectrum
