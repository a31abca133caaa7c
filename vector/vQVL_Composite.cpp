/*
 * Computes level, power, waveform, polar, range-mapping and filter-response arrays by chaining
 * whole-array vQVL_ calls. The arithmetic sits once in templates, and the exported overloads
 * supply the constants and forward to them or chain the steps directly. Later steps mostly rework
 * what earlier ones left in the output, so their order is fixed, and an input that is read again
 * must survive the earlier writes. Larger results reuse smaller ones: the Linkwitz-Riley response
 * squares a Butterworth response, which takes its power through constantPow and scaledExp.
 */
#include "vector/vQVL_Composite.h"

#include "vector/vQVL_Forwarders.h"
#include "vector/vQVL_Platform.h"
#include "vector/vQVL_vsMul.h"
#include "vector/QVLMathConstants.h"

#include <cmath>
#include <cstring>

namespace
{

// Kept in double; the float functions round them once.
using QVLMath::kDecibelsPerNeper;
using QVLMath::kNepersPerDecibel;
using QVLMath::kLn2;
using QVLMath::kPi;
using QVLMath::kTwoPi;
using QVLMath::kTwoOverPi;
using QVLMath::kDegreesPerRadian;

template <typename T>
constexpr T as(double constant)
{
    return static_cast<T>(constant);
}

// exp(factor · x), which is b^x when the factor is ln b. After the first step only out is read, so
// x may be out.
template <typename T>
void scaledExp(T const* x, T factor, T* out, unsigned int n)
{
    vQVL_vsMul(x, factor, out, n);
    vQVL_vExp(out, out, n);
}

// x^p as exp(p · ln x): x = 3 with p = 2 gives 1.0986, then 2.1972, then about 9.
template <typename T>
void constantPow(T const* x, T p, T* out, unsigned int n)
{
    // ln 0 is minus infinity and 0 times that is NaN, so x = 0 could not give 1 by way of the
    // logarithm.
    if (p == T(0))
    {
        vQVL_vFill(out, T(1), n);
        return;
    }
    if (p == T(1))
    {
        // memcpy must not get overlapping ranges, and butterworthResp calls this function in
        // place.
        if (out != x && n > 0)
            std::memcpy(out, x, static_cast<std::size_t>(n) * sizeof(T));
        return;
    }
    vQVL_vLog(x, out, n);
    scaledExp(out, p, out, n);
}

// s · atan(x / s) with s = 2 · limit / π. Since atan tends to π/2, the output tends to s · π/2 =
// limit; near 0 the two uses of s cancel.
template <typename T>
void waveshapeAtan(T const* x, T limit, T* out, unsigned int n)
{
    T const s = limit * as<T>(kTwoOverPi);
    vQVL_vsDiv(x, s, out, n);
    vQVL_vAtan(out, out, n);
    vQVL_vsMul(out, s, out, n);
}

// x is scaled in place because it also serves as the denominator, so the sine and the division see
// the same rounded πx.
template <typename T>
void sincD(T* x, T* out, unsigned int n)
{
    vQVL_vsMul(x, as<T>(kPi), x, n);
    vQVL_vSin(x, out, n);
    for (unsigned int i = 0; i < n; ++i)
    {
        // 0 / 0 would give NaN, so numerator and denominator both become 1. This has to follow the
        // sine, which overwrites out.
        if (x[i] == T(0))
        {
            out[i] = T(1);
            x[i] = T(1);
        }
    }
    vQVL_vDiv(out, x, out, n);
}

// Maps the cosine's range [−1, 1] onto [1, 0]: at x = 0.5 the cosine is −1 and the result 1.
template <typename T>
void sineNorm(T const* x, T* out, unsigned int n)
{
    vQVL_vsMul(x, as<T>(kTwoPi), out, n);
    vQVL_vCos(out, out, n);
    vQVL_vsMulsAdd(out, T(-0.5), T(0.5), out, n);
}

template <typename T>
void squareNorm(T const* phase, T* out, unsigned int n)
{
    vQVL_vsAdd(phase, T(0.25), out, n);
    vQVL_vFrac(out, out, n);
    vQVL_vRound(out, out, n);
}

// A larger exponent pushes the triangle towards 0, so fewer values round to 1. Phase 0.4 has
// triangle value 0.8: exponent 1 gives 1, but exponent 4 gives 0.4096 and so 0.
template <typename T>
void squareNormBiased(T const* phase, T* out, T const* exponent, unsigned int n)
{
    vQVL_vTriNorm(phase, out, n);
    vQVL_vPow(out, exponent, out, n);
    vQVL_vRound(out, out, n);
}

/** out = factor · round(x / 2); a factor of 2 gives the nearest even integer. */
template <typename T>
void roundedHalf(T const* x, T factor, T* out, unsigned int n)
{
    vQVL_vsMul(x, T(0.5), out, n);
    vQVL_vRound(out, out, n);
    vQVL_vsMul(out, factor, out, n);
}

// For x = 1.3 the nearest even integer is 2 and the distance 0.7. The absolute value makes the
// direction of the subtraction irrelevant; −1.3 ends as −0.7.
template <typename T>
void clipMirror(T const* x, T* out, unsigned int n)
{
    roundedHalf(x, T(2), out, n);
    vQVL_vSub(out, x, out, n);
    vQVL_vAbs(out, out, n);
    vQVL_vCopySign(out, x, out, n);
}

// The factor −2 lets a plain addition remove the even integer: x = 1.3 gives −2, then −0.7.
template <typename T>
void clipWrapII(T const* x, T* out, unsigned int n)
{
    roundedHalf(x, T(-2), out, n);
    vQVL_vAdd(out, x, out, n);
}

// Counts x in periods, drops the whole ones and scales back: x = 5 with period 2 gives 2.5, 0.5,
// then 1. The period must not be 0, as its reciprocal is taken.
template <typename T>
void phaseWrap(T const* x, T period, T* out, unsigned int n)
{
    vQVL_vsMul(x, T(1) / period, out, n);
    vQVL_vFrac(out, out, n);
    vQVL_vsMul(out, period, out, n);
}

// magnitude is written before im is read, so the two must not share storage. realOut and imagOut
// hold the bare cosine and sine until the final products.
template <typename T>
void expComplex(T const* re, T const* im, T* magnitude, T* realOut, T* imagOut, unsigned int n)
{
    vQVL_vExp(re, magnitude, n);
    vQVL_vSinCos(im, imagOut, realOut, n);
    vQVL_vMul(magnitude, realOut, n);
    vQVL_vMul(magnitude, imagOut, n);
}

// The sine destination comes first in vQVL_vSinCos, hence y before x. magnitude is read after both
// are written, so it must be neither.
template <typename T>
void polarToCart(T const* magnitude, T const* phase, T* x, T* y, unsigned int n)
{
    vQVL_vSinCos(phase, y, x, n);
    vQVL_vMul(magnitude, x, n);
    vQVL_vMul(magnitude, y, n);
}

// Reads both inputs of an element before writing it, for a magnitude written over x or y.
template <typename T>
void cartToPolarEach(T const* x, T const* y, T* magnitude, T* phase, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
    {
        T const xi = x[i];
        T const yi = y[i];
        // atan2 gives ±π when y is 0 and x is −0, so the origin gets its phase of 0 explicitly.
        phase[i] = (xi == T(0) && yi == T(0)) ? T(0) : std::atan2(yi, xi);
        magnitude[i] = std::sqrt(yi * yi + xi * xi);
    }
}

// The array route reads x and y twice, so a magnitude stored over one of them would spoil the
// arctangent's input; that case goes element by element.
template <typename T>
void cartToPolar(T const* x, T const* y, T* magnitude, T* phase, unsigned int n)
{
    if (magnitude == x || magnitude == y)
    {
        cartToPolarEach(x, y, magnitude, phase, n);
        return;
    }
    vQVL_vDist(x, y, magnitude, n);
    vQVL_vAtan2(y, x, phase, n);
}

// Mapping 0 to 10 onto 20 to 40 gives k = 2, so 5 becomes 30. Descending ranges work through a
// negative k, but the source ends must differ because k divides by their distance.
template <typename T>
void scale(T const* x, QVLRange<T> source, T* out, QVLRange<T> target, unsigned int n)
{
    vQVL_vsAdd(x, -source.first, out, n);
    T const k = (target.second - target.first) / (source.second - source.first);
    vQVL_vsMulsAdd(out, k, target.first, out, n);
}

// out holds r, then r^(2·order), then the response. For low-pass at order 2 and twice the cutoff
// that is 2, 16, then 1/√17 ≈ 0.243; at the cutoff r = 1 gives 1/√2.
template <typename T>
void butterworthResp(T cutoff, T order, bool highPass, T const* f, T* out, unsigned int n)
{
    if (highPass)
        vQVL_svDiv(cutoff, f, out, n);
    else
        vQVL_vsMul(f, T(1) / cutoff, out, n);
    constantPow(out, order * T(2), out, n);
    vQVL_vsAdd(out, T(1), out, n);
    vQVL_vInvSqrt(out, out, n);
}

// Half the order makes the inner power r^order, and squaring removes the root, so the response at
// the cutoff is 0.5 instead of 1/√2.
template <typename T>
void linkwitzRileyResp(T cutoff, T order, bool highPass, T const* f, T* out, unsigned int n)
{
    butterworthResp(cutoff, order * T(0.5), highPass, f, out, n);
    vQVL_vSq(out, n);
}

// With t0 = 1, a0 = 2 and x = 3, scratch goes 3, −3, −1, x becomes 2, then 0, and scratch ends at
// −1. a0 is copied first because *amount changes midway.
template <typename T>
void wrapGreaterThan(T* x, T* threshold, T* amount, T* scratch, unsigned int n)
{
    T const t0 = *threshold;
    T const a0 = *amount;
    vQVL_vsMax(x, t0, scratch, n);
    vQVL_vNeg(scratch, scratch, n);
    vQVL_vsAdd(scratch, a0, scratch, n);
    vQVL_vAdd(x, scratch, x, n);
    *amount = -a0;
    // Removes the a0 that came in through scratch; the next line needs x in this final form.
    vQVL_vsAdd(x, -a0, x, n);
    vQVL_vAdd(x, scratch, scratch, n);
}

} // namespace

