#include "platform/vdsp/FftPlans.h"

#include "platform/vdsp/RealSpectrum.h"

#include <algorithm>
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

/** Asked in this unit, which runs on any processor, never in the AVX unit itself. */
bool processorHasAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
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

/**
    Plans of one size: complex forward and backward of 2^log2n points, real
    ones from kRealPlansFrom on, and the twiddles of a real transform of
    2^log2n points. Made on planning buffers that are released right after.
*/
template <typename T>
struct FftPlans<T>::SizePlans
{
    explicit SizePlans(Length size) noexcept : log2n(size) {}
    SizePlans(SizePlans const&) = delete;
    SizePlans& operator=(SizePlans const&) = delete;

    ~SizePlans()
    {
        {
            std::lock_guard<std::mutex> guard(plannerLock());
            for (Plan plan : {forward, backward, realToBins, binsToReal})
                if (plan != nullptr)
                    Api::destroy(plan);
        }
        Api::release(cosines);
        Api::release(sines);
    }

    bool make() noexcept
    {
        size_t const n = size_t(1) << log2n;
        size_t const twiddles = realspectrum::twiddleCount(log2n) + 1;
        cosines = static_cast<T*>(Api::allocate(twiddles * sizeof(T)));
        sines = static_cast<T*>(Api::allocate(twiddles * sizeof(T)));
        // The same allocator as the set-ups' work buffers, so the plans fit their alignment.
        T* signal = static_cast<T*>(Api::allocate(2 * n * sizeof(T)));
        T* spectrum = static_cast<T*>(Api::allocate(2 * n * sizeof(T)));
        bool const made = cosines != nullptr && sines != nullptr && signal != nullptr && spectrum != nullptr
                          && makePlans(signal, spectrum);
        Api::release(signal);
        Api::release(spectrum);
        if (made && log2n >= 2)
            realspectrum::fillTwiddles(log2n, cosines, sines);
        return made;
    }

    bool makePlans(T* signal, T* spectrum) noexcept
    {
        makeFftwPlannerThreadSafe();
        std::lock_guard<std::mutex> guard(plannerLock());
        auto* in = reinterpret_cast<typename Api::Complex*>(signal);
        auto* out = reinterpret_cast<typename Api::Complex*>(spectrum);
        int const n = 1 << log2n;
        forward = Api::plan(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
        backward = Api::plan(n, in, out, FFTW_BACKWARD, FFTW_ESTIMATE);
        if (forward == nullptr || backward == nullptr)
            return false;
        if (log2n < kRealPlansFrom)
            return true;
        realToBins = Api::planRealToComplex(n, signal, out, FFTW_ESTIMATE);
        binsToReal = Api::planComplexToReal(n, out, signal, FFTW_ESTIMATE);
        return realToBins != nullptr && binsToReal != nullptr;
    }

    Length const log2n;
    Plan forward = nullptr;
    Plan backward = nullptr;
    Plan realToBins = nullptr; // from kRealPlansFrom on
    Plan binsToReal = nullptr;
    T* cosines = nullptr; // cos 2πk/n for k < n/4, n = 2^log2n real points
    T* sines = nullptr;
};

// The cache holds no plans alive by itself: a size whose last set-up went
// away is made again by the next one that needs it.
template <typename T>
std::shared_ptr<typename FftPlans<T>::SizePlans const> FftPlans<T>::acquireSize(Length log2n) noexcept
{
    static std::mutex cacheLock;
    static std::array<std::weak_ptr<SizePlans const>, kMaxLog2n + 1> cache;
    if (log2n > kMaxLog2n)
        return nullptr;
    try
    {
        std::lock_guard<std::mutex> guard(cacheLock);
        if (auto shared = cache[log2n].lock())
            return shared;
        auto made = std::make_shared<SizePlans>(log2n);
        if (!made->make())
            return nullptr;
        cache[log2n] = made;
        return made;
    }
    catch (...)
    {
        return nullptr;
    }
}

template <typename T>
FftPlans<T>* FftPlans<T>::create(Length log2n) noexcept
{
    if (log2n > kMaxLog2n)
        return nullptr;
    auto* plans = new (std::nothrow) FftPlans(log2n);
    if (plans == nullptr)
        return nullptr;
    if (! plans->allocateBuffers() || ! plans->acquirePlans())
    {
        delete plans;
        return nullptr;
    }
    return plans;
}

template <typename T>
FftPlans<T>::~FftPlans()
{
    for (T* block : {mSignal, mSpectrum})
        Api::release(block);
}

template <typename T>
FftPlans<T>::FftPlans(Length log2n) noexcept : mMaxLog2n(log2n), mAvx(processorHasAvx())
{
}

template <typename T>
bool FftPlans<T>::allocateBuffers() noexcept
{
    size_t n = size_t(1) << mMaxLog2n;
    mSignal = static_cast<T*>(Api::allocate(2 * n * sizeof(T)));
    mSpectrum = static_cast<T*>(Api::allocate(2 * n * sizeof(T)));
    return mSignal != nullptr && mSpectrum != nullptr;
}

// Every size up to the largest is acquired now, so that a transform of any
// of them never has to plan on the audio thread.
template <typename T>
bool FftPlans<T>::acquirePlans() noexcept
{
    for (Length log2n = 0; log2n <= mMaxLog2n; ++log2n)
    {
        mSizes[log2n] = acquireSize(log2n);
        if (mSizes[log2n] == nullptr)
            return false;
    }
    return true;
}

template <typename T>
void FftPlans<T>::realForward(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n == 0 || log2n > mMaxLog2n)
        return; // a real signal of one sample has an empty packed spectrum
    interleave<T>(in.realp, in.imagp, ia, mSignal, Length(1) << (log2n - 1));
    forwardOfSignal(log2n, mSignal, out, ic);
}

