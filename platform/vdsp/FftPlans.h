#pragma once

#include "platform/vdsp/FftwApi.h"
#include "platform/vdsp/VdspTypes.h"

#include <array>
#include <memory>
#include <type_traits>

namespace vdsp
{

/**
    The FFTW plans, twiddles and work buffers behind one FFT set-up (made on
    any thread, run on one thread at a time).

    The plans and twiddles of each size are shared by every set-up of the
    process that covers that size: made once under the planner lock by the
    first set-up that needs them, immutable afterwards, and destroyed with the
    last set-up that holds them. Each set-up keeps only its own two work
    buffers and runs the shared plans on them through FFTW's new-array
    execute, which is allowed because the buffers have the alignment and the
    out-of-place layout the plans were made for. Making and destroying
    set-ups takes locks; running a transform takes none.

    FFTW runs only on the set-up's own aligned buffers: the caller's split
    arrays have any alignment and any distance between their halves, which
    FFTW's plans may not assume. Each transform therefore gathers its input
    into the signal buffer, runs one plan and scatters the result, so
    a transform may run in place. The one exception is an in-order real
    signal (or inverse destination) with the alignment the plans were made
    on: a complex plan reads (or writes) it where it lies, without the copy,
    and leaves the input as it was. Real transforms of n points mostly run as
    complex ones of n/2 points with a butterfly of our own (RealSpectrum.h):
    FFTW's estimated complex plans are much faster than its real ones, and the
    even/odd split the callers hand over is already the complex view. Large
    double transforms are the exception and use FFTW's real plans. Plans are
    made with FFTW_ESTIMATE, since measured plans would change the last bits
    of results from run to run.
*/
template <typename T>
class FftPlans
{
public:
    using Split = std::conditional_t<std::is_same_v<T, float>, SplitComplex, SplitComplexD>;

    /** Largest size accepted; FFTW takes sizes as int. */
    static constexpr Length kMaxLog2n = 30;

    /** Plans every size up to 2^log2n; null when log2n is too large or memory runs out. */
    static FftPlans* create(Length log2n) noexcept;
    ~FftPlans();

    FftPlans(FftPlans const&) = delete;
    FftPlans& operator=(FftPlans const&) = delete;

    Length maxLog2n() const noexcept { return mMaxLog2n; }

    /** Even/odd real signal of 2^log2n samples to the packed half spectrum of 2·X. */
    void realForward(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic) noexcept;
    /** Packed half spectrum to the unnormalised real inverse, stored even/odd. */
    void realInverse(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic) noexcept;

    /**
        realForward of a real signal of 2^log2n samples given in order, the
        even/odd split it would have made skipped; every packed value is
        multiplied by scale as it is stored.
    */
    void realForwardFromPairs(Length log2n, T const* signal, Split const& out, T scale = T(1)) noexcept;
    /** realInverse stored as the real signal in order, the even/odd split and its undoing skipped. */
    void realInverseToPairs(Length log2n, Split const& in, T* signal) noexcept;
    /** Complex DFT of 2^log2n points; the inverse is unnormalised. */
    void complexTransform(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic, bool inverse) noexcept;

private:
    using Api = FftwApi<T>;
    using Plan = typename Api::Plan;

    // From 2^14 points on, FFTW's estimated double complex plans of n/2 points
    // fall behind its real plans of n points (FFTW 3.3.10, x86-64); for float
    // the complex route stays ahead at every size.
    static constexpr Length kRealPlansFrom = std::is_same_v<T, double> ? 14 : kMaxLog2n + 1;

public:
    /** The shared, immutable plans and twiddles of one size 2^log2n. */
    struct SizePlans;

    /** The process's plans of 2^log2n points, made now when no set-up holds them; null when they cannot be made. */
    static std::shared_ptr<SizePlans const> acquireSize(Length log2n) noexcept;

private:
    explicit FftPlans(Length log2n) noexcept;
    bool allocateBuffers() noexcept;
    void forwardOfSignal(Length log2n, T* signal, Split const& out, Stride ic, T scale = T(1)) noexcept;
    T const* inverseIntoBuffer(Length log2n, Split const& in, Stride ia, T* destination = nullptr) noexcept;
    /** Whether the plans, made on the work buffers, may run on p instead. */
    bool runsOn(T const* p) const noexcept;
    bool acquirePlans() noexcept;

    Length mMaxLog2n;
    /** Whether the float butterflies run eight at a time; asked once, off the audio thread. */
    bool mAvx = false;
    T* mSignal = nullptr;   // n interleaved complex points: every plan's input
    T* mSpectrum = nullptr; // n interleaved complex points: every plan's output
    std::array<std::shared_ptr<SizePlans const>, kMaxLog2n + 1> mSizes {};
};

extern template class FftPlans<float>;
extern template class FftPlans<double>;

} // namespace vdsp