// Levels, logarithms and exponentials.

void vQVL_vAmpToDecibels(float const* x, float* out, unsigned int n)
{
    // log10(x) is ln x / ln 10, so one factor of 20 / ln 10 ≈ 8.686 gives decibels: x = 10 gives
    // 2.3026, then 20.
    vQVL_vLog(x, out, n);
    vQVL_vsMul(out, as<float>(kDecibelsPerNeper), out, n);
}

void vQVL_vAmpToDecibels(double const* x, double* out, unsigned int n)
{
    vQVL_vLog(x, out, n);
    vQVL_vsMul(out, kDecibelsPerNeper, out, n);
}

void vQVL_vDecibelsToAmp(float const* x, float* out, unsigned int n) { scaledExp(x, as<float>(kNepersPerDecibel), out, n); }
void vQVL_vDecibelsToAmp(double const* x, double* out, unsigned int n) { scaledExp(x, kNepersPerDecibel, out, n); }

void vQVL_vLog2(float const* x, float* out, unsigned int n)
{
    vQVL_vLog(x, out, n);
    vQVL_vsDiv(out, as<float>(kLn2), out, n);
}

void vQVL_vLog2(double const* x, double* out, unsigned int n)
{
    vQVL_vLog(x, out, n);
    vQVL_vsDiv(out, kLn2, out, n);
}

