#pragma once

#include "vector/QVLComplex.h"
#include "vector/vQVL_Types.h"

/**
    The vQVL_ functions that do their work through our vdsp routine layer
    rather than the current kernel set (any thread, audio thread included).

    Counts are unsigned 32-bit, pointers are caller-owned and unchecked, and
    nothing allocates. Each floating-point function exists for float and
    double unless its comment names one type. Scalar results go through a
    pointer.
*/

// Reductions. The index forms, mean and rms need n ≥ 1.

/** Largest element; −infinity when n = 0. */
void vQVL_max(float const* x, float* result, unsigned int n);
void vQVL_max(double const* x, double* result, unsigned int n);
/** Smallest element; +infinity when n = 0. */
void vQVL_min(float const* x, float* result, unsigned int n);
void vQVL_min(double const* x, double* result, unsigned int n);
/** Largest absolute value; 0 when n = 0. */
void vQVL_maxMag(float const* x, float* result, unsigned int n);
void vQVL_maxMag(double const* x, double* result, unsigned int n);
void vQVL_mean(float const* x, float* result, unsigned int n);
void vQVL_mean(double const* x, double* result, unsigned int n);
void vQVL_rms(float const* x, float* result, unsigned int n);
void vQVL_rms(double const* x, double* result, unsigned int n);
/** Sum; 0 when n = 0. */
void vQVL_sum(float const* x, float* result, unsigned int n);
void vQVL_sum(double const* x, double* result, unsigned int n);

/** Largest element and the index of its first or last occurrence. */
void vQVL_maxIndex(float const* x, float* value, int* index, vQVL_Index_Location location, unsigned int n);
void vQVL_maxIndex(double const* x, double* value, int* index, vQVL_Index_Location location, unsigned int n);
/** Largest absolute value and the index of its first or last occurrence (the scan's first element when all are zero). */
void vQVL_maxMagIndex(float const* x, float* value, int* index, vQVL_Index_Location location, unsigned int n);
void vQVL_maxMagIndex(double const* x, double* value, int* index, vQVL_Index_Location location, unsigned int n);
/** Smallest element and the index of its first occurrence. */
void vQVL_minIndex(float const* x, float* value, int* index, unsigned int n);
void vQVL_minIndex(double const* x, double* value, int* index, unsigned int n);

// Element-wise arithmetic.

