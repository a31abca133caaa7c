#include "platform/vdsp/FftPlans.h"

#include "platform/vdsp/RealSpectrum.h"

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

/**
    Our lock guards only the planning of this copy of the code. A host that
    loads the plug-in in two formats has two copies, each with its own lock,
    over the one FFTW library of the process (and other plug-ins may plan
    there too), so FFTW's own planner lock is switched on as well, once,
    before the first plan.
*/
void makeFftwPlannerThreadSafe() noexcept
{
    static bool const switchedOn = [] {
        fftw_make_planner_thread_safe();
        fftwf_make_planner_thread_safe();
        return true;
    }();
    (void)switchedOn;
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

/** re[i] = in[2i], im[i] = in[2i + 1]. */
template <typename T>
void deinterleave(T const* in, T* re, T* im, Stride stride, Length count)
{
    if (stride == 1)
    {
        for (Length i = 0; i < count; ++i)
        {
            re[i] = in[2 * i];
            im[i] = in[2 * i + 1];
        }
        return;
    }
    for (Length i = 0; i < count; ++i)
    {
        at(re, stride, i) = in[2 * i];
        at(im, stride, i) = in[2 * i + 1];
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
    plans->fillTwiddles();
    return plans;
}

template <typename T>
FftPlans<T>::~FftPlans()
{
    {
        std::lock_guard<std::mutex> guard(plannerLock());
        for (auto* table : {&mForward, &mBackward, &mRealToBins, &mBinsToReal})
            for (Plan plan : *table)
                if (plan != nullptr)
                    Api::destroy(plan);
    }
    for (T* block : {mSignal, mSpectrum, mCosines, mSines})
        Api::release(block);
}

template <typename T>
bool FftPlans<T>::allocateBuffers() noexcept
{
    size_t n = size_t(1) << mMaxLog2n;
    size_t twiddles = realspectrum::twiddleOffset(mMaxLog2n) + realspectrum::twiddleCount(mMaxLog2n);
    mSignal = static_cast<T*>(Api::allocate(2 * n * sizeof(T)));
    mSpectrum = static_cast<T*>(Api::allocate(2 * n * sizeof(T)));
    mCosines = static_cast<T*>(Api::allocate((twiddles + 1) * sizeof(T)));
    mSines = static_cast<T*>(Api::allocate((twiddles + 1) * sizeof(T)));
    return mSignal != nullptr && mSpectrum != nullptr && mCosines != nullptr && mSines != nullptr;
}

// Every size up to the largest is planned now, so that a transform of any of
// them never has to plan on the audio thread.
template <typename T>
bool FftPlans<T>::makePlans() noexcept
{
    makeFftwPlannerThreadSafe();
    std::lock_guard<std::mutex> guard(plannerLock());
    auto* in = reinterpret_cast<typename Api::Complex*>(mSignal);
    auto* out = reinterpret_cast<typename Api::Complex*>(mSpectrum);
    for (Length log2n = 0; log2n <= mMaxLog2n; ++log2n)
    {
        int n = 1 << log2n;
        mForward[log2n] = Api::plan(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
        mBackward[log2n] = Api::plan(n, in, out, FFTW_BACKWARD, FFTW_ESTIMATE);
        if (mForward[log2n] == nullptr || mBackward[log2n] == nullptr)
            return false;
        if (log2n < kRealPlansFrom)
            continue;
        mRealToBins[log2n] = Api::planRealToComplex(n, mSignal, out, FFTW_ESTIMATE);
        mBinsToReal[log2n] = Api::planComplexToReal(n, out, mSignal, FFTW_ESTIMATE);
        if (mRealToBins[log2n] == nullptr || mBinsToReal[log2n] == nullptr)
            return false;
    }
    return true;
}

template <typename T>
void FftPlans<T>::fillTwiddles() noexcept
{
    for (Length log2n = 2; log2n <= mMaxLog2n; ++log2n)
    {
        Length offset = realspectrum::twiddleOffset(log2n);
        realspectrum::fillTwiddles(log2n, mCosines + offset, mSines + offset);
    }
}

template <typename T>
T const* FftPlans<T>::cosines(Length log2n) const noexcept
{
    return mCosines + realspectrum::twiddleOffset(log2n);
}

template <typename T>
T const* FftPlans<T>::sines(Length log2n) const noexcept
{
    return mSines + realspectrum::twiddleOffset(log2n);
}

template <typename T>
void FftPlans<T>::realForward(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n == 0 || log2n > mMaxLog2n)
        return; // a real signal of one sample has an empty packed spectrum
    Length half = Length(1) << (log2n - 1);
    interleave<T>(in.realp, in.imagp, ia, mSignal, half);
    if (log2n >= kRealPlansFrom)
    {
        Api::execute(mRealToBins[log2n]);
        realspectrum::packFromBins<T>(mSpectrum, half, out.realp, out.imagp, ic);
        return;
    }
    Api::execute(mForward[log2n - 1]);
    realspectrum::packForward<T>(mSpectrum, half, cosines(log2n), sines(log2n), out.realp, out.imagp, ic);
}

template <typename T>
void FftPlans<T>::realInverse(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n == 0 || log2n > mMaxLog2n)
        return;
    Length half = Length(1) << (log2n - 1);
    if (log2n >= kRealPlansFrom)
    {
        realspectrum::unpackToBins<T>(in.realp, in.imagp, ia, half, mSpectrum);
        Api::execute(mBinsToReal[log2n]);
        deinterleave<T>(mSignal, out.realp, out.imagp, ic, half);
        return;
    }
    realspectrum::unpackInverse<T>(in.realp, in.imagp, ia, half, cosines(log2n), sines(log2n), mSignal);
    Api::execute(mBackward[log2n - 1]);
    deinterleave<T>(mSpectrum, out.realp, out.imagp, ic, half);
}

template <typename T>
void FftPlans<T>::complexTransform(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic, bool inverse) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n > mMaxLog2n)
        return;
    Length n = Length(1) << log2n;
    interleave<T>(in.realp, in.imagp, ia, mSignal, n);
    Api::execute(inverse ? mBackward[log2n] : mForward[log2n]);
    deinterleave<T>(mSpectrum, out.realp, out.imagp, ic, n);
}

template class FftPlans<float>;
template class FftPlans<double>;

} // namespace vdsp
