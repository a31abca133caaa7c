#include "FftPlans.h"

#include <cassert>
#include <mutex>
#include <new>

namespace vdsp
{
namespace
{

/** FFTW's planner is not thread-safe: every plan is made and destroyed under this lock. */
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

template <typename T>
T& at(T* p, Stride stride, Length i)
{
    return p[static_cast<Stride>(i) * stride];
}

/** out[2i] = re[i], out[2i + 1] = im[i]; the unit-stride loop is kept apart so that it vectorises. */
template <typename T>
void interleave(T const* re, T const* im, Stride stride, T* out, Length count)
{
    if (stride == 1)
    {
        for (Length i = 0; i < count; ++i)
        {
            out[2 * i] = re[i];
            out[2 * i + 1] = im[i];
        }
        return;
    }
    for (Length i = 0; i < count; ++i)
    {
        out[2 * i] = at(re, stride, i);
        out[2 * i + 1] = at(im, stride, i);
    }
}

/** re[i] = scale·in[2i], im[i] = scale·in[2i + 1]. */
template <typename T>
void deinterleave(T const* in, T* re, T* im, Stride stride, Length count, T scale)
{
    if (stride == 1)
    {
        for (Length i = 0; i < count; ++i)
        {
            re[i] = scale * in[2 * i];
            im[i] = scale * in[2 * i + 1];
        }
        return;
    }
    for (Length i = 0; i < count; ++i)
    {
        at(re, stride, i) = scale * in[2 * i];
        at(im, stride, i) = scale * in[2 * i + 1];
    }
}

} // namespace

template <typename T>
FftPlans<T>* FftPlans<T>::create(Length log2n) noexcept
{
    if (log2n > kMaxLog2n)
        return nullptr;
    auto* plans = new (std::nothrow) FftPlans(log2n);
    if (plans == nullptr)
        return nullptr;
    if (! plans->allocateBuffers() || ! plans->makePlans())
    {
        delete plans;
        return nullptr;
    }
    return plans;
}

template <typename T>
FftPlans<T>::~FftPlans()
{
    {
        std::lock_guard<std::mutex> guard(plannerLock());
        for (auto* table : { &mRealToComplex, &mComplexToReal, &mComplexForward })
            for (Plan plan : *table)
                if (plan != nullptr)
                    Api::destroy(plan);
    }
    Api::release(mSignal);
    Api::release(mSpectrum);
}

template <typename T>
bool FftPlans<T>::allocateBuffers() noexcept
{
    size_t n = size_t(1) << mMaxLog2n;
    mSignal = static_cast<T*>(Api::allocate(2 * n * sizeof(T)));
    mSpectrum = static_cast<T*>(Api::allocate((2 * n + 2) * sizeof(T)));
    return mSignal != nullptr && mSpectrum != nullptr;
}

template <typename T>
typename FftPlans<T>::Api::Complex* FftPlans<T>::spectrumAsComplex() noexcept
{
    return reinterpret_cast<typename Api::Complex*>(mSpectrum);
}

// Every size up to the largest is planned now, so that a transform of any of
// them never has to plan on the audio thread.
template <typename T>
bool FftPlans<T>::makePlans() noexcept
{
    std::lock_guard<std::mutex> guard(plannerLock());
    auto* signalAsComplex = reinterpret_cast<typename Api::Complex*>(mSignal);
    for (Length log2n = 0; log2n <= mMaxLog2n; ++log2n)
    {
        int n = 1 << log2n;
        mComplexForward[log2n] = Api::planForward(n, signalAsComplex, spectrumAsComplex(), FFTW_ESTIMATE);
        if (mComplexForward[log2n] == nullptr)
            return false;
        if (log2n == 0)
            continue; // a real signal of one sample has an empty packed spectrum
        mRealToComplex[log2n] = Api::planRealToComplex(n, mSignal, spectrumAsComplex(), FFTW_ESTIMATE);
        mComplexToReal[log2n] = Api::planComplexToReal(n, spectrumAsComplex(), mSignal, FFTW_ESTIMATE);
        if (mRealToComplex[log2n] == nullptr || mComplexToReal[log2n] == nullptr)
            return false;
    }
    return true;
}

// The even/odd split of a real signal, interleaved, is the signal itself, so
// FFTW's real transform runs on it directly. FFTW gives bins 0 … n/2; the
// packing moves the Nyquist bin into imagp[0] and doubles every value (exact).
template <typename T>
void FftPlans<T>::realForward(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n == 0 || log2n > mMaxLog2n)
        return;
    Length half = Length(1) << (log2n - 1);
    interleave<T>(in.realp, in.imagp, ia, mSignal, half);
    Api::execute(mRealToComplex[log2n]);
    T nyquist = mSpectrum[2 * half];
    deinterleave<T>(mSpectrum, out.realp, out.imagp, ic, half, T(2));
    out.imagp[0] = T(2) * nyquist;
}

template <typename T>
void FftPlans<T>::realInverse(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n == 0 || log2n > mMaxLog2n)
        return;
    Length half = Length(1) << (log2n - 1);
    T nyquist = in.imagp[0];
    interleave<T>(in.realp, in.imagp, ia, mSpectrum, half);
    mSpectrum[1] = T(0);
    mSpectrum[2 * half] = nyquist;
    mSpectrum[2 * half + 1] = T(0);
    Api::execute(mComplexToReal[log2n]);
    deinterleave<T>(mSignal, out.realp, out.imagp, ic, half, T(1));
}

// The inverse swaps real and imaginary parts on the way in and out: with
// s(z) = i·conj(z), the unnormalised inverse DFT of x is s(DFT(s(x))).
template <typename T>
void FftPlans<T>::complexTransform(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic, bool inverse) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n > mMaxLog2n)
        return;
    Length n = Length(1) << log2n;
    if (inverse)
        interleave<T>(in.imagp, in.realp, ia, mSignal, n);
    else
        interleave<T>(in.realp, in.imagp, ia, mSignal, n);
    Api::execute(mComplexForward[log2n]);
    if (inverse)
        deinterleave<T>(mSpectrum, out.imagp, out.realp, ic, n, T(1));
    else
        deinterleave<T>(mSpectrum, out.realp, out.imagp, ic, n, T(1));
}

template class FftPlans<float>;
template class FftPlans<double>;

} // namespace vdsp
