/*
 * Fills one block with pseudo-random inputs, then in each iteration times a block function and a
 * scalar loop over that same block, one after the other. Only the first interval is handed to the
 * benchmark library; both are also summed for the counters. The three small templates supply just
 * the function pair and the input range. Registrations need UseManualTime, since otherwise the
 * reported time would cover both passes.
 */
#include "vector/vQVL_Platform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace transcendental_bench {

// Vector exp, log and sin against a plain libm loop over the same block, both
// timed in the same iteration. The reported time is the vector function's;
// the counters give both per-element costs and their ratio.

namespace
{

constexpr unsigned int kBlock = 1024;

// The fixed seed gives the same inputs on each run. Values are drawn as double and then narrowed,
// so the float and double variants see the same points up to rounding.
template <typename T>
std::vector<T> inputs(double lo, double hi)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<T> x(kBlock);
    for (auto& v : x)
        v = static_cast<T>(dist(engine));
    return x;
}

template <typename T, typename Vector, typename Scalar>
void vectorAgainstLibm(benchmark::State& state, Vector vectorFn, Scalar scalarFn, double lo, double hi)
{
    using Clock = std::chrono::steady_clock;
    auto x = inputs<T>(lo, hi);
    std::vector<T> out(kBlock), reference(kBlock);
    double vectorSeconds = 0, libmSeconds = 0;

    for (auto _ : state)
    {
        auto t0 = Clock::now();
        vectorFn(x.data(), out.data(), kBlock);
        // These two calls make the results count as used, so the work cannot be dropped or moved
        // past the clock reading that follows.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        for (unsigned int i = 0; i < kBlock; ++i)
            reference[i] = scalarFn(x[i]);
        benchmark::DoNotOptimize(reference.data());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();

        double const vectorTime = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(vectorTime);
        vectorSeconds += vectorTime;
        libmSeconds += std::chrono::duration<double>(t2 - t1).count();
    }

    // The speedup is a ratio of summed times, not a mean of per-iteration ratios, so longer
    // iterations weigh more.
    double const elements = static_cast<double>(state.iterations()) * kBlock;
    state.counters["ns_per_element"] = 1e9 * vectorSeconds / elements;
    state.counters["libm_ns_per_element"] = 1e9 * libmSeconds / elements;
    state.counters["speedup_vs_libm"] = libmSeconds / vectorSeconds;
    state.SetItemsProcessed(static_cast<int64_t>(elements));
}

template <typename T>
void Exp(benchmark::State& state)
{
    // The range keeps float results finite and normal: exp(20) is about 4.9e8 and exp(-20) about
    // 2.1e-9.
    vectorAgainstLibm<T>(state, [](T const* x, T* o, unsigned int n) { vQVL_vExp(x, o, n); }, [](T v) { return std::exp(v); }, -20, 20);
}

template <typename T>
void Log(benchmark::State& state)
{
    // The lower bound stays above zero, where log is finite. Draws are uniform, so only about one
    // in a thousand falls below 1.
    vectorAgainstLibm<T>(state, [](T const* x, T* o, unsigned int n) { vQVL_vLog(x, o, n); }, [](T v) { return std::log(v); }, 1e-3, 1e3);
}

template <typename T>
void Sin(benchmark::State& state)
{
    vectorAgainstLibm<T>(state, [](T const* x, T* o, unsigned int n) { vQVL_vSin(x, o, n); }, [](T v) { return std::sin(v); }, -10, 10);
}

} // namespace

BENCHMARK(Exp<float>)->UseManualTime();
BENCHMARK(Exp<double>)->UseManualTime();
BENCHMARK(Log<float>)->UseManualTime();
BENCHMARK(Log<double>)->UseManualTime();
BENCHMARK(Sin<float>)->UseManualTime();
BENCHMARK(Sin<double>)->UseManualTime();

} // namespace transcendental_bench
