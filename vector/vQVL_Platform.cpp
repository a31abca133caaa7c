/*
 * Adapts the vQVL_ array calls to the vdsp routines: it reorders operands, passes scalars by
 * address, supplies unit strides and picks the float or double routine through overloading. Where
 * a call needs more than one step, a template in the unnamed namespace holds the logic and
 * receives the routine as an argument, so both precisions share one body. Contiguous integer
 * copies and clears use the C memory functions instead, and the unit-mean Hann window also goes
 * through the kernel table behind vQVL_currentSIMD. Array lengths, overlap and table positions are
 * left to the caller; an unsupported interpolation type is the one input that throws here.
 */
#include "vector/vQVL_Platform.h"

#include "vector/QVLSIMD.h"
#include "platform/vdsp/vdsp.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{

using vdsp::Length;
using vdsp::Stride;

/**
    A backward scan starts at the last element with stride −1, so the routine's
    offset counts down from there (0, −1, −2 … as a wrapped Length).
*/
template <typename T, typename Routine>
void extremumIndex(T const* x, T* value, int* index, vQVL_Index_Location location, unsigned int n, Routine routine)
{
    // For n = 0 a backward start would be −1, so an empty array takes the forward path and x is
    // passed unmoved.
    bool const forward = location == vQVL_Index_First || n == 0;
    Stride const start = forward ? 0 : static_cast<Stride>(n) - 1;
    Length offset = 0;
    // The routine keeps the first of equal extremes it meets, so scanning from the end finds the
    // last one. For 5, 7, 7, 1 the backward start is 3 and the offset −1, which stores index 2;
    // converting the wrapped offset to the signed Stride is what makes the addition count down.
    routine(x + start, forward ? 1 : -1, value, &offset, n);
    *index = static_cast<int>(start + static_cast<Stride>(offset));
}

// The routines take split views of mutable arrays; these views are only read.
vdsp::SplitComplex split(float const* re, float const* im)
{
    return {const_cast<float*>(re), const_cast<float*>(im)};
}

vdsp::SplitComplexD split(double const* re, double const* im)
{
    return {const_cast<double*>(re), const_cast<double*>(im)};
}

// Any mode other than truncation rounds to nearest, so a mode added later would land there too.
// 2.7 becomes 2 by truncation and 3 by rounding; −2.7 becomes −2 and −3.
template <typename T, typename Truncate, typename Round, typename I>
void toInteger(T const* x, I* out, unsigned int n, vQVL_RoundingMode mode, Truncate truncate, Round round)
{
    if (mode == vQVL_RoundingMode_Truncate)
        truncate(x, 1, out, 1, n);
    else
        round(x, 1, out, 1, n);
}

// memcpy needs valid pointers even for a size of zero, so the guard lets an empty call pass null.
// The arrays must not overlap; moveBytes is the variant for that.
template <typename E>
void copyBytes(E const* x, E* out, unsigned int n)
{
    if (n != 0)
        std::memcpy(out, x, n * sizeof(E));
}

// Zero bytes represent the value 0 in the integer types cleared this way. The guard serves the
// same purpose as in copyBytes.
template <typename E>
void clearBytes(E* p, unsigned int n)
{
    if (n != 0)
        std::memset(p, 0, n * sizeof(E));
}

// memmove copies as if through a temporary array, so out may overlap x in either direction.
template <typename T>
void moveBytes(T const* x, T* out, unsigned int n)
{
    if (n != 0)
        std::memmove(out, x, n * sizeof(T));
}

/** n − 1 is taken in unsigned arithmetic, so n = 1 divides by zero; the ramp still writes range.first exactly. */
template <typename T, typename Ramp>
void linSpace(T* out, QVLRange<T> range, unsigned int n, Ramp ramp)
{
    // Both ends belong to the sequence, hence n − 1 steps: 0 to 1 with n = 5 gives a step of 0.25.
    // The step is rounded, so the last element can miss range.second slightly. For n = 0 the
    // divisor wraps to 4294967295, which is harmless because the ramp then has no element to
    // write.
    T const step = (range.second - range.first) / static_cast<T>(n - 1u);
    ramp(&range.first, &step, out, 1, n);
}

