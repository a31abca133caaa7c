/*
 * Applies arithmetic to whole float, double and int arrays, writing n results per call. The
 * QVLSSE41 methods at the end pick a helper by argument type and forward to it; the work happens
 * in the unnamed namespace. Most helpers give walk a count, an alignment verdict and a lambda,
 * which loads, computes and stores at index i through the lane object L. Clearing, swapping, the
 * two forms that subtract from a product and the int-by-real product bypass walk and use memset or
 * plain loops. No data is kept between calls.
 */
#include "vector/QVLSSE41.h"
#include "vector/sse41/Sse41Lanes.h"

#include <cstring>

// Element-wise arithmetic of the reference set. Each operation is one step
// formula walked over its arrays; element i depends only on element i of the
// inputs, so the block size and the access path never change a result. The
// parenthesised order of every formula is kept: each product and sum is
// rounded on its own before the next operation uses it.

namespace
{

using sse41::allAligned;
using sse41::walk;

// A step loads both inputs before it stores, so out may be the very same array as a or b. A
// shifted overlap is different: a step covering several elements reads them all before writing
// any, unlike a one-by-one loop.
template <typename T>
void addArrays(T const* a, T const* b, T* out, unsigned int n)
{
    // Every array the step touches goes into allAligned, because one verdict covers the whole walk
    // and an aligned SSE access to a misaligned address faults. An array added to the formula must
    // be added here too.
    walk<T, 4, 2>(n, allAligned(a, b, out), [=](unsigned int i, auto L) {
        // L is a generic parameter, so this one formula is compiled for each lane type that walk
        // passes in.
        L.store(out + i, L.add(L.load(a + i), L.load(b + i)));
    });
}

// Operand order matters: b is taken from a, so 5 in a and 3 in b give 2.
template <typename T>
void subtractArrays(T const* a, T const* b, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, b, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.sub(L.load(a + i), L.load(b + i)));
    });
}

template <typename T>
void multiplyArrays(T const* a, T const* b, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, b, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.mul(L.load(a + i), L.load(b + i)));
    });
}

// Zero divisors are not checked. With floating-point exceptions masked, 1 / 0 stores infinity and
// 0 / 0 stores NaN, and neighbouring elements are unaffected.
template <typename T>
void divideArrays(T const* a, T const* b, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, b, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.div(L.load(a + i), L.load(b + i)));
    });
}

/** s / a: always a true division, never a reciprocal estimate. */
template <typename T>
void divideScalarByArray(T s, T const* a, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.div(L.broadcast(s), L.load(a + i)));
    });
}

/** a / s, dividing each element: multiplying by a rounded 1/s would change the last bit. */
template <typename T>
void divideArrayByScalar(T const* a, T s, T* out, unsigned int n)
{
    // In double, 49 / 49 is exactly 1, while 49 × (1 / 49) gives 0.9999999999999999. Since s is a
    // copy, it may come from the array being overwritten: {4, 8, 2} divided in place by its own
    // first element becomes {1, 2, 0.5}.
    walk<T, 4, 2>(n, allAligned(a, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.div(L.load(a + i), L.broadcast(s)));
    });
}

template <typename T>
void addScalar(T const* a, T s, T* out, unsigned int n)
{
    walk<T, 8, 8>(n, allAligned(a, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.add(L.load(a + i), L.broadcast(s)));
    });
}

template <typename T>
void multiplyByScalar(T const* a, T s, T* out, unsigned int n)
{
    walk<T, 16, 8>(n, allAligned(a, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.mul(L.load(a + i), L.broadcast(s)));
    });
}

/** (a × b) + c */
template <typename T>
void multiplyAdd(T const* a, T const* b, T const* c, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, b, c, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.add(L.mul(L.load(a + i), L.load(b + i)), L.load(c + i)));
    });
}

/** (a + b) × c */
template <typename T>
void addMultiply(T const* a, T const* b, T const* c, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, b, c, out), [=](unsigned int i, auto L) {
        // The sum comes first and can overflow where the distributed form would not: in float,
        // (3e38 + 3e38) × 0.1 is infinity, not 6e37.
        L.store(out + i, L.mul(L.add(L.load(a + i), L.load(b + i)), L.load(c + i)));
    });
}

