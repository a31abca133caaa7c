#pragma once

// A kernel that passes every operation on to another kernel and counts the
// calls, so tests can install it as the current kernel and see which calls
// reach it. Queries can be overridden to stand in for wider kernel sets.

#include "vector/QVLSIMD.h"

namespace kerneltest
{

/** Counts and forwards every kernel operation (test thread only). */
class CountingKernel : public QVLSIMD
{
public:
    explicit CountingKernel(QVLSIMD const& wrapped) : mWrapped(wrapped) {}

    int calls() const { return mCalls; }
    void resetCalls() { mCalls = 0; }

    void vBiquadProcess(double* samples, unsigned int count, double const* rows, double* state, unsigned int numSections) const override { inner().vBiquadProcess(samples, count, rows, state, numSections); }
    void vBiquadProcess(float* samples, unsigned int count, float const* rows, float* state, unsigned int numSections) const override { inner().vBiquadProcess(samples, count, rows, state, numSections); }
    unsigned int getAlignment() const override { return inner().getAlignment(); }
    bool getIsAligned(float const* p) const override { return inner().getIsAligned(p); }
    bool getIsAligned(double const* p) const override { return inner().getIsAligned(p); }
    unsigned int getNumParallel(float const* p) const override { return inner().getNumParallel(p); }
    unsigned int getNumParallel(double const* p) const override { return inner().getNumParallel(p); }
    void mean(float const* x, float* out, unsigned int n) const override { inner().mean(x, out, n); }
    void mean(double const* x, double* out, unsigned int n) const override { inner().mean(x, out, n); }
    void meanSq(float const* x, float* out, unsigned int n) const override { inner().meanSq(x, out, n); }
    void meanSq(double const* x, double* out, unsigned int n) const override { inner().meanSq(x, out, n); }
    void sumSq(float const* x, float* out, unsigned int n) const override { inner().sumSq(x, out, n); }
    void sumSq(double const* x, double* out, unsigned int n) const override { inner().sumSq(x, out, n); }
    void svDiv(float s, float const* a, float* out, unsigned int n) const override { inner().svDiv(s, a, out, n); }
    void svDiv(double s, double const* a, double* out, unsigned int n) const override { inner().svDiv(s, a, out, n); }
    void vAbs(float const* a, float* out, unsigned int n) const override { inner().vAbs(a, out, n); }
    void vAbs(double const* a, double* out, unsigned int n) const override { inner().vAbs(a, out, n); }
    void vAdd(float const* a, float* io, unsigned int n) const override { inner().vAdd(a, io, n); }
    void vAdd(double const* a, double* io, unsigned int n) const override { inner().vAdd(a, io, n); }
    void vAdd(float const* a, float const* b, float* out, unsigned int n) const override { inner().vAdd(a, b, out, n); }
    void vAdd(double const* a, double const* b, double* out, unsigned int n) const override { inner().vAdd(a, b, out, n); }
    void vAddMul(float const* a, float const* b, float const* c, float* out, unsigned int n) const override { inner().vAddMul(a, b, c, out, n); }
    void vAddMul(double const* a, double const* b, double const* c, double* out, unsigned int n) const override { inner().vAddMul(a, b, c, out, n); }
    void vComplexToReal(float const* interleaved, float* re, float* im, unsigned int n) const override { inner().vComplexToReal(interleaved, re, im, n); }
    void vComplexToReal(double const* interleaved, double* re, double* im, unsigned int n) const override { inner().vComplexToReal(interleaved, re, im, n); }
    void vComplexToReal(QVLComplex<float> const* z, float* re, float* im, unsigned int n) const override { inner().vComplexToReal(z, re, im, n); }
    void vComplexToReal(QVLComplex<double> const* z, double* re, double* im, unsigned int n) const override { inner().vComplexToReal(z, re, im, n); }
    void vConv(float const* signal, int signalStride, float const* filter, int filterStride, float* out, int outStride, unsigned int n, unsigned int taps) const override { inner().vConv(signal, signalStride, filter, filterStride, out, outStride, n, taps); }
    void vConv(double const* signal, int signalStride, double const* filter, int filterStride, double* out, int outStride, unsigned int n, unsigned int taps) const override { inner().vConv(signal, signalStride, filter, filterStride, out, outStride, n, taps); }
    void vCopySign(float const* a, float const* b, float* out, unsigned int n) const override { inner().vCopySign(a, b, out, n); }
    void vCopySign(double const* a, double const* b, double* out, unsigned int n) const override { inner().vCopySign(a, b, out, n); }
    void vCrossfade(float const* a, float const* b, float const* w, float* out, unsigned int n) const override { inner().vCrossfade(a, b, w, out, n); }
    void vCrossfade(double const* a, double const* b, double const* w, double* out, unsigned int n) const override { inner().vCrossfade(a, b, w, out, n); }
    void vDiv(float const* a, float const* b, float* out, unsigned int n) const override { inner().vDiv(a, b, out, n); }
    void vDiv(double const* a, double const* b, double* out, unsigned int n) const override { inner().vDiv(a, b, out, n); }
    void dotProduct(float const* a, float const* b, float* out, unsigned int n) const override { inner().dotProduct(a, b, out, n); }
    void dotProduct(double const* a, double const* b, double* out, unsigned int n) const override { inner().dotProduct(a, b, out, n); }
    void dotProduct2(float const* a, float const* b, float const* c, float* outA, float* outB, unsigned int n) const override { inner().dotProduct2(a, b, c, outA, outB, n); }
    void dotProduct2(double const* a, double const* b, double const* c, double* outA, double* outB, unsigned int n) const override { inner().dotProduct2(a, b, c, outA, outB, n); }
    long getDAZFTZMask() const override { return inner().getDAZFTZMask(); }
    long getCSR() const override { return inner().getCSR(); }
    void setCSR(long value) const override { inner().setCSR(value); }
    void setDAZFTZ(bool on) const override { inner().setDAZFTZ(on); }
    void vClip(float const* x, float lo, float hi, float* out, unsigned int n) const override { inner().vClip(x, lo, hi, out, n); }
    void vClip(double const* x, double lo, double hi, double* out, unsigned int n) const override { inner().vClip(x, lo, hi, out, n); }
    void vClr(float* out, unsigned int n) const override { inner().vClr(out, n); }
    void vClr(double* out, unsigned int n) const override { inner().vClr(out, n); }
    void vDownsample(float const* x, int factor, float const* h, unsigned int taps, float* y, unsigned int n) const override { inner().vDownsample(x, factor, h, taps, y, n); }
    void vDownsample(double const* x, int factor, double const* h, unsigned int taps, double* y, unsigned int n) const override { inner().vDownsample(x, factor, h, taps, y, n); }
    void vDownsample2(float const* x1, float const* x2, int factor, float const* h, unsigned int taps, float* y1, float* y2, unsigned int n) const override { inner().vDownsample2(x1, x2, factor, h, taps, y1, y2, n); }
    void vDownsample2(double const* x1, double const* x2, int factor, double const* h, unsigned int taps, double* y1, double* y2, unsigned int n) const override { inner().vDownsample2(x1, x2, factor, h, taps, y1, y2, n); }
    void vFill(float* out, float v, unsigned int n) const override { inner().vFill(out, v, n); }
    void vFill(double* out, double v, unsigned int n) const override { inner().vFill(out, v, n); }
    void vFloor(float const* x, float* out, unsigned int n) const override { inner().vFloor(x, out, n); }
    void vFloor(double const* x, double* out, unsigned int n) const override { inner().vFloor(x, out, n); }
    void vFrac(float const* x, float* out, unsigned int n) const override { inner().vFrac(x, out, n); }
    void vFrac(double const* x, double* out, unsigned int n) const override { inner().vFrac(x, out, n); }
    void vInterpQuad(float const* table, float const* positions, float* out, unsigned int n) const override { inner().vInterpQuad(table, positions, out, n); }
    void vInterpQuad(double const* table, double const* positions, double* out, unsigned int n) const override { inner().vInterpQuad(table, positions, out, n); }
    void vMax(float const* a, float const* b, float* out, unsigned int n) const override { inner().vMax(a, b, out, n); }
    void vMax(double const* a, double const* b, double* out, unsigned int n) const override { inner().vMax(a, b, out, n); }
    void vMaxMag(float const* a, float const* b, float* out, unsigned int n) const override { inner().vMaxMag(a, b, out, n); }
    void vMaxMag(double const* a, double const* b, double* out, unsigned int n) const override { inner().vMaxMag(a, b, out, n); }
    void vMidSide(float const* a, float const* b, float* sum, float* diff, unsigned int n, bool half) const override { inner().vMidSide(a, b, sum, diff, n, half); }
    void vMidSide(double const* a, double const* b, double* sum, double* diff, unsigned int n, bool half) const override { inner().vMidSide(a, b, sum, diff, n, half); }
    void vMul(float const* a, float* io, unsigned int n) const override { inner().vMul(a, io, n); }
    void vMul(double const* a, double* io, unsigned int n) const override { inner().vMul(a, io, n); }
    void vMul(float const* a, float const* b, float* out, unsigned int n) const override { inner().vMul(a, b, out, n); }
    void vMul(double const* a, double const* b, double* out, unsigned int n) const override { inner().vMul(a, b, out, n); }
    void vMul(int const* a, float const* b, int* out, unsigned int n) const override { inner().vMul(a, b, out, n); }
    void vMul(int const* a, double const* b, int* out, unsigned int n) const override { inner().vMul(a, b, out, n); }
    void vMulAdd(float const* a, float const* b, float const* c, float* out, unsigned int n) const override { inner().vMulAdd(a, b, c, out, n); }
    void vMulAdd(double const* a, double const* b, double const* c, double* out, unsigned int n) const override { inner().vMulAdd(a, b, c, out, n); }
    void vMulMul(float const* a, float const* b, float const* c, float* out, unsigned int n) const override { inner().vMulMul(a, b, c, out, n); }
    void vMulMul(double const* a, double const* b, double const* c, double* out, unsigned int n) const override { inner().vMulMul(a, b, c, out, n); }
    void vMulMulAdd(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n) const override { inner().vMulMulAdd(a, b, c, d, out, n); }
    void vMulMulAdd(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n) const override { inner().vMulMulAdd(a, b, c, d, out, n); }
    void vMulMulSub(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n) const override { inner().vMulMulSub(a, b, c, d, out, n); }
    void vMulMulSub(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n) const override { inner().vMulMulSub(a, b, c, d, out, n); }
    void vMulSub(float const* a, float const* b, float const* c, float* out, unsigned int n) const override { inner().vMulSub(a, b, c, out, n); }
    void vMulSub(double const* a, double const* b, double const* c, double* out, unsigned int n) const override { inner().vMulSub(a, b, c, out, n); }
    void vNeg(float const* a, float* out, unsigned int n) const override { inner().vNeg(a, out, n); }
    void vNeg(double const* a, double* out, unsigned int n) const override { inner().vNeg(a, out, n); }
    void vPoly(float const* x, float const* coefficients, unsigned int count, float* out, unsigned int n) const override { inner().vPoly(x, coefficients, count, out, n); }
    void vPoly(double const* x, double const* coefficients, unsigned int count, double* out, unsigned int n) const override { inner().vPoly(x, coefficients, count, out, n); }
    void vRec(float const* a, float* out, unsigned int n) const override { inner().vRec(a, out, n); }
    void vRec(double const* a, double* out, unsigned int n) const override { inner().vRec(a, out, n); }
    void vsDiv(float const* a, float s, float* out, unsigned int n) const override { inner().vsDiv(a, s, out, n); }
    void vsDiv(double const* a, double s, double* out, unsigned int n) const override { inner().vsDiv(a, s, out, n); }
    void vSignSplit(float const* x, float* pos, float* neg, unsigned int n, bool magnitude) const override { inner().vSignSplit(x, pos, neg, n, magnitude); }
    void vSignSplit(double const* x, double* pos, double* neg, unsigned int n, bool magnitude) const override { inner().vSignSplit(x, pos, neg, n, magnitude); }
    void vSortIndex(float const* values, int* indices, unsigned int n, bool ascending) const override { inner().vSortIndex(values, indices, n, ascending); }
    void vSortIndex(double const* values, int* indices, unsigned int n, bool ascending) const override { inner().vSortIndex(values, indices, n, ascending); }
    void vSub(float const* a, float const* b, float* out, unsigned int n) const override { inner().vSub(a, b, out, n); }
    void vSub(double const* a, double const* b, double* out, unsigned int n) const override { inner().vSub(a, b, out, n); }
    void vsAdd(float const* a, float s, float* out, unsigned int n) const override { inner().vsAdd(a, s, out, n); }
    void vsAdd(double const* a, double s, double* out, unsigned int n) const override { inner().vsAdd(a, s, out, n); }
    void vsAdd(int const* a, int s, int* out, unsigned int n) const override { inner().vsAdd(a, s, out, n); }
    void vsMul(float const* a, float s, float* out, unsigned int n) const override { inner().vsMul(a, s, out, n); }
    void vsMul(double const* a, double s, double* out, unsigned int n) const override { inner().vsMul(a, s, out, n); }
    void vsMul(int const* a, int s, int* out, unsigned int n) const override { inner().vsMul(a, s, out, n); }
    void vsMulAdd(float const* a, float s, float const* b, float* out, unsigned int n) const override { inner().vsMulAdd(a, s, b, out, n); }
    void vsMulAdd(double const* a, double s, double const* b, double* out, unsigned int n) const override { inner().vsMulAdd(a, s, b, out, n); }
    void vsMulsAdd(float const* a, float s1, float s2, float* out, unsigned int n) const override { inner().vsMulsAdd(a, s1, s2, out, n); }
    void vsMulsAdd(double const* a, double s1, double s2, double* out, unsigned int n) const override { inner().vsMulsAdd(a, s1, s2, out, n); }
    void vsMulsMulAdd(float const* a, float s1, float const* b, float s2, float* out, unsigned int n) const override { inner().vsMulsMulAdd(a, s1, b, s2, out, n); }
    void vsMulsMulAdd(double const* a, double s1, double const* b, double s2, double* out, unsigned int n) const override { inner().vsMulsMulAdd(a, s1, b, s2, out, n); }
    void vSubMul(float const* a, float const* b, float const* c, float* out, unsigned int n) const override { inner().vSubMul(a, b, c, out, n); }
    void vSubMul(double const* a, double const* b, double const* c, double* out, unsigned int n) const override { inner().vSubMul(a, b, c, out, n); }
    void vSubsMul(float const* a, float const* b, float s, float* out, unsigned int n) const override { inner().vSubsMul(a, b, s, out, n); }
    void vSubsMul(double const* a, double const* b, double s, double* out, unsigned int n) const override { inner().vSubsMul(a, b, s, out, n); }
    void vSq(float* io, unsigned int n) const override { inner().vSq(io, n); }
    void vSq(double* io, unsigned int n) const override { inner().vSq(io, n); }
    void vSq(float const* a, float* out, unsigned int n) const override { inner().vSq(a, out, n); }
    void vSq(double const* a, double* out, unsigned int n) const override { inner().vSq(a, out, n); }
    void vSwap(float* x, float* y, unsigned int n) const override { inner().vSwap(x, y, n); }
    void vSwap(double* x, double* y, unsigned int n) const override { inner().vSwap(x, y, n); }
    void vTabi(float const* x, float scale, float offset, float const* table, unsigned int tableLength, float* out, unsigned int n) const override { inner().vTabi(x, scale, offset, table, tableLength, out, n); }
    void vTabi(double const* x, double scale, double offset, double const* table, unsigned int tableLength, double* out, unsigned int n) const override { inner().vTabi(x, scale, offset, table, tableLength, out, n); }
    void vTabiExtrp(float const* x, float scale, float offset, float const* table, unsigned int tableLength, float* out, unsigned int n) const override { inner().vTabiExtrp(x, scale, offset, table, tableLength, out, n); }
    void vTabiExtrp(double const* x, double scale, double offset, double const* table, unsigned int tableLength, double* out, unsigned int n) const override { inner().vTabiExtrp(x, scale, offset, table, tableLength, out, n); }
    void vThreshold(float const* x, float t, float* out, unsigned int n) const override { inner().vThreshold(x, t, out, n); }
    void vThreshold(double const* x, double t, double* out, unsigned int n) const override { inner().vThreshold(x, t, out, n); }
    void vThreshSignedConst(float const* x, float threshold, float c, float* out, unsigned int n) const override { inner().vThreshSignedConst(x, threshold, c, out, n); }
    void vThreshSignedConst(double const* x, double threshold, double c, double* out, unsigned int n) const override { inner().vThreshSignedConst(x, threshold, c, out, n); }
    void vSignedThreshold(float const* x, float threshold, float* out, unsigned int n) const override { inner().vSignedThreshold(x, threshold, out, n); }
    void vSignedThreshold(double const* x, double threshold, double* out, unsigned int n) const override { inner().vSignedThreshold(x, threshold, out, n); }
    void vTri(float const* x, float peak, float rate, float* out, unsigned int n) const override { inner().vTri(x, peak, rate, out, n); }
    void vTri(double const* x, double peak, double rate, double* out, unsigned int n) const override { inner().vTri(x, peak, rate, out, n); }
    void vTriNorm(float const* x, float* out, unsigned int n) const override { inner().vTriNorm(x, out, n); }
    void vTriNorm(double const* x, double* out, unsigned int n) const override { inner().vTriNorm(x, out, n); }
    void zvAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm, unsigned int n) const override { inner().zvAdd(aRe, aIm, bRe, bIm, outRe, outIm, n); }
    void zvAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe, double* outIm, unsigned int n) const override { inner().zvAdd(aRe, aIm, bRe, bIm, outRe, outIm, n); }
    void zvMul(QVLComplex<float> const* a, QVLComplex<float> const* b, QVLComplex<float>* c, unsigned int n) const override { inner().zvMul(a, b, c, n); }
    void zvMul(QVLComplex<double> const* a, QVLComplex<double> const* b, QVLComplex<double>* c, unsigned int n) const override { inner().zvMul(a, b, c, n); }
    void zvMul(QVLSplitComplex<float> const* a, QVLSplitComplex<float> const* b, QVLSplitComplex<float> const* c, unsigned int n) const override { inner().zvMul(a, b, c, n); }
    void zvMul(QVLSplitComplex<double> const* a, QVLSplitComplex<double> const* b, QVLSplitComplex<double> const* c, unsigned int n) const override { inner().zvMul(a, b, c, n); }
    void zvMul(QVLSplitComplex<float>* a, QVLSplitComplex<float> const* b, unsigned int n) const override { inner().zvMul(a, b, n); }
    void zvMul(QVLSplitComplex<double>* a, QVLSplitComplex<double> const* b, unsigned int n) const override { inner().zvMul(a, b, n); }
    void zvMulAdd(QVLComplex<float> const* a, QVLComplex<float> const* b, QVLComplex<float>* c, unsigned int n) const override { inner().zvMulAdd(a, b, c, n); }
    void zvMulAdd(QVLComplex<double> const* a, QVLComplex<double> const* b, QVLComplex<double>* c, unsigned int n) const override { inner().zvMulAdd(a, b, c, n); }
    void zvMulAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* cRe, float* cIm, unsigned int n) const override { inner().zvMulAdd(aRe, aIm, bRe, bIm, cRe, cIm, n); }
    void zvMulAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* cRe, double* cIm, unsigned int n) const override { inner().zvMulAdd(aRe, aIm, bRe, bIm, cRe, cIm, n); }
    void zvMulAdd2(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float const* cRe, float const* cIm, float* o1Re, float* o1Im, float* o2Re, float* o2Im, unsigned int n) const override { inner().zvMulAdd2(aRe, aIm, bRe, bIm, cRe, cIm, o1Re, o1Im, o2Re, o2Im, n); }
    void zvMulAdd2(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double const* cRe, double const* cIm, double* o1Re, double* o1Im, double* o2Re, double* o2Im, unsigned int n) const override { inner().zvMulAdd2(aRe, aIm, bRe, bIm, cRe, cIm, o1Re, o1Im, o2Re, o2Im, n); }
    void vConvTapByTap(float const* signal, float const* taps, unsigned int numTaps, float* out, unsigned int n) const override { inner().vConvTapByTap(signal, taps, numTaps, out, n); }
    void vConvTapByTap(double const* signal, double const* taps, unsigned int numTaps, double* out, unsigned int n) const override { inner().vConvTapByTap(signal, taps, numTaps, out, n); }
    void vBiquadProcess2(double* a, double* b, unsigned int count, double const* rowsA, double* stateA, double const* rowsB, double* stateB, unsigned int numSections) const override { inner().vBiquadProcess2(a, b, count, rowsA, stateA, rowsB, stateB, numSections); }
    void vBiquadProcess2(float* a, float* b, unsigned int count, float const* rowsA, float* stateA, float const* rowsB, float* stateB, unsigned int numSections) const override { inner().vBiquadProcess2(a, b, count, rowsA, stateA, rowsB, stateB, numSections); }

private:
    QVLSIMD const& inner() const
    {
        ++mCalls;
        return mWrapped;
    }

    QVLSIMD const& mWrapped;
    mutable int mCalls = 0;
};

} // namespace kerneltest
