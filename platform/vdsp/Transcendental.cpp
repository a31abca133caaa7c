#include "platform/vdsp/Transcendental.h"

#include <cmath>
#include <immintrin.h>
#include <sleef.h>

// Every function runs whole SSE vectors over the body and one padded vector
// over the tail, so an element's result never depends on where it sits in the
// array. The hot functions use SLEEF's 1-ULP SSE4 variants.
//
// Where the processor has AVX-512, the hottest of them run their body through
// SLEEF's AVX-512 variants built without fused multiply-adds: the same
// algorithm, operation for operation, so each lane's result has the SSE4
// variant's bits, at a quarter or less of the calls. sleef.h declares them only
// when the whole file is built for AVX-512, so they are declared here.
extern "C" {
__m512d Sleef_expd8_u10avx512fnofma(__m512d);
__m512 Sleef_atanf16_u10avx512fnofma(__m512);
}

namespace
{

bool const kWideLanes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}();

template <typename T>
struct Sse;

template <>
struct Sse<float>
{
    using Vec = __m128;
    static constexpr int lanes = 4;
    static Vec load(float const* p) { return _mm_loadu_ps(p); }
    static void store(float* p, Vec v) { _mm_storeu_ps(p, v); }
    static Vec signMask() { return _mm_set1_ps(-0.0f); }
    static Vec sqrt(Vec v) { return _mm_sqrt_ps(v); }
    static Vec reciprocal(Vec v) { return _mm_div_ps(_mm_set1_ps(1.0f), v); }
    static Vec floor(Vec v) { return _mm_floor_ps(v); }
    static Vec nearest(Vec v) { return _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static Vec copySign(Vec magnitude, Vec sign)
    {
        return _mm_or_ps(_mm_andnot_ps(signMask(), magnitude), _mm_and_ps(signMask(), sign));
    }
};

template <>
struct Sse<double>
{
    using Vec = __m128d;
    static constexpr int lanes = 2;
    static Vec load(double const* p) { return _mm_loadu_pd(p); }
    static void store(double* p, Vec v) { _mm_storeu_pd(p, v); }
    static Vec signMask() { return _mm_set1_pd(-0.0); }
    static Vec sqrt(Vec v) { return _mm_sqrt_pd(v); }
    static Vec reciprocal(Vec v) { return _mm_div_pd(_mm_set1_pd(1.0), v); }
    static Vec floor(Vec v) { return _mm_floor_pd(v); }
    static Vec nearest(Vec v) { return _mm_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static Vec copySign(Vec magnitude, Vec sign)
    {
        return _mm_or_pd(_mm_andnot_pd(signMask(), magnitude), _mm_and_pd(signMask(), sign));
    }
};

/** The tail's elements in a zero-padded lane buffer. */
template <typename T>
struct TailLanes
{
    T values[Sse<T>::lanes] = {};

    TailLanes(T const* source, int count)
    {
        for (int i = 0; i < count; ++i)
            values[i] = source[i];
    }
};

template <typename T>
void copyOut(T const* lanes, T* destination, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] = lanes[i];
}

template <typename T, typename Fn>
void unary(T* y, T const* x, int const* count, Fn fn)
{
    using S = Sse<T>;
    int const n = *count;
    int i = 0;
    for (; i + S::lanes <= n; i += S::lanes)
        S::store(y + i, fn(S::load(x + i)));
    if (i >= n)
        return;
    TailLanes<T> in(x + i, n - i);
    T out[S::lanes];
    S::store(out, fn(S::load(in.values)));
    copyOut(out, y + i, n - i);
}

template <typename T, typename Fn>
void binary(T* z, T const* a, T const* b, int const* count, Fn fn)
{
    using S = Sse<T>;
    int const n = *count;
    int i = 0;
    for (; i + S::lanes <= n; i += S::lanes)
        S::store(z + i, fn(S::load(a + i), S::load(b + i)));
    if (i >= n)
        return;
    TailLanes<T> inA(a + i, n - i), inB(b + i, n - i);
    T out[S::lanes];
    S::store(out, fn(S::load(inA.values), S::load(inB.values)));
    copyOut(out, z + i, n - i);
}

template <typename T, typename Fn>
void twoOutputs(T* first, T* second, T const* x, int const* count, Fn fn)
{
    using S = Sse<T>;
    int const n = *count;
    int i = 0;
    for (; i + S::lanes <= n; i += S::lanes)
    {
        auto both = fn(S::load(x + i));
        S::store(first + i, both.x);
        S::store(second + i, both.y);
    }
    if (i >= n)
        return;
    TailLanes<T> in(x + i, n - i);
    auto both = fn(S::load(in.values));
    T out[S::lanes];
    S::store(out, both.x);
    copyOut(out, first + i, n - i);
    S::store(out, both.y);
    copyOut(out, second + i, n - i);
}

/** Whole 512-bit vectors from the front of x; returns how many elements they took. */
__attribute__((target("avx512f"))) int wideExp(double* y, double const* x, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_pd(y + i, Sleef_expd8_u10avx512fnofma(_mm512_loadu_pd(x + i)));
    return i;
}

__attribute__((target("avx512f"))) int wideAtan(float* y, float const* x, int n)
{
    int i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps(y + i, Sleef_atanf16_u10avx512fnofma(_mm512_loadu_ps(x + i)));
    return i;
}

/** The wide body where the processor has it, then the SSE routine over what is left. */
template <typename T, typename Wide, typename Fn>
void unaryWide(T* y, T const* x, int const* count, Wide wide, Fn fn)
{
    int const done = kWideLanes ? wide(y, x, *count) : 0;
    int const rest = *count - done;
    unary(y + done, x + done, &rest, fn);
}

} // namespace