/** out = a / b. */
void vQVL_vDiv(float const* a, float const* b, float* out, unsigned int n);
void vQVL_vDiv(double const* a, double const* b, double* out, unsigned int n);
/** out = x / s. */
void vQVL_vsDiv(float const* x, float s, float* out, unsigned int n);
void vQVL_vsDiv(double const* x, double s, double* out, unsigned int n);
/** out = a + b in 32-bit integers. */
void vQVL_vAdd(int const* a, int const* b, int* out, unsigned int n);
/** out[i·so] = a[i·sa] + b[i·sb] with signed strides. */
void vQVL_vAdd(float const* a, int sa, float const* b, int sb, float* out, int so, unsigned int n);
void vQVL_vAdd(double const* a, int sa, double const* b, int sb, double* out, int so, unsigned int n);
/** out = (a + b) · s. */
void vQVL_vAddsMul(float const* a, float const* b, float s, float* out, unsigned int n);
void vQVL_vAddsMul(double const* a, double const* b, double s, double* out, unsigned int n);
/** out = x · s + c. */
void vQVL_vsMulsAdd(float const* x, float s, float c, float* out, unsigned int n);
void vQVL_vsMulsAdd(double const* x, double s, double c, double* out, unsigned int n);
/** out = 1 − x. */
void vQVL_vOneMinus(float const* x, float* out, unsigned int n);
void vQVL_vOneMinus(double const* x, double* out, unsigned int n);
/** out = a · (1 − b), formed as −(a · b − a). */
void vQVL_vMulOneMinus(float const* a, float const* b, float* out, unsigned int n);
void vQVL_vMulOneMinus(double const* a, double const* b, double* out, unsigned int n);
void vQVL_vNeg(float const* x, float* out, unsigned int n);
void vQVL_vNeg(double const* x, double* out, unsigned int n);
void vQVL_vAbs(float const* x, float* out, unsigned int n);
void vQVL_vAbs(double const* x, double* out, unsigned int n);
void vQVL_vMax(float const* a, float const* b, float* out, unsigned int n);
void vQVL_vMax(double const* a, double const* b, double* out, unsigned int n);
void vQVL_vMin(float const* a, float const* b, float* out, unsigned int n);
void vQVL_vMin(double const* a, double const* b, double* out, unsigned int n);
/** out = the larger of |a| and |b|. */
void vQVL_vMaxMag(float const* a, float const* b, float* out, unsigned int n);
void vQVL_vMaxMag(double const* a, double const* b, double* out, unsigned int n);
/** out = x if x ≥ s, else s. */
void vQVL_vsMax(float const* x, float s, float* out, unsigned int n);
void vQVL_vsMax(double const* x, double s, double* out, unsigned int n);
/** out = b + s · (a − b): s = 1 gives a, s = 0 gives b. */
void vQVL_vsCrossfade(float const* a, float const* b, float s, float* out, unsigned int n);
void vQVL_vsCrossfade(double const* a, double const* b, double s, double* out, unsigned int n);
/** out = √(a² + b²). */
void vQVL_vDist(float const* a, float const* b, float* out, unsigned int n);
void vQVL_vDist(double const* a, double const* b, double* out, unsigned int n);
/** out = modulus of re + j·im. */
void vQVL_zvAbs(float const* re, float const* im, float* out, unsigned int n);
void vQVL_zvAbs(double const* re, double const* im, double* out, unsigned int n);
/** c = a × b, the ordinary complex product (float only). */
void vQVL_zvMul(QVLSplitComplex<float> const* a, QVLSplitComplex<float> const* b, QVLSplitComplex<float> const* c, unsigned int n);
void vQVL_zvMul(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm, unsigned int n);
/** Interleaves re and im into complex values. */
void vQVL_vRealToComplex(float const* re, float const* im, QVLComplex<float>* out, unsigned int n);
void vQVL_vRealToComplex(double const* re, double const* im, QVLComplex<double>* out, unsigned int n);

// Thresholds, clipping and fractional parts.

/** out = x if x ≥ t, else 0 (zeroBelow) or t. */
void vQVL_vThreshold(float const* x, float t, float* out, unsigned int n, bool zeroBelow);
void vQVL_vThreshold(double const* x, double t, double* out, unsigned int n, bool zeroBelow);
/** out = c if x ≥ t, else −c (float only). */
void vQVL_vThreshSignedConst(float const* x, float t, float c, float* out, unsigned int n);
void vQVL_vClip(float const* x, float low, float high, float* out, unsigned int n);
void vQVL_vClip(double const* x, double low, double high, double* out, unsigned int n);
/** Limits to [−1, 1]. */
void vQVL_vClip(float const* x, float* out, unsigned int n);
void vQVL_vClip(double const* x, double* out, unsigned int n);
/** x − trunc(x). */
void vQVL_vFrac(float const* x, float* out, unsigned int n);
void vQVL_vFrac(double const* x, double* out, unsigned int n);
void vQVL_vClipWrapI(float const* x, float* out, unsigned int n);
void vQVL_vClipWrapI(double const* x, double* out, unsigned int n);

// Copies, conversions and fills. Plain copies must not overlap; vQVL_vMove may.