template <typename T, typename Window>
void hann(T* out, unsigned int n, vQVL_vHann_Type type, Window window)
{
    // Flag 0 asks for the unnormalised window, whose mean is one half for n of 2 or more: n = 4
    // gives 0, 0.5, 1, 0.5. Doubling it yields 0, 1, 2, 1 with mean 1. That step calls through
    // vQVL_currentSIMD, so the pointer must be set before a unit-mean window is requested.
    window(out, n, 0);
    if (type == vQVL_vHann_UnitMean)
        vQVL_currentSIMD->vsMul(out, T(2), out, n);
}

/**
    The routine's running sum drops its first input and writes 0 there; folding
    p[0] into p[1] first and restoring p[0] afterwards makes the sum inclusive.
    A single element is already its own inclusive sum.
*/
template <typename T, typename RunningSum>
void inclusiveRunningSum(T* p, unsigned int n, RunningSum runningSum)
{
    if (n < 2)
        return;
    // Saved first because the routine overwrites p[0]. The input 1, 2, 3 becomes 1, 3, 3 after the
    // fold, the routine writes 0, 3, 6, and restoring the first element gives 1, 3, 6.
    T const first = p[0];
    T const one = 1;
    p[1] += first;
    runningSum(p, 1, &one, p, 1, n);
    p[0] = first;
}

template <typename T, typename Linear, typename Quadratic>
void interpolate(T const* table, T const* positions, T* out, unsigned int n, int type, Linear linear, Quadratic quadratic)
{
    // Positions are the caller's to keep in range, so the table length given is the largest possible.
    constexpr Length unbounded = INT_MAX;
    // Linear interpolation at position 2.25 gives 0.75 × table[2] + 0.25 × table[3], so the table
    // must be readable one element past the whole part of the position. An unsupported type throws
    // before out is touched, even when n is 0.
    if (type == 0)
        linear(table, positions, 1, out, 1, n, unbounded);
    else if (type == 1)
        quadratic(table, positions, 1, out, 1, n, unbounded);
    else
        throw std::runtime_error("vQVL_vInterp: Unsupported Type");
}

/** Calls an element-wise mathematical routine, which takes its arrays first and the count by address. */
template <typename Routine, typename... Arrays>
void byCount(Routine routine, unsigned int n, Arrays... arrays)
{
    // The routine reads the count as an int through a pointer, so n must not exceed INT_MAX.
    int const count = static_cast<int>(n);
    routine(arrays..., &count);
}

} // namespace

// Reductions.

void vQVL_max(float const* x, float* result, unsigned int n) { vdsp::maxv(x, 1, result, n); }
// The D suffix marks the double routine. The argument types choose the overload, so each float and
// double pair has to stay matched in operand order.
void vQVL_max(double const* x, double* result, unsigned int n) { vdsp::maxvD(x, 1, result, n); }
void vQVL_min(float const* x, float* result, unsigned int n) { vdsp::minv(x, 1, result, n); }
void vQVL_min(double const* x, double* result, unsigned int n) { vdsp::minvD(x, 1, result, n); }
// Stores the largest absolute value, without its sign: −5 and 3 give 5.
void vQVL_maxMag(float const* x, float* result, unsigned int n) { vdsp::maxmgv(x, 1, result, n); }
void vQVL_maxMag(double const* x, double* result, unsigned int n) { vdsp::maxmgvD(x, 1, result, n); }
void vQVL_mean(float const* x, float* result, unsigned int n) { vdsp::meanv(x, 1, result, n); }
void vQVL_mean(double const* x, double* result, unsigned int n) { vdsp::meanvD(x, 1, result, n); }
// The square root of the mean of the squares: 3 and 4 give √12.5, about 3.54.
void vQVL_rms(float const* x, float* result, unsigned int n) { vdsp::rmsqv(x, 1, result, n); }
void vQVL_rms(double const* x, double* result, unsigned int n) { vdsp::rmsqvD(x, 1, result, n); }
void vQVL_sum(float const* x, float* result, unsigned int n) { vdsp::sve(x, 1, result, n); }
void vQVL_sum(double const* x, double* result, unsigned int n) { vdsp::sveD(x, 1, result, n); }

void vQVL_maxIndex(float const* x, float* value, int* index, vQVL_Index_Location location, unsigned int n)
{
    extremumIndex(x, value, index, location, n, vdsp::maxvi);
}

void vQVL_maxIndex(double const* x, double* value, int* index, vQVL_Index_Location location, unsigned int n)
{
    extremumIndex(x, value, index, location, n, vdsp::maxviD);
}

