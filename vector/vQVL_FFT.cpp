/*
 * Runs forward and inverse Fourier transforms of real and complex signals through the platform's
 * vDSP routines. Overloads by sample type choose the float or double call, and the templates above
 * them handle packing and scaling. A real signal passes through the object's mSplit as half as
 * many complex pairs, while complex data goes straight between the caller's arrays; both use mTemp
 * as workspace. Calls on one object therefore overwrite shared buffers and must not run at the
 * same time. The method called decides whether the factor 1/N is applied.
 */
#include "vector/vQVL_FFT.h"

#include "vector/vQVL_vsMul.h"

#include "platform/vdsp/ComplexLayout.h"

namespace vQVL_FFT
{
namespace
{

// The platform calls by sample type. A real signal of n samples is viewed as
// n/2 interleaved complex pairs (stride 2 in scalars), which splits it even/odd.

void splitEvenOdd(float const* in, vdsp::SplitComplex* z, unsigned int pairs)
{
    // The stride of 2 counts scalars and the 1 counts split elements: {1, 2, 3, 4} with two pairs
    // becomes realp {1, 3} and imagp {2, 4}.
    vdsp::ctoz(reinterpret_cast<vdsp::Complex const*>(in), 2, z, 1, pairs);
}

void splitEvenOdd(double const* in, vdsp::SplitComplexD* z, unsigned int pairs)
{
    vdsp::ctozD(reinterpret_cast<vdsp::ComplexD const*>(in), 2, z, 1, pairs);
}

void joinEvenOdd(vdsp::SplitComplex const* z, float* out, unsigned int pairs)
{
    vdsp::ztoc(z, 1, reinterpret_cast<vdsp::Complex*>(out), 2, pairs);
}

void joinEvenOdd(vdsp::SplitComplexD const* z, double* out, unsigned int pairs)
{
    vdsp::ztocD(z, 1, reinterpret_cast<vdsp::ComplexD*>(out), 2, pairs);
}

void realForwardInPlace(vdsp::FFTSetup setup, vdsp::SplitComplex* z, vdsp::SplitComplex* temp, unsigned int log2n)
{
    // log2n belongs to the real length, although z holds half as many pairs. The result is packed:
    // realp[0] is the zero-frequency bin and imagp[0] the Nyquist bin, both purely real, so n/2
    // pairs hold the whole spectrum.
    vdsp::fft_zript(setup, z, 1, temp, log2n, vdsp::kForward);
}

void realForwardInPlace(vdsp::FFTSetupD setup, vdsp::SplitComplexD* z, vdsp::SplitComplexD* temp, unsigned int log2n)
{
    vdsp::fft_zriptD(setup, z, 1, temp, log2n, vdsp::kForward);
}

void realInverse(vdsp::FFTSetup setup, vdsp::SplitComplex const* in, vdsp::SplitComplex* out, vdsp::SplitComplex* temp, unsigned int log2n)
{
    // Expects the same packed layout as the forward transform delivers. Working out of place keeps
    // the caller's spectrum intact.
    vdsp::fft_zropt(setup, in, 1, out, 1, temp, log2n, vdsp::kInverse);
}

void realInverse(vdsp::FFTSetupD setup, vdsp::SplitComplexD const* in, vdsp::SplitComplexD* out, vdsp::SplitComplexD* temp, unsigned int log2n)
{
    vdsp::fft_zroptD(setup, in, 1, out, 1, temp, log2n, vdsp::kInverse);
}

// Unscaled in both directions, so a forward and an inverse pass together multiply the signal by
// its length.
void complexTransform(vdsp::FFTSetup setup, vdsp::SplitComplex const* in, vdsp::SplitComplex const* out, vdsp::SplitComplex* temp,
                      unsigned int log2n, vdsp::FFTDirection direction)
{
    vdsp::fft_zopt(setup, in, 1, out, 1, temp, log2n, direction);
}

void complexTransform(vdsp::FFTSetupD setup, vdsp::SplitComplexD const* in, vdsp::SplitComplexD const* out, vdsp::SplitComplexD* temp,
                      unsigned int log2n, vdsp::FFTDirection direction)
{
    vdsp::fft_zoptD(setup, in, 1, out, 1, temp, log2n, direction);
}

/** The platform's descriptors hold mutable pointers; inputs are only read through them. */
template <typename T>
typename detail::PlatformTypes<T>::Split splitView(T const* re, T const* im)
{
    return { const_cast<T*>(re), const_cast<T*>(im) };
}

template <typename T>
void scale(T* values, T factor, unsigned int count)
{
    vQVL_vsMul(values, factor, values, count);
}

template <typename T>
T reciprocal(unsigned int n)
{
    return T(1) / static_cast<T>(n);
}

// The two views are only descriptors on the stack, so no samples are copied and the platform
// writes directly into outRe and outIm.
template <DataType Kind, typename T>
void complexExecute(FFTData<Kind, T>& data, T const* inRe, T const* inIm, T* outRe, T* outIm, vdsp::FFTDirection direction)
{
    auto in = splitView(inRe, inIm);
    auto out = splitView(outRe, outIm);
    complexTransform(data.mSetup, &in, &out, &data.mTemp, data.mLog2N, direction);
}

template <typename T>
void scaleSplit(T* re, T* im, T factor, unsigned int count)
{
    scale(re, factor, count);
    scale(im, factor, count);
}

} // namespace

// The platform's real forward transform gives 2·X; halving it yields the DFT.
template <typename T>
void Fwd_RtoC_execute(FFTData<kReal, T>* data, T const* in, T* re, T* im)
{
    unsigned int half = data->mN / 2;
    splitEvenOdd(in, &data->mSplit, half);
    realForwardInPlace(data->mSetup, &data->mSplit, &data->mTemp, data->mLog2N);
    // Index 0 is halved like the rest, since both packed bins are doubled too. For {1, 2, 3, 4}
    // the platform leaves realp {20, −4} and imagp {−4, 4}, giving re {10, −2} and im {−2, 2}.
    vQVL_vsMul(data->mSplit.realp, T(0.5), re, half);
    vQVL_vsMul(data->mSplit.imagp, T(0.5), im, half);
}

// Takes the packed layout that Fwd_RtoC_execute writes and returns the signal times mN: re {10,
// −2} with im {−2, 2} gives {4, 8, 12, 16} for the signal {1, 2, 3, 4}.
template <typename T>
void Inv_CtoR_execute(FFTData<kReal, T>* data, T const* re, T const* im, T* out)
{
    auto in = splitView(re, im);
    realInverse(data->mSetup, &in, &data->mSplit, &data->mTemp, data->mLog2N);
    joinEvenOdd(&data->mSplit, out, data->mN / 2);
}

template <typename T>
Fwd_RtoC<T>::Fwd_RtoC(unsigned int n) : mFFTData(std::make_unique<FFTData<kReal, T>>(n))
{
}

template <typename T>
void Fwd_RtoC<T>::execute(T const* in, T* re, T* im)
{
    Fwd_RtoC_execute(mFFTData.get(), in, re, im);
}

template <typename T>
void Fwd_RtoC<T>::executeRaw(T const* in, T* re, T* im)
{
    Fwd_RtoC_execute(mFFTData.get(), in, re, im);
}

// Divides by mN, so the inverse must then add no factor, as its executeTrue does. Packing leaves
// mN / 2 values in each array to scale.
template <typename T>
void Fwd_RtoC<T>::executeTrue(T const* in, T* re, T* im)
{
    Fwd_RtoC_execute(mFFTData.get(), in, re, im);
    scaleSplit(re, im, getScale(kScaleForward), mFFTData->mN / 2);
}

// Leaves the packed spectrum in mSplit at the platform's 2·X, because the halving happens in
// Fwd_RtoC_execute. The next transform on this object overwrites it.
template <typename T>
void Fwd_RtoC<T>::execute(T const* in)
{
    auto& data = *mFFTData;
    splitEvenOdd(in, &data.mSplit, data.mN / 2);
    realForwardInPlace(data.mSetup, &data.mSplit, &data.mTemp, data.mLog2N);
}

// The argument tells which direction carries 1/N. With kScaleInverse the forward side gets 1 and
// the inverse classes return 1/N, so the product over a round trip is 1/N either way.
template <typename T>
T Fwd_RtoC<T>::getScale(Scaling s) const
{
    return s == kScaleInverse ? T(1) : reciprocal<T>(mFFTData->mN);
}

template <typename T>
Fwd_CtoC<T>::Fwd_CtoC(unsigned int n) : mFFTData(std::make_unique<FFTData<kComplex, T>>(n))
{
}

template <typename T>
void Fwd_CtoC<T>::execute(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexExecute(*mFFTData, inRe, inIm, outRe, outIm, vdsp::kForward);
}

template <typename T>
void Fwd_CtoC<T>::executeRaw(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexExecute(*mFFTData, inRe, inIm, outRe, outIm, vdsp::kForward);
}

template <typename T>
void Fwd_CtoC<T>::executeTrue(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexExecute(*mFFTData, inRe, inIm, outRe, outIm, vdsp::kForward);
    scaleSplit(outRe, outIm, getScale(kScaleForward), mFFTData->mN);
}

template <typename T>
T Fwd_CtoC<T>::getScale(Scaling s) const
{
    return s == kScaleInverse ? T(1) : reciprocal<T>(mFFTData->mN);
}

template <typename T>
Inv_CtoC<T>::Inv_CtoC(unsigned int n) : mFFTData(std::make_unique<FFTData<kComplex, T>>(n))
{
}

// Undoes Fwd_CtoC::execute: four ones transform to a first bin of 4, the raw inverse gives 4
// everywhere, and the factor 1/4 restores the ones.
template <typename T>
void Inv_CtoC<T>::execute(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexExecute(*mFFTData, inRe, inIm, outRe, outIm, vdsp::kInverse);
    scaleSplit(outRe, outIm, getScale(kScaleInverse), mFFTData->mN);
}

template <typename T>
void Inv_CtoC<T>::executeRaw(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexExecute(*mFFTData, inRe, inIm, outRe, outIm, vdsp::kInverse);
}

// The factor here is 1, which suits a spectrum already divided by mN in Fwd_CtoC::executeTrue.
template <typename T>
void Inv_CtoC<T>::executeTrue(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexExecute(*mFFTData, inRe, inIm, outRe, outIm, vdsp::kInverse);
    scaleSplit(outRe, outIm, getScale(kScaleForward), mFFTData->mN);
}

template <typename T>
T Inv_CtoC<T>::getScale(Scaling s) const
{
    return s == kScaleInverse ? reciprocal<T>(mFFTData->mN) : T(1);
}

template <typename T>
Inv_CtoR<T>::Inv_CtoR(unsigned int n) : mFFTData(std::make_unique<FFTData<kReal, T>>(n))
{
}

template <typename T>
void Inv_CtoR<T>::execute(T const* re, T const* im, T* out)
{
    Inv_CtoR_execute(mFFTData.get(), re, im, out);
    // The output is real again, so all mN samples are scaled, not mN / 2 pairs.
    scale(out, getScale(kScaleInverse), mFFTData->mN);
}

template <typename T>
void Inv_CtoR<T>::executeRaw(T const* re, T const* im, T* out)
{
    Inv_CtoR_execute(mFFTData.get(), re, im, out);
}

template <typename T>
void Inv_CtoR<T>::executeTrue(T const* re, T const* im, T* out)
{
    Inv_CtoR_execute(mFFTData.get(), re, im, out);
    scale(out, getScale(kScaleForward), mFFTData->mN);
}

template <typename T>
void Inv_CtoR<T>::execute(T const*, T*)
{
}

template <typename T>
T Inv_CtoR<T>::getScale(Scaling s) const
{
    return s == kScaleInverse ? reciprocal<T>(mFFTData->mN) : T(1);
}

// The template bodies live in this source file, so other translation units can link only to the
// sample types instantiated here.
template void Fwd_RtoC_execute(FFTData<kReal, float>*, float const*, float*, float*);
template void Fwd_RtoC_execute(FFTData<kReal, double>*, double const*, double*, double*);
template void Inv_CtoR_execute(FFTData<kReal, float>*, float const*, float const*, float*);
template void Inv_CtoR_execute(FFTData<kReal, double>*, double const*, double const*, double*);

template class Fwd_RtoC<float>;
template class Fwd_RtoC<double>;
template class Fwd_CtoC<float>;
template class Fwd_CtoC<double>;
template class Inv_CtoC<float>;
template class Inv_CtoC<double>;
template class Inv_CtoR<float>;
template class Inv_CtoR<double>;

} // namespace vQVL_FFT
