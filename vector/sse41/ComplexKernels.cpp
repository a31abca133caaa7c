/*
 * Splits, adds, multiplies and accumulates arrays of complex values, held either interleaved or as
 * separate real and imaginary arrays. The public overloads pick a layout and pass their pointers
 * to one template per operation, which gives walk a step size, an alignment result and the work to
 * do at an index. The index and n count complex values, so interleaved code doubles the index to
 * reach its scalars. Nothing is kept between calls, and apart from the pointers and n no argument
 * changes the arithmetic.
 */
#include "vector/QVLSSE41.h"
#include "vector/sse41/Sse41Lanes.h"

// Complex kernels of the reference set: splitting interleaved data, sums,
// products and multiply-accumulates. The product is never conjugated:
// re = aRe·bRe − aIm·bIm, im = aRe·bIm + aIm·bRe, every product rounded before
// it is added. The multiply-accumulates group their terms differently in the
// vector body and in the element-by-element tail; both groupings are part of
// the defined result, since the wider kernel sets reproduce them.

namespace
{

using sse41::allAligned;
using sse41::walk;

// Views n complex values as 2n scalars: value k has its real part at 2k and its imaginary part at
// 2k + 1.
template <typename T>
T const* valuesOf(QVLComplex<T> const* z)
{
    static_assert(sizeof(QVLComplex<T>) == 2 * sizeof(T), "QVLComplex must be the interleaved layout");
    return reinterpret_cast<T const*>(z);
}

template <typename T>
T* valuesOf(QVLComplex<T>* z)
{
    // Has no size check of its own; both templates that call it also call the const overload for
    // the same T, which makes the check.
    return reinterpret_cast<T*>(z);
}

// Real parts (even positions) and imaginary parts (odd positions) of two
// consecutive interleaved vectors.
inline __m128 realParts(__m128 first, __m128 second)
{
    // The low two lanes come from first and the high two from second: (r0, i0, r1, i1) and (r2,
    // i2, r3, i3) give (r0, r1, r2, r3), so order is kept.
    return _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
}

inline __m128 imagParts(__m128 first, __m128 second)
{
    return _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
}

inline __m128d realParts(__m128d first, __m128d second)
{
    // A double vector holds just one complex value, so the two low halves are the two real parts.
    return _mm_unpacklo_pd(first, second);
}

inline __m128d imagParts(__m128d first, __m128d second)
{
    return _mm_unpackhi_pd(first, second);
}

// Products of interleaved values: (aRe·bRe, aRe·bIm) minus/plus (aIm·bIm, aIm·bRe).
inline __m128 interleavedProduct(__m128 a, __m128 b)
{
    // Each real part of a is doubled to face both parts of its b value: (aRe·bRe, aRe·bIm) per
    // pair.
    __m128 const straight = _mm_mul_ps(_mm_moveldup_ps(a), b);
    // The shuffle swaps the parts inside each pair of b, which puts aIm·bIm under the real result
    // and aIm·bRe under the imaginary one.
    __m128 const crossed = _mm_mul_ps(_mm_movehdup_ps(a), _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1)));
    // Subtracts in even lanes and adds in odd ones. For (1 + 2i)·(3 + 4i), straight is (3, 4) and
    // crossed is (8, 6), giving (-5, 10).
    return _mm_addsub_ps(straight, crossed);
}

inline __m128d interleavedProduct(__m128d a, __m128d b)
{
    __m128d const straight = _mm_mul_pd(_mm_movedup_pd(a), b);
    // Selector 1 takes the high half of b first, then the low half, the same swap as in the float
    // version.
    __m128d const crossed = _mm_mul_pd(_mm_unpackhi_pd(a, a), _mm_shuffle_pd(b, b, 1));
    return _mm_addsub_pd(straight, crossed);
}