/** (a − b) × c */
template <typename T>
void subtractMultiply(T const* a, T const* b, T const* c, T* out, unsigned int n)
{
    walk<T, 8, 4>(n, allAligned(a, b, c, out), [=](unsigned int i, auto L) {
        // Equal a and b give a zero difference before c is applied, so the result is zero for a
        // finite c but NaN for an infinite one.
        L.store(out + i, L.mul(L.sub(L.load(a + i), L.load(b + i)), L.load(c + i)));
    });
}

/** (a − b) × s */
template <typename T>
void subtractScaled(T const* a, T const* b, T s, T* out, unsigned int n)
{
    // The factor is a captured value rather than an array, so it has no part in the alignment
    // check.
    walk<T, 4, 2>(n, allAligned(a, b, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.mul(L.sub(L.load(a + i), L.load(b + i)), L.broadcast(s)));
    });
}

/** (a × b) × c */
template <typename T>
void multiplyThree(T const* a, T const* b, T const* c, T* out, unsigned int n)
{
    walk<T, 8, 4>(n, allAligned(a, b, c, out), [=](unsigned int i, auto L) {
        // Grouping decides the outcome near the range limits: in float, (1e30 × 1e30) × 1e-30 is
        // infinity, while 1e30 × (1e30 × 1e-30) would be about 1e30.
        L.store(out + i, L.mul(L.mul(L.load(a + i), L.load(b + i)), L.load(c + i)));
    });
}

/** (a × b) + (c × d) */
template <typename T>
void sumOfProducts(T const* a, T const* b, T const* c, T const* d, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, b, c, d, out), [=](unsigned int i, auto L) {
        auto const ab = L.mul(L.load(a + i), L.load(b + i));
        auto const cd = L.mul(L.load(c + i), L.load(d + i));
        // For finite products, c = −a and d = b cancel to exactly 0. Fusing one product into the
        // addition would leave that product's rounding error behind instead.
        L.store(out + i, L.add(ab, cd));
    });
}

/** (a × s) + b */
template <typename T>
void scaleAdd(T const* a, T s, T const* b, T* out, unsigned int n)
{
    walk<T, 8, 2>(n, allAligned(a, b, out), [=](unsigned int i, auto L) {
        // Passing b as out accumulates, because b is loaded before the store: a = 2, s = 0.5 and b
        // = 3 turn the element into 4.
        L.store(out + i, L.add(L.mul(L.load(a + i), L.broadcast(s)), L.load(b + i)));
    });
}

/** (a × s1) + s2 */
template <typename T>
void scaleOffset(T const* a, T s1, T s2, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, out), [=](unsigned int i, auto L) {
        // Scaling precedes the offset: a = 3, s1 = 2 and s2 = 1 give 7, not 8.
        L.store(out + i, L.add(L.mul(L.load(a + i), L.broadcast(s1)), L.broadcast(s2)));
    });
}

/** (a × s1) + (b × s2) */
template <typename T>
void weightedSum(T const* a, T s1, T const* b, T s2, T* out, unsigned int n)
{
    // The weights are used as given and need not add up to 1. With s1 = 0.75 and s2 = 0.25, a = 8
    // and b = 4 give 6 + 1 = 7.
    walk<T, 4, 2>(n, allAligned(a, b, out), [=](unsigned int i, auto L) {
        auto const as = L.mul(L.load(a + i), L.broadcast(s1));
        auto const bs = L.mul(L.load(b + i), L.broadcast(s2));
        L.store(out + i, L.add(as, bs));
    });
}

// Flips the sign bit instead of computing 0 − a, so +0 becomes −0, which the subtraction would not
// give in the default rounding mode. NaNs have their sign flipped as well.
template <typename T>
void negate(T const* a, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.bitXor(L.signBit(), L.load(a + i)));
    });
}

// Clears the sign bit without a comparison, so −0 becomes +0 and a NaN loses its sign. The mask
// must stay the first operand, the one that is complemented.
template <typename T>
void absolute(T const* a, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.bitAndNot(L.signBit(), L.load(a + i)));
    });
}

template <typename T>
void square(T const* a, T* out, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(a, out), [=](unsigned int i, auto L) {
        auto const x = L.load(a + i);
        L.store(out + i, L.mul(x, x));
    });
}