// value receives the magnitude rather than the signed element: for −5, 3 it is 5, with index 0. To
// recover the sign, read x at the returned index.
void vQVL_maxMagIndex(float const* x, float* value, int* index, vQVL_Index_Location location, unsigned int n)
{
    extremumIndex(x, value, index, location, n, vdsp::maxmgvi);
}

void vQVL_maxMagIndex(double const* x, double* value, int* index, vQVL_Index_Location location, unsigned int n)
{
    extremumIndex(x, value, index, location, n, vdsp::maxmgviD);
}

// There is no location parameter here, so equal minima resolve to the lowest index.
void vQVL_minIndex(float const* x, float* value, int* index, unsigned int n)
{
    extremumIndex(x, value, index, vQVL_Index_First, n, vdsp::minvi);
}

void vQVL_minIndex(double const* x, double* value, int* index, unsigned int n)
{
    extremumIndex(x, value, index, vQVL_Index_First, n, vdsp::minviD);
}

// Element-wise arithmetic.

void vQVL_vDiv(float const* a, float const* b, float* out, unsigned int n) { vdsp::vdiv(b, 1, a, 1, out, 1, n); }
// The routine takes the divisor first, so b goes before a to produce a / b. With a = 6 and b = 3
// the result is 2; swapping them would give 0.5.
void vQVL_vDiv(double const* a, double const* b, double* out, unsigned int n) { vdsp::vdivD(b, 1, a, 1, out, 1, n); }
void vQVL_vsDiv(float const* x, float s, float* out, unsigned int n) { vdsp::vsdiv(x, 1, &s, out, 1, n); }
void vQVL_vsDiv(double const* x, double s, double* out, unsigned int n) { vdsp::vsdivD(x, 1, &s, out, 1, n); }
void vQVL_vAdd(int const* a, int const* b, int* out, unsigned int n) { vdsp::vaddi(a, 1, b, 1, out, 1, n); }
// Strides count elements, not bytes, and each array has its own: sa = 2 takes every second float
// of a, such as one channel of an interleaved pair, while so = 1 packs the results.
void vQVL_vAdd(float const* a, int sa, float const* b, int sb, float* out, int so, unsigned int n) { vdsp::vadd(a, sa, b, sb, out, so, n); }
void vQVL_vAdd(double const* a, int sa, double const* b, int sb, double* out, int so, unsigned int n) { vdsp::vaddD(a, sa, b, sb, out, so, n); }
// The scalar multiplies the whole sum, (a + b) × s, not b alone: 1 and 2 with s = 3 give 9.
void vQVL_vAddsMul(float const* a, float const* b, float s, float* out, unsigned int n) { vdsp::vasm(a, 1, b, 1, &s, out, 1, n); }
void vQVL_vAddsMul(double const* a, double const* b, double s, double* out, unsigned int n) { vdsp::vasmD(a, 1, b, 1, &s, out, 1, n); }
// Computes x × s + c in one pass. The scalars arrive by value so that their addresses can be
// handed to the routine.
void vQVL_vsMulsAdd(float const* x, float s, float c, float* out, unsigned int n) { vdsp::vsmsa(x, 1, &s, &c, out, 1, n); }
void vQVL_vsMulsAdd(double const* x, double s, double c, double* out, unsigned int n) { vdsp::vsmsaD(x, 1, &s, &c, out, 1, n); }
// 1 − x expressed as x × −1 + 1, which needs a single pass and no array of ones.
void vQVL_vOneMinus(float const* x, float* out, unsigned int n) { vQVL_vsMulsAdd(x, -1.0f, 1.0f, out, n); }
void vQVL_vOneMinus(double const* x, double* out, unsigned int n) { vQVL_vsMulsAdd(x, -1.0, 1.0, out, n); }

void vQVL_vMulOneMinus(float const* a, float const* b, float* out, unsigned int n)
{
    // The routine forms a × b − a, and negating that gives a − a × b, which is a × (1 − b). With a
    // = 4 and b = 0.25 the two steps leave −3 and then 3 in out. Where b is 1 the difference is
    // +0, so the negation leaves −0, which still compares equal to zero.
    vdsp::vmsb(a, 1, b, 1, a, 1, out, 1, n);
    vdsp::vneg(out, 1, out, 1, n);
}

void vQVL_vMulOneMinus(double const* a, double const* b, double* out, unsigned int n)
{
    vdsp::vmsbD(a, 1, b, 1, a, 1, out, 1, n);
    vdsp::vnegD(out, 1, out, 1, n);
}

