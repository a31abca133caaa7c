#pragma once

#include "platform/vdsp/VdspTypes.h"

/**
    Radix-2 FFT routines over split-complex data, on FFTW (any thread).

    A set-up is made once for a largest size of 2^log2n points and then serves
    transforms of that size and every smaller power of two. Making and
    destroying set-ups may happen on several threads at once; running a
    transform never allocates or locks. One set-up keeps its own work buffers,
    so it runs one transform at a time; give each thread its own set-up.

    Real transforms take a real signal of n = 2^log2n samples held even/odd in
    a split vector of n/2 elements (realp[m] = x[2m], imagp[m] = x[2m + 1])
    and produce the packed half spectrum: realp[0] = DC, imagp[0] = Nyquist,
    realp[k] and imagp[k] the real and imaginary parts of bin k for
    0 < k < n/2. Directions and scalings, with X[k] = Σ x[j]·e^(−2πi·jk/n):
      real forward:    the packed half spectrum of 2·X
      real inverse:    y[j] = Σ over all n bins Y[k]·e^(+2πi·jk/n), bins above
                       n/2 taken as the conjugates of those below, stored
                       even/odd; so the inverse of the forward result is 2n·x
      complex forward: X
      complex inverse: Σ X[k]·e^(+2πi·jk/n), unnormalised
    Strides count elements of the split arrays. The buffer argument of the
    *t forms is accepted for callers that carry one; the set-up's own
    buffers serve instead. Every transform may run in place or out of place.
*/
namespace vdsp
{

template <typename T>
class FftPlans;

/** A set-up for float transforms; null when creation failed. */
using FFTSetup = FftPlans<float>*;
/** A set-up for double transforms; null when creation failed. */
using FFTSetupD = FftPlans<double>*;

using FFTRadix = int;
constexpr FFTRadix kRadix2 = 0;

using FFTDirection = int;
constexpr FFTDirection kForward = +1;
constexpr FFTDirection kInverse = -1;

/** Plans every transform of up to 2^log2n points. Null for a radix other than 2, log2n above 30 or lack of memory. */
FFTSetup create_fftsetup(Length log2n, FFTRadix radix) noexcept;
FFTSetupD create_fftsetupD(Length log2n, FFTRadix radix) noexcept;

/** Releases a set-up; null is allowed. */
void destroy_fftsetup(FFTSetup setup) noexcept;
void destroy_fftsetupD(FFTSetupD setup) noexcept;

/** Real transform in place. log2n must not exceed the set-up's; log2n = 0 does nothing. */
void fft_zrip(FFTSetup setup, SplitComplex const* c, Stride ic, Length log2n, FFTDirection direction) noexcept;
void fft_zripD(FFTSetupD setup, SplitComplexD const* c, Stride ic, Length log2n, FFTDirection direction) noexcept;
void fft_zript(FFTSetup setup, SplitComplex const* c, Stride ic, SplitComplex const* buffer, Length log2n, FFTDirection direction) noexcept;
void fft_zriptD(FFTSetupD setup, SplitComplexD const* c, Stride ic, SplitComplexD const* buffer, Length log2n, FFTDirection direction) noexcept;

/** Real transform from a into c. */
void fft_zrop(FFTSetup setup, SplitComplex const* a, Stride ia, SplitComplex const* c, Stride ic, Length log2n, FFTDirection direction) noexcept;
void fft_zropD(FFTSetupD setup, SplitComplexD const* a, Stride ia, SplitComplexD const* c, Stride ic, Length log2n, FFTDirection direction) noexcept;
void fft_zropt(FFTSetup setup, SplitComplex const* a, Stride ia, SplitComplex const* c, Stride ic, SplitComplex const* buffer, Length log2n, FFTDirection direction) noexcept;
void fft_zroptD(FFTSetupD setup, SplitComplexD const* a, Stride ia, SplitComplexD const* c, Stride ic, SplitComplexD const* buffer, Length log2n, FFTDirection direction) noexcept;

/**
    fft_zript of a real signal of 2^log2n samples given in order: the same
    spectrum as ctoz into c's pairs followed by fft_zript, without the split
    copy. c receives the packed spectrum, each value multiplied by scale as
    it is stored: the bits of a separate scaling pass afterwards.
*/
void fft_zript_pairs(FFTSetup setup, float const* signal, SplitComplex const* c, Length log2n, float scale = 1.0f) noexcept;
void fft_zriptD_pairs(FFTSetupD setup, double const* signal, SplitComplexD const* c, Length log2n, double scale = 1.0) noexcept;

/** The inverse fft_zropt from a, stored as the real signal in order: the same samples as fft_zropt followed by ztoc. */
void fft_zropt_pairs(FFTSetup setup, SplitComplex const* a, float* signal, Length log2n) noexcept;
void fft_zroptD_pairs(FFTSetupD setup, SplitComplexD const* a, double* signal, Length log2n) noexcept;

/** Complex transform of 2^log2n points in place. */
void fft_zip(FFTSetup setup, SplitComplex const* c, Stride ic, Length log2n, FFTDirection direction) noexcept;
void fft_zipD(FFTSetupD setup, SplitComplexD const* c, Stride ic, Length log2n, FFTDirection direction) noexcept;
void fft_zipt(FFTSetup setup, SplitComplex const* c, Stride ic, SplitComplex const* buffer, Length log2n, FFTDirection direction) noexcept;
void fft_ziptD(FFTSetupD setup, SplitComplexD const* c, Stride ic, SplitComplexD const* buffer, Length log2n, FFTDirection direction) noexcept;

/** Complex transform of 2^log2n points from a into c. */
void fft_zop(FFTSetup setup, SplitComplex const* a, Stride ia, SplitComplex const* c, Stride ic, Length log2n, FFTDirection direction) noexcept;
void fft_zopD(FFTSetupD setup, SplitComplexD const* a, Stride ia, SplitComplexD const* c, Stride ic, Length log2n, FFTDirection direction) noexcept;
void fft_zopt(FFTSetup setup, SplitComplex const* a, Stride ia, SplitComplex const* c, Stride ic, SplitComplex const* buffer, Length log2n, FFTDirection direction) noexcept;
void fft_zoptD(FFTSetupD setup, SplitComplexD const* a, Stride ia, SplitComplexD const* c, Stride ic, SplitComplexD const* buffer, Length log2n, FFTDirection direction) noexcept;

} // namespace vdsp
