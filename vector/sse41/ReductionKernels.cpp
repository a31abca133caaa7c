#include "vector/QVLSSE41.h"
#include "vector/sse41/Sse41Lanes.h"

#include <smmintrin.h>

// Reductions fix the order of every addition so that the wider kernel sets can
// reproduce these sums bit for bit: b lane partial sums over the vector body
// (K accumulators of L lanes, b = K·L), a fixed combination of them into one
// value, then the tail.

namespace
{

using sse41::Access;

/** The vector type and arithmetic, whichever way memory is accessed. */
template <typename T>
using Vector = sse41::Lanes<T, Access::unaligned>;

/** (v0 + v1) + (v2 + v3) */
inline float horizontal(__m128 v)
{
    alignas(16) float lane[4];
    _mm_store_ps(lane, v);
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

/** v0 + v1 */
inline double horizontal(__m128d v)
{
    alignas(16) double lane[2];
    _mm_store_pd(lane, v);
    return lane[0] + lane[1];
}

/** K accumulators of one vector each: lane l of accumulator j sums the terms at block offset j·L + l. */
template <typename T, unsigned int K>
class PartialSums
{
public:
    using V = typename Vector<T>::Vec;
    static constexpr unsigned int blockSize = K * Vector<T>::width;

    PartialSums()
    {
        for (auto& a : acc)
            a = Vector<T>::zero();
    }

    void add(unsigned int j, V terms) { acc[j] = Vector<T>::add(acc[j], terms); }

    /** Lane by lane A0, A0 + A1 or ((A0 + A1) + A2) + A3, then across the lanes. */
    T combined() const
    {
        V v = acc[0];
        for (unsigned int j = 1; j < K; ++j)
            v = Vector<T>::add(v, acc[j]);
        return horizontal(v);
    }

private:
    V acc[K];
};

template <typename T, unsigned int K>
unsigned int bodyEnd(unsigned int n)
{
    return n - n % PartialSums<T, K>::blockSize;
}

/** H over elements 0 … end−1; terms(lanes, i) gives the term vector of elements i … i+L−1. */
template <typename T, unsigned int K, Access A, typename Terms>
T bodySumWith(unsigned int end, Terms terms)
{
    using L = sse41::Lanes<T, A>;
    PartialSums<T, K> sums;
    for (unsigned int m = 0; m < end; m += sums.blockSize)
        for (unsigned int j = 0; j < K; ++j)
            sums.add(j, terms(L {}, m + j * L::width));
    return sums.combined();
}

template <typename T, unsigned int K, typename Terms>
T bodySum(bool aligned, unsigned int end, Terms terms)
{
    return aligned ? bodySumWith<T, K, Access::aligned>(end, terms)
                   : bodySumWith<T, K, Access::unaligned>(end, terms);
}

/** H when the count has no tail, otherwise H + s with s the tail terms summed on their own from +0. */
template <typename T, typename Term>
T addSeparateTail(T h, unsigned int from, unsigned int n, Term term)
{
    if (from == n)
        return h;
    T s = 0;
    for (unsigned int i = from; i < n; ++i)
        s = s + term(i);
    return h + s;
}

constexpr unsigned int kSumSqAccumulators = 4;

template <typename T>
constexpr unsigned int dotAccumulators()
{
    return Vector<T>::width == 4 ? 2 : 4;
}

template <typename T>
void meanOf(T const* x, T* out, unsigned int n)
{
    constexpr unsigned int K = 1;
    auto const end = bodyEnd<T, K>(n);
    T r = bodySum<T, K>(sse41::allAligned(x), end, [x](auto lanes, unsigned int i) { return lanes.load(x + i); });
    // The tail goes straight onto the body's sum, unlike the other reductions.
    for (unsigned int i = end; i < n; ++i)
        r = r + x[i];
    *out = r / static_cast<T>(n);
}

template <typename T>
void sumOfSquares(T const* x, T* out, unsigned int n)
{
    constexpr unsigned int K = kSumSqAccumulators;
    auto const end = bodyEnd<T, K>(n);
    T h = bodySum<T, K>(sse41::allAligned(x), end, [x](auto lanes, unsigned int i) {
        auto v = lanes.load(x + i);
        return lanes.mul(v, v);
    });
    *out = addSeparateTail(h, end, n, [x](unsigned int i) { return x[i] * x[i]; });
}

template <typename T>
void dotOf(T const* a, T const* b, T* out, unsigned int n)
{
    constexpr unsigned int K = dotAccumulators<T>();
    auto const end = bodyEnd<T, K>(n);
    T h = bodySum<T, K>(sse41::allAligned(a, b), end, [a, b](auto lanes, unsigned int i) {
        return lanes.mul(lanes.load(a + i), lanes.load(b + i));
    });
    *out = addSeparateTail(h, end, n, [a, b](unsigned int i) { return a[i] * b[i]; });
}

/** Both sums in one pass over the shared vector c, each with its own accumulators. */
template <typename T, unsigned int K, Access A>
void twoBodySums(T const* a, T const* b, T const* c, unsigned int end, T& ha, T& hb)
{
    using L = sse41::Lanes<T, A>;
    PartialSums<T, K> sumsA, sumsB;
    for (unsigned int m = 0; m < end; m += sumsA.blockSize)
        for (unsigned int j = 0; j < K; ++j)
        {
            auto const i = m + j * L::width;
            auto const vc = L::load(c + i);
            sumsA.add(j, L::mul(L::load(a + i), vc));
            sumsB.add(j, L::mul(L::load(b + i), vc));
        }
    ha = sumsA.combined();
    hb = sumsB.combined();
}

template <typename T>
void twoDotsOf(T const* a, T const* b, T const* c, T* outA, T* outB, unsigned int n)
{
    constexpr unsigned int K = dotAccumulators<T>();
    auto const end = bodyEnd<T, K>(n);
    T ha, hb;
    if (sse41::allAligned(a, b, c))
        twoBodySums<T, K, Access::aligned>(a, b, c, end, ha, hb);
    else
        twoBodySums<T, K, Access::unaligned>(a, b, c, end, ha, hb);
    *outA = addSeparateTail(ha, end, n, [a, c](unsigned int i) { return a[i] * c[i]; });
    *outB = addSeparateTail(hb, end, n, [b, c](unsigned int i) { return b[i] * c[i]; });
}

} // namespace

void QVLSSE41::mean(float const* x, float* out, unsigned int n) const
{
    meanOf(x, out, n);
}

void QVLSSE41::mean(double const* x, double* out, unsigned int n) const
{
    meanOf(x, out, n);
}

// meanSq goes through the interface's sumSq, so that it always agrees with the
// sum of squares of the same kernel set.
void QVLSSE41::meanSq(float const* x, float* out, unsigned int n) const
{
    sumSq(x, out, n);
    *out = *out / static_cast<float>(n);
}

void QVLSSE41::meanSq(double const* x, double* out, unsigned int n) const
{
    sumSq(x, out, n);
    *out = *out / static_cast<double>(n);
}

void QVLSSE41::sumSq(float const* x, float* out, unsigned int n) const
{
    sumOfSquares(x, out, n);
}

void QVLSSE41::sumSq(double const* x, double* out, unsigned int n) const
{
    sumOfSquares(x, out, n);
}

void QVLSSE41::dotProduct(float const* a, float const* b, float* out, unsigned int n) const
{
    dotOf(a, b, out, n);
}

void QVLSSE41::dotProduct(double const* a, double const* b, double* out, unsigned int n) const
{
    dotOf(a, b, out, n);
}

void QVLSSE41::dotProduct2(float const* a, float const* b, float const* c, float* outA, float* outB, unsigned int n) const
{
    twoDotsOf(a, b, c, outA, outB, n);
}

void QVLSSE41::dotProduct2(double const* a, double const* b, double const* c, double* outA, double* outB, unsigned int n) const
{
    twoDotsOf(a, b, c, outA, outB, n);
}
