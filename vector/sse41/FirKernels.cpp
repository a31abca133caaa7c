#include "vector/QVLSSE41.h"
#include "vector/sse41/Sse41Lanes.h"

#include <smmintrin.h>

#include <cstddef>

// FIR kernels: correlation, convolution and decimation share one engine. Outputs
// come in blocks of one vector's width; each output of a block keeps one partial
// sum per lane (taps p ≡ lane mod width), combined in a fixed order before the
// leftover taps are added one by one. Outputs after the last whole block are
// plain running sums. The signal is read at every offset, so all access is
// unaligned.

namespace
{

template <typename T>
using Lanes = sse41::Lanes<T, sse41::Access::unaligned>;

inline __m128 reversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
inline __m128d reversed(__m128d v) { return _mm_shuffle_pd(v, v, 1); }

inline __m128 gather(float const* p, std::ptrdiff_t step) { return _mm_setr_ps(p[0], p[step], p[2 * step], p[3 * step]); }
inline __m128d gather(double const* p, std::ptrdiff_t step) { return _mm_setr_pd(p[0], p[step]); }

/** Lanes k = 0 … width−1 hold p[k · step]. */
template <typename T>
typename Lanes<T>::Vec loadStrided(T const* p, std::ptrdiff_t step)
{
    if (step == 1)
        return Lanes<T>::load(p);
    if (step == -1)
        return reversed(Lanes<T>::load(p - (Lanes<T>::width - 1)));
    return gather(p, step);
}

/** Output o of the result: (s0 + s1) + (s2 + s3) of accumulator o's lanes. */
inline __m128 combineLanes(__m128 const (&acc)[4])
{
    using L = Lanes<float>;
    __m128 r0 = acc[0], r1 = acc[1], r2 = acc[2], r3 = acc[3];
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return L::add(L::add(r0, r1), L::add(r2, r3));
}

/** Output o of the result: s0 + s1 of accumulator o's lanes. */
inline __m128d combineLanes(__m128d const (&acc)[2])
{
    return Lanes<double>::add(_mm_unpacklo_pd(acc[0], acc[1]), _mm_unpackhi_pd(acc[0], acc[1]));
}

/** Output n is Σ signal[n · step + p] · taps[p · tapStride] over p = 0 … numTaps−1. */
template <typename T>
struct Fir
{
    T const* signal;
    std::ptrdiff_t step;
    T const* taps;
    std::ptrdiff_t tapStride;
    unsigned int numTaps;

    T tap(unsigned int p) const { return taps[static_cast<std::ptrdiff_t>(p) * tapStride]; }
    T const* window(unsigned int n) const { return signal + static_cast<std::ptrdiff_t>(n) * step; }
};

template <typename T>
T singleOutput(Fir<T> const& f, unsigned int n)
{
    T const* x = f.window(n);
    T y = 0;
    for (unsigned int p = 0; p < f.numTaps; ++p)
        y = y + x[p] * f.tap(p);
    return y;
}

/** Outputs n0 … n0+width−1, one vector accumulator per output. */
template <typename T>
void outputBlock(Fir<T> const& f, unsigned int n0, T* out)
{
    using L = Lanes<T>;
    constexpr unsigned int width = L::width;
    typename L::Vec acc[width];
    for (auto& a : acc)
        a = L::zero();

    T const* x = f.window(n0);
    unsigned int const vectorTaps = f.numTaps - f.numTaps % width;
    for (unsigned int q = 0; q < vectorTaps; q += width)
    {
        auto const h = loadStrided(f.taps + static_cast<std::ptrdiff_t>(q) * f.tapStride, f.tapStride);
        for (unsigned int o = 0; o < width; ++o)
            acc[o] = L::add(acc[o], L::mul(L::load(x + o * f.step + q), h));
    }

    auto y = combineLanes(acc);
    for (unsigned int p = vectorTaps; p < f.numTaps; ++p)
        y = L::add(y, L::mul(loadStrided(x + p, f.step), L::broadcast(f.tap(p))));
    L::store(out + n0, y);
}

template <typename T>
void runFir(Fir<T> const& f, T* out, unsigned int n)
{
    unsigned int const blockEnd = n - n % Lanes<T>::width;
    for (unsigned int n0 = 0; n0 < blockEnd; n0 += Lanes<T>::width)
        outputBlock(f, n0, out);
    for (unsigned int i = blockEnd; i < n; ++i)
        out[i] = singleOutput(f, i);
}

template <typename T>
void convolve(T const* signal, T const* filter, int filterStride, T* out, unsigned int n, unsigned int taps)
{
    runFir(Fir<T> {signal, 1, filter, filterStride, taps}, out, n);
}

template <typename T>
void decimate(T const* x, int factor, T const* h, unsigned int taps, T* y, unsigned int n)
{
    runFir(Fir<T> {x, factor, h, 1, taps}, y, n);
}

} // namespace

// The signal and output strides are accepted for the interface's sake: both are
// always walked with unit stride.
void QVLSSE41::vConv(float const* signal, int, float const* filter, int filterStride, float* out, int, unsigned int n, unsigned int taps) const
{
    convolve(signal, filter, filterStride, out, n, taps);
}

void QVLSSE41::vConv(double const* signal, int, double const* filter, int filterStride, double* out, int, unsigned int n, unsigned int taps) const
{
    convolve(signal, filter, filterStride, out, n, taps);
}

void QVLSSE41::vDownsample(float const* x, int factor, float const* h, unsigned int taps, float* y, unsigned int n) const
{
    decimate(x, factor, h, taps, y, n);
}

void QVLSSE41::vDownsample(double const* x, int factor, double const* h, unsigned int taps, double* y, unsigned int n) const
{
    decimate(x, factor, h, taps, y, n);
}

void QVLSSE41::vDownsample2(float const* x1, float const* x2, int factor, float const* h, unsigned int taps, float* y1, float* y2, unsigned int n) const
{
    decimate(x1, factor, h, taps, y1, n);
    decimate(x2, factor, h, taps, y2, n);
}

void QVLSSE41::vDownsample2(double const* x1, double const* x2, int factor, double const* h, unsigned int taps, double* y1, double* y2, unsigned int n) const
{
    decimate(x1, factor, h, taps, y1, n);
    decimate(x2, factor, h, taps, y2, n);
}
