// The real FFT wrappers against raw FFTW plans of the same size (the cost of
// the wrapper's layout passes and scaling) and against KissFFT as a peer,
// forward and inverse. Every reference is timed in the same run; the ratios
// are the figures to read.

#include "bench/BenchSupport.h"

#include "vector/vQVL_FFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fftr.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace fft_bench {

namespace
{

/** FFTW's real plans of one size on aligned arrays of their own, float or double. */
template <typename T>
class RawFftw;

// The plans are bound to this object's arrays when they are made, so forward() and inverse() take
// no arguments and work on whatever those arrays hold. A real signal of n samples gives n / 2 + 1
// bins, for example 129 for n = 256.
template <>
class RawFftw<float>
{
public:
    explicit RawFftw(int n)
        : mReal(fftwf_alloc_real(n)), mSpectrum(fftwf_alloc_complex(n / 2 + 1)),
          mForward(fftwf_plan_dft_r2c_1d(n, mReal, mSpectrum, FFTW_ESTIMATE)),
          mInverse(fftwf_plan_dft_c2r_1d(n, mSpectrum, mReal, FFTW_ESTIMATE))
    {
        // The signal is written after planning because FFTW planners may overwrite the arrays,
        // depending on the flag.
        for (int i = 0; i < n; ++i)
            mReal[i] = std::sin(0.01f * i);
    }
    ~RawFftw()
    {
        fftwf_destroy_plan(mForward);
        fftwf_destroy_plan(mInverse);
        // Memory from FFTW's allocators has to go back through its own free function, not free or
        // delete.
        fftwf_free(mReal);
        fftwf_free(mSpectrum);
    }
    void forward() { fftwf_execute(mForward); }
    // FFTW leaves the result unscaled, so forward then inverse gives n times the signal. A
    // complex-to-real plan may also use mSpectrum as scratch space.
    void inverse() { fftwf_execute(mInverse); }
    float firstSample() const { return mReal[0]; }

private:
    // The arrays are declared ahead of the plans because members are initialised in declaration
    // order and the plan calls take these pointers.
    float* mReal;
    fftwf_complex* mSpectrum;
    fftwf_plan mForward, mInverse;
};

template <>
class RawFftw<double>
{
public:
    explicit RawFftw(int n)
        : mReal(fftw_alloc_real(n)), mSpectrum(fftw_alloc_complex(n / 2 + 1)),
          mForward(fftw_plan_dft_r2c_1d(n, mReal, mSpectrum, FFTW_ESTIMATE)),
          mInverse(fftw_plan_dft_c2r_1d(n, mSpectrum, mReal, FFTW_ESTIMATE))
    {
        for (int i = 0; i < n; ++i)
            mReal[i] = std::sin(0.01 * i);
    }
    ~RawFftw()
    {
        fftw_destroy_plan(mForward);
        fftw_destroy_plan(mInverse);
        fftw_free(mReal);
        fftw_free(mSpectrum);
    }
    void forward() { fftw_execute(mForward); }
    void inverse() { fftw_execute(mInverse); }
    double firstSample() const { return mReal[0]; }

private:
    double* mReal;
    fftw_complex* mSpectrum;
    fftw_plan mForward, mInverse;
};

/** KissFFT's real transform of one size (float only). */
class Kiss
{
public:
    // The second argument of kiss_fftr_alloc picks the direction, 1 being the inverse. With null
    // memory arguments it allocates the state itself, which the destructor releases. KissFFT's
    // real transform needs an even n.
    explicit Kiss(int n)
        : mForward(kiss_fftr_alloc(n, 0, nullptr, nullptr)), mInverse(kiss_fftr_alloc(n, 1, nullptr, nullptr)),
          mReal(n), mSpectrum(n / 2 + 1)
    {
        for (int i = 0; i < n; ++i)
            mReal[i] = std::sin(0.01f * i);
        // One forward run fills mSpectrum, so inverse() has real input even if forward() is never
        // called.
        kiss_fftr(mForward, mReal.data(), mSpectrum.data());
    }
    ~Kiss()
    {
        kiss_fftr_free(mForward);
        kiss_fftr_free(mInverse);
    }
    void forward() { kiss_fftr(mForward, mReal.data(), mSpectrum.data()); }
    void inverse() { kiss_fftri(mInverse, mSpectrum.data(), mReal.data()); }
    float firstSample() const { return mReal[0]; }

private:
    kiss_fftr_cfg mForward, mInverse;
    std::vector<float> mReal;
    std::vector<kiss_fft_cpx> mSpectrum;
};

/** Enough calls per timing round for a few milliseconds at every size. */
int callsFor(int n)
{
    // The work is held near 4194304 samples per round: n = 256 gives 16384 calls and n = 16384
    // gives 256. The floor of 20 takes effect only above n = 209715.
    return std::max(20, (1 << 22) / n);
}

template <typename T>
void report(benchmark::State& state, double wrapperNs, double fftwNs, double kissNs)
{
    state.counters["wrapper_ns"] = wrapperNs;
    state.counters["fftw_ns"] = fftwNs;
    state.counters["vs_fftw"] = wrapperNs / fftwNs;
    // Zero means KissFFT was not timed, so both its counters are left out and nothing is divided
    // by zero.
    if (kissNs > 0)
    {
        state.counters["kiss_ns"] = kissNs;
        state.counters["vs_kissfft"] = wrapperNs / kissNs;
    }
}

// The benchmark loop times only the wrapper. The counters come from separate timings with equal
// call counts for each library, which keeps the ratios comparable.
template <typename T>
void BM_RealForward(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    vQVL_FFT::Fwd_RtoC<T> fft(n);
    // The wrapper's split arrays hold n / 2 values each, one fewer than FFTW's bin count.
    std::vector<T> in(n), re(n / 2), im(n / 2);
    for (int i = 0; i < n; ++i)
        in[i] = std::sin(T(0.01) * i);
    auto wrapper = [&] {
        fft.execute(in.data(), re.data(), im.data());
        benchsupport::keep(re[1]);
    };
    for (auto _ : state)
        wrapper();

    RawFftw<T> raw(n);
    double wrapperNs = benchsupport::nanosecondsPerCall(wrapper, callsFor(n));
    double fftwNs = benchsupport::nanosecondsPerCall([&] { raw.forward(); benchsupport::keep(raw.firstSample()); }, callsFor(n));
    double kissNs = 0;
    // Kiss handles float only, so for double this branch is dropped and kissNs stays 0.
    if constexpr (std::is_same_v<T, float>)
    {
        Kiss kiss(n);
        kissNs = benchsupport::nanosecondsPerCall([&] { kiss.forward(); benchsupport::keep(kiss.firstSample()); }, callsFor(n));
    }
    report<T>(state, wrapperNs, fftwNs, kissNs);
}

template <typename T>
void BM_RealInverse(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    vQVL_FFT::Fwd_RtoC<T> forward(n);
    vQVL_FFT::Inv_CtoR<T> fft(n);
    std::vector<T> signal(n), re(n / 2), im(n / 2), out(n);
    for (int i = 0; i < n; ++i)
        signal[i] = std::sin(T(0.01) * i);
    // The wrapper's own forward transform prepares the input, so the inverse receives the layout
    // it expects; this run is not timed.
    forward.execute(signal.data(), re.data(), im.data());
    auto wrapper = [&] {
        fft.execute(re.data(), im.data(), out.data());
        benchsupport::keep(out[1]);
    };
    for (auto _ : state)
        wrapper();

    RawFftw<T> raw(n);
    // The constructor fills only the real array, so the spectrum must be computed before inverse()
    // is timed.
    raw.forward();
    double wrapperNs = benchsupport::nanosecondsPerCall(wrapper, callsFor(n));
    double fftwNs = benchsupport::nanosecondsPerCall([&] { raw.inverse(); benchsupport::keep(raw.firstSample()); }, callsFor(n));
    double kissNs = 0;
    if constexpr (std::is_same_v<T, float>)
    {
        Kiss kiss(n);
        kissNs = benchsupport::nanosecondsPerCall([&] { kiss.inverse(); benchsupport::keep(kiss.firstSample()); }, callsFor(n));
    }
    report<T>(state, wrapperNs, fftwNs, kissNs);
}

BENCHMARK_TEMPLATE(BM_RealForward, float)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK_TEMPLATE(BM_RealInverse, float)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK_TEMPLATE(BM_RealForward, double)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK_TEMPLATE(BM_RealInverse, double)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384);

} // namespace

} // namespace fft_bench