void vQVL_vCopy(int const* x, int* out, unsigned int n);
void vQVL_vCopy(unsigned int const* x, unsigned int* out, unsigned int n);
void vQVL_vCopy(unsigned long const* x, unsigned long* out, unsigned int n);
void vQVL_vCopy(short const* x, short* out, unsigned int n);
void vQVL_vCopy(char const* x, char* out, unsigned int n);
void vQVL_vCopy(bool const* x, bool* out, unsigned int n);
void vQVL_vMove(float const* x, float* out, unsigned int n);
void vQVL_vMove(double const* x, double* out, unsigned int n);
/** out[i·outStride] = x[i·inStride]. */
void vQVL_vCopy(float const* x, unsigned int inStride, float* out, unsigned int outStride, unsigned int n);
void vQVL_vCopy(double const* x, unsigned int inStride, double* out, unsigned int outStride, unsigned int n);
/** Integers to floating point. */
void vQVL_vCopy(int const* x, float* out, unsigned int n);
void vQVL_vCopy(int const* x, double* out, unsigned int n);
void vQVL_vCopy(int const* x, int inStride, float* out, int outStride, unsigned int n);
void vQVL_vCopy(int const* x, int inStride, double* out, int outStride, unsigned int n);
/** Floating point to integers, truncated toward zero; out-of-range values saturate. */
void vQVL_vCopy(float const* x, int inStride, int* out, int outStride, unsigned int n);
void vQVL_vCopy(double const* x, int inStride, int* out, int outStride, unsigned int n);
/** Floating point to integers, truncated or rounded to nearest (halves to even); out-of-range values saturate. */
void vQVL_vCopy(float const* x, int* out, unsigned int n, vQVL_RoundingMode mode);
void vQVL_vCopy(double const* x, int* out, unsigned int n, vQVL_RoundingMode mode);
void vQVL_vCopy(float const* x, short* out, unsigned int n, vQVL_RoundingMode mode);
void vQVL_vCopy(double const* x, short* out, unsigned int n, vQVL_RoundingMode mode);
/** Precision conversion. */
void vQVL_vCopy(double const* x, float* out, unsigned int n);
void vQVL_vCopy(float const* x, double* out, unsigned int n);
void vQVL_vClr(unsigned int* p, unsigned int n);
void vQVL_vClr(int* p, unsigned int n);
void vQVL_vClr(short* p, unsigned int n);
void vQVL_vClr(char* p, unsigned int n);
/** p[i·stride] = 0. */
void vQVL_vClr(float* p, int stride, unsigned int n);
void vQVL_vClr(double* p, int stride, unsigned int n);
void vQVL_vFill(int* p, int value, unsigned int n);
void vQVL_vFill(char* p, char value, unsigned int n);
/** Reverses the n elements in place. */
void vQVL_vReverse(float* p, unsigned int n);
void vQVL_vReverse(double* p, unsigned int n);

// Sequences, windows and running sums.

/** out[i] = start + i · step. */
void vQVL_vRamp(float start, float step, float* out, unsigned int n);
void vQVL_vRamp(double start, double step, double* out, unsigned int n);
/** n points from range.first to range.second inclusive; n = 1 gives range.first. */
void vQVL_vLinSpace(float* out, QVLRange<float> range, unsigned int n);
void vQVL_vLinSpace(double* out, QVLRange<double> range, unsigned int n);
/** Periodic Hann window (denominator n); unit mean (peak 2) or unit peak. Unit mean uses the current kernel. */
void vQVL_vHann(float* out, unsigned int n, vQVL_vHann_Type type);
void vQVL_vHann(double* out, unsigned int n, vQVL_vHann_Type type);
/** out[0] = 0, out[k] = out[k − 1] + weight · x[k]: the first input is not summed. */
void vQVL_vRunningSum(float const* x, float weight, float* out, unsigned int n);
void vQVL_vRunningSum(double const* x, double weight, double* out, unsigned int n);
/** Inclusive running sum in place: p[k] = p[0] + … + p[k]. */
void vQVL_vrsumMod(float* p, unsigned int n);
void vQVL_vrsumMod(double* p, unsigned int n);
/** out[i] = x[i] + … + x[i + window − 1]; x holds n + window − 1 elements. */
void vQVL_vSlideWinSum(float const* x, float* out, unsigned int n, unsigned int window);
void vQVL_vSlideWinSum(double const* x, double* out, unsigned int n, unsigned int window);