namespace vdsp
{

void vvsinf(float* y, float const* x, int const* n) noexcept { unary(y, x, n, Sleef_sinf4_u10sse4); }
void vvsin(double* y, double const* x, int const* n) noexcept { unary(y, x, n, Sleef_sind2_u10sse4); }
void vvcosf(float* y, float const* x, int const* n) noexcept { unary(y, x, n, Sleef_cosf4_u10sse4); }
void vvcos(double* y, double const* x, int const* n) noexcept { unary(y, x, n, Sleef_cosd2_u10sse4); }
void vvsincosf(float* sine, float* cosine, float const* x, int const* n) noexcept { twoOutputs(sine, cosine, x, n, Sleef_sincosf4_u10sse4); }
void vvsincos(double* sine, double* cosine, double const* x, int const* n) noexcept { twoOutputs(sine, cosine, x, n, Sleef_sincosd2_u10sse4); }
void vvatanf(float* z, float const* x, int const* n) noexcept { unaryWide(z, x, n, wideAtan, Sleef_atanf4_u10sse4); }
void vvatan(double* z, double const* x, int const* n) noexcept { unary(z, x, n, Sleef_atand2_u10sse4); }
void vvatan2f(float* z, float const* y, float const* x, int const* n) noexcept { binary(z, y, x, n, Sleef_atan2f4_u10sse4); }
void vvatan2(double* z, double const* y, double const* x, int const* n) noexcept { binary(z, y, x, n, Sleef_atan2d2_u10sse4); }
void vvexpf(float* y, float const* x, int const* n) noexcept { unary(y, x, n, Sleef_expf4_u10sse4); }
void vvexp(double* y, double const* x, int const* n) noexcept { unaryWide(y, x, n, wideExp, Sleef_expd2_u10sse4); }
// glibc's scalar log beats SLEEF's SSE4 log here (measured at about 1.8x),
// so the logarithms stay on libm.
void vvlogf(float* y, float const* x, int const* n) noexcept
{
    for (int i = 0; i < *n; ++i)
        y[i] = std::log(x[i]);
}

void vvlog(double* y, double const* x, int const* n) noexcept
{
    for (int i = 0; i < *n; ++i)
        y[i] = std::log(x[i]);
}

void vvpowf(float* z, float const* exponent, float const* base, int const* n) noexcept
{
    binary(z, base, exponent, n, Sleef_powf4_u10sse4);
}

void vvpow(double* z, double const* exponent, double const* base, int const* n) noexcept
{
    binary(z, base, exponent, n, Sleef_powd2_u10sse4);
}

void vvsqrtf(float* y, float const* x, int const* n) noexcept { unary(y, x, n, Sse<float>::sqrt); }
void vvsqrt(double* y, double const* x, int const* n) noexcept { unary(y, x, n, Sse<double>::sqrt); }

void vvrsqrtf(float* y, float const* x, int const* n) noexcept
{
    unary(y, x, n, [](__m128 v) { return Sse<float>::reciprocal(Sse<float>::sqrt(v)); });
}

void vvrsqrt(double* y, double const* x, int const* n) noexcept
{
    unary(y, x, n, [](__m128d v) { return Sse<double>::reciprocal(Sse<double>::sqrt(v)); });
}

void vvfloorf(float* y, float const* x, int const* n) noexcept { unary(y, x, n, Sse<float>::floor); }
void vvfloor(double* y, double const* x, int const* n) noexcept { unary(y, x, n, Sse<double>::floor); }
void vvnintf(float* y, float const* x, int const* n) noexcept { unary(y, x, n, Sse<float>::nearest); }
void vvnint(double* y, double const* x, int const* n) noexcept { unary(y, x, n, Sse<double>::nearest); }

void vvcopysignf(float* z, float const* magnitude, float const* sign, int const* n) noexcept
{
    binary(z, magnitude, sign, n, Sse<float>::copySign);
}

void vvcopysign(double* z, double const* magnitude, double const* sign, int const* n) noexcept
{
    binary(z, magnitude, sign, n, Sse<double>::copySign);
}

} // namespace vdsp
