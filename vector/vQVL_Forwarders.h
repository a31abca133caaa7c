#pragma once

#include "vector/QVLComplex.h"

/**
    The vQVL_ functions that do their work through one operation of the current
    kernel (any thread, audio thread included).

    Each call reads vQVL_currentSIMD afresh and passes its arguments on in the
    same order, apart from the enumeration-to-flag translations, view unpacking,
    range conversions and packed-spectrum fix-up noted below. Counts are
    unsigned 32-bit, pointers are caller-owned and unchecked, nothing allocates,
    and a count of zero writes nothing. Each floating-point function exists for
    float and double unless its comment names one type. None may run before
    the load-time kernel selection.
*/

/** What vQVL_vMidSide converts: left/right to mid/side with halving, or back without. */
enum vQVL_vMidSide_Mode : int
{
    vQVL_vMidSide_Encode = 0,
    vQVL_vMidSide_Decode = 1
};

/** The order of the indices vQVL_vSortIndex writes. */
enum vQVL_vSortIndex_Type : int
{
    vQVL_vSortIndex_Ascending = 0,
    vQVL_vSortIndex_Descending = 1
};

// Queries and modes.

/** The current kernel's byte alignment (16, 32 or 64). */
unsigned int vQVL_alignment();
/** True when the address is a multiple of the current kernel's alignment. */
bool vQVL_isAligned(void const* p);
/** The kernel's lane count, but at least 16 for float and 8 for double. */
unsigned int vQVL_getNumParallel(float const* p);
unsigned int vQVL_getNumParallel(double const* p);
void vQVL_setDAZFTZ(bool on);
/** Whether vQVL_vsMulsMulAdd exists for T: true for float and double. */
template <typename T>
bool vQVL_vsMulsMulAdd();

// Reductions.

void vQVL_dotProduct(float const* a, float const* b, float* out, unsigned int n);
void vQVL_dotProduct(double const* a, double const* b, double* out, unsigned int n);
/** a·c at outA and b·c at outB. */
void vQVL_dotProduct2(float const* a, float const* b, float const* c, float* outA, float* outB, unsigned int n);
void vQVL_dotProduct2(double const* a, double const* b, double const* c, double* outA, double* outB, unsigned int n);
void vQVL_meanSq(float const* x, float* out, unsigned int n);
void vQVL_meanSq(double const* x, double* out, unsigned int n);
void vQVL_sumSq(float const* x, float* out, unsigned int n);
void vQVL_sumSq(double const* x, double* out, unsigned int n);

// Element-wise arithmetic.