// FFTW's new-array execute accepts any arrays with the alignment of the ones
// the plan was made on; the complex plans are out of place and leave their
// input as it was.
template <typename T>
bool FftPlans<T>::runsOn(T const* p) const noexcept
{
    return Api::alignmentOf(const_cast<T*>(p)) == Api::alignmentOf(mSignal);
}

template <typename T>
void FftPlans<T>::realForwardFromPairs(Length log2n, T const* signal, Split const& out, T scale) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n == 0 || log2n > mMaxLog2n)
        return;
    // The transform reads an aligned signal where it lies rather than a copy of it.
    if (log2n < kRealPlansFrom && runsOn(signal))
    {
        forwardOfSignal(log2n, const_cast<T*>(signal), out, 1, scale);
        return;
    }
    std::copy_n(signal, Length(1) << log2n, mSignal);
    forwardOfSignal(log2n, mSignal, out, 1, scale);
}

// signal holds the real signal's even/odd pairs: the work buffer, or the
// caller's own for the complex plans, which do not write to their input.
template <typename T>
void FftPlans<T>::forwardOfSignal(Length log2n, T* signal, Split const& out, Stride ic, T scale) noexcept
{
    Length half = Length(1) << (log2n - 1);
    auto* spectrum = reinterpret_cast<typename Api::Complex*>(mSpectrum);
    if (log2n >= kRealPlansFrom)
    {
        Api::execute(mSizes[log2n]->realToBins, signal, spectrum);
        realspectrum::packFromBins<T>(mSpectrum, half, out.realp, out.imagp, ic, scale);
        return;
    }
    Api::execute(mSizes[log2n - 1]->forward, reinterpret_cast<typename Api::Complex*>(signal), spectrum);
    SizePlans const& size = *mSizes[log2n];
    if constexpr (std::is_same_v<T, float>)
        if (ic == 1 && mAvx)
        {
            realspectrum::packForwardAvx(mSpectrum, half, size.cosines, size.sines, out.realp, out.imagp, scale);
            return;
        }
    realspectrum::packForward<T>(mSpectrum, half, size.cosines, size.sines, out.realp, out.imagp, ic, scale);
}

template <typename T>
void FftPlans<T>::realInverse(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n == 0 || log2n > mMaxLog2n)
        return;
    deinterleave<T>(inverseIntoBuffer(log2n, in, ia), out.realp, out.imagp, ic, Length(1) << (log2n - 1));
}

template <typename T>
void FftPlans<T>::realInverseToPairs(Length log2n, Split const& in, T* signal) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n == 0 || log2n > mMaxLog2n)
        return;
    // The transform writes an aligned destination directly rather than through the work buffer.
    T* const direct = log2n < kRealPlansFrom && runsOn(signal) ? signal : nullptr;
    T const* const pairs = inverseIntoBuffer(log2n, in, 1, direct);
    if (pairs != signal)
        std::copy_n(pairs, Length(1) << log2n, signal);
}

// Returns the buffer that holds the inverse's even/odd pairs: destination
// where one is given (complex plans only), otherwise a work buffer.
template <typename T>
T const* FftPlans<T>::inverseIntoBuffer(Length log2n, Split const& in, Stride ia, T* destination) noexcept
{
    Length half = Length(1) << (log2n - 1);
    auto* spectrum = reinterpret_cast<typename Api::Complex*>(mSpectrum);
    if (log2n >= kRealPlansFrom)
    {
        realspectrum::unpackToBins<T>(in.realp, in.imagp, ia, half, mSpectrum);
        Api::execute(mSizes[log2n]->binsToReal, spectrum, mSignal);
        return mSignal;
    }
    SizePlans const& size = *mSizes[log2n];
    auto const unpack = [&] {
        if constexpr (std::is_same_v<T, float>)
            if (ia == 1 && mAvx)
                return realspectrum::unpackInverseAvx(in.realp, in.imagp, half, size.cosines, size.sines, mSignal);
        realspectrum::unpackInverse<T>(in.realp, in.imagp, ia, half, size.cosines, size.sines, mSignal);
    };
    unpack();
    T* const pairs = destination != nullptr ? destination : mSpectrum;
    Api::execute(mSizes[log2n - 1]->backward, reinterpret_cast<typename Api::Complex*>(mSignal),
                 reinterpret_cast<typename Api::Complex*>(pairs));
    return pairs;
}

template <typename T>
void FftPlans<T>::complexTransform(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic, bool inverse) noexcept
{
    assert(log2n <= mMaxLog2n);
    if (log2n > mMaxLog2n)
        return;
    Length n = Length(1) << log2n;
    interleave<T>(in.realp, in.imagp, ia, mSignal, n);
    SizePlans const& size = *mSizes[log2n];
    Api::execute(inverse ? size.backward : size.forward, reinterpret_cast<typename Api::Complex*>(mSignal),
                 reinterpret_cast<typename Api::Complex*>(mSpectrum));
    deinterleave<T>(mSpectrum, out.realp, out.imagp, ic, n);
}

template class FftPlans<float>;
template class FftPlans<double>;

} // namespace vdsp
