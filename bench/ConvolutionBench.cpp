// Zero-delay partitioned convolution of a stereo pair against zita-convolver
// (Debian's build), timed in the same run, for kernels of 4096, 8192 and
// 16384 taps and host blocks of 32 to 512 samples; and the FIR equaliser's
// kernel design against the duration of one 64-sample block.
//
// Figures per case: ours_us and zita_us per host block, vs_zita (ours / zita,
// below 1 is faster), rt_48k and rt_96k (our time per block as a share of the
// block's duration at that rate), and worst_us / worst_rt_48k / worst_rt_96k
// for the slowest single block in a run of several kernel lengths.
//
// zita runs one uniform partition level of max(block, 64) samples (the
// smallest it allows), so at 32-sample blocks its level runs in its own
// thread and process() waits for it. Its partitions are all computed; ours
// skip only partitions below 2^−24 of the largest tap, and the noise kernel
// used here has none.

#include "bench/BenchSupport.h"

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/fir/QVLFAMEQ.h"
#include "dsp/fir/QVLFAMEQConvolver.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <chrono>
#include <thread>
#include <vector>

namespace convolution_bench {

namespace
{

constexpr uint32_t kChannels = 2;
constexpr float kThresholdDb = -144.49440002441406f;

/** Noise decaying to e^−3 over the kernel, so every partition carries weight. */
std::vector<float> noiseKernel(uint32_t taps)
{
    std::mt19937 generator(taps);
    std::normal_distribution<float> gauss(0.0f, 0.1f);
    std::vector<float> h(taps);
    for (uint32_t k = 0; k < taps; ++k)
        h[k] = gauss(generator) * std::exp(-3.0f * static_cast<float>(k) / static_cast<float>(taps));
    return h;
}

void fillInput(float* x, uint32_t n, uint32_t channel)
{
    for (uint32_t i = 0; i < n; ++i)
        x[i] = std::sin(0.01f * static_cast<float>(i + 1) * static_cast<float>(channel + 1));
}

/** Our engine, fed host blocks the way the FIR equaliser cuts them onto its grid. */
class Ours
{
public:
    Ours(std::vector<float> const& kernel, uint32_t block)
        : engine(kChannels, static_cast<uint32_t>(kernel.size())), buffer(kChannels, block), blockSize(block)
    {
        engine.loadKernel(kernel.data(), static_cast<uint32_t>(kernel.size()), kThresholdDb);
    }

    void run()
    {
        for (uint32_t c = 0; c < kChannels; ++c)
            fillInput(buffer.channels[c], blockSize, c);
        uint32_t const grid = engine.blockSize;
        if (blockSize <= grid)
            engine.process(buffer, buffer, blockSize, 0);
        else
            for (uint32_t done = 0, piece = grid - engine.inputRing.fill; done < blockSize; done += piece, piece = grid)
            {
                piece = std::min(piece, blockSize - done);
                engine.process(buffer, buffer, piece, done);
            }
        benchsupport::keep(buffer.channels[0][0]);
    }

private:
    QVLFAMEQConvolver engine;
    QVLAudioBuffer<float> buffer;
    uint32_t blockSize;
};

/** zita-convolver with one partition level, the two channels on the diagonal. */
class Zita
{
public:
    Zita(std::vector<float>& kernel, uint32_t block) : blockSize(block)
    {
        auto const taps = static_cast<uint32_t>(kernel.size());
        uint32_t const part = std::max<uint32_t>(block, Convproc::MINPART);
        if (proc.configure(kChannels, kChannels, taps, block, part, part, 0.5f) != 0)
            throw std::runtime_error("zita-convolver: configure failed");
        for (uint32_t c = 0; c < kChannels; ++c)
            proc.impdata_create(c, c, 1, kernel.data(), 0, static_cast<int32_t>(taps));
        if (proc.start_process(0, SCHED_OTHER) != 0)
            throw std::runtime_error("zita-convolver: start failed");
    }

    ~Zita()
    {
        proc.stop_process();
        while (!proc.check_stop())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        proc.cleanup();
    }

    Zita(Zita const&) = delete;
    Zita& operator=(Zita const&) = delete;