/** A block of four (float) or two (double) complex values is two interleaved vectors. */
template <typename T>
void splitInterleaved(T const* z, T* re, T* im, unsigned int n)
{
    auto body = [=](unsigned int i, auto L) {
        auto const first = L.load(z + 2 * i), second = L.load(z + 2 * i + L.width);
        L.store(re + i, realParts(first, second));
        L.store(im + i, imagParts(first, second));
    };
    auto tail = [=](unsigned int i, auto) {
        re[i] = z[2 * i];
        im[i] = z[2 * i + 1];
    };
    walk<T, 4, 2>(n, allAligned(z, re, im), body, tail);
}

template <typename T>
void addSplit(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T* outRe, T* outIm, unsigned int n)
{
    // Both sums are formed before either store, so an output may be the very same array as an
    // input, even aIm for outRe. Arrays that overlap at an offset get no such protection.
    walk<T, 4, 2>(n, allAligned(aRe, aIm, bRe, bIm, outRe, outIm), [=](unsigned int i, auto L) {
        auto const re = L.add(L.load(aRe + i), L.load(bRe + i));
        auto const im = L.add(L.load(aIm + i), L.load(bIm + i));
        L.store(outRe + i, re);
        L.store(outIm + i, im);
    });
}

/** All four inputs are loaded before either output is stored, so c may be a or b. */
template <typename T>
void multiplySplit(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T* cRe, T* cIm, unsigned int n)
{
    // One lambda is enough here: each result has only two products, so there is no grouping that
    // could differ between vectors and single elements.
    walk<T, 4, 2>(n, allAligned(aRe, aIm, bRe, bIm, cRe, cIm), [=](unsigned int i, auto L) {
        auto const ar = L.load(aRe + i), ai = L.load(aIm + i), br = L.load(bRe + i), bi = L.load(bIm + i);
        L.store(cRe + i, L.sub(L.mul(ar, br), L.mul(ai, bi)));
        L.store(cIm + i, L.add(L.mul(ar, bi), L.mul(ai, br)));
    });
}

template <typename T>
void multiplyInterleaved(QVLComplex<T> const* a, QVLComplex<T> const* b, QVLComplex<T>* c, unsigned int n)
{
    T const* x = valuesOf(a);
    T const* y = valuesOf(b);
    T* z = valuesOf(c);
    auto body = [=](unsigned int i, auto L) {
        // k counts scalars and takes two passes per block: with four float lanes and i = 4 it is
        // 8, then 12. Each pass loads before it stores, so c may be a or b.
        for (unsigned int k = 2 * i; k < 2 * i + 2 * L.width; k += L.width)
            L.store(z + k, interleavedProduct(L.load(x + k), L.load(y + k)));
    };
    // Subtracts and adds the same rounded products as interleavedProduct, so an element's result
    // does not depend on which path handles it.
    auto tail = [=](unsigned int i, auto) {
        QVLComplex<T> const p = a[i], q = b[i];
        c[i] = {p.real * q.real - p.imag * q.imag, p.real * q.imag + p.imag * q.real};
    };
    walk<T, 4, 2>(n, allAligned(x, y, z), body, tail);
}

template <typename T>
void multiplyAddInterleaved(QVLComplex<T> const* a, QVLComplex<T> const* b, QVLComplex<T>* c, unsigned int n)
{
    T const* x = valuesOf(a);
    T const* y = valuesOf(b);
    T* z = valuesOf(c);
    auto body = [=](unsigned int i, auto L) {
        // The product is completed first and then added to c, unlike the tail, which adds c to the
        // first real product.
        for (unsigned int k = 2 * i; k < 2 * i + 2 * L.width; k += L.width)
            L.store(z + k, L.add(L.load(z + k), interleavedProduct(L.load(x + k), L.load(y + k))));
    };
    auto tail = [=](unsigned int i, auto) {
        QVLComplex<T> const p = a[i], q = b[i], s = c[i];
        // Only the real part is grouped differently from the body. With floats aRe·bRe = 1,
        // aIm·bIm = 1 and cRe = 16777216, the body gives 16777216, but here 1 + 16777216 rounds
        // back to 16777216 and the result is 16777215. Regrouping either path would change
        // results.
        c[i] = {(p.real * q.real + s.real) - p.imag * q.imag, (p.real * q.imag + p.imag * q.real) + s.imag};
    };
    walk<T, 4, 2>(n, allAligned(x, y, z), body, tail);
}