void vQVL_vNeg(float const* x, float* out, unsigned int n) { vdsp::vneg(x, 1, out, 1, n); }
void vQVL_vNeg(double const* x, double* out, unsigned int n) { vdsp::vnegD(x, 1, out, 1, n); }
void vQVL_vAbs(float const* x, float* out, unsigned int n) { vdsp::vabs(x, 1, out, 1, n); }
void vQVL_vAbs(double const* x, double* out, unsigned int n) { vdsp::vabsD(x, 1, out, 1, n); }
void vQVL_vMax(float const* a, float const* b, float* out, unsigned int n) { vdsp::vmax(a, 1, b, 1, out, 1, n); }
void vQVL_vMax(double const* a, double const* b, double* out, unsigned int n) { vdsp::vmaxD(a, 1, b, 1, out, 1, n); }
void vQVL_vMin(float const* a, float const* b, float* out, unsigned int n) { vdsp::vmin(a, 1, b, 1, out, 1, n); }
void vQVL_vMin(double const* a, double const* b, double* out, unsigned int n) { vdsp::vminD(a, 1, b, 1, out, 1, n); }
// Compares absolute values and writes the larger one without its sign: −5 and 3 give 5.
void vQVL_vMaxMag(float const* a, float const* b, float* out, unsigned int n) { vdsp::vmaxmg(a, 1, b, 1, out, 1, n); }
void vQVL_vMaxMag(double const* a, double const* b, double* out, unsigned int n) { vdsp::vmaxmgD(a, 1, b, 1, out, 1, n); }
// The threshold routine keeps x where it is at least s and writes s elsewhere, which is the larger
// of the two.
void vQVL_vsMax(float const* x, float s, float* out, unsigned int n) { vdsp::vthr(x, 1, &s, out, 1, n); }
void vQVL_vsMax(double const* x, double s, double* out, unsigned int n) { vdsp::vthrD(x, 1, &s, out, 1, n); }

// The interpolation runs from its first array to its second, so b goes first to make s the weight of a.
void vQVL_vsCrossfade(float const* a, float const* b, float s, float* out, unsigned int n) { vdsp::vintb(b, 1, a, 1, &s, out, 1, n); }
// The result is b + s × (a − b), so s = 1 gives a and s = 0 gives b. With a = 10, b = 2 and s =
// 0.25 it is 4.
void vQVL_vsCrossfade(double const* a, double const* b, double s, double* out, unsigned int n) { vdsp::vintbD(b, 1, a, 1, &s, out, 1, n); }

// Each output is √(a² + b²), the length of the vector (a, b): 3 and 4 give 5.
void vQVL_vDist(float const* a, float const* b, float* out, unsigned int n) { vdsp::vdist(a, 1, b, 1, out, 1, n); }
void vQVL_vDist(double const* a, double const* b, double* out, unsigned int n) { vdsp::vdistD(a, 1, b, 1, out, 1, n); }

void vQVL_zvAbs(float const* re, float const* im, float* out, unsigned int n)
{
    // The routine wants the address of a split view, so the view needs a named local rather than a
    // temporary.
    auto z = split(re, im);
    vdsp::zvabs(&z, 1, out, 1, n);
}

void vQVL_zvAbs(double const* re, double const* im, double* out, unsigned int n)
{
    auto z = split(re, im);
    vdsp::zvabsD(&z, 1, out, 1, n);
}

// The const covers the three structures, not the arrays they point to: the product is written
// through c->realp and c->imagp.
void vQVL_zvMul(QVLSplitComplex<float> const* a, QVLSplitComplex<float> const* b, QVLSplitComplex<float> const* c, unsigned int n)
{
    vdsp::SplitComplex x {a->realp, a->imagp}, y {b->realp, b->imagp}, z {c->realp, c->imagp};
    vdsp::zvmul(&x, 1, &y, 1, &z, 1, n, 1);
}

void vQVL_zvMul(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm, unsigned int n)
{
    auto x = split(aRe, aIm);
    auto y = split(bRe, bIm);
    vdsp::SplitComplex z {outRe, outIm};
    // The final 1 selects the plain product; −1 would conjugate the first operand. For 1 + 2i and
    // 3 + 4i the result is −5 + 10i.
    vdsp::zvmul(&x, 1, &y, 1, &z, 1, n, 1);
}