/** Stores v's bit pattern unchanged (a signalling NaN stays signalling). */
template <typename T>
void fill(T* out, T v, unsigned int n)
{
    walk<T, 4, 2>(n, allAligned(out), [=](unsigned int i, auto L) { L.store(out + i, L.broadcast(v)); });
}

template <typename T>
void clear(T* out, unsigned int n)
{
    // All-zero bytes are +0.0 in IEEE float and double, so memset can clear real arrays. The check
    // also lets a caller pass a null pointer with n = 0, which memset itself does not permit.
    if (n > 0)
        std::memset(out, 0, n * sizeof(T));
}

/** Sequential exchange: with overlapping arrays, later pairs see the earlier exchanges. */
template <typename T>
void swapArrays(T* x, T* y, unsigned int n)
{
    // With x = {1, 2, 3}, y = x + 1 and n = 2, the first exchange gives {2, 1, 3} and the second
    // {2, 3, 1}, so the first value travels to the end. Exchanging in groups would break this.
    for (unsigned int i = 0; i < n; ++i)
    {
        T const t = x[i];
        x[i] = y[i];
        y[i] = t;
    }
}

/** (a × b) − c */
template <typename T>
void multiplySubtract(T const* a, T const* b, T const* c, T* out, unsigned int n)
{
    // Inputs at i are read before out[i] is written, so out may equal an input. If out starts one
    // element after a, out[0] replaces a[1] and the next pass reads the new value.
    for (unsigned int i = 0; i < n; ++i)
        out[i] = (a[i] * b[i]) - c[i];
}

/** (a × b) − (c × d) */
template <typename T>
void differenceOfProducts(T const* a, T const* b, T const* c, T const* d, T* out, unsigned int n)
{
    // If both products overflow to the same infinity, the difference is NaN even when the true
    // values are equal.
    for (unsigned int i = 0; i < n; ++i)
        out[i] = (a[i] * b[i]) - (c[i] * d[i]);
}

// Truncating conversions through the instruction itself: out-of-range values
// and NaN give the integer-indefinite value -2147483648, where a C++ cast
// would be undefined.
int truncateToInt(float v)
{
    // Only the lowest lane is converted. Truncation ignores the rounding mode in MXCSR, so 2.9
    // gives 2 and −2.9 gives −2 whatever setCSR has selected.
    return _mm_cvttss_si32(_mm_set_ss(v));
}

// Separate overload so that a double product is truncated directly, without first being narrowed
// to float.
int truncateToInt(double v)
{
    return _mm_cvttsd_si32(_mm_set_sd(v));
}

/** The int is converted to T first (for float that rounds beyond 2^24). */
template <typename T>
void multiplyIntByReal(int const* a, T const* b, int* out, unsigned int n)
{
    // In float, 16777217 turns into 16777216 before the multiplication; double holds every 32-bit
    // int exactly. The fraction is dropped only after multiplying, so 3 × 0.5 = 1.5 stores 1.
    // Large products do not clamp: 3e9 stores -2147483648.
    for (unsigned int i = 0; i < n; ++i)
        out[i] = truncateToInt(static_cast<T>(a[i]) * b[i]);
}

/** Wraps modulo 2^32. */
void addScalarInt(int const* a, int s, int* out, unsigned int n)
{
    // There is no saturation: 2147483647 + 1 stores -2147483648.
    walk<int, 16, 16>(n, allAligned(a, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.add(L.load(a + i), L.broadcast(s)));
    });
}

/** Keeps the low 32 bits of each product. */
void multiplyByScalarInt(int const* a, int s, int* out, unsigned int n)
{
    // For example, 100000 × 100000 = 10000000000 stores 1410065408, the remainder after removing 2
    // × 2^32.
    walk<int, 16, 16>(n, allAligned(a, out), [=](unsigned int i, auto L) {
        L.store(out + i, L.mul(L.load(a + i), L.broadcast(s)));
    });
}

} // namespace