// Tables, interpolation and convolution. Positions are not bounds-checked.

/** out = table[trunc(position)]. */
void vQVL_vIndex(float const* table, float const* positions, float* out, unsigned int n);
void vQVL_vIndex(double const* table, double const* positions, double* out, unsigned int n);
/** Type 0 linear, type 1 quadratic interpolation; any other type throws std::runtime_error before writing. */
void vQVL_vInterp(float const* table, float const* positions, float* out, unsigned int n, int type);
void vQVL_vInterp(double const* table, double const* positions, double* out, unsigned int n, int type);
/** Clamped linear look-up at position scale · x + offset in a table of tableLength entries (float only). */
void vQVL_vTabi(float const* x, float scale, float offset, float const* table, unsigned int tableLength, float* out, unsigned int n);
/** The same with the inputs' domain mapped onto a span of table positions (float only). */
void vQVL_vTabi(float const* x, QVLRange<float> domain, QVLRange<float> positions, float const* table, unsigned int tableLength, float* out, unsigned int n);
/** out[i·so] = Σ_{p < taps} signal[(i + p)·ss] · filter[p·sf]; signal holds n + taps − 1 elements. */
void vQVL_vConv(float const* signal, int ss, float const* filter, int sf, float* out, int so, unsigned int n, unsigned int taps);
void vQVL_vConv(double const* signal, int ss, double const* filter, int sf, double* out, int so, unsigned int n, unsigned int taps);

// Elementary functions.

void vQVL_vSin(float const* x, float* out, unsigned int n);
void vQVL_vSin(double const* x, double* out, unsigned int n);
void vQVL_vCos(float const* x, float* out, unsigned int n);
void vQVL_vCos(double const* x, double* out, unsigned int n);
void vQVL_vAtan(float const* x, float* out, unsigned int n);
void vQVL_vAtan(double const* x, double* out, unsigned int n);
void vQVL_vExp(float const* x, float* out, unsigned int n);
void vQVL_vExp(double const* x, double* out, unsigned int n);
void vQVL_vLog(float const* x, float* out, unsigned int n);
void vQVL_vLog(double const* x, double* out, unsigned int n);
void vQVL_vSqrt(float const* x, float* out, unsigned int n);
void vQVL_vSqrt(double const* x, double* out, unsigned int n);
void vQVL_vInvSqrt(float const* x, float* out, unsigned int n);
void vQVL_vInvSqrt(double const* x, double* out, unsigned int n);
void vQVL_vFloor(float const* x, float* out, unsigned int n);
void vQVL_vFloor(double const* x, double* out, unsigned int n);
/** Nearest integer, halves to even. */
void vQVL_vRound(float const* x, float* out, unsigned int n);
void vQVL_vRound(double const* x, double* out, unsigned int n);
void vQVL_vSinCos(float const* x, float* sine, float* cosine, unsigned int n);
void vQVL_vSinCos(double const* x, double* sine, double* cosine, unsigned int n);
/** out = atan2(y, x). */
void vQVL_vAtan2(float const* y, float const* x, float* out, unsigned int n);
void vQVL_vAtan2(double const* y, double const* x, double* out, unsigned int n);
/** out = base to the power exponent. */
void vQVL_vPow(float const* base, float const* exponent, float* out, unsigned int n);
void vQVL_vPow(double const* base, double const* exponent, double* out, unsigned int n);
/** out = |magnitude| with the sign of sign. */
void vQVL_vCopySign(float const* magnitude, float const* sign, float* out, unsigned int n);
void vQVL_vCopySign(double const* magnitude, double const* sign, double* out, unsigned int n);