void vQVL_vRealToComplex(float const* re, float const* im, QVLComplex<float>* out, unsigned int n)
{
    auto z = split(re, im);
    // The output stride counts real values, so 2 places the pairs back to back. The cast depends
    // on QVLComplex<float> being two adjacent floats with the real part first.
    vdsp::ztoc(&z, 1, reinterpret_cast<vdsp::Complex*>(out), 2, n);
}

void vQVL_vRealToComplex(double const* re, double const* im, QVLComplex<double>* out, unsigned int n)
{
    auto z = split(re, im);
    vdsp::ztocD(&z, 1, reinterpret_cast<vdsp::ComplexD*>(out), 2, n);
}

// Thresholds, clipping and fractional parts.

void vQVL_vThreshold(float const* x, float t, float* out, unsigned int n, bool zeroBelow)
{
    // The two routines differ only in what replaces a value below t. For −1, 0.5, 2 and t = 1,
    // zeroBelow gives 0, 0, 2 and the other branch gives 1, 1, 2.
    if (zeroBelow)
        vdsp::vthres(x, 1, &t, out, 1, n);
    else
        vdsp::vthr(x, 1, &t, out, 1, n);
}

void vQVL_vThreshold(double const* x, double t, double* out, unsigned int n, bool zeroBelow)
{
    if (zeroBelow)
        vdsp::vthresD(x, 1, &t, out, 1, n);
    else
        vdsp::vthrD(x, 1, &t, out, 1, n);
}

// Writes c where x is at least t and −c elsewhere, so the size of x is lost. With t = 0 and c = 1
// this is a sign function that gives 1 for zero.
void vQVL_vThreshSignedConst(float const* x, float t, float c, float* out, unsigned int n) { vdsp::vthrsc(x, 1, &t, &c, out, 1, n); }
void vQVL_vClip(float const* x, float low, float high, float* out, unsigned int n) { vdsp::vclip(x, 1, &low, &high, out, 1, n); }
void vQVL_vClip(double const* x, double low, double high, double* out, unsigned int n) { vdsp::vclipD(x, 1, &low, &high, out, 1, n); }
void vQVL_vClip(float const* x, float* out, unsigned int n) { vQVL_vClip(x, -1.0f, 1.0f, out, n); }
void vQVL_vClip(double const* x, double* out, unsigned int n) { vQVL_vClip(x, -1.0, 1.0, out, n); }
// The whole part is cut toward zero, so the fraction keeps the sign of x: 1.25 gives 0.25 and
// −1.25 gives −0.25, not 0.75.
void vQVL_vFrac(float const* x, float* out, unsigned int n) { vdsp::vfrac(x, 1, out, 1, n); }
void vQVL_vFrac(double const* x, double* out, unsigned int n) { vdsp::vfracD(x, 1, out, 1, n); }
// Wrapping here means dropping the whole part, the same operation as vQVL_vFrac: finite results
// lie strictly between −1 and 1, and an input of exactly 1 becomes 0.
void vQVL_vClipWrapI(float const* x, float* out, unsigned int n) { vdsp::vfrac(x, 1, out, 1, n); }
void vQVL_vClipWrapI(double const* x, double* out, unsigned int n) { vdsp::vfracD(x, 1, out, 1, n); }

// Copies, conversions and fills.

void vQVL_vCopy(int const* x, int* out, unsigned int n) { copyBytes(x, out, n); }
void vQVL_vCopy(unsigned int const* x, unsigned int* out, unsigned int n) { copyBytes(x, out, n); }
void vQVL_vCopy(unsigned long const* x, unsigned long* out, unsigned int n) { copyBytes(x, out, n); }
void vQVL_vCopy(short const* x, short* out, unsigned int n) { copyBytes(x, out, n); }
void vQVL_vCopy(char const* x, char* out, unsigned int n) { copyBytes(x, out, n); }
void vQVL_vCopy(bool const* x, bool* out, unsigned int n) { copyBytes(x, out, n); }
void vQVL_vMove(float const* x, float* out, unsigned int n) { moveBytes(x, out, n); }
void vQVL_vMove(double const* x, double* out, unsigned int n) { moveBytes(x, out, n); }

void vQVL_vCopy(float const* x, unsigned int inStride, float* out, unsigned int outStride, unsigned int n)
{
    // The routine takes the count first and reads the count and both strides as signed int, so
    // none of the three may exceed INT_MAX.
    vdsp::scopy(static_cast<int>(n), x, static_cast<int>(inStride), out, static_cast<int>(outStride));
}