/** One vector of c += a·b on split arrays, grouped as the body does it. */
template <typename L, typename T>
void accumulateVector(L, T const* aRe, T const* aIm, T const* bRe, T const* bIm, T* cRe, T* cIm)
{
    // All six loads come before both stores, so c may be the same arrays as a or b.
    auto const ar = L::load(aRe), ai = L::load(aIm), br = L::load(bRe), bi = L::load(bIm);
    auto const cr = L::load(cRe), ci = L::load(cIm);
    // c joins the second product first, and the first product is added last. Neither part is
    // grouped as in accumulateElement.
    L::store(cRe, L::add(L::mul(ar, br), L::sub(cr, L::mul(ai, bi))));
    L::store(cIm, L::add(L::mul(ar, bi), L::add(L::mul(ai, br), ci)));
}

/** One element of c += a·b on split arrays, grouped as the tail does it. */
template <typename T>
void accumulateElement(T ar, T ai, T br, T bi, T& cr, T& ci)
{
    // The factors arrive by value and both results are finished before cr or ci is written, so
    // writing c cannot disturb the inputs of this element.
    T const re = (ar * br + cr) - ai * bi;
    T const im = (ar * bi + ai * br) + ci;
    cr = re;
    ci = im;
}

template <typename T>
void multiplyAddSplit(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T* cRe, T* cIm, unsigned int n)
{
    auto body = [=](unsigned int i, auto L) {
        accumulateVector(L, aRe + i, aIm + i, bRe + i, bIm + i, cRe + i, cIm + i);
    };
    auto tail = [=](unsigned int i, auto) { accumulateElement(aRe[i], aIm[i], bRe[i], bIm[i], cRe[i], cIm[i]); };
    walk<T, 4, 2>(n, allAligned(aRe, aIm, bRe, bIm, cRe, cIm), body, tail);
}

/** o1 += a·c and o2 += b·c, each grouped as the split multiply-accumulate. */
template <typename T>
void multiplyAddSplitTwice(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T const* cRe, T const* cIm,
                           T* o1Re, T* o1Im, T* o2Re, T* o2Im, unsigned int n)
{
    auto body = [=](unsigned int i, auto L) {
        // o1 is stored before the second call loads its inputs, so o1 must not share storage with
        // b or c, or o2 would be built from updated values.
        accumulateVector(L, aRe + i, aIm + i, cRe + i, cIm + i, o1Re + i, o1Im + i);
        accumulateVector(L, bRe + i, bIm + i, cRe + i, cIm + i, o2Re + i, o2Im + i);
    };
    auto tail = [=](unsigned int i, auto) {
        accumulateElement(aRe[i], aIm[i], cRe[i], cIm[i], o1Re[i], o1Im[i]);
        accumulateElement(bRe[i], bIm[i], cRe[i], cIm[i], o2Re[i], o2Im[i]);
    };
    walk<T, 4, 2>(n, allAligned(aRe, aIm, bRe, bIm, cRe, cIm, o1Re, o1Im, o2Re, o2Im), body, tail);
}

} // namespace

void QVLSSE41::vComplexToReal(float const* interleaved, float* re, float* im, unsigned int n) const
{
    splitInterleaved(interleaved, re, im, n);
}

void QVLSSE41::vComplexToReal(double const* interleaved, double* re, double* im, unsigned int n) const
{
    splitInterleaved(interleaved, re, im, n);
}

void QVLSSE41::vComplexToReal(QVLComplex<float> const* z, float* re, float* im, unsigned int n) const
{
    // Takes the same path as the raw scalar overload, so both give identical results.
    splitInterleaved(valuesOf(z), re, im, n);
}