// Here s is the dividend, while in vsDiv it is the divisor: with s = 1 and an element of 4, svDiv
// gives 0.25 and vsDiv gives 4.
void QVLSSE41::svDiv(float s, float const* a, float* out, unsigned int n) const { divideScalarByArray(s, a, out, n); }
void QVLSSE41::svDiv(double s, double const* a, double* out, unsigned int n) const { divideScalarByArray(s, a, out, n); }
void QVLSSE41::vAbs(float const* a, float* out, unsigned int n) const { absolute(a, out, n); }
void QVLSSE41::vAbs(double const* a, double* out, unsigned int n) const { absolute(a, out, n); }
// In-place form: io is both the second input and the output, which works because addArrays loads
// before it stores.
void QVLSSE41::vAdd(float const* a, float* io, unsigned int n) const { addArrays(a, io, io, n); }
void QVLSSE41::vAdd(double const* a, double* io, unsigned int n) const { addArrays(a, io, io, n); }
void QVLSSE41::vAdd(float const* a, float const* b, float* out, unsigned int n) const { addArrays(a, b, out, n); }
void QVLSSE41::vAdd(double const* a, double const* b, double* out, unsigned int n) const { addArrays(a, b, out, n); }

void QVLSSE41::vAddMul(float const* a, float const* b, float const* c, float* out, unsigned int n) const
{
    addMultiply(a, b, c, out, n);
}

void QVLSSE41::vAddMul(double const* a, double const* b, double const* c, double* out, unsigned int n) const
{
    addMultiply(a, b, c, out, n);
}

void QVLSSE41::vDiv(float const* a, float const* b, float* out, unsigned int n) const { divideArrays(a, b, out, n); }
void QVLSSE41::vDiv(double const* a, double const* b, double* out, unsigned int n) const { divideArrays(a, b, out, n); }
void QVLSSE41::vClr(float* out, unsigned int n) const { clear(out, n); }
void QVLSSE41::vClr(double* out, unsigned int n) const { clear(out, n); }
void QVLSSE41::vFill(float* out, float v, unsigned int n) const { fill(out, v, n); }
void QVLSSE41::vFill(double* out, double v, unsigned int n) const { fill(out, v, n); }
void QVLSSE41::vMul(float const* a, float* io, unsigned int n) const { multiplyArrays(a, io, io, n); }
void QVLSSE41::vMul(double const* a, double* io, unsigned int n) const { multiplyArrays(a, io, io, n); }
void QVLSSE41::vMul(float const* a, float const* b, float* out, unsigned int n) const { multiplyArrays(a, b, out, n); }
void QVLSSE41::vMul(double const* a, double const* b, double* out, unsigned int n) const { multiplyArrays(a, b, out, n); }
void QVLSSE41::vMul(int const* a, float const* b, int* out, unsigned int n) const { multiplyIntByReal(a, b, out, n); }
void QVLSSE41::vMul(int const* a, double const* b, int* out, unsigned int n) const { multiplyIntByReal(a, b, out, n); }

void QVLSSE41::vMulAdd(float const* a, float const* b, float const* c, float* out, unsigned int n) const
{
    multiplyAdd(a, b, c, out, n);
}

void QVLSSE41::vMulAdd(double const* a, double const* b, double const* c, double* out, unsigned int n) const
{
    multiplyAdd(a, b, c, out, n);
}

void QVLSSE41::vMulMul(float const* a, float const* b, float const* c, float* out, unsigned int n) const
{
    multiplyThree(a, b, c, out, n);
}

void QVLSSE41::vMulMul(double const* a, double const* b, double const* c, double* out, unsigned int n) const
{
    multiplyThree(a, b, c, out, n);
}

void QVLSSE41::vMulMulAdd(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n) const
{
    sumOfProducts(a, b, c, d, out, n);
}

void QVLSSE41::vMulMulAdd(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n) const
{
    sumOfProducts(a, b, c, d, out, n);
}

void QVLSSE41::vMulMulSub(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n) const
{
    differenceOfProducts(a, b, c, d, out, n);
}

void QVLSSE41::vMulMulSub(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n) const
{
    differenceOfProducts(a, b, c, d, out, n);
}

void QVLSSE41::vMulSub(float const* a, float const* b, float const* c, float* out, unsigned int n) const
{
    multiplySubtract(a, b, c, out, n);
}

void QVLSSE41::vMulSub(double const* a, double const* b, double const* c, double* out, unsigned int n) const
{
    multiplySubtract(a, b, c, out, n);
}