void vQVL_vCopy(double const* x, unsigned int inStride, double* out, unsigned int outStride, unsigned int n)
{
    vdsp::dcopy(static_cast<int>(n), x, static_cast<int>(inStride), out, static_cast<int>(outStride));
}

void vQVL_vCopy(int const* x, float* out, unsigned int n) { vdsp::vflt32(x, 1, out, 1, n); }
void vQVL_vCopy(int const* x, double* out, unsigned int n) { vdsp::vflt32D(x, 1, out, 1, n); }
// A float holds integers exactly only up to 2^24 in magnitude, so 16777217 is stored as 16777216.
// The double overloads represent any 32-bit int exactly.
void vQVL_vCopy(int const* x, int inStride, float* out, int outStride, unsigned int n) { vdsp::vflt32(x, inStride, out, outStride, n); }
void vQVL_vCopy(int const* x, int inStride, double* out, int outStride, unsigned int n) { vdsp::vflt32D(x, inStride, out, outStride, n); }
// The strided conversions to int have no rounding mode and cut toward zero: −2.7 gives −2. Use the
// overload with a mode when rounding is wanted.
void vQVL_vCopy(float const* x, int inStride, int* out, int outStride, unsigned int n) { vdsp::vfix32(x, inStride, out, outStride, n); }
void vQVL_vCopy(double const* x, int inStride, int* out, int outStride, unsigned int n) { vdsp::vfix32D(x, inStride, out, outStride, n); }
void vQVL_vCopy(float const* x, int* out, unsigned int n, vQVL_RoundingMode mode) { toInteger(x, out, n, mode, vdsp::vfix32, vdsp::vfixr32); }
void vQVL_vCopy(double const* x, int* out, unsigned int n, vQVL_RoundingMode mode) { toInteger(x, out, n, mode, vdsp::vfix32D, vdsp::vfixr32D); }
void vQVL_vCopy(float const* x, short* out, unsigned int n, vQVL_RoundingMode mode) { toInteger(x, out, n, mode, vdsp::vfix16, vdsp::vfixr16); }
void vQVL_vCopy(double const* x, short* out, unsigned int n, vQVL_RoundingMode mode) { toInteger(x, out, n, mode, vdsp::vfix16D, vdsp::vfixr16D); }
// Narrowing rounds to float precision, so a double need not survive the trip to float and back.
// The opposite conversion below is exact.
void vQVL_vCopy(double const* x, float* out, unsigned int n) { vdsp::vdpsp(x, 1, out, 1, n); }
void vQVL_vCopy(float const* x, double* out, unsigned int n) { vdsp::vspdp(x, 1, out, 1, n); }

void vQVL_vClr(unsigned int* p, unsigned int n) { clearBytes(p, n); }
void vQVL_vClr(int* p, unsigned int n) { clearBytes(p, n); }
void vQVL_vClr(short* p, unsigned int n) { clearBytes(p, n); }
void vQVL_vClr(char* p, unsigned int n) { clearBytes(p, n); }
// The stride rules out a plain memset: with a stride of 2 the elements in between must keep their
// values.
void vQVL_vClr(float* p, int stride, unsigned int n) { vdsp::vclr(p, stride, n); }
void vQVL_vClr(double* p, int stride, unsigned int n) { vdsp::vclrD(p, stride, n); }
void vQVL_vFill(int* p, int value, unsigned int n) { vdsp::vfilli(&value, p, 1, n); }

void vQVL_vFill(char* p, char value, unsigned int n)
{
    // memset repeats a single byte, which matches the element only because a char is one byte
    // wide; wider types need their own fill.
    if (n != 0)
        std::memset(p, value, n);
}

void vQVL_vReverse(float* p, unsigned int n) { vdsp::vrvrs(p, 1, n); }
void vQVL_vReverse(double* p, unsigned int n) { vdsp::vrvrsD(p, 1, n); }

// Sequences, windows and running sums.

