#pragma once

#include "vector/vQVL_FFTData.h"

#include <memory>

/**
    Real and complex FFTs of one power-of-two length n, float and double
    (built on any thread; each object used by one thread at a time).

    With X[k] = Σ x[j]·e^(−2πi·jk/n), the three scalings are:
      execute      forward X, inverse with 1/n: forward then inverse is the identity
      executeTrue  forward X / n, inverse unnormalised
      executeRaw   forward X, inverse unnormalised (n times the true inverse)
    Real spectra use the packed half spectrum of n/2 + n/2 values: re[0] is
    the DC bin, im[0] the Nyquist bin, re[k] and im[k] bin k for 0 < k < n/2.

    Construction allocates; the transforms allocate, lock and throw nothing.
*/
namespace vQVL_FFT
{

/** Real signal of n samples to its packed half spectrum. */
template <typename T>
class Fwd_RtoC
{
public:
    explicit Fwd_RtoC(unsigned int n);
    Fwd_RtoC(Fwd_RtoC const&) = delete;
    Fwd_RtoC& operator=(Fwd_RtoC const&) = delete;

    void execute(T const* in, T* re, T* im);
    void executeRaw(T const* in, T* re, T* im);
    void executeTrue(T const* in, T* re, T* im);
    /** Leaves 2·X in the set-up's mSplit, packed, for callers that read it there. */
    void execute(T const* in);
    T getScale(Scaling s) const;

    std::unique_ptr<FFTData<kReal, T>> mFFTData;
};

/** Complex split signal of n points to its spectrum. */
template <typename T>
class Fwd_CtoC
{
public:
    explicit Fwd_CtoC(unsigned int n);
    Fwd_CtoC(Fwd_CtoC const&) = delete;
    Fwd_CtoC& operator=(Fwd_CtoC const&) = delete;

    void execute(T const* inRe, T const* inIm, T* outRe, T* outIm);
    void executeRaw(T const* inRe, T const* inIm, T* outRe, T* outIm);
    void executeTrue(T const* inRe, T const* inIm, T* outRe, T* outIm);
    T getScale(Scaling s) const;

    std::unique_ptr<FFTData<kComplex, T>> mFFTData;
};

/** Complex spectrum of n bins back to n complex points. */
template <typename T>
class Inv_CtoC
{
public:
    explicit Inv_CtoC(unsigned int n);
    Inv_CtoC(Inv_CtoC const&) = delete;
    Inv_CtoC& operator=(Inv_CtoC const&) = delete;

    void execute(T const* inRe, T const* inIm, T* outRe, T* outIm);
    void executeRaw(T const* inRe, T const* inIm, T* outRe, T* outIm);
    void executeTrue(T const* inRe, T const* inIm, T* outRe, T* outIm);
    T getScale(Scaling s) const;

    std::unique_ptr<FFTData<kComplex, T>> mFFTData;
};

/** Packed half spectrum back to a real signal of n samples. */
template <typename T>
class Inv_CtoR
{
public:
    explicit Inv_CtoR(unsigned int n);
    Inv_CtoR(Inv_CtoR const&) = delete;
    Inv_CtoR& operator=(Inv_CtoR const&) = delete;

    void execute(T const* re, T const* im, T* out);
    void executeRaw(T const* re, T const* im, T* out);
    void executeTrue(T const* re, T const* im, T* out);
    /** Does nothing. */
    void execute(T const* in, T* out);
    T getScale(Scaling s) const;

    std::unique_ptr<FFTData<kReal, T>> mFFTData;
};

/** What Fwd_RtoC<T>::execute does, on a caller's set-up. */
template <typename T>
void Fwd_RtoC_execute(FFTData<kReal, T>* data, T const* in, T* re, T* im);

/** What Inv_CtoR<T>::executeRaw does (no 1/n), on a caller's set-up. */
template <typename T>
void Inv_CtoR_execute(FFTData<kReal, T>* data, T const* re, T const* im, T* out);

extern template class Fwd_RtoC<float>;
extern template class Fwd_RtoC<double>;
extern template class Fwd_CtoC<float>;
extern template class Fwd_CtoC<double>;
extern template class Inv_CtoC<float>;
extern template class Inv_CtoC<double>;
extern template class Inv_CtoR<float>;
extern template class Inv_CtoR<double>;

} // namespace vQVL_FFT
