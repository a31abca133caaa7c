#pragma once

#include "FftwApi.h"
#include "VdspTypes.h"

#include <array>
#include <type_traits>

namespace vdsp
{

/**
    The FFTW plans and work buffers behind one FFT set-up (made on any thread,
    run on one thread at a time).

    FFTW runs only on the set-up's own aligned buffers: the caller's split
    arrays have any alignment and any distance between their halves, which
    FFTW's plans may not assume. Each transform therefore gathers its input
    into the signal buffer, runs one plan and scatters the result, so a
    transform may run in place. Plans are made with FFTW_ESTIMATE, since
    measured plans would change the last bits of results from run to run.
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
    /** Complex DFT of 2^log2n points; the inverse is unnormalised. */
    void complexTransform(Length log2n, Split const& in, Stride ia, Split const& out, Stride ic, bool inverse) noexcept;

private:
    using Api = FftwApi<T>;
    using Plan = typename Api::Plan;

    explicit FftPlans(Length log2n) noexcept : mMaxLog2n(log2n) {}
    bool allocateBuffers() noexcept;
    bool makePlans() noexcept;
    typename Api::Complex* spectrumAsComplex() noexcept;

    Length mMaxLog2n;
    T* mSignal = nullptr;   // 2n values: n real samples, or n interleaved complex points
    T* mSpectrum = nullptr; // 2n + 2 values: n complex points, or n/2 + 1 bins of a real transform
    std::array<Plan, kMaxLog2n + 1> mRealToComplex {};
    std::array<Plan, kMaxLog2n + 1> mComplexToReal {};
    std::array<Plan, kMaxLog2n + 1> mComplexForward {};
};

extern template class FftPlans<float>;
extern template class FftPlans<double>;

} // namespace vdsp
