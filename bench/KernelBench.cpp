// Kernel throughput on L1-resident data, as ratios against a plain -O3 loop
// for the same target and against memcpy of the output bytes; the biquad
// cascade per sample and section against its feedback latency bound.

#include "bench/BenchSupport.h"
#include "bench/ReferenceLoops.h"

#include "vector/QVLSIMD.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

constexpr unsigned int kL1Elements = 1024; // 4 KiB per float array: four arrays stay in L1

struct Arrays
{
    std::vector<float> a = std::vector<float>(kL1Elements, 1.25f);
    std::vector<float> b = std::vector<float>(kL1Elements, 0.75f);
    std::vector<float> c = std::vector<float>(kL1Elements, -0.5f);
    std::vector<float> out = std::vector<float>(kL1Elements, 0.0f);
};

template <typename Kernel, typename Loop>
void runWithReferences(benchmark::State& state, Arrays& arrays, Kernel&& kernel, Loop&& loop)
{
    for (auto _ : state)
    {
        kernel();
        benchmark::ClobberMemory();
    }
    constexpr int calls = 20000;
    double kernelNs = benchsupport::nanosecondsPerCall(kernel, calls);
    double loopNs = benchsupport::nanosecondsPerCall(loop, calls);
    double copyNs = benchsupport::nanosecondsPerCall(
        [&] {
            std::memcpy(arrays.out.data(), arrays.a.data(), kL1Elements * sizeof(float));
            benchsupport::keep(arrays.out[0]);
        },
        calls);
    state.counters["kernel_ns"] = kernelNs;
    state.counters["vs_O3_loop"] = kernelNs / loopNs;
    state.counters["vs_memcpy"] = kernelNs / copyNs;
    state.SetItemsProcessed(state.iterations() * kL1Elements);
}

void BM_vMulAdd(benchmark::State& state)
{
    Arrays x;
    runWithReferences(
        state, x,
        [&] { vQVL_currentSIMD->vMulAdd(x.a.data(), x.b.data(), x.c.data(), x.out.data(), kL1Elements); benchsupport::keep(x.out[0]); },
        [&] { referenceloops::mulAdd(x.a.data(), x.b.data(), x.c.data(), x.out.data(), kL1Elements); benchsupport::keep(x.out[0]); });
}

void BM_vsMul(benchmark::State& state)
{
    Arrays x;
    runWithReferences(
        state, x,
        [&] { vQVL_currentSIMD->vsMul(x.a.data(), 0.5f, x.out.data(), kL1Elements); benchsupport::keep(x.out[0]); },
        [&] { referenceloops::scalarMul(x.a.data(), 0.5f, x.out.data(), kL1Elements); benchsupport::keep(x.out[0]); });
}

void BM_dotProduct(benchmark::State& state)
{
    Arrays x;
    float result = 0;
    runWithReferences(
        state, x,
        [&] { vQVL_currentSIMD->dotProduct(x.a.data(), x.b.data(), &result, kL1Elements); benchsupport::keep(result); },
        [&] { result = referenceloops::dotProduct(x.a.data(), x.b.data(), kL1Elements); benchsupport::keep(result); });
}

void BM_sumSq(benchmark::State& state)
{
    Arrays x;
    float result = 0;
    runWithReferences(
        state, x,
        [&] { vQVL_currentSIMD->sumSq(x.a.data(), &result, kL1Elements); benchsupport::keep(result); },
        [&] { result = referenceloops::sumOfSquares(x.a.data(), kL1Elements); benchsupport::keep(result); });
}

// A stable low-pass section repeated: the cascade runs sample-outer,
// section-inner, so consecutive sections can overlap while each section's
// feedback path serialises its own samples.
void BM_vBiquadProcess(benchmark::State& state)
{
    unsigned int const sections = static_cast<unsigned int>(state.range(0));
    constexpr unsigned int samples = 256;
    std::vector<float> rows;
    for (unsigned int s = 0; s < sections; ++s)
        rows.insert(rows.end(), {0.2f, 0.4f, 0.2f, 1.0f, -0.3f, 0.1f});
    std::vector<float> stateValues(2 * sections, 0.0f);
    std::vector<float> data(samples, 0.25f);

    auto kernel = [&] {
        vQVL_currentSIMD->vBiquadProcess(data.data(), samples, rows.data(), stateValues.data(), sections);
        benchsupport::keep(data[0]);
    };
    for (auto _ : state)
    {
        kernel();
        benchmark::ClobberMemory();
    }
    constexpr int calls = 2000;
    double kernelNs = benchsupport::nanosecondsPerCall(kernel, calls);
    double chainNs = benchsupport::nanosecondsPerCall(
        [&] { benchsupport::keep(referenceloops::feedbackChain(0.25f, 0.999f, 0.001f, 0.001f, samples)); }, calls);
    state.counters["ns_per_sample_section"] = kernelNs / (samples * sections);
    state.counters["vs_latency_bound"] = (kernelNs / (samples * sections)) / (chainNs / samples);
    state.SetItemsProcessed(state.iterations() * samples * sections);
}

} // namespace

BENCHMARK(BM_vMulAdd);
BENCHMARK(BM_vsMul);
BENCHMARK(BM_dotProduct);
BENCHMARK(BM_sumSq);
BENCHMARK(BM_vBiquadProcess)->Arg(1)->Arg(4)->Arg(8);
