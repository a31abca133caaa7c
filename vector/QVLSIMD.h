#pragma once

#include "vector/QVLComplex.h"

/**
    The kernel interface behind every vector operation (any thread).

    Implementations hold no state: every operation is const, takes caller-owned
    plain pointers and an unsigned 32-bit element count, allocates nothing and
    tests no argument. An output may be the very same array as an input; other
    overlaps are not supported. The declaration order below is the dispatch
    order every kernel set follows.
*/
class QVLSIMD
{
public:
    virtual void vBiquadProcess(double* samples, unsigned int count, double const* rows, double* state, unsigned int numSections) const = 0;
    virtual void vBiquadProcess(float* samples, unsigned int count, float const* rows, float* state, unsigned int numSections) const = 0;
    virtual unsigned int getAlignment() const = 0;
    virtual bool getIsAligned(float const* p) const = 0;
    virtual bool getIsAligned(double const* p) const = 0;
    virtual unsigned int getNumParallel(float const* p) const = 0;
    virtual unsigned int getNumParallel(double const* p) const = 0;
    virtual void mean(float const* x, float* out, unsigned int n) const = 0;
    virtual void mean(double const* x, double* out, unsigned int n) const = 0;
    virtual void meanSq(float const* x, float* out, unsigned int n) const = 0;
    virtual void meanSq(double const* x, double* out, unsigned int n) const = 0;
    virtual void sumSq(float const* x, float* out, unsigned int n) const = 0;
    virtual void sumSq(double const* x, double* out, unsigned int n) const = 0;
    virtual void svDiv(float s, float const* a, float* out, unsigned int n) const = 0;
    virtual void svDiv(double s, double const* a, double* out, unsigned int n) const = 0;
    virtual void vAbs(float const* a, float* out, unsigned int n) const = 0;
    virtual void vAbs(double const* a, double* out, unsigned int n) const = 0;
    virtual void vAdd(float const* a, float* io, unsigned int n) const = 0;
    virtual void vAdd(double const* a, double* io, unsigned int n) const = 0;
    virtual void vAdd(float const* a, float const* b, float* out, unsigned int n) const = 0;
    virtual void vAdd(double const* a, double const* b, double* out, unsigned int n) const = 0;
    virtual void vAddMul(float const* a, float const* b, float const* c, float* out, unsigned int n) const = 0;
    virtual void vAddMul(double const* a, double const* b, double const* c, double* out, unsigned int n) const = 0;
    virtual void vComplexToReal(float const* interleaved, float* re, float* im, unsigned int n) const = 0;
    virtual void vComplexToReal(double const* interleaved, double* re, double* im, unsigned int n) const = 0;
    virtual void vComplexToReal(QVLComplex<float> const* z, float* re, float* im, unsigned int n) const = 0;
    virtual void vComplexToReal(QVLComplex<double> const* z, double* re, double* im, unsigned int n) const = 0;
    virtual void vConv(float const* signal, int signalStride, float const* filter, int filterStride, float* out, int outStride, unsigned int n, unsigned int taps) const = 0;
    virtual void vConv(double const* signal, int signalStride, double const* filter, int filterStride, double* out, int outStride, unsigned int n, unsigned int taps) const = 0;
    virtual void vCopySign(float const* a, float const* b, float* out, unsigned int n) const = 0;
    virtual void vCopySign(double const* a, double const* b, double* out, unsigned int n) const = 0;
    virtual void vCrossfade(float const* a, float const* b, float const* w, float* out, unsigned int n) const = 0;
    virtual void vCrossfade(double const* a, double const* b, double const* w, double* out, unsigned int n) const = 0;
    virtual void vDiv(float const* a, float const* b, float* out, unsigned int n) const = 0;
    virtual void vDiv(double const* a, double const* b, double* out, unsigned int n) const = 0;
    virtual void dotProduct(float const* a, float const* b, float* out, unsigned int n) const = 0;
    virtual void dotProduct(double const* a, double const* b, double* out, unsigned int n) const = 0;
    virtual void dotProduct2(float const* a, float const* b, float const* c, float* outA, float* outB, unsigned int n) const = 0;
    virtual void dotProduct2(double const* a, double const* b, double const* c, double* outA, double* outB, unsigned int n) const = 0;
    virtual long getDAZFTZMask() const = 0;
    virtual long getCSR() const = 0;
    virtual void setCSR(long value) const = 0;
    virtual void setDAZFTZ(bool on) const = 0;
    virtual void vClip(float const* x, float lo, float hi, float* out, unsigned int n) const = 0;
    virtual void vClip(double const* x, double lo, double hi, double* out, unsigned int n) const = 0;
    virtual void vClr(float* out, unsigned int n) const = 0;
    virtual void vClr(double* out, unsigned int n) const = 0;
    virtual void vDownsample(float const* x, int factor, float const* h, unsigned int taps, float* y, unsigned int n) const = 0;
    virtual void vDownsample(double const* x, int factor, double const* h, unsigned int taps, double* y, unsigned int n) const = 0;
    virtual void vDownsample2(float const* x1, float const* x2, int factor, float const* h, unsigned int taps, float* y1, float* y2, unsigned int n) const = 0;
    virtual void vDownsample2(double const* x1, double const* x2, int factor, double const* h, unsigned int taps, double* y1, double* y2, unsigned int n) const = 0;
    virtual void vFill(float* out, float v, unsigned int n) const = 0;
    virtual void vFill(double* out, double v, unsigned int n) const = 0;
    virtual void vFloor(float const* x, float* out, unsigned int n) const = 0;
    virtual void vFloor(double const* x, double* out, unsigned int n) const = 0;
    virtual void vFrac(float const* x, float* out, unsigned int n) const = 0;
    virtual void vFrac(double const* x, double* out, unsigned int n) const = 0;
    virtual void vInterpQuad(float const* table, float const* positions, float* out, unsigned int n) const = 0;
    virtual void vInterpQuad(double const* table, double const* positions, double* out, unsigned int n) const = 0;
    virtual void vMax(float const* a, float const* b, float* out, unsigned int n) const = 0;
    virtual void vMax(double const* a, double const* b, double* out, unsigned int n) const = 0;
    virtual void vMaxMag(float const* a, float const* b, float* out, unsigned int n) const = 0;
    virtual void vMaxMag(double const* a, double const* b, double* out, unsigned int n) const = 0;
    virtual void vMidSide(float const* a, float const* b, float* sum, float* diff, unsigned int n, bool half) const = 0;
    virtual void vMidSide(double const* a, double const* b, double* sum, double* diff, unsigned int n, bool half) const = 0;
    virtual void vMul(float const* a, float* io, unsigned int n) const = 0;
    virtual void vMul(double const* a, double* io, unsigned int n) const = 0;
    virtual void vMul(float const* a, float const* b, float* out, unsigned int n) const = 0;
    virtual void vMul(double const* a, double const* b, double* out, unsigned int n) const = 0;
    virtual void vMul(int const* a, float const* b, int* out, unsigned int n) const = 0;
    virtual void vMul(int const* a, double const* b, int* out, unsigned int n) const = 0;
    virtual void vMulAdd(float const* a, float const* b, float const* c, float* out, unsigned int n) const = 0;
    virtual void vMulAdd(double const* a, double const* b, double const* c, double* out, unsigned int n) const = 0;
    virtual void vMulMul(float const* a, float const* b, float const* c, float* out, unsigned int n) const = 0;
    virtual void vMulMul(double const* a, double const* b, double const* c, double* out, unsigned int n) const = 0;
    virtual void vMulMulAdd(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n) const = 0;
    virtual void vMulMulAdd(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n) const = 0;
    virtual void vMulMulSub(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n) const = 0;
    virtual void vMulMulSub(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n) const = 0;
    virtual void vMulSub(float const* a, float const* b, float const* c, float* out, unsigned int n) const = 0;
    virtual void vMulSub(double const* a, double const* b, double const* c, double* out, unsigned int n) const = 0;
    virtual void vNeg(float const* a, float* out, unsigned int n) const = 0;
    virtual void vNeg(double const* a, double* out, unsigned int n) const = 0;
    virtual void vPoly(float const* x, float const* coefficients, unsigned int count, float* out, unsigned int n) const = 0;
    virtual void vPoly(double const* x, double const* coefficients, unsigned int count, double* out, unsigned int n) const = 0;
    virtual void vRec(float const* a, float* out, unsigned int n) const = 0;
    virtual void vRec(double const* a, double* out, unsigned int n) const = 0;
    virtual void vsDiv(float const* a, float s, float* out, unsigned int n) const = 0;
    virtual void vsDiv(double const* a, double s, double* out, unsigned int n) const = 0;
    virtual void vSignSplit(float const* x, float* pos, float* neg, unsigned int n, bool magnitude) const = 0;
    virtual void vSignSplit(double const* x, double* pos, double* neg, unsigned int n, bool magnitude) const = 0;
    virtual void vSortIndex(float const* values, int* indices, unsigned int n, bool ascending) const = 0;
    virtual void vSortIndex(double const* values, int* indices, unsigned int n, bool ascending) const = 0;
    virtual void vSub(float const* a, float const* b, float* out, unsigned int n) const = 0;
    virtual void vSub(double const* a, double const* b, double* out, unsigned int n) const = 0;
    virtual void vsAdd(float const* a, float s, float* out, unsigned int n) const = 0;
    virtual void vsAdd(double const* a, double s, double* out, unsigned int n) const = 0;
    virtual void vsAdd(int const* a, int s, int* out, unsigned int n) const = 0;
    virtual void vsMul(float const* a, float s, float* out, unsigned int n) const = 0;
    virtual void vsMul(double const* a, double s, double* out, unsigned int n) const = 0;
    virtual void vsMul(int const* a, int s, int* out, unsigned int n) const = 0;
    virtual void vsMulAdd(float const* a, float s, float const* b, float* out, unsigned int n) const = 0;
    virtual void vsMulAdd(double const* a, double s, double const* b, double* out, unsigned int n) const = 0;
    virtual void vsMulsAdd(float const* a, float s1, float s2, float* out, unsigned int n) const = 0;
    virtual void vsMulsAdd(double const* a, double s1, double s2, double* out, unsigned int n) const = 0;
    virtual void vsMulsMulAdd(float const* a, float s1, float const* b, float s2, float* out, unsigned int n) const = 0;
    virtual void vsMulsMulAdd(double const* a, double s1, double const* b, double s2, double* out, unsigned int n) const = 0;
    virtual void vSubMul(float const* a, float const* b, float const* c, float* out, unsigned int n) const = 0;
    virtual void vSubMul(double const* a, double const* b, double const* c, double* out, unsigned int n) const = 0;
    virtual void vSubsMul(float const* a, float const* b, float s, float* out, unsigned int n) const = 0;
    virtual void vSubsMul(double const* a, double const* b, double s, double* out, unsigned int n) const = 0;
    virtual void vSq(float* io, unsigned int n) const = 0;
    virtual void vSq(double* io, unsigned int n) const = 0;
    virtual void vSq(float const* a, float* out, unsigned int n) const = 0;
    virtual void vSq(double const* a, double* out, unsigned int n) const = 0;
    virtual void vSwap(float* x, float* y, unsigned int n) const = 0;
    virtual void vSwap(double* x, double* y, unsigned int n) const = 0;
    virtual void vTabi(float const* x, float scale, float offset, float const* table, unsigned int tableLength, float* out, unsigned int n) const = 0;
    virtual void vTabi(double const* x, double scale, double offset, double const* table, unsigned int tableLength, double* out, unsigned int n) const = 0;
    virtual void vTabiExtrp(float const* x, float scale, float offset, float const* table, unsigned int tableLength, float* out, unsigned int n) const = 0;
    virtual void vTabiExtrp(double const* x, double scale, double offset, double const* table, unsigned int tableLength, double* out, unsigned int n) const = 0;
    virtual void vThreshold(float const* x, float t, float* out, unsigned int n) const = 0;
    virtual void vThreshold(double const* x, double t, double* out, unsigned int n) const = 0;
    virtual void vThreshSignedConst(float const* x, float threshold, float c, float* out, unsigned int n) const = 0;
    virtual void vThreshSignedConst(double const* x, double threshold, double c, double* out, unsigned int n) const = 0;
    virtual void vSignedThreshold(float const* x, float threshold, float* out, unsigned int n) const = 0;
    virtual void vSignedThreshold(double const* x, double threshold, double* out, unsigned int n) const = 0;
    virtual void vTri(float const* x, float peak, float rate, float* out, unsigned int n) const = 0;
    virtual void vTri(double const* x, double peak, double rate, double* out, unsigned int n) const = 0;
    virtual void vTriNorm(float const* x, float* out, unsigned int n) const = 0;
    virtual void vTriNorm(double const* x, double* out, unsigned int n) const = 0;
    virtual void zvAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm, unsigned int n) const = 0;
    virtual void zvAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe, double* outIm, unsigned int n) const = 0;
    virtual void zvMul(QVLComplex<float> const* a, QVLComplex<float> const* b, QVLComplex<float>* c, unsigned int n) const = 0;
    virtual void zvMul(QVLComplex<double> const* a, QVLComplex<double> const* b, QVLComplex<double>* c, unsigned int n) const = 0;
    virtual void zvMul(QVLSplitComplex<float> const* a, QVLSplitComplex<float> const* b, QVLSplitComplex<float> const* c, unsigned int n) const = 0;
    virtual void zvMul(QVLSplitComplex<double> const* a, QVLSplitComplex<double> const* b, QVLSplitComplex<double> const* c, unsigned int n) const = 0;
    virtual void zvMul(QVLSplitComplex<float>* a, QVLSplitComplex<float> const* b, unsigned int n) const = 0;
    virtual void zvMul(QVLSplitComplex<double>* a, QVLSplitComplex<double> const* b, unsigned int n) const = 0;
    virtual void zvMulAdd(QVLComplex<float> const* a, QVLComplex<float> const* b, QVLComplex<float>* c, unsigned int n) const = 0;
    virtual void zvMulAdd(QVLComplex<double> const* a, QVLComplex<double> const* b, QVLComplex<double>* c, unsigned int n) const = 0;
    virtual void zvMulAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* cRe, float* cIm, unsigned int n) const = 0;
    virtual void zvMulAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* cRe, double* cIm, unsigned int n) const = 0;
    virtual void zvMulAdd2(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float const* cRe, float const* cIm, float* o1Re, float* o1Im, float* o2Re, float* o2Im, unsigned int n) const = 0;
    virtual void zvMulAdd2(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double const* cRe, double const* cIm, double* o1Re, double* o1Im, double* o2Re, double* o2Im, unsigned int n) const = 0;

    virtual void vConvTapByTap(float const* signal, float const* taps, unsigned int numTaps, float* out, unsigned int n) const = 0;
    virtual void vConvTapByTap(double const* signal, double const* taps, unsigned int numTaps, double* out, unsigned int n) const = 0;
    /** vBiquadProcess on two channels at once, each with its own rows and state and the same section count;
        each channel's samples and state come out exactly as vBiquadProcess would leave them. */
    virtual void vBiquadProcess2(double* a, double* b, unsigned int count, double const* rowsA, double* stateA, double const* rowsB, double* stateB, unsigned int numSections) const = 0;
    virtual void vBiquadProcess2(float* a, float* b, unsigned int count, float const* rowsA, float* stateA, float const* rowsB, float* stateB, unsigned int numSections) const = 0;
    virtual ~QVLSIMD();
};

/** The process-wide current kernel: installed by the earliest static initialiser, never null afterwards unless the processor lacks SSE4.1. */
extern QVLSIMD* vQVL_currentSIMD;