void QVLSSE41::vComplexToReal(QVLComplex<double> const* z, double* re, double* im, unsigned int n) const
{
    splitInterleaved(valuesOf(z), re, im, n);
}

void QVLSSE41::zvAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm, unsigned int n) const
{
    addSplit(aRe, aIm, bRe, bIm, outRe, outIm, n);
}

void QVLSSE41::zvAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe, double* outIm, unsigned int n) const
{
    addSplit(aRe, aIm, bRe, bIm, outRe, outIm, n);
}

void QVLSSE41::zvMul(QVLComplex<float> const* a, QVLComplex<float> const* b, QVLComplex<float>* c, unsigned int n) const
{
    multiplyInterleaved(a, b, c, n);
}

void QVLSSE41::zvMul(QVLComplex<double> const* a, QVLComplex<double> const* b, QVLComplex<double>* c, unsigned int n) const
{
    multiplyInterleaved(a, b, c, n);
}

// The const on c covers only the struct with its two pointers; the arrays they point to are
// written.
void QVLSSE41::zvMul(QVLSplitComplex<float> const* a, QVLSplitComplex<float> const* b, QVLSplitComplex<float> const* c, unsigned int n) const
{
    multiplySplit<float>(a->realp, a->imagp, b->realp, b->imagp, c->realp, c->imagp, n);
}

void QVLSSE41::zvMul(QVLSplitComplex<double> const* a, QVLSplitComplex<double> const* b, QVLSplitComplex<double> const* c, unsigned int n) const
{
    multiplySplit<double>(a->realp, a->imagp, b->realp, b->imagp, c->realp, c->imagp, n);
}

// In place: a is passed as both factor and output, which relies on multiplySplit loading all its
// inputs before storing.
void QVLSSE41::zvMul(QVLSplitComplex<float>* a, QVLSplitComplex<float> const* b, unsigned int n) const
{
    multiplySplit<float>(a->realp, a->imagp, b->realp, b->imagp, a->realp, a->imagp, n);
}

void QVLSSE41::zvMul(QVLSplitComplex<double>* a, QVLSplitComplex<double> const* b, unsigned int n) const
{
    multiplySplit<double>(a->realp, a->imagp, b->realp, b->imagp, a->realp, a->imagp, n);
}

// c is read as well as written, so it must hold valid values for all n elements beforehand.
void QVLSSE41::zvMulAdd(QVLComplex<float> const* a, QVLComplex<float> const* b, QVLComplex<float>* c, unsigned int n) const
{
    multiplyAddInterleaved(a, b, c, n);
}

void QVLSSE41::zvMulAdd(QVLComplex<double> const* a, QVLComplex<double> const* b, QVLComplex<double>* c, unsigned int n) const
{
    multiplyAddInterleaved(a, b, c, n);
}

// The vector body groups the real part differently from the interleaved overload, so the two
// layouts can differ in the last bits for equal inputs.
void QVLSSE41::zvMulAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* cRe, float* cIm, unsigned int n) const
{
    multiplyAddSplit(aRe, aIm, bRe, bIm, cRe, cIm, n);
}

void QVLSSE41::zvMulAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* cRe, double* cIm, unsigned int n) const
{
    multiplyAddSplit(aRe, aIm, bRe, bIm, cRe, cIm, n);
}

void QVLSSE41::zvMulAdd2(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float const* cRe, float const* cIm, float* o1Re, float* o1Im, float* o2Re, float* o2Im, unsigned int n) const
{
    multiplyAddSplitTwice(aRe, aIm, bRe, bIm, cRe, cIm, o1Re, o1Im, o2Re, o2Im, n);
}

void QVLSSE41::zvMulAdd2(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double const* cRe, double const* cIm, double* o1Re, double* o1Im, double* o2Re, double* o2Im, unsigned int n) const
{
    multiplyAddSplitTwice(aRe, aIm, bRe, bIm, cRe, cIm, o1Re, o1Im, o2Re, o2Im, n);
}
