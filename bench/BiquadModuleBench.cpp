// A biquad module at rest costs its cascade call: the module's per-block
// process against the bare kernel cascade on the same sections, measured in
// the same run. Both refresh their input block from the same noise first.

#include "bench/BenchSupport.h"

#include "dsp/filters/QVLBiquad.h"
#include "vector/QVLSIMD.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace biquad_module_bench {

namespace
{

constexpr uint32_t kBlockSize = 512;
constexpr double kSampleRate = 48000.0;

std::vector<QVLFilterSpec> const kEqualiser = {
    {200, 4, 1, 0, QVLFilterTypes::lowShelf, false},
    {1000, -6, 2, 0, QVLFilterTypes::peaking, false},
    {6000, 3, 0.7, 0, QVLFilterTypes::highShelf, false},
    {30, 0, 0, 2, QVLFilterTypes::hpButterworth, false},
};

template <typename T>
std::vector<T> noise()
{
    // The fixed seed gives every benchmark the same noise. The values are drawn as double and then
    // rounded to T, so the float and double runs filter the same signal.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<T> block(kBlockSize);
    for (auto& v : block)
        v = static_cast<T>(value(random));
    return block;
}

/** The module's sections as kernel rows of six (a0 = 1), rounded to T. */
template <typename T>
std::vector<T> kernelRows(QVLBiquad<T> const& module)
{
    std::vector<T> rows;
    for (uint32_t s = 0; s < module.numSections; ++s)
    {
        // The module keeps five doubles per section and leaves out a0, while the kernel row
        // carries it in fourth place. Section 2 is therefore read from offset 10, and its row
        // starts at 12.
        double const* c = module.coefficients.data() + 5 * s;
        rows.insert(rows.end(), {T(c[0]), T(c[1]), T(c[2]), T(1), T(c[3]), T(c[4])});
    }
    return rows;
}

template <typename T>
void BM_BiquadModuleAtRest(benchmark::State& state)
{
    bool const smoothed = state.range(0) != 0;
    QVLBiquad<T> module(QVLAudioConfig{kBlockSize, kSampleRate, nullptr}, 4, smoothed);
    module.setFilterSpecs(kEqualiser.data(), kEqualiser.size());
    std::vector<T> const input = noise<T>();
    std::vector<T> work(kBlockSize);
    module.process(work.data(), kBlockSize); // first design in force

    // The rows are a snapshot, so they must be taken after the process call that puts the design
    // in force. New filter specs set later would reach the module but not the bare kernel.
    std::vector<T> const rows = kernelRows(module);
    // Two state values per section start at zero and then carry over from one kernel call to the
    // next, as in a running filter.
    std::vector<T> kernelState(2 * module.numSections, T(0));
    auto const sections = module.numSections;

    auto moduleBlock = [&] {
        // Filtering happens in place, so without this copy each call would filter the previous
        // output again. The kernel lambda pays for the same copy, which keeps the ratio fair.
        std::copy(input.begin(), input.end(), work.begin());
        module.process(work.data(), kBlockSize);
        benchsupport::keep(work[kBlockSize - 1]);
    };
    auto kernelBlock = [&] {
        std::copy(input.begin(), input.end(), work.begin());
        vQVL_currentSIMD->vBiquadProcess(work.data(), kBlockSize, rows.data(), kernelState.data(), sections);
        benchsupport::keep(work[kBlockSize - 1]);
    };

    for (auto _ : state)
        moduleBlock();

    constexpr int calls = 20000;
    // The counters come from their own timing, the best of five rounds of 20000 calls for each
    // side, and not from the loop above.
    double const moduleNs = benchsupport::nanosecondsPerCall(moduleBlock, calls);
    double const kernelNs = benchsupport::nanosecondsPerCall(kernelBlock, calls);
    state.counters["module_ns_per_block"] = moduleNs;
    state.counters["kernel_ns_per_block"] = kernelNs;
    state.counters["vs_bare_kernel"] = moduleNs / kernelNs;
    state.SetItemsProcessed(state.iterations() * kBlockSize);
}

BENCHMARK(BM_BiquadModuleAtRest<float>)->Arg(0)->Arg(1)->ArgName("smoothed");
BENCHMARK(BM_BiquadModuleAtRest<double>)->Arg(0)->Arg(1)->ArgName("smoothed");

} // namespace

} // namespace biquad_module_bench
