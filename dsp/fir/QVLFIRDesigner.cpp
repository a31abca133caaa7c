#include "dsp/fir/QVLFIRDesigner.h"

#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"
#include "vector/vQVL_Platform.h"
#include "vector/vQVL_FFT.h"
#include "platform/vdsp/Fft.h"
#include "vector/QVLMathConstants.h"

#include <stdexcept>

namespace
{

// ln(10)/20 turns decibels into the natural logarithm of the amplitude. The
// linear-phase path uses the value one unit in the last place below it.
constexpr double kDecibelsToLogLinear = QVLMath::kNepersPerDecibel;
constexpr double kDecibelsToLogMinimum = QVLMath::kNepersPerDecibelQuotient;

/** Smallest power of two not below length; 0 for 0 and above 2^31. */
unsigned int fftSizeFor(unsigned int length)
{
    if (length == 0 || length > (1u << 31))
        return 0;
    unsigned int n = 1;
    while (n < length)
        n <<= 1;
    return n;
}

unsigned int checkedFFTSize(unsigned int length)
{
    unsigned int n = fftSizeFor(length);
    if (length < 2 || n == 0)
        throw std::invalid_argument("QVLFIRDesigner: length must be from 2 to 2^31");
    return n;
}

} // namespace

QVLFIRDesigner::QVLFIRDesigner(const double* sampleRate, unsigned int length, bool linearPhase)
    : mLinearPhase(linearPhase),
      mFFTSize(checkedFFTSize(length)),
      mHalfSize(mFFTSize / 2),
      mSampleRate(sampleRate != nullptr ? *sampleRate : 0.0),
      response(mFFTSize, true),
      mImag(mFFTSize, true),
      mMinRe(linearPhase ? 0 : mFFTSize, true),
      mMinIm(linearPhase ? 0 : mFFTSize, true),
      mTransforms(std::make_unique<vQVL_FFT::FFTData<vQVL_FFT::kReal, double>>(mFFTSize))
{
}

void QVLFIRDesigner::complexTransform(QVLArray<double> const& inRe, QVLArray<double> const& inIm, QVLArray<double>& outRe,
                                      QVLArray<double>& outIm, bool inverse) noexcept
{
    // The platform's descriptors hold mutable pointers; the input is only read through them.
    vdsp::SplitComplexD const in{const_cast<double*>(inRe.data()), const_cast<double*>(inIm.data())};
    vdsp::SplitComplexD const out{outRe.data(), outIm.data()};
    vdsp::fft_zoptD(mTransforms->mSetup, &in, 1, &out, 1, &mTransforms->mTemp, mTransforms->mLog2N,
                    inverse ? vdsp::kInverse : vdsp::kForward);
}

void QVLFIRDesigner::design(double* out, bool decibels)
{
    // Each inverse leaves rounding noise in the imaginary part; clearing it
    // makes a design independent of the ones before.
    mImag.clear();
    if (mLinearPhase)
        designLinearPhase(out, decibels);
    else
        designMinimumPhase(out, decibels);
}

// Extends the N/2 supplied bins to a real, even spectrum of N bins:
// response[N − k] = response[k], and the Nyquist bin repeats the last bin.
void QVLFIRDesigner::mirrorSpectrum()
{
    double* r = response.data();
    unsigned int upper = mHalfSize - 1;
    vQVL_vCopy(r + 1, r + mHalfSize + 1, upper);
    vQVL_vReverse(r + mHalfSize + 1, upper);
    r[mHalfSize] = r[mHalfSize - 1];
}

// x[n] = (1/N) Σ X[k]·e^(+2πjkn/N) on (response, imaginary work array), in place.
void QVLFIRDesigner::inverseInPlace()
{
    complexTransform(response, mImag, response, mImag, true);
    double scale = 1.0 / static_cast<double>(mFFTSize);
    vQVL_currentSIMD->vsMul(response.data(), scale, response.data(), mFFTSize);
    vQVL_currentSIMD->vsMul(mImag.data(), scale, mImag.data(), mFFTSize);
}

void QVLFIRDesigner::designLinearPhase(double* out, bool decibels)
{
    if (decibels)
    {
        vQVL_currentSIMD->vsMul(response.data(), kDecibelsToLogLinear, response.data(), mHalfSize);
        vQVL_vExp(response.data(), response.data(), mHalfSize);
    }
    mirrorSpectrum();
    inverseInPlace();
    // The zero-phase response is centred on tap N/2.
    vQVL_vCopy(response.data() + mHalfSize, out, mHalfSize);
    vQVL_vCopy(response.data(), out + mHalfSize, mHalfSize);
}

// The real cepstrum method: fold the cepstrum of the log magnitude onto
// positive quefrencies, transform back and exponentiate.
void QVLFIRDesigner::designMinimumPhase(double* out, bool decibels)
{
    if (decibels)
        vQVL_currentSIMD->vsMul(response.data(), kDecibelsToLogMinimum, response.data(), mHalfSize);
    else
        vQVL_vLog(response.data(), response.data(), mHalfSize);
    mirrorSpectrum();
    inverseInPlace();
    foldCepstrum();
    complexTransform(response, mImag, mMinRe, mMinIm, false);
    exponentiate();
    // The packed half spectrum keeps the Nyquist bin's real part in element 0 of the imaginary part.
    mMinIm[0] = mMinRe[mHalfSize];
    vQVL_FFT::Inv_CtoR_execute(mTransforms.get(), mMinRe.data(), mMinIm.data(), out);
    vQVL_currentSIMD->vsMul(out, 1.0 / static_cast<double>(mFFTSize), out, mFFTSize);
}

// c[0] stays, c[1 … N/2 − 1] double, c[N/2 … N − 1] become 0.
void QVLFIRDesigner::foldCepstrum()
{
    mMinRe.clear();
    mMinIm.clear();
    double* c = response.data();
    vQVL_currentSIMD->vsMul(c + 1, 2.0, c + 1, mHalfSize - 1);
    vQVL_vClr(c + mHalfSize, mHalfSize);
}

// (re, im) = exp(re)·(cos im, sin im) over all N bins.
void QVLFIRDesigner::exponentiate()
{
    vQVL_vExp(mMinRe.data(), response.data(), mFFTSize);
    vQVL_vSinCos(mMinIm.data(), mMinIm.data(), mMinRe.data(), mFFTSize);
    vQVL_currentSIMD->vMul(response.data(), mMinRe.data(), mFFTSize);
    vQVL_currentSIMD->vMul(response.data(), mMinIm.data(), mFFTSize);
}