void vQVL_vExp2(float const* x, float* out, unsigned int n) { scaledExp(x, as<float>(kLn2), out, n); }
void vQVL_vExp2(double const* x, double* out, unsigned int n) { scaledExp(x, kLn2, out, n); }
// ln(base) is taken once per call, and a negative base makes the whole output NaN.
void vQVL_vExpConstBase(float base, float const* x, float* out, unsigned int n) { scaledExp(x, std::log(base), out, n); }
void vQVL_vExpConstBase(double base, double const* x, double* out, unsigned int n) { scaledExp(x, std::log(base), out, n); }
void vQVL_vRad2Deg(float const* x, float* out, unsigned int n) { vQVL_vsMul(x, as<float>(kDegreesPerRadian), out, n); }
void vQVL_vRad2Deg(double const* x, double* out, unsigned int n) { vQVL_vsMul(x, kDegreesPerRadian, out, n); }
void vQVL_vConstantPow(float const* x, float p, float* out, unsigned int n) { constantPow(x, p, out, n); }
void vQVL_vConstantPow(double const* x, double p, double* out, unsigned int n) { constantPow(x, p, out, n); }

// Waveforms and shaping.

void vQVL_vWaveshapeAtan(double const* x, double limit, double* out, unsigned int n) { waveshapeAtan(x, limit, out, n); }
void vQVL_vSincD(float* x, float* out, unsigned int n) { sincD(x, out, n); }
void vQVL_vSincD(double* x, double* out, unsigned int n) { sincD(x, out, n); }
void vQVL_vSineNorm(float const* x, float* out, unsigned int n) { sineNorm(x, out, n); }
void vQVL_vSineNorm(double const* x, double* out, unsigned int n) { sineNorm(x, out, n); }
void vQVL_vSquareNorm(float* phase, float* out, unsigned int n) { squareNorm<float>(phase, out, n); }
void vQVL_vSquareNorm(double* phase, double* out, unsigned int n) { squareNorm<double>(phase, out, n); }
void vQVL_vSquareNormBiased(float* phase, float* out, float* exponent, unsigned int n) { squareNormBiased<float>(phase, out, exponent, n); }
void vQVL_vSquareNormBiased(double* phase, double* out, double* exponent, unsigned int n) { squareNormBiased<double>(phase, out, exponent, n); }
void vQVL_vClipMirror(float const* x, float* out, unsigned int n) { clipMirror(x, out, n); }
void vQVL_vClipMirror(double const* x, double* out, unsigned int n) { clipMirror(x, out, n); }
void vQVL_vClipWrapII(float const* x, float* out, unsigned int n) { clipWrapII(x, out, n); }
void vQVL_vClipWrapII(double const* x, double* out, unsigned int n) { clipWrapII(x, out, n); }
void vQVL_vPhaseWrap(float const* x, float period, float* out, unsigned int n) { phaseWrap(x, period, out, n); }
void vQVL_vPhaseWrap(double const* x, double period, double* out, unsigned int n) { phaseWrap(x, period, out, n); }
void vQVL_vConstantMod(float const* x, float period, float* out, unsigned int n) { phaseWrap(x, period, out, n); }
void vQVL_vConstantMod(double const* x, double period, double* out, unsigned int n) { phaseWrap(x, period, out, n); }