/** io = a + io. */
void vQVL_vAdd(float const* a, float* io, unsigned int n);
void vQVL_vAdd(double const* a, double* io, unsigned int n);
void vQVL_vAdd(float const* a, float const* b, float* out, unsigned int n);
void vQVL_vAdd(double const* a, double const* b, double* out, unsigned int n);
void vQVL_vSub(float const* a, float const* b, float* out, unsigned int n);
void vQVL_vSub(double const* a, double const* b, double* out, unsigned int n);
void vQVL_vAddMul(float const* a, float const* b, float const* c, float* out, unsigned int n);
void vQVL_vAddMul(double const* a, double const* b, double const* c, double* out, unsigned int n);
void vQVL_vSubMul(float const* a, float const* b, float const* c, float* out, unsigned int n);
void vQVL_vSubMul(double const* a, double const* b, double const* c, double* out, unsigned int n);
void vQVL_vSubsMul(float const* a, float const* b, float s, float* out, unsigned int n);
void vQVL_vSubsMul(double const* a, double const* b, double s, double* out, unsigned int n);
void vQVL_vsAdd(float const* a, float s, float* out, unsigned int n);
void vQVL_vsAdd(double const* a, double s, double* out, unsigned int n);
void vQVL_vsAdd(int const* a, int s, int* out, unsigned int n);
void vQVL_vsMul(int const* a, int s, int* out, unsigned int n);
void vQVL_vsMulAdd(float const* a, float s, float const* b, float* out, unsigned int n);
void vQVL_vsMulAdd(double const* a, double s, double const* b, double* out, unsigned int n);
void vQVL_vsMulsMulAdd(float const* a, float s1, float const* b, float s2, float* out, unsigned int n);
void vQVL_vsMulsMulAdd(double const* a, double s1, double const* b, double s2, double* out, unsigned int n);
/** io = a · io. */
void vQVL_vMul(float const* a, float* io, unsigned int n);
void vQVL_vMul(double const* a, double* io, unsigned int n);
void vQVL_vMul(float const* a, float const* b, float* out, unsigned int n);
void vQVL_vMul(double const* a, double const* b, double* out, unsigned int n);
void vQVL_vMul(int const* a, float const* b, int* out, unsigned int n);
void vQVL_vMul(int const* a, double const* b, int* out, unsigned int n);
void vQVL_vMulMul(float const* a, float const* b, float const* c, float* out, unsigned int n);
void vQVL_vMulMul(double const* a, double const* b, double const* c, double* out, unsigned int n);
void vQVL_vMulAdd(float const* a, float const* b, float const* c, float* out, unsigned int n);
void vQVL_vMulAdd(double const* a, double const* b, double const* c, double* out, unsigned int n);
void vQVL_vMulSub(float const* a, float const* b, float const* c, float* out, unsigned int n);
void vQVL_vMulSub(double const* a, double const* b, double const* c, double* out, unsigned int n);
void vQVL_vMulMulAdd(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n);
void vQVL_vMulMulAdd(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n);
void vQVL_vMulMulSub(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n);
void vQVL_vMulMulSub(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n);
void vQVL_vSq(float* io, unsigned int n);
void vQVL_vSq(double* io, unsigned int n);
void vQVL_vSq(float const* a, float* out, unsigned int n);
void vQVL_vSq(double const* a, double* out, unsigned int n);
/** out = s / a. */
void vQVL_svDiv(float s, float const* a, float* out, unsigned int n);
void vQVL_svDiv(double s, double const* a, double* out, unsigned int n);
void vQVL_vRec(float const* a, float* out, unsigned int n);
void vQVL_vRec(double const* a, double* out, unsigned int n);
void vQVL_vFill(float* out, float v, unsigned int n);
void vQVL_vFill(double* out, double v, unsigned int n);
void vQVL_vSwap(float* x, float* y, unsigned int n);
void vQVL_vSwap(double* x, double* y, unsigned int n);

// Mixing, splitting and resampling.

void vQVL_vCrossfade(float const* a, float const* b, float const* w, float* out, unsigned int n);
void vQVL_vCrossfade(double const* a, double const* b, double const* w, double* out, unsigned int n);
/** Mid/side encode (halving) for vQVL_vMidSide_Encode; any other mode decodes. */
void vQVL_vMidSide(float const* a, float const* b, float* sum, float* diff, unsigned int n, vQVL_vMidSide_Mode mode);
void vQVL_vMidSide(double const* a, double const* b, double* sum, double* diff, unsigned int n, vQVL_vMidSide_Mode mode);
void vQVL_vSignSplit(float const* x, float* pos, float* neg, unsigned int n, bool magnitude);
void vQVL_vSignSplit(double const* x, double* pos, double* neg, unsigned int n, bool magnitude);
void vQVL_vDownsample(float const* x, int factor, float const* h, unsigned int taps, float* y, unsigned int n);
void vQVL_vDownsample(double const* x, int factor, double const* h, unsigned int taps, double* y, unsigned int n);
void vQVL_vDownsample2(float const* x1, float const* x2, int factor, float const* h, unsigned int taps, float* y1, float* y2, unsigned int n);
void vQVL_vDownsample2(double const* x1, double const* x2, int factor, double const* h, unsigned int taps, double* y1, double* y2, unsigned int n);

// Tables and polynomials.

void vQVL_vPoly(float const* x, float const* coefficients, unsigned int count, float* out, unsigned int n);
void vQVL_vPoly(double const* x, double const* coefficients, unsigned int count, double* out, unsigned int n);
/** Clamped look-up at position scale · x + offset (double only; the float form is platform-backed). */
void vQVL_vTabi(double const* x, double scale, double offset, double const* table, unsigned int tableLength, double* out, unsigned int n);
/** The same with the inputs' domain mapped onto a span of table positions (double only). */
void vQVL_vTabi(double const* x, QVLRange<double> domain, QVLRange<double> positions, double const* table, unsigned int tableLength, double* out, unsigned int n);
/** Look-up extrapolated beyond the table's ends, with the domain mapped onto a span of positions. */
void vQVL_vTabiExtrp(float const* x, QVLRange<float> domain, QVLRange<float> positions, float const* table, unsigned int tableLength, float* out, unsigned int n);
void vQVL_vTabiExtrp(double const* x, QVLRange<double> domain, QVLRange<double> positions, double const* table, unsigned int tableLength, double* out, unsigned int n);

