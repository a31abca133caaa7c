/*
 * Offers Fourier transforms through free functions that forward to an FftPlans object. A caller
 * creates a setup, passes it to transforms of the matching precision and finally destroys it. Two
 * templates choose between forward and inverse for the real and complex families, while the
 * functions on pairs call the plan directly. In-place forms pass the same vector and stride as
 * input and output.
 */
#include "platform/vdsp/Fft.h"

#include "platform/vdsp/FftPlans.h"

namespace vdsp
{
namespace
{

// T is deduced from setup alone, because the nested Split type cannot take part in deduction. Any
// direction other than kInverse runs the forward transform.
template <typename T>
void realTransform(FftPlans<T>* setup, typename FftPlans<T>::Split const* a, Stride ia,
                   typename FftPlans<T>::Split const* c, Stride ic, Length log2n, FFTDirection direction) noexcept
{
    if (direction == kInverse)
        setup->realInverse(log2n, *a, ia, *c, ic);
    else
        setup->realForward(log2n, *a, ia, *c, ic);
}

// The direction is reduced to a flag that is true only for kInverse, so here too any other value
// means forward.
template <typename T>
void complexTransform(FftPlans<T>* setup, typename FftPlans<T>::Split const* a, Stride ia,
                      typename FftPlans<T>::Split const* c, Stride ic, Length log2n, FFTDirection direction) noexcept
{
    setup->complexTransform(log2n, *a, ia, *c, ic, direction == kInverse);
}

} // namespace

// Radices other than kRadix2 yield null without building a plan. Callers must check the result,
// because the transforms call through the setup without testing it. The caller owns the setup and
// releases it with destroy_fftsetup.
FFTSetup create_fftsetup(Length log2n, FFTRadix radix) noexcept
{
    return radix == kRadix2 ? FftPlans<float>::create(log2n) : nullptr;
}

FFTSetupD create_fftsetupD(Length log2n, FFTRadix radix) noexcept
{
    return radix == kRadix2 ? FftPlans<double>::create(log2n) : nullptr;
}

// Deleting null does nothing, so the result of a failed creation can be passed here. The setup
// must not be in use by a transform at this point, nor be used afterwards.
void destroy_fftsetup(FFTSetup setup) noexcept
{
    delete setup;
}

// Setups from create_fftsetupD belong here, since the two setup types point to different plan
// classes.
void destroy_fftsetupD(FFTSetupD setup) noexcept
{
    delete setup;
}

// The input is overwritten: c serves as both source and destination, with one stride for both.
void fft_zrip(FFTSetup setup, SplitComplex const* c, Stride ic, Length log2n, FFTDirection direction) noexcept
{
    realTransform(setup, c, ic, c, ic, log2n, direction);
}

void fft_zripD(FFTSetupD setup, SplitComplexD const* c, Stride ic, Length log2n, FFTDirection direction) noexcept
{
    realTransform(setup, c, ic, c, ic, log2n, direction);
}

// The unnamed parameter is a buffer argument that is accepted and ignored, so this call does the
// same work as fft_zrip and the buffer's contents are left untouched.
void fft_zript(FFTSetup setup, SplitComplex const* c, Stride ic, SplitComplex const*, Length log2n, FFTDirection direction) noexcept
{
    realTransform(setup, c, ic, c, ic, log2n, direction);
}

void fft_zriptD(FFTSetupD setup, SplitComplexD const* c, Stride ic, SplitComplexD const*, Length log2n, FFTDirection direction) noexcept
{
    realTransform(setup, c, ic, c, ic, log2n, direction);
}

// Source and destination have separate strides, so a spaced input can be written to a contiguous
// output.
void fft_zrop(FFTSetup setup, SplitComplex const* a, Stride ia, SplitComplex const* c, Stride ic, Length log2n, FFTDirection direction) noexcept
{
    realTransform(setup, a, ia, c, ic, log2n, direction);
}

void fft_zropD(FFTSetupD setup, SplitComplexD const* a, Stride ia, SplitComplexD const* c, Stride ic, Length log2n, FFTDirection direction) noexcept
{
    realTransform(setup, a, ia, c, ic, log2n, direction);
}

// As in fft_zript, the extra split vector is ignored, and the result is that of fft_zrop.
void fft_zropt(FFTSetup setup, SplitComplex const* a, Stride ia, SplitComplex const* c, Stride ic, SplitComplex const*, Length log2n, FFTDirection direction) noexcept
{
    realTransform(setup, a, ia, c, ic, log2n, direction);
}

void fft_zroptD(FFTSetupD setup, SplitComplexD const* a, Stride ia, SplitComplexD const* c, Stride ic, SplitComplexD const*, Length log2n, FFTDirection direction) noexcept
{
    realTransform(setup, a, ia, c, ic, log2n, direction);
}

// Forward only, which is why there is no direction argument. The signal is one plain array rather
// than a split vector, the scale goes to the plan along with the data, and no strides can be
// given.
void fft_zript_pairs(FFTSetup setup, float const* signal, SplitComplex const* c, Length log2n, float scale) noexcept
{
    setup->realForwardFromPairs(log2n, signal, *c, scale);
}

void fft_zriptD_pairs(FFTSetupD setup, double const* signal, SplitComplexD const* c, Length log2n, double scale) noexcept
{
    setup->realForwardFromPairs(log2n, signal, *c, scale);
}

// The inverse counterpart of fft_zript_pairs: it goes from a split vector to a plain array. It
// takes no scale, so a caller who wants one must apply it separately.
void fft_zropt_pairs(FFTSetup setup, SplitComplex const* a, float* signal, Length log2n) noexcept
{
    setup->realInverseToPairs(log2n, *a, signal);
}

void fft_zroptD_pairs(FFTSetupD setup, SplitComplexD const* a, double* signal, Length log2n) noexcept
{
    setup->realInverseToPairs(log2n, *a, signal);
}

// Unlike fft_zrip, this goes to the plan's complex transform, so the two are not interchangeable
// on the same data.
void fft_zip(FFTSetup setup, SplitComplex const* c, Stride ic, Length log2n, FFTDirection direction) noexcept
{
    complexTransform(setup, c, ic, c, ic, log2n, direction);
}

void fft_zipD(FFTSetupD setup, SplitComplexD const* c, Stride ic, Length log2n, FFTDirection direction) noexcept
{
    complexTransform(setup, c, ic, c, ic, log2n, direction);
}

void fft_zipt(FFTSetup setup, SplitComplex const* c, Stride ic, SplitComplex const*, Length log2n, FFTDirection direction) noexcept
{
    complexTransform(setup, c, ic, c, ic, log2n, direction);
}

void fft_ziptD(FFTSetupD setup, SplitComplexD const* c, Stride ic, SplitComplexD const*, Length log2n, FFTDirection direction) noexcept
{
    complexTransform(setup, c, ic, c, ic, log2n, direction);
}

// The out-of-place complex form; input and output are described separately, and the plan receives
// both.
void fft_zop(FFTSetup setup, SplitComplex const* a, Stride ia, SplitComplex const* c, Stride ic, Length log2n, FFTDirection direction) noexcept
{
    complexTransform(setup, a, ia, c, ic, log2n, direction);
}

void fft_zopD(FFTSetupD setup, SplitComplexD const* a, Stride ia, SplitComplexD const* c, Stride ic, Length log2n, FFTDirection direction) noexcept
{
    complexTransform(setup, a, ia, c, ic, log2n, direction);
}

void fft_zopt(FFTSetup setup, SplitComplex const* a, Stride ia, SplitComplex const* c, Stride ic, SplitComplex const*, Length log2n, FFTDirection direction) noexcept
{
    complexTransform(setup, a, ia, c, ic, log2n, direction);
}

// The buffer argument is ignored here as well, so the outcome matches fft_zopD.
void fft_zoptD(FFTSetupD setup, SplitComplexD const* a, Stride ia, SplitComplexD const* c, Stride ic, SplitComplexD const*, Length log2n, FFTDirection direction) noexcept
{
    complexTransform(setup, a, ia, c, ic, log2n, direction);
}

} // namespace vdsp