void vQVL_vRamp(float start, float step, float* out, unsigned int n) { vdsp::vramp(&start, &step, out, 1, n); }
// Element i is start + i × step: a start of 1 and a step of 0.5 give 1, 1.5, 2. The count decides
// where the ramp ends.
void vQVL_vRamp(double start, double step, double* out, unsigned int n) { vdsp::vrampD(&start, &step, out, 1, n); }
void vQVL_vLinSpace(float* out, QVLRange<float> range, unsigned int n) { linSpace(out, range, n, vdsp::vramp); }
void vQVL_vLinSpace(double* out, QVLRange<double> range, unsigned int n) { linSpace(out, range, n, vdsp::vrampD); }
void vQVL_vHann(float* out, unsigned int n, vQVL_vHann_Type type) { hann(out, n, type, vdsp::hann_window); }
void vQVL_vHann(double* out, unsigned int n, vQVL_vHann_Type type) { hann(out, n, type, vdsp::hann_windowD); }
// This sum leaves out the first input and starts at 0: 1, 2, 3 with weight 1 gives 0, 2, 5.
// vQVL_vrsumMod is the inclusive, in-place form and gives 1, 3, 6 for the same input.
void vQVL_vRunningSum(float const* x, float weight, float* out, unsigned int n) { vdsp::vrsum(x, 1, &weight, out, 1, n); }
void vQVL_vRunningSum(double const* x, double weight, double* out, unsigned int n) { vdsp::vrsumD(x, 1, &weight, out, 1, n); }
void vQVL_vrsumMod(float* p, unsigned int n) { inclusiveRunningSum(p, n, vdsp::vrsum); }
void vQVL_vrsumMod(double* p, unsigned int n) { inclusiveRunningSum(p, n, vdsp::vrsumD); }
// Output i sums the window elements starting at x[i], so x must hold n + window − 1 values. For 1,
// 2, 3, 4 with a window of 2 and n = 3 the result is 3, 5, 7.
void vQVL_vSlideWinSum(float const* x, float* out, unsigned int n, unsigned int window) { vdsp::vswsum(x, 1, out, 1, n, window); }
void vQVL_vSlideWinSum(double const* x, double* out, unsigned int n, unsigned int window) { vdsp::vswsumD(x, 1, out, 1, n, window); }

// Tables, interpolation and convolution.

void vQVL_vIndex(float const* table, float const* positions, float* out, unsigned int n) { vdsp::vindex(table, positions, 1, out, 1, n); }
// Positions are cut to whole indices without interpolation, so 2.9 reads table[2]. No table length
// is passed, so the positions must already be within the table.
void vQVL_vIndex(double const* table, double const* positions, double* out, unsigned int n) { vdsp::vindexD(table, positions, 1, out, 1, n); }

void vQVL_vInterp(float const* table, float const* positions, float* out, unsigned int n, int type)
{
    interpolate(table, positions, out, n, type, vdsp::vlint, vdsp::vqint);
}

void vQVL_vInterp(double const* table, double const* positions, double* out, unsigned int n, int type)
{
    interpolate(table, positions, out, n, type, vdsp::vlintD, vdsp::vqintD);
}

void vQVL_vTabi(float const* x, float scale, float offset, float const* table, unsigned int tableLength, float* out, unsigned int n)
{
    // Reads the table at x × scale + offset with linear interpolation. Positions beyond either end
    // take the end entry, which is why this call needs the table length and vQVL_vInterp does not
    // ask for one.
    vdsp::vtabi(x, 1, &scale, &offset, table, tableLength, out, 1, n);
}

void vQVL_vTabi(float const* x, QVLRange<float> domain, QVLRange<float> positions, float const* table, unsigned int tableLength, float* out, unsigned int n)
{
    // One fused multiply-add, so domain.first lands on positions.first as closely as float allows.
    float const scale = (positions.second - positions.first) / (domain.second - domain.first);
    // Solves domain.first × scale + offset = positions.first. Mapping −1 to 1 onto 0 to 100 gives
    // a scale of 50 and an offset of 50, so x = 0 reads position 50. The ends of the domain must
    // differ, or the scale divides by zero.
    float const offset = std::fma(domain.first, -scale, positions.first);
    vQVL_vTabi(x, scale, offset, table, tableLength, out, n);
}

void vQVL_vConv(float const* signal, int ss, float const* filter, int sf, float* out, int so, unsigned int n, unsigned int taps)
{
    // With positive strides the filter is not reversed: output i is the sum of signal[i + k] ×
    // filter[k]. The signal 1, 2, 3 with the filter 10, 1 gives 12, 23. For a true convolution,
    // pass a pointer to the last tap and sf = −1. The signal must supply n + taps − 1 elements.
    vdsp::conv(signal, ss, filter, sf, out, so, n, taps);
}