    void run()
    {
        for (uint32_t c = 0; c < kChannels; ++c)
            fillInput(proc.inpdata(c), blockSize, c);
        proc.process(true);
        benchsupport::keep(proc.outdata(0)[0]);
    }

private:
    Convproc proc;
    uint32_t blockSize;
};

/** CPU time of the given clock in nanoseconds. */
double cpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Shared build machines run many jobs at once, so the figures below count
// CPU time, not wall time: the process's (zita's worker thread included) for
// averages, the calling thread's for the slowest single call.

/** Best CPU time per call over a few rounds of `calls` calls. */
template <typename Fn>
double cpuNsPerCall(Fn&& fn, int calls, int rounds = 3)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r)
    {
        double const start = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        for (int i = 0; i < calls; ++i)
            fn();
        best = std::min(best, (cpuNs(CLOCK_PROCESS_CPUTIME_ID) - start) / calls);
    }
    return best;
}

/** The slowest of `calls` consecutive calls in the calling thread's CPU time. */
template <typename Fn>
double worstCallNs(Fn&& fn, int calls)
{
    double worst = 0.0;
    for (int i = 0; i < calls; ++i)
    {
        double const start = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        fn();
        worst = std::max(worst, cpuNs(CLOCK_THREAD_CPUTIME_ID) - start);
    }
    return worst;
}

double blockNs(uint32_t block, double rate)
{
    return block / rate * 1e9;
}

void BM_partitionedConvolution(benchmark::State& state)
{
    auto const taps = static_cast<uint32_t>(state.range(0));
    auto const block = static_cast<uint32_t>(state.range(1));
    std::vector<float> kernel = noiseKernel(taps);
    Ours ours(kernel, block);
    for (auto _ : state)
        ours.run();

    Zita zita(kernel, block);
    // Whole passes over the kernel, so every phase of both schedules is timed.
    int const calls = static_cast<int>(std::max<uint32_t>(64, 2 * taps / block));
    double const oursNs = cpuNsPerCall([&] { ours.run(); }, calls);
    double const zitaNs = cpuNsPerCall([&] { zita.run(); }, calls);
    double const worstNs = worstCallNs([&] { ours.run(); }, calls);
    state.counters["ours_us"] = oursNs / 1000.0;
    state.counters["zita_us"] = zitaNs / 1000.0;
    state.counters["vs_zita"] = oursNs / zitaNs;
    state.counters["rt_48k"] = oursNs / blockNs(block, 48000.0);
    state.counters["rt_96k"] = oursNs / blockNs(block, 96000.0);
    state.counters["worst_us"] = worstNs / 1000.0;
    state.counters["worst_rt_48k"] = worstNs / blockNs(block, 48000.0);
    state.counters["worst_rt_96k"] = worstNs / blockNs(block, 96000.0);
}

BENCHMARK(BM_partitionedConvolution)
    ->ArgsProduct({{4096, 8192, 16384}, {32, 64, 128, 512}})
    ->ArgNames({"taps", "block"})
    ->MinTime(0.05)
    ->Unit(benchmark::kMicrosecond);

/** A shelf with a bell over the equaliser's points. */
std::vector<double> shelfDb(uint32_t points, double tilt)
{
    std::vector<double> db(points);
    for (uint32_t i = 0; i < points; ++i)
    {
        double const x = static_cast<double>(i) / points;
        double const bell = (x - 0.05) / 0.02;
        db[i] = tilt / (1.0 + std::exp(-(x - 0.3) * 20.0)) + 4.0 * std::exp(-bell * bell);
    }
    return db;
}

// The base length 8192 doubles at 96 kHz, as the owners prepare it. A design
// runs on the audio thread when a response changes, inside one block.
void BM_equaliserDesign(benchmark::State& state)
{
    double const rate = static_cast<double>(state.range(0));
    uint32_t const taps = rate > 48000.0 ? 16384 : 8192;
    QVLFAMEQ<float, double> eq;
    eq.prepare(QVLAudioConfigM{64, rate, nullptr, kChannels}, taps, false, 3.0);
    auto const a = shelfDb(eq.getNumPoints(), -9.0);
    auto const b = shelfDb(eq.getNumPoints(), 6.0);
    bool flip = false;
    auto design = [&] {
        eq.setResponse(flip ? a.data() : b.data());
        flip = !flip;
    };
    for (auto _ : state)
        design();

    double const designNs = cpuNsPerCall(design, 10);
    state.counters["taps"] = taps;
    state.counters["design_us"] = designNs / 1000.0;
    state.counters["of_64_block"] = designNs / blockNs(64, rate);
}

BENCHMARK(BM_equaliserDesign)->Arg(48000)->Arg(96000)->MinTime(0.05)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace convolution_bench
