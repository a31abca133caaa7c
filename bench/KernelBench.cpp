// Kernel throughput on L1-resident data, as ratios against a plain -O3 loop
// for the same target and against memcpy of the output bytes; the biquad
// cascade per sample and section against its feedback latency bound. The
// reference set's figures come from a QVLSSE41 object, whatever set the
// processor selects. The kernel sets side by side: ns per element of each set
// against QVLSSE41 and against a plain loop built with the set's own flags at
// -O3, at several counts, the largest also against memcpy; the two-channel
// tap-by-tap convolution of each set against its one-channel calls.

#include "bench/BenchSupport.h"
#include "bench/ReferenceLoops.h"

#include "bench/PlainLoops.h"

#include "vector/QVLAVX.h"
#include "vector/QVLAVX2FMA.h"
#include "vector/QVLAVX512F.h"
#include "vector/QVLAVXFMA.h"
#include "vector/QVLSIMD.h"
#include "vector/QVLSSE41.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kernel_bench {

namespace
{

// Times vector kernels in two ways. Five fixed benchmarks call one QVLSSE41 object on small
// inputs, while an initialiser near the end crosses a table of kernel sets with a table of
// operations and four counts, and registers one benchmark for each combination. Each benchmark
// runs the library's loop first, then times the kernel and its rivals again with the same helper
// and reports the quotients as counters. The operation table holds closures over a data object, so
// that object has to outlive the table. The registered closures refer to entries of a
// function-local static, which keeps them valid when the benchmarks run later.
constexpr unsigned int kL1Elements = 1024; // 4 KiB per float array: four arrays stay in L1

QVLSSE41 const kReference;

// Inputs are constant and no benchmark writes its result back into them, so each call repeats the
// same arithmetic on the same values.
struct Arrays
{
    std::vector<float> a = std::vector<float>(kL1Elements, 1.25f);
    std::vector<float> b = std::vector<float>(kL1Elements, 0.75f);
    std::vector<float> c = std::vector<float>(kL1Elements, -0.5f);
    std::vector<float> out = std::vector<float>(kL1Elements, 0.0f);
};

// Both callables must process exactly kL1Elements elements, because the copy and the item count
// below assume that size. The state loop supplies the library's own figure; the counters come from
// separate timings with equal call counts, so numerator and denominator are measured alike.
template <typename Kernel, typename Loop>
void runWithReferences(benchmark::State& state, Arrays& arrays, Kernel&& kernel, Loop&& loop)
{
    for (auto _ : state)
    {
        kernel();
        // Makes the compiler treat all memory as observed, so it can't drop the stores of repeated
        // identical calls.
        benchmark::ClobberMemory();
    }
    constexpr int calls = 20000;
    double kernelNs = benchsupport::nanosecondsPerCall(kernel, calls);
    double loopNs = benchsupport::nanosecondsPerCall(loop, calls);
    // Copies 4096 bytes whatever the kernel writes. For dotProduct and sumSq, which yield one
    // float, the ratio therefore relates a pass over the inputs to a copy of one array.
    double copyNs = benchsupport::nanosecondsPerCall(
        [&] {
            std::memcpy(arrays.out.data(), arrays.a.data(), kL1Elements * sizeof(float));
            benchsupport::keep(arrays.out[0]);
        },
        calls);
    state.counters["kernel_ns"] = kernelNs;
    // Below 1 the kernel is faster than the loop: 50 ns against 200 ns gives 0.25.
    state.counters["vs_O3_loop"] = kernelNs / loopNs;
    state.counters["vs_memcpy"] = kernelNs / copyNs;
    state.SetItemsProcessed(state.iterations() * kL1Elements);
}

void BM_vMulAdd(benchmark::State& state)
{
    Arrays x;
    runWithReferences(
        state, x,
        [&] { kReference.vMulAdd(x.a.data(), x.b.data(), x.c.data(), x.out.data(), kL1Elements); benchsupport::keep(x.out[0]); },
        [&] { referenceloops::mulAdd(x.a.data(), x.b.data(), x.c.data(), x.out.data(), kL1Elements); benchsupport::keep(x.out[0]); });
}

void BM_vsMul(benchmark::State& state)
{
    Arrays x;
    runWithReferences(
        state, x,
        [&] { kReference.vsMul(x.a.data(), 0.5f, x.out.data(), kL1Elements); benchsupport::keep(x.out[0]); },
        [&] { referenceloops::scalarMul(x.a.data(), 0.5f, x.out.data(), kL1Elements); benchsupport::keep(x.out[0]); });
}

void BM_dotProduct(benchmark::State& state)
{
    Arrays x;
    // Declared outside the closures because the kernel writes through a pointer while the loop
    // returns its value; both then hand the same variable to keep, so neither sum can be optimised
    // away.
    float result = 0;
    runWithReferences(
        state, x,
        [&] { kReference.dotProduct(x.a.data(), x.b.data(), &result, kL1Elements); benchsupport::keep(result); },
        [&] { result = referenceloops::dotProduct(x.a.data(), x.b.data(), kL1Elements); benchsupport::keep(result); });
}

void BM_sumSq(benchmark::State& state)
{
    Arrays x;
    float result = 0;
    runWithReferences(
        state, x,
        [&] { kReference.sumSq(x.a.data(), &result, kL1Elements); benchsupport::keep(result); },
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
    // Six coefficients per section. Read as numerator then denominator, both triples sum to 0.8,
    // so the gain at DC is 1 and the constant 0.25 signal neither grows nor dies out over
    // thousands of calls.
    for (unsigned int s = 0; s < sections; ++s)
        rows.insert(rows.end(), {0.2f, 0.4f, 0.2f, 1.0f, -0.3f, 0.1f});
    // Two state values per section, kept across calls. The samples are filtered in place too, so
    // each call continues from the result of the one before.
    std::vector<float> stateValues(2 * sections, 0.0f);
    std::vector<float> data(samples, 0.25f);

    auto kernel = [&] {
        kReference.vBiquadProcess(data.data(), samples, rows.data(), stateValues.data(), sections);
        benchsupport::keep(data[0]);
    };
    for (auto _ : state)
    {
        kernel();
        benchmark::ClobberMemory();
    }
    constexpr int calls = 2000;
    double kernelNs = benchsupport::nanosecondsPerCall(kernel, calls);
    // A single dependent chain over the same 256 samples; divided by samples it gives the time of
    // one feedback step.
    double chainNs = benchsupport::nanosecondsPerCall(
        [&] { benchsupport::keep(referenceloops::feedbackChain(0.25f, 0.999f, 0.001f, 0.001f, samples)); }, calls);
    state.counters["ns_per_sample_section"] = kernelNs / (samples * sections);
    // Can fall below 1 when sections overlap. With 4 sections, 1024 ns per call is 1 ns per sample
    // and section; a chain of 512 ns is 2 ns per sample, which gives 0.5.
    state.counters["vs_latency_bound"] = (kernelNs / (samples * sections)) / (chainNs / samples);
    state.SetItemsProcessed(state.iterations() * samples * sections);
}

/** One operation of the side-by-side comparison on arrays of `count` elements. */
struct SetOperation
{
    char const* name;
    // Takes the base class, so the same closure runs on any set and differs only in the object
    // passed.
    std::function<void(QVLSIMD const&, unsigned count)> kernel;
    std::function<void(plainloops::Loops const&, unsigned count)> loop;
};

constexpr unsigned kTableEntries = 1024;
constexpr unsigned kDownsampleTaps = 64;
constexpr unsigned kSections = 4;

/** Inputs and outputs for the largest count; every operation reads from the front. */
struct SetData
{
    // The extra length of a serves the downsampler: n / 2 outputs at stride 2 with 64 taps span n
    // + 62 inputs for even n, more than count. The nonzero b keeps the division finite, and 0.75
    // lies above the clip limit of 0.5, so every element is clipped.
    explicit SetData(unsigned count)
        : a(2 * count + kDownsampleTaps, 0.75f), b(count, 1.25f), out(count), outIm(count), table(kTableEntries),
          rows(6 * kSections), state(2 * kSections, 0.0f)
    {
        // Steps of 37 quarter positions scatter the lookups and mix whole and fractional ones: i =
        // 1 gives 9.25, i = 111 wraps to 2.75. The highest value, 1023.75, lies past the last
        // entry, 1023. At 4M elements i * 37 is about 155 million and still fits 32 bits.
        for (unsigned i = 0; i < count; ++i)
            positions.push_back(static_cast<float>((i * 37u) % (kTableEntries * 4)) * 0.25f);
        for (unsigned k = 0; k < kTableEntries; ++k)
            table[k] = std::sin(0.01f * static_cast<float>(k));
        static constexpr float lowPass[6] {0.2f, 0.4f, 0.2f, 1.0f, -0.3f, 0.1f};
        for (unsigned j = 0; j < kSections; ++j)
            std::copy(lowPass, lowPass + 6, rows.begin() + 6 * j);
        // Equal taps that sum to 1, so the filter is a plain average.
        taps.assign(kDownsampleTaps, 1.0f / kDownsampleTaps);
    }

    std::vector<float> a, b, out, outIm, positions, table, rows, state, taps;
};

// The closures refer to the caller's SetData, not to a copy, so it must outlive the returned
// vector. Order matters as well: registration takes names and indices from one call, and the
// benchmark looks the index up in the result of another.
std::vector<SetOperation> setOperations(SetData& d)
{
    using L = plainloops::Loops const&;
    // Here n counts input elements. The downsampler therefore gets n / 2 outputs, 15 for n = 31,
    // and its time per element is per input sample.
    return {
        {"vAdd", [&](QVLSIMD const& k, unsigned n) { k.vAdd(d.a.data(), d.b.data(), d.out.data(), n); },
         [&](L l, unsigned n) { l.add(d.a.data(), d.b.data(), d.out.data(), n); }},
        {"vsMul", [&](QVLSIMD const& k, unsigned n) { k.vsMul(d.a.data(), 0.5f, d.out.data(), n); },
         [&](L l, unsigned n) { l.scalarMul(d.a.data(), 0.5f, d.out.data(), n); }},
        {"vClip", [&](QVLSIMD const& k, unsigned n) { k.vClip(d.a.data(), -0.5f, 0.5f, d.out.data(), n); },
         [&](L l, unsigned n) { l.clip(d.a.data(), -0.5f, 0.5f, d.out.data(), n); }},
        {"vDiv", [&](QVLSIMD const& k, unsigned n) { k.vDiv(d.a.data(), d.b.data(), d.out.data(), n); },
         [&](L l, unsigned n) { l.divide(d.a.data(), d.b.data(), d.out.data(), n); }},
        {"dotProduct",
         [&](QVLSIMD const& k, unsigned n) {
             float r = 0;
             k.dotProduct(d.a.data(), d.b.data(), &r, n);
             benchsupport::keep(r);
         },
         [&](L l, unsigned n) { benchsupport::keep(l.dotProduct(d.a.data(), d.b.data(), n)); }},
        {"zvMul split in place",
         [&](QVLSIMD const& k, unsigned n) {
             // The product overwrites x. On a fresh SetData both halves are zero and stay zero; a
             // nonzero start would grow by |0.75 + 1.25i|, about 1.46, with every call until it
             // overflowed.
             QVLSplitComplex<float> x {d.out.data(), d.outIm.data()};
             QVLSplitComplex<float> const y {d.a.data(), d.b.data()};
             k.zvMul(&x, &y, n);
         },
         [&](L l, unsigned n) { l.complexMultiplyInPlace(d.out.data(), d.outIm.data(), d.a.data(), d.b.data(), n); }},
        {"vTabi 1024 entries", [&](QVLSIMD const& k, unsigned n) { k.vTabi(d.positions.data(), 1.0f, 0.0f, d.table.data(), kTableEntries, d.out.data(), n); },
         [&](L l, unsigned n) { l.tableLookup(d.positions.data(), d.table.data(), kTableEntries, d.out.data(), n); }},
        {"vDownsample 64 taps by 2", [&](QVLSIMD const& k, unsigned n) { k.vDownsample(d.a.data(), 2, d.taps.data(), kDownsampleTaps, d.out.data(), n / 2); },
         [&](L l, unsigned n) { l.downsample(d.a.data(), 2, d.taps.data(), kDownsampleTaps, d.out.data(), n / 2); }},
        {"vBiquadProcess 4 sections", [&](QVLSIMD const& k, unsigned n) { k.vBiquadProcess(d.out.data(), n, d.rows.data(), d.state.data(), kSections); },
         [&](L l, unsigned n) { l.biquad(d.out.data(), n, d.rows.data(), d.state.data(), kSections); }},
    };
}

struct BenchSet
{
    char const* name;
    std::function<std::unique_ptr<QVLSIMD>()> create;
    // A plain function pointer, so the closures assigned to it must capture nothing and return
    // bool. That is why the test of a single feature ends in != 0: the builtin returns int,
    // whereas && already yields bool.
    bool (*available)();
    plainloops::Loops const& (*loops)();
};

std::vector<BenchSet> const& benchSets()
{
    // Built on the first call, which happens during static initialisation, and never changed
    // afterwards, so references to its entries hold until the program exits.
    static std::vector<BenchSet> const sets {
        {"QVLSSE41", [] { return std::make_unique<QVLSSE41>(); }, [] { return true; }, plainloops::withReferenceFlags},
        {"QVLAVX2FMA", [] { return std::make_unique<QVLAVX2FMA>(); },
         [] { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }, plainloops::withAvx2FmaFlags},
        {"QVLAVX512F", [] { return std::make_unique<QVLAVX512F>(); },
         [] { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma"); }, plainloops::withAvx512fFlags},
        {"QVLAVX", [] { return std::make_unique<QVLAVX>(); }, [] { return __builtin_cpu_supports("avx") != 0; }, plainloops::withAvxFlags},
        {"QVLAVXFMA", [] { return std::make_unique<QVLAVXFMA>(); },
         [] { return __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma"); }, plainloops::withAvxFmaFlags},
    };
    return sets;
}

void BM_KernelSet(benchmark::State& state, BenchSet const& set, unsigned opIndex, unsigned count)
{
    // Comes before any kernel or loop of the set is run, since an instruction the processor lacks
    // would end the whole program.
    if (! set.available())
    {
        state.SkipWithError("not run: the processor lacks the set's features");
        return;
    }
    // Allocated here rather than at registration, so the roughly 96 MiB needed for the largest
    // count are held only while that benchmark runs.
    SetData data(count);
    auto const operations = setOperations(data);
    auto const& op = operations[opIndex];
    auto const kernels = set.create();
    QVLSSE41 const reference;
    // Enough calls for about 4M elements per round, at least two.
    int const calls = static_cast<int>(std::max(2u, (4u << 20) / std::max(count, 1u)));

    for (auto _ : state)
    {
        op.kernel(*kernels, count);
        benchmark::ClobberMemory();
    }
    // The timings share one call count: 135300 for 31 elements, 1024 for 4096, and the minimum of
    // 2 for 4M. For the QVLSSE41 entry the first two measure the same kernel, so its ratio shows
    // the noise of the method.
    double const kernelNs = benchsupport::nanosecondsPerCall([&] { op.kernel(*kernels, count); }, calls, 3);
    double const referenceNs = benchsupport::nanosecondsPerCall([&] { op.kernel(reference, count); }, calls, 3);
    double const loopNs = benchsupport::nanosecondsPerCall([&] { op.loop(set.loops(), count); }, calls, 3);
    state.counters["ns_per_element"] = kernelNs / count;
    state.counters["vs_QVLSSE41"] = kernelNs / referenceNs;
    state.counters["vs_O3_loop"] = kernelNs / loopNs;
    // The AVX sets against the set chosen on newer processors, and with FMA3 against without.
    auto compareWith = [&](char const* counter, auto make, bool available) {
        // Returns before make is called, so the other set is neither created nor run; the counter
        // is then missing from the output instead of zero.
        if (! available)
            return;
        auto const other = make();
        state.counters[counter] = kernelNs / benchsupport::nanosecondsPerCall([&] { op.kernel(*other, count); }, calls, 3);
    };
    // A std::string, so that the comparisons below test the text and not the pointer.
    std::string const name = set.name;
    if (name == "QVLAVX" || name == "QVLAVXFMA")
        compareWith("vs_QVLAVX2FMA", [] { return std::make_unique<QVLAVX2FMA>(); },
                    __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
    // Needs no feature test of its own: this set got past the check at the top only with AVX
    // present.
    if (name == "QVLAVXFMA")
        compareWith("vs_QVLAVX", [] { return std::make_unique<QVLAVX>(); }, true);
    // Reached by the largest registered count alone, where the copy moves 16 MiB.
    if (count >= (4u << 20))
    {
        double const copyNs = benchsupport::nanosecondsPerCall(
            [&] {
                std::memcpy(data.out.data(), data.a.data(), count * sizeof(float));
                benchsupport::keep(data.out[0]);
            },
            calls, 3);
        state.counters["vs_memcpy"] = kernelNs / copyNs;
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The equalisers' direct head: 256 taps over two channels of a 64-sample
// block, both channels in one call against one call per channel, in each set.
void BM_convTapByTapTwoChannels(benchmark::State& state, BenchSet const& set)
{
    if (! set.available())
    {
        state.SkipWithError("not run: the processor lacks the set's features");
        return;
    }
    constexpr unsigned int taps = 256;
    constexpr unsigned int block = 64;
    auto const kernels = set.create();
    std::vector<float> h(taps);
    // 64 outputs of 256 taps span 319 consecutive inputs, which the 320 elements cover.
    std::vector<float> a(taps + block);
    std::vector<float> b(taps + block);
    for (unsigned int i = 0; i < taps; ++i)
        h[i] = 0.9f * std::sin(0.37f * static_cast<float>(i)) / static_cast<float>(i + 1);
    for (unsigned int i = 0; i < taps + block; ++i)
    {
        a[i] = std::sin(0.11f * static_cast<float>(i));
        b[i] = std::cos(0.07f * static_cast<float>(i));
    }
    std::vector<float> outA(block);
    std::vector<float> outB(block);
    auto both = [&] {
        kernels->vConvTapByTap2(a.data(), b.data(), h.data(), taps, outA.data(), outB.data(), block);
        benchsupport::keep(outB[block - 1]);
    };
    auto each = [&] {
        kernels->vConvTapByTap(a.data(), h.data(), taps, outA.data(), block);
        kernels->vConvTapByTap(b.data(), h.data(), taps, outB.data(), block);
        benchsupport::keep(outB[block - 1]);
    };
    for (auto _ : state)
        both();
    constexpr int calls = 2000;
    double const bothNs = benchsupport::nanosecondsPerCall(both, calls);
    double const eachNs = benchsupport::nanosecondsPerCall(each, calls);
    // One call yields 64 outputs for each of two channels, hence the division by 128.
    state.counters["ns_per_output"] = bothNs / (2 * block);
    state.counters["vs_one_channel_calls"] = bothNs / eachNs;
}

// The variable exists for its initialiser, which registers the benchmarks before main. Sets the
// processor can't run are registered too and report themselves as skipped.
[[maybe_unused]] bool const kSetBenchmarksRegistered = [] {
    // Only the names are read and no closure is called, so one element is enough.
    SetData names(1);
    auto const operations = setOperations(names);
    // The closure keeps a reference to the static table's entry but copies op and count, which are
    // gone by the time it runs. A count of 31 is no multiple of 4, 8 or 16, so it leaves a
    // remainder at each of these vector widths.
    for (auto const& set : benchSets())
        for (unsigned op = 0; op < operations.size(); ++op)
            for (unsigned count : {31u, 256u, 4096u, 4u << 20})
                benchmark::RegisterBenchmark(
                    (std::string("BM_KernelSet/") + set.name + "/" + operations[op].name + "/" + std::to_string(count)).c_str(),
                    [&set, op, count](benchmark::State& state) { BM_KernelSet(state, set, op, count); })
                    ->Iterations(1);
    // One iteration suffices because the counters come from the timings made after the loop; a
    // library-chosen count would rerun the whole function, those timings included, while it
    // searched for one.
    for (auto const& set : benchSets())
        benchmark::RegisterBenchmark((std::string("BM_convTapByTapTwoChannels/") + set.name).c_str(),
                                     [&set](benchmark::State& state) { BM_convTapByTapTwoChannels(state, set); })
            ->Iterations(1);
    return true;
}();

} // namespace

BENCHMARK(BM_vMulAdd);
BENCHMARK(BM_vsMul);
BENCHMARK(BM_dotProduct);
BENCHMARK(BM_sumSq);
BENCHMARK(BM_vBiquadProcess)->Arg(1)->Arg(4)->Arg(8);

} // namespace kernel_bench