void QVLSSE41::vNeg(float const* a, float* out, unsigned int n) const { negate(a, out, n); }
void QVLSSE41::vNeg(double const* a, double* out, unsigned int n) const { negate(a, out, n); }
// The literal's type must match the array's, since both deduce the same T; 1.0 with a float array
// would not compile. Zero elements give an infinity with the sign of the zero.
void QVLSSE41::vRec(float const* a, float* out, unsigned int n) const { divideScalarByArray(1.0f, a, out, n); }
void QVLSSE41::vRec(double const* a, double* out, unsigned int n) const { divideScalarByArray(1.0, a, out, n); }
void QVLSSE41::vsDiv(float const* a, float s, float* out, unsigned int n) const { divideArrayByScalar(a, s, out, n); }
void QVLSSE41::vsDiv(double const* a, double s, double* out, unsigned int n) const { divideArrayByScalar(a, s, out, n); }
void QVLSSE41::vSub(float const* a, float const* b, float* out, unsigned int n) const { subtractArrays(a, b, out, n); }
void QVLSSE41::vSub(double const* a, double const* b, double* out, unsigned int n) const { subtractArrays(a, b, out, n); }
void QVLSSE41::vsAdd(float const* a, float s, float* out, unsigned int n) const { addScalar(a, s, out, n); }
void QVLSSE41::vsAdd(double const* a, double s, double* out, unsigned int n) const { addScalar(a, s, out, n); }
void QVLSSE41::vsAdd(int const* a, int s, int* out, unsigned int n) const { addScalarInt(a, s, out, n); }
void QVLSSE41::vsMul(float const* a, float s, float* out, unsigned int n) const { multiplyByScalar(a, s, out, n); }
void QVLSSE41::vsMul(double const* a, double s, double* out, unsigned int n) const { multiplyByScalar(a, s, out, n); }
void QVLSSE41::vsMul(int const* a, int s, int* out, unsigned int n) const { multiplyByScalarInt(a, s, out, n); }

void QVLSSE41::vsMulAdd(float const* a, float s, float const* b, float* out, unsigned int n) const
{
    scaleAdd(a, s, b, out, n);
}

void QVLSSE41::vsMulAdd(double const* a, double s, double const* b, double* out, unsigned int n) const
{
    scaleAdd(a, s, b, out, n);
}

void QVLSSE41::vsMulsAdd(float const* a, float s1, float s2, float* out, unsigned int n) const
{
    scaleOffset(a, s1, s2, out, n);
}

void QVLSSE41::vsMulsAdd(double const* a, double s1, double s2, double* out, unsigned int n) const
{
    scaleOffset(a, s1, s2, out, n);
}

// Each scalar belongs to the array just before it: s1 scales a and s2 scales b.
void QVLSSE41::vsMulsMulAdd(float const* a, float s1, float const* b, float s2, float* out, unsigned int n) const
{
    weightedSum(a, s1, b, s2, out, n);
}

void QVLSSE41::vsMulsMulAdd(double const* a, double s1, double const* b, double s2, double* out, unsigned int n) const
{
    weightedSum(a, s1, b, s2, out, n);
}

void QVLSSE41::vSubMul(float const* a, float const* b, float const* c, float* out, unsigned int n) const
{
    subtractMultiply(a, b, c, out, n);
}

void QVLSSE41::vSubMul(double const* a, double const* b, double const* c, double* out, unsigned int n) const
{
    subtractMultiply(a, b, c, out, n);
}

// The scalar multiplies the whole difference, not b alone: a = 5, b = 3 and s = 2 give 4, not −1.
void QVLSSE41::vSubsMul(float const* a, float const* b, float s, float* out, unsigned int n) const
{
    subtractScaled(a, b, s, out, n);
}

void QVLSSE41::vSubsMul(double const* a, double const* b, double s, double* out, unsigned int n) const
{
    subtractScaled(a, b, s, out, n);
}

// Squares in place by passing io twice; square loads each element once, before its store.
void QVLSSE41::vSq(float* io, unsigned int n) const { square(io, io, n); }
void QVLSSE41::vSq(double* io, unsigned int n) const { square(io, io, n); }
void QVLSSE41::vSq(float const* a, float* out, unsigned int n) const { square(a, out, n); }
void QVLSSE41::vSq(double const* a, double* out, unsigned int n) const { square(a, out, n); }
// Passing the same array as x and y leaves it unchanged.
void QVLSSE41::vSwap(float* x, float* y, unsigned int n) const { swapArrays(x, y, n); }
void QVLSSE41::vSwap(double* x, double* y, unsigned int n) const { swapArrays(x, y, n); }
