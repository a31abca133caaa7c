// The float butterflies of RealSpectrum.h eight at a time. This unit alone is
// compiled with -mavx; its callers ask the processor first (FftPlans.cpp).

#include "platform/vdsp/RealSpectrum.h"

#include <immintrin.h>

namespace vdsp::realspectrum
{
namespace
{

/** Eight floats in one AVX register: the same operations as Lanes<float>, twice as wide. */
struct AvxLanes
{
    using V = __m256;
    static constexpr Length kCount = 8;
    static V load(float const* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
    /** Lane j takes lane 7 − j: the halves change places, then each half turns round. */
    static V reverse(V v)
    {
        V const swapped = _mm256_permute2f128_ps(v, v, 1);
        return _mm256_shuffle_ps(swapped, swapped, _MM_SHUFFLE(0, 1, 2, 3));
    }
    static void loadComplex(float const* z, V& re, V& im)
    {
        V const a = load(z), b = load(z + 8);
        V const low = _mm256_permute2f128_ps(a, b, 0x20);  // pairs 0, 1, 4, 5
        V const high = _mm256_permute2f128_ps(a, b, 0x31); // pairs 2, 3, 6, 7
        re = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        im = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static void storeComplex(float* z, V re, V im)
    {
        V const low = _mm256_unpacklo_ps(re, im);  // pairs 0, 1 and 4, 5
        V const high = _mm256_unpackhi_ps(re, im); // pairs 2, 3 and 6, 7
        store(z, _mm256_permute2f128_ps(low, high, 0x20));
        store(z + 8, _mm256_permute2f128_ps(low, high, 0x31));
    }
};

} // namespace

void packForwardAvx(float const* z, Length half, float const* cosines, float const* sines, float* re, float* im, float scale) noexcept
{
    packForward<float, AvxLanes>(z, half, cosines, sines, re, im, 1, scale);
}

void unpackInverseAvx(float const* re, float const* im, Length half, float const* cosines, float const* sines, float* c) noexcept
{
    unpackInverse<float, AvxLanes>(re, im, 1, half, cosines, sines, c);
}

} // namespace vdsp::realspectrum
