// Minimum-phase FIR design at the long lengths that are redesigned while
// audio plays. Figures: the design time as a fraction of one 64-sample block
// at 48 kHz (1333.3 µs), and against the three raw FFTW transforms of the same
// length that bound its transform work, timed in the same run.

#include "bench/BenchSupport.h"

#include "dsp/fir/QVLFIRDesigner.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <vector>

namespace fir_design_bench {

namespace
{

constexpr double kBlockMicroseconds = 64.0 / 48000.0 * 1e6;

/** Two complex transforms and one complex-to-real transform of n points, as FFTW plans them. */
class RawTransforms
{
public:
    explicit RawTransforms(int n)
        : mComplex(fftw_alloc_complex(n)), mSpectrum(fftw_alloc_complex(n)), mReal(fftw_alloc_real(n)),
          mInverse(fftw_plan_dft_1d(n, mComplex, mSpectrum, FFTW_BACKWARD, FFTW_ESTIMATE)),
          mForward(fftw_plan_dft_1d(n, mSpectrum, mComplex, FFTW_FORWARD, FFTW_ESTIMATE)),
          mToReal(fftw_plan_dft_c2r_1d(n, mSpectrum, mReal, FFTW_ESTIMATE))
    {
        for (int i = 0; i < n; ++i)
        {
            mComplex[i][0] = std::cos(0.01 * i);
            mComplex[i][1] = 0.0;
        }
    }
    ~RawTransforms()
    {
        fftw_destroy_plan(mToReal);
        fftw_destroy_plan(mForward);
        fftw_destroy_plan(mInverse);
        fftw_free(mReal);
        fftw_free(mSpectrum);
        fftw_free(mComplex);
    }
    RawTransforms(RawTransforms const&) = delete;
    RawTransforms& operator=(RawTransforms const&) = delete;

    void run()
    {
        fftw_execute(mInverse);
        fftw_execute(mForward);
        fftw_execute(mToReal);
        benchsupport::keep(mReal[0]);
    }

private:
    fftw_complex* mComplex;
    fftw_complex* mSpectrum;
    double* mReal;
    fftw_plan mInverse;
    fftw_plan mForward;
    fftw_plan mToReal;
};

/** A shelf and a bell in dB, the kind of curve the equaliser hands the designer. */
std::vector<double> targetDb(unsigned int half)
{
    std::vector<double> db(half);
    for (unsigned int k = 0; k < half; ++k)
    {
        double x = static_cast<double>(k) / half;
        double bell = (x - 0.1) / 0.03;
        db[k] = -12.0 / (1.0 + std::exp(-(x - 0.3) * 20.0)) + 6.0 * std::exp(-bell * bell);
    }
    return db;
}

void BM_minimumPhaseDesign(benchmark::State& state)
{
    auto taps = static_cast<unsigned int>(state.range(0));
    QVLFIRDesigner designer(nullptr, taps, false);
    std::vector<double> target = targetDb(designer.getHalfSize());
    std::vector<double> out(designer.getFFTSize());
    auto design = [&] {
        std::copy(target.begin(), target.end(), designer.response.data());
        designer.design(out.data(), true);
        benchsupport::keep(out[0]);
    };
    for (auto _ : state)
        design();

    RawTransforms raw(static_cast<int>(taps));
    constexpr int calls = 20;
    double designNs = benchsupport::nanosecondsPerCall(design, calls);
    double rawNs = benchsupport::nanosecondsPerCall([&] { raw.run(); }, calls);
    state.counters["design_us"] = designNs / 1000.0;
    state.counters["of_64_block_48k"] = designNs / 1000.0 / kBlockMicroseconds;
    state.counters["vs_raw_ffts"] = designNs / rawNs;
}

BENCHMARK(BM_minimumPhaseDesign)->Arg(8192)->Arg(16384)->Arg(32768)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace fir_design_bench