// Complex, polar and Cartesian values.

void vQVL_vExpComplex(float const* re, float const* im, float* magnitude, float* realOut, float* imagOut, unsigned int n)
{
    expComplex(re, im, magnitude, realOut, imagOut, n);
}

void vQVL_vExpComplex(double const* re, double const* im, double* magnitude, double* realOut, double* imagOut, unsigned int n)
{
    expComplex(re, im, magnitude, realOut, imagOut, n);
}

void vQVL_vPolarToCart(float const* magnitude, float const* phase, float* x, float* y, unsigned int n) { polarToCart(magnitude, phase, x, y, n); }
void vQVL_vPolarToCart(double const* magnitude, double const* phase, double* x, double* y, unsigned int n) { polarToCart(magnitude, phase, x, y, n); }
void vQVL_vRect(float const* magnitude, float const* phase, float* x, float* y, unsigned int n) { polarToCart(magnitude, phase, x, y, n); }
void vQVL_vRect(double const* magnitude, double const* phase, double* x, double* y, unsigned int n) { polarToCart(magnitude, phase, x, y, n); }
void vQVL_vRectFast(float const* magnitude, float const* phase, float* x, float* y, unsigned int n) { polarToCart(magnitude, phase, x, y, n); }
void vQVL_vCartToPolar(float const* x, float const* y, float* magnitude, float* phase, unsigned int n) { cartToPolar(x, y, magnitude, phase, n); }
void vQVL_vCartToPolar(double const* x, double const* y, double* magnitude, double* phase, unsigned int n) { cartToPolar(x, y, magnitude, phase, n); }
void vQVL_vCartToPolarFast(float const* x, float const* y, float* magnitude, float* phase, unsigned int n) { cartToPolar(x, y, magnitude, phase, n); }

// Scaling and filter responses.

void vQVL_vScale(float const* x, QVLRange<float> source, float* out, QVLRange<float> target, unsigned int n) { scale(x, source, out, target, n); }
void vQVL_vScale(double const* x, QVLRange<double> source, double* out, QVLRange<double> target, unsigned int n) { scale(x, source, out, target, n); }

void vQVL_vButterworthResp(float cutoff, float order, bool highPass, float const* f, float* out, unsigned int n)
{
    butterworthResp(cutoff, order, highPass, f, out, n);
}

void vQVL_vButterworthResp(double cutoff, double order, bool highPass, double const* f, double* out, unsigned int n)
{
    butterworthResp(cutoff, order, highPass, f, out, n);
}

void vQVL_vLinkwitzRileyResp(float cutoff, float order, bool highPass, float const* f, float* out, unsigned int n)
{
    linkwitzRileyResp(cutoff, order, highPass, f, out, n);
}

void vQVL_vLinkwitzRileyResp(double cutoff, double order, bool highPass, double const* f, double* out, unsigned int n)
{
    linkwitzRileyResp(cutoff, order, highPass, f, out, n);
}

void vQVL_vWrapGreaterThan(float* x, float* threshold, float* amount, float* scratch, unsigned int n) { wrapGreaterThan(x, threshold, amount, scratch, n); }
void vQVL_vWrapGreaterThan(double* x, double* threshold, double* amount, double* scratch, unsigned int n) { wrapGreaterThan(x, threshold, amount, scratch, n); }