void vQVL_vConv(double const* signal, int ss, double const* filter, int sf, double* out, int so, unsigned int n, unsigned int taps)
{
    vdsp::convD(signal, ss, filter, sf, out, so, n, taps);
}

// Elementary functions: the routines take the output first and the count by address.

void vQVL_vSin(float const* x, float* out, unsigned int n) { byCount(vdsp::vvsinf, n, out, x); }
void vQVL_vSin(double const* x, double* out, unsigned int n) { byCount(vdsp::vvsin, n, out, x); }
void vQVL_vCos(float const* x, float* out, unsigned int n) { byCount(vdsp::vvcosf, n, out, x); }
void vQVL_vCos(double const* x, double* out, unsigned int n) { byCount(vdsp::vvcos, n, out, x); }
void vQVL_vAtan(float const* x, float* out, unsigned int n) { byCount(vdsp::vvatanf, n, out, x); }
void vQVL_vAtan(double const* x, double* out, unsigned int n) { byCount(vdsp::vvatan, n, out, x); }
void vQVL_vExp(float const* x, float* out, unsigned int n) { byCount(vdsp::vvexpf, n, out, x); }
void vQVL_vExp(double const* x, double* out, unsigned int n) { byCount(vdsp::vvexp, n, out, x); }
void vQVL_vLog(float const* x, float* out, unsigned int n) { byCount(vdsp::vvlogf, n, out, x); }
void vQVL_vLog(double const* x, double* out, unsigned int n) { byCount(vdsp::vvlog, n, out, x); }
void vQVL_vSqrt(float const* x, float* out, unsigned int n) { byCount(vdsp::vvsqrtf, n, out, x); }
void vQVL_vSqrt(double const* x, double* out, unsigned int n) { byCount(vdsp::vvsqrt, n, out, x); }
void vQVL_vInvSqrt(float const* x, float* out, unsigned int n) { byCount(vdsp::vvrsqrtf, n, out, x); }
void vQVL_vInvSqrt(double const* x, double* out, unsigned int n) { byCount(vdsp::vvrsqrt, n, out, x); }
void vQVL_vFloor(float const* x, float* out, unsigned int n) { byCount(vdsp::vvfloorf, n, out, x); }
void vQVL_vFloor(double const* x, double* out, unsigned int n) { byCount(vdsp::vvfloor, n, out, x); }
void vQVL_vRound(float const* x, float* out, unsigned int n) { byCount(vdsp::vvnintf, n, out, x); }
void vQVL_vRound(double const* x, double* out, unsigned int n) { byCount(vdsp::vvnint, n, out, x); }
// Both outputs come before the input, sine first; exchanging them would still compile, since the
// two pointers have the same type.
void vQVL_vSinCos(float const* x, float* sine, float* cosine, unsigned int n) { byCount(vdsp::vvsincosf, n, sine, cosine, x); }
void vQVL_vSinCos(double const* x, double* sine, double* cosine, unsigned int n) { byCount(vdsp::vvsincos, n, sine, cosine, x); }
// y goes before x, as in std::atan2, and the signs of both select the quadrant: y = 1 and x = −1
// give 3π/4.
void vQVL_vAtan2(float const* y, float const* x, float* out, unsigned int n) { byCount(vdsp::vvatan2f, n, out, y, x); }
void vQVL_vAtan2(double const* y, double const* x, double* out, unsigned int n) { byCount(vdsp::vvatan2, n, out, y, x); }
// The power routine expects the exponents before the bases, hence the swap. Base 2 with exponent 3
// gives 8; in the other order it would give 9.
void vQVL_vPow(float const* base, float const* exponent, float* out, unsigned int n) { byCount(vdsp::vvpowf, n, out, exponent, base); }
void vQVL_vPow(double const* base, double const* exponent, double* out, unsigned int n) { byCount(vdsp::vvpow, n, out, exponent, base); }
// Takes the absolute value from the first input and the sign bit from the second: 3 with −1 gives
// −3.
void vQVL_vCopySign(float const* magnitude, float const* sign, float* out, unsigned int n) { byCount(vdsp::vvcopysignf, n, out, magnitude, sign); }
void vQVL_vCopySign(double const* magnitude, double const* sign, double* out, unsigned int n) { byCount(vdsp::vvcopysign, n, out, magnitude, sign); }