// Thresholds, waveforms and sorting.

void vQVL_vSignedThreshold(float const* x, float threshold, float* out, unsigned int n);
void vQVL_vSignedThreshold(double const* x, double threshold, double* out, unsigned int n);
/** out = c if x ≥ threshold, else −c (double only; the float form is platform-backed). */
void vQVL_vThreshSignedConst(double const* x, double threshold, double c, double* out, unsigned int n);
void vQVL_vTri(float const* x, float peak, float rate, float* out, unsigned int n);
void vQVL_vTri(double const* x, double peak, double rate, double* out, unsigned int n);
void vQVL_vTriNorm(float const* x, float* out, unsigned int n);
void vQVL_vTriNorm(double const* x, double* out, unsigned int n);
/** Indices in ascending order of the values for vQVL_vSortIndex_Ascending; any other type sorts descending. */
void vQVL_vSortIndex(float const* values, int* indices, unsigned int n, vQVL_vSortIndex_Type type);
void vQVL_vSortIndex(double const* values, int* indices, unsigned int n, vQVL_vSortIndex_Type type);

// Complex arrays.

/** Splits an interleaved array of 2n values into real and imaginary parts. */
void vQVL_vComplexToReal(float const* interleaved, float* re, float* im, unsigned int n);
void vQVL_vComplexToReal(double const* interleaved, double* re, double* im, unsigned int n);
void vQVL_vComplexToReal(QVLComplex<float> const* z, float* re, float* im, unsigned int n);
void vQVL_vComplexToReal(QVLComplex<double> const* z, double* re, double* im, unsigned int n);
void vQVL_vComplexToReal(QVLComplex<float> const* z, QVLSplitComplex<float>* out, unsigned int n);
void vQVL_vComplexToReal(QVLComplex<double> const* z, QVLSplitComplex<double>* out, unsigned int n);
void vQVL_zvAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm, unsigned int n);
void vQVL_zvAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe, double* outIm, unsigned int n);
void vQVL_zvMul(QVLComplex<float> const* a, QVLComplex<float> const* b, QVLComplex<float>* out, unsigned int n);
void vQVL_zvMul(QVLComplex<double> const* a, QVLComplex<double> const* b, QVLComplex<double>* out, unsigned int n);
/** out = a × b (double only; the float forms are platform-backed). */
void vQVL_zvMul(QVLSplitComplex<double> const* a, QVLSplitComplex<double> const* b, QVLSplitComplex<double> const* out, unsigned int n);
void vQVL_zvMul(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe, double* outIm, unsigned int n);
/** io = io × b. */
void vQVL_zvMul(QVLSplitComplex<float>* io, QVLSplitComplex<float> const* b, unsigned int n);
void vQVL_zvMul(QVLSplitComplex<double>* io, QVLSplitComplex<double> const* b, unsigned int n);
/** acc += a × b. */
void vQVL_zvMulAdd(QVLComplex<float> const* a, QVLComplex<float> const* b, QVLComplex<float>* acc, unsigned int n);
void vQVL_zvMulAdd(QVLComplex<double> const* a, QVLComplex<double> const* b, QVLComplex<double>* acc, unsigned int n);

/**
    acc += a × b over split arrays. With packed set, element 0 of every operand
    holds the DC bin in its real part and the Nyquist bin in its imaginary part,
    and those two accumulate separately as real products. The accumulator must
    not be one of the factors.
*/
void vQVL_zvMulAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* accRe, float* accIm, unsigned int n, bool packed);
void vQVL_zvMulAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* accRe, double* accIm, unsigned int n, bool packed);
void vQVL_zvMulAdd(QVLSplitComplex<float> const* a, QVLSplitComplex<float> const* b, QVLSplitComplex<float>* acc, unsigned int n, bool packed);
void vQVL_zvMulAdd(QVLSplitComplex<double> const* a, QVLSplitComplex<double> const* b, QVLSplitComplex<double>* acc, unsigned int n, bool packed);
/** acc1 += a × c and acc2 += b × c, with the same packed layout option. */
void vQVL_zvMulAdd2(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float const* cRe, float const* cIm,
                    float* acc1Re, float* acc1Im, float* acc2Re, float* acc2Im, unsigned int n, bool packed);
void vQVL_zvMulAdd2(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double const* cRe, double const* cIm,
                    double* acc1Re, double* acc1Im, double* acc2Re, double* acc2Im, unsigned int n, bool packed);
