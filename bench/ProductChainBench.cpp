// The whole product chain as the plug-in runs it: the DSP host with the
// product engine, stereo, every stage on, at 44.1, 48 and 96 kHz, HQ off and
// on, in host blocks of 32 to 2048 samples. Figures: the real-time factor
// (seconds of audio per second of CPU time) and the worst block's share of
// its own duration; the ratio to the sum of the five stages run alone on the
// same audio at the engine's rate (what the chain costs beyond its stages:
// intake, gains, fades, meters, the host's converters); and the ratio to
// Calf's Tape Simulator followed by ZamTube (Debian's calf-plugins and
// zam-plugins, hosted through lilv) on the same audio, all in the same run.
// Beside it, the share of the DSP host's finite checks in a block, and the
// default preset's speed figures of the built LV2 against the tape peer alone
// in the same host (BM_speedFigures).

#include "bench/StereoHostConfig.h"
#include "bench/BenchSupport.h"
#include "tests/support/LilvPeer.h"

#include "product/chain/QVL0047DSP.h"
#include "product/chain/QVL0047EngineFactory.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "engine/host/QVLPublicDSP.h"
#include "vector/vQVL.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace product_chain_bench {

namespace
{

namespace P = QVL0047ParameterIndex;

constexpr uint32_t kChannels = 2;
constexpr int kRounds = 3;

float testSample(uint32_t channel, uint32_t i)
{
    return 0.4f * std::sin((channel == 0 ? 0.031f : 0.047f) * static_cast<float>(i));
}

/** Every stage on and doing something; the parameters are plain values. */
template <typename Set>
void setParameters(Set&& set)
{
    set(P::drive, 30.0f);
    set(P::optoAmount, 80.0f);
    set(P::tubeNoise, 20.0f);
    set(P::tapeNoise, 20.0f);
    set(P::filterTilt, 2.0f);
    set(P::filterResonanceHigh, 3.0f);
    set(P::emphasisTilt, 3.0f);
    set(P::emphasisResonanceLow, 3.0f);
}

/** Seconds of CPU time per second of audio for `blocks` calls, and the worst call's share of blockSeconds. */
struct Timing
{
    double secondsPerSecond = 0.0;
    double worstShare = 0.0;
};

Timing timeBlocks(std::function<void()> const& runBlock, uint32_t blocks, double blockSeconds)
{
    Timing best{1e300, 0.0};
    for (int r = 0; r < kRounds; ++r)
    {
        double total = 0.0;
        double worst = 0.0;
        for (uint32_t b = 0; b < blocks; ++b)
        {
            auto const start = std::chrono::steady_clock::now();
            runBlock();
            double const s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            total += s;
            worst = std::max(worst, s);
        }
        best.secondsPerSecond = std::min(best.secondsPerSecond, total / (blocks * blockSeconds));
        best.worstShare = std::max(best.worstShare, worst / blockSeconds);
    }
    return best;
}

/** Which parameters a chain or a stage set runs with. */
enum class Preset
{
    busy,     // every stage on and doing something (setParameters)
    defaults, // the default preset
};

/** The DSP host running the product engine; offIndex, when given, switches one stage off. */
struct Chain
{
    Chain(double rate, bool hq, uint32_t block, Preset preset = Preset::busy, int offIndex = -1)
        : host(benchsupport::stereoHostConfig(rate, block), hq, qvl0047EngineFactory()), input(kChannels, block), output(kChannels, block),
          block(block)
    {
        auto set = [this](uint32_t index, float v) { host.setParameter(index, v, false); };
        host.setParameter(P::hqMode, hq ? 1.0f : 0.0f, false);
        if (preset == Preset::busy)
            setParameters(set);
        if (offIndex >= 0)
            set(static_cast<uint32_t>(offIndex), 0.0f);
        host.reset();
        for (uint32_t c = 0; c < kChannels; ++c)
            for (uint32_t i = 0; i < block; ++i)
                input.channels[c][i] = testSample(c, i);
    }

    void run() { host.process(input, output, block, false); }

    /** Runs the next block of a longer signal. */
    void run(std::array<std::vector<float>, kChannels> const& signal)
    {
        size_t const length = signal[0].size();
        for (uint32_t c = 0; c < kChannels; ++c)
            for (uint32_t i = 0; i < block; ++i)
                input.channels[c][i] = signal[c][(position + i) % length];
        position = (position + block) % length;
        host.process(input, output, block, false);
    }

    QVLPublicDSP host;
    QVLAudioBuffer<float> input;
    QVLAudioBuffer<float> output;
    uint32_t block;
    size_t position = 0;
};

/** The five stages of an engine at the engine's own rate, each run alone on its own copy of the audio. */
struct Stages
{
    Stages(double rate, bool hq, uint32_t hostBlock, Preset preset = Preset::busy)
        : engine(benchsupport::stereoHostConfig(rate, hostBlock), hq ? (rate > 48000.0 ? 1u : 2u) : 0u), work(kChannels, engine.blockSize),
          source(kChannels, engine.blockSize)
    {
        for (uint32_t c = 0; c < kChannels; ++c)
            for (uint32_t i = 0; i < engine.blockSize; ++i)
                source.channels[c][i] = static_cast<double>(testSample(c, i));
        if (preset == Preset::busy)
            setParameters([this](uint32_t index, float v) { engine.setParameter(index, v, false); });
        engine.reset();
        QVLAudioBuffer<double> settle(kChannels, engine.blockSize);
        // The settling blocks also leave the meter's gain tracking as the
        // chain has it at these settings (off unless the meter shows gain).
        for (int b = 0; b < 20; ++b)
            engine.process64(&settle, &settle, nullptr, engine.blockSize, false);
    }

    /** From now on each block takes the next part of this signal, as the chain does, instead of the fixed block. */
    void feed(std::array<std::vector<float>, kChannels> const& signal)
    {
        for (uint32_t c = 0; c < kChannels; ++c)
            stream[c].assign(signal[c].begin(), signal[c].end());
        position = 0;
    }

    /** Each stage processes in place, so its input is copied in before every block (a copy, not sines). */
    void refill()
    {
        uint32_t const n = engine.blockSize;
        if (stream[0].empty())
        {
            for (uint32_t c = 0; c < kChannels; ++c)
                std::copy_n(source.channels[c], n, work.channels[c]);
            return;
        }
        size_t const length = stream[0].size();
        size_t const first = std::min<size_t>(n, length - position);
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            std::copy_n(stream[c].data() + position, first, work.channels[c]);
            std::copy_n(stream[c].data(), n - first, work.channels[c] + first);
        }
        position = (position + n) % length;
    }

    /** One engine block of each stage; returns the seconds of each. */
    std::array<std::function<void()>, 5> runs()
    {
        uint32_t const n = engine.blockSize;
        return {[this, n] {
                    refill();
                    engine.mTube.process(work, engine.mVuGainTrack, n);
                },
                [this, n] {
                    refill();
                    engine.mDriveCompensation->process(n);
                    engine.mTape.process(work, &engine.mVuGainTrack, n);
                },
                [this, n] {
                    refill();
                    engine.mOpto.process(work, &engine.mVuGainTrack, &engine.mOptoGainTrack, n, false);
                },
                [this, n] {
                    refill();
                    engine.mFilterStage.process(work, n);
                },
                [this, n] {
                    refill();
                    engine.mEmphasis.processPre(work, n);
                    engine.mEmphasis.applyTrim(work, n);
                    engine.mEmphasis.processPost(work, n);
                    engine.mEmphasis.removeTrim(work, n);
                }};
    }

    QVL0047DSP engine;
    QVLAudioBuffer<double> work;
    QVLAudioBuffer<double> source;
    std::array<std::vector<double>, kChannels> stream;
    size_t position = 0;
};

/** Calf's tape simulator (stereo) into one ZamTube per channel, at the host rate. */
struct Peer
{
    Peer(double rate, uint32_t block) : tape("http://calf.sourceforge.net/plugins/TapeSimulator", rate, block), block(block)
    {
        for (auto& tube : tubes)
            tube = std::make_unique<testsupport::LilvPeer>("urn:zamaudio:ZamTube", rate, block);
        for (uint32_t c = 0; c < kChannels; ++c)
            for (uint32_t i = 0; i < block; ++i)
                tape.inputs()[c][i] = testSample(c, i);
    }

    void run()
    {
        tape.run(block);
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            tubes[c]->inputs()[0] = tape.outputs()[c];
            tubes[c]->run(block);
        }
        benchsupport::keep(tubes[0]->outputs()[0][0]);
    }

    testsupport::LilvPeer tape;
    std::array<std::unique_ptr<testsupport::LilvPeer>, kChannels> tubes;
    uint32_t block;
};

void BM_productChain(benchmark::State& state)
{
    double const rate = static_cast<double>(state.range(0));
    bool const hq = state.range(1) != 0;
    auto const block = static_cast<uint32_t>(state.range(2));
    std::unique_ptr<Peer> peer;
    try
    {
        peer = std::make_unique<Peer>(rate, block);
    }
    catch (std::exception const& e)
    {
        state.SkipWithError(e.what());
        return;
    }

    // Half a second of audio per measurement keeps the whole sweep short.
    auto const blocks = static_cast<uint32_t>(std::ceil(0.5 * rate / block));
    double const blockSeconds = block / rate;
    Chain chain(rate, hq, block);
    for (uint32_t b = 0; b < blocks; ++b)
        chain.run(); // settle the smoothers and the fades
    Timing own;
    for (auto _ : state)
        own = timeBlocks([&] { chain.run(); }, blocks, blockSeconds);

    Stages stages(rate, hq, block);
    double const engineBlockSeconds = stages.engine.blockSize / stages.engine.sampleRate;
    auto const engineBlocks = static_cast<uint32_t>(std::ceil(0.5 / engineBlockSeconds));
    double stageSum = 0.0;
    for (auto const& run : stages.runs())
        stageSum += timeBlocks(run, engineBlocks, engineBlockSeconds).secondsPerSecond;

    Timing const peerTiming = timeBlocks([&] { peer->run(); }, blocks, blockSeconds);

    state.counters["realtime_factor"] = 1.0 / own.secondsPerSecond;
    state.counters["worst_block_load"] = own.worstShare;
    state.counters["vs_stage_sum"] = own.secondsPerSecond / stageSum;
    state.counters["vs_calf_tape_zamtube"] = own.secondsPerSecond / peerTiming.secondsPerSecond;
}

// The DSP host's finite checks, one pass over the input and one over the
// output of a 512-sample stereo block at 48 kHz: their share of the block's
// full processing through the DSP host with the product engine, measured in
// the same run; and the cost of the engine reset that a block with a
// non-finite output brings, also per block processed.
void BM_nonFiniteChecks(benchmark::State& state)
{
    constexpr double kRate = 48000.0;
    constexpr uint32_t kBlock = 512;
    constexpr int kCalls = 200;
    bool const hq = state.range(0) != 0;
    Chain chain(kRate, hq, kBlock);
    for (int b = 0; b < 100; ++b)
        chain.run();
    auto checks = [&] {
        bool finite = true;
        for (auto const* buffer : {&chain.input, &chain.output})
            for (uint32_t c = 0; c < kChannels; ++c)
            {
                benchmark::DoNotOptimize(buffer->channels[c]);
                finite = vQVL_isFinite(buffer->channels[c], kBlock) && finite;
            }
        benchsupport::keep(finite);
    };
    for (auto _ : state)
        checks();

    double const checksNs = benchsupport::nanosecondsPerCall(checks, kCalls);
    double const blockNs = benchsupport::nanosecondsPerCall([&] { chain.run(); }, kCalls);
    double const resetNs = benchsupport::nanosecondsPerCall([&] { chain.host.activeEngine().reset(); }, kCalls);
    state.counters["checks_ns"] = checksNs;
    state.counters["block_ns"] = blockNs;
    state.counters["checks_vs_block"] = checksNs / blockNs;
    state.counters["reset_vs_block"] = resetNs / blockNs;
}

/** Two seconds of a sine per channel with seeded noise, peaking near -12 dBFS. */
std::array<std::vector<float>, kChannels> programme(double rate)
{
    std::array<std::vector<float>, kChannels> signal;
    uint32_t noise = 1;
    for (uint32_t c = 0; c < kChannels; ++c)
    {
        signal[c].resize(static_cast<size_t>(2.0 * rate));
        double const w = 2.0 * 3.141592653589793 * (c == 0 ? 441.0 : 277.0) / rate;
        for (size_t i = 0; i < signal[c].size(); ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            float const white = static_cast<float>(noise >> 8) * (1.0f / 8388608.0f) - 1.0f;
            signal[c][i] = 0.18f * static_cast<float>(std::sin(w * static_cast<double>(i))) + 0.07f * white;
        }
    }
    return signal;
}

/** A block-running subject of the interleaved measurement and its best seconds of CPU per second of audio. */
struct Subject
{
    std::function<void()> runBlock;
    double blockSeconds;
    double best = 1e300;
};

/**
    Runs the subjects in turn, `audioSeconds` of audio each per round, and
    keeps each one's best round, so that a load that comes and goes on a
    shared machine meets them all alike.
*/
void measureInterleaved(std::vector<Subject*> const& subjects, double audioSeconds, int rounds)
{
    for (int r = 0; r < rounds; ++r)
        for (Subject* s : subjects)
        {
            auto const blocks = static_cast<uint32_t>(std::ceil(audioSeconds / s->blockSeconds));
            auto const start = std::chrono::steady_clock::now();
            for (uint32_t b = 0; b < blocks; ++b)
                s->runBlock();
            double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            s->best = std::min(s->best, seconds / (blocks * s->blockSeconds));
        }
}

/** An LV2 plug-in through lilv, at the host rate, taking the next part of a longer signal in every block. */
struct HostedLv2
{
    HostedLv2(std::string const& uri, double rate, uint32_t block) : peer(uri, rate, block), block(block) {}

    void run(std::array<std::vector<float>, kChannels> const& signal)
    {
        size_t const length = signal[0].size();
        for (uint32_t c = 0; c < kChannels; ++c)
            for (uint32_t i = 0; i < block; ++i)
                peer.inputs()[c][i] = signal[c][(position + i) % length];
        position = (position + block) % length;
        peer.run(block);
        benchsupport::keep(peer.outputs()[0][0]);
    }

    testsupport::LilvPeer peer;
    uint32_t block;
    size_t position = 0;
};

/** The built Varn LV2 (VARN_BENCH_LV2_FOLDER in the environment measures another build's bundle). */
std::unique_ptr<HostedLv2> builtVarn(double rate, uint32_t block)
{
    char const* folder = std::getenv("VARN_BENCH_LV2_FOLDER");
    setenv("LV2_PATH", (std::string(folder != nullptr ? folder : VARN_TEST_LV2_BUNDLE "/..") + ":/usr/lib/lv2").c_str(), 1);
    return std::make_unique<HostedLv2>(VARN_TEST_LV2_URI, rate, block);
}

/**
    Switches "HQ Mode" on as a host does, by a patch message, and runs blocks
    until the reported latency has left the HQ-off one: the HQ engine is built
    on a work thread and swapped in while the output is faded out. Returns
    false when that has not happened within ten seconds.
*/
bool switchHqOn(HostedLv2& varn, std::array<std::vector<float>, kChannels> const& signal)
{
    float const offLatency = varn.peer.control("latency");
    varn.peer.sendPatchSet(VARN_TEST_LV2_URI ":p43", 1.0f);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        varn.run(signal);
        if (varn.peer.control("latency") != offLatency)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The speed figures of the default preset at 48 kHz stereo, all measured
// interleaved in one run on two seconds of noise and sine near -12 dBFS. The
// built LV2 and Calf's Tape Simulator (stereo) run through the same lilv host:
// Varn against the peer at 512-sample blocks and how far that ratio is toward
// 2.5; HQ on against HQ off and against the peer; 64-sample blocks against
// 512. The chain in this process (the DSP host with the product engine) gives
// the same figures without the plug-in wrapper, and per stage the saving of
// switching it off as a share of what the stage costs when it runs alone at
// the engine's rate.
void BM_speedFigures(benchmark::State& state)
{
    constexpr double kRate = 48000.0;
    constexpr uint32_t kBlock = 512;
    auto const signal = programme(kRate);
    std::unique_ptr<HostedLv2> tape;
    std::unique_ptr<HostedLv2> varnPlain;
    std::unique_ptr<HostedLv2> varnHq;
    std::unique_ptr<HostedLv2> varnSmall;
    try
    {
        tape = std::make_unique<HostedLv2>("http://calf.sourceforge.net/plugins/TapeSimulator", kRate, kBlock);
        varnPlain = builtVarn(kRate, kBlock);
        varnHq = builtVarn(kRate, kBlock);
        varnSmall = builtVarn(kRate, 64);
    }
    catch (std::exception const& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    if (!switchHqOn(*varnHq, signal))
    {
        state.SkipWithError("HQ Mode did not come on in the built LV2");
        return;
    }

    Chain plain(kRate, false, kBlock, Preset::defaults);
    Chain hq(kRate, true, kBlock, Preset::defaults);
    Chain small(kRate, false, 64, Preset::defaults);
    constexpr std::array<uint32_t, 5> kStageSwitches{P::tubeOn, P::tapeOn, P::optoOn, P::filterOn, P::emphasisOn};
    constexpr std::array<char const*, 5> kStageNames{"tube", "tape", "opto", "filter", "emphasis"};
    std::vector<std::unique_ptr<Chain>> without;
    for (uint32_t index : kStageSwitches)
        without.push_back(std::make_unique<Chain>(kRate, false, kBlock, Preset::defaults, static_cast<int>(index)));
    Stages stages(kRate, false, kBlock, Preset::defaults);
    stages.feed(signal);
    double const engineBlockSeconds = stages.engine.blockSize / stages.engine.sampleRate;

    double const blockSeconds = kBlock / kRate;
    double const smallSeconds = 64 / kRate;
    Subject peer{[&] { tape->run(signal); }, blockSeconds};
    Subject varn{[&] { varnPlain->run(signal); }, blockSeconds};
    Subject varnHqOn{[&] { varnHq->run(signal); }, blockSeconds};
    Subject varn64{[&] { varnSmall->run(signal); }, smallSeconds};
    Subject chain{[&] { plain.run(signal); }, blockSeconds};
    Subject chainHqOn{[&] { hq.run(signal); }, blockSeconds};
    Subject chain64{[&] { small.run(signal); }, smallSeconds};
    std::vector<Subject> off;
    std::vector<Subject> alone;
    auto const stageRuns = stages.runs();
    for (size_t s = 0; s < kStageSwitches.size(); ++s)
    {
        off.push_back({[&, s] { without[s]->run(signal); }, blockSeconds});
        alone.push_back({stageRuns[s], engineBlockSeconds});
    }
    std::vector<Subject*> all{&peer, &varn, &varnHqOn, &varn64, &chain, &chainHqOn, &chain64};
    for (size_t s = 0; s < off.size(); ++s)
    {
        all.push_back(&off[s]);
        all.push_back(&alone[s]);
    }

    for (auto _ : state)
    {
        measureInterleaved(all, 0.2, 1); // settle the smoothers and the fades
        measureInterleaved(all, 1.0, 7);
    }

    double const speedVsPeer = peer.best / varn.best;
    state.counters["varn_realtime_factor"] = 1.0 / varn.best;
    state.counters["calf_tape_realtime_factor"] = 1.0 / peer.best;
    state.counters["varn_vs_calf_tape"] = speedVsPeer;
    state.counters["toward_2_5"] = speedVsPeer / 2.5;
    state.counters["hq_cost_vs_off"] = varnHqOn.best / varn.best;
    state.counters["hq_vs_calf_tape"] = peer.best / varnHqOn.best;
    state.counters["block64_vs_512"] = varn.best / varn64.best;
    state.counters["chain_vs_calf_tape"] = peer.best / chain.best;
    state.counters["chain_hq_cost_vs_off"] = chainHqOn.best / chain.best;
    state.counters["chain_block64_vs_512"] = chain.best / chain64.best;
    for (size_t s = 0; s < kStageSwitches.size(); ++s)
    {
        double const share = alone[s].best / chain.best;
        double const saving = (chain.best - off[s].best) / chain.best;
        state.counters[std::string(kStageNames[s]) + "_share"] = share;
        state.counters[std::string(kStageNames[s]) + "_off_saving_vs_share"] = saving / share;
    }
}

void sweep(benchmark::internal::Benchmark* b)
{
    for (int64_t rate : {44100, 48000, 96000})
        for (int64_t hq : {0, 1})
            for (int64_t block : {32, 256, 2048})
                b->Args({rate, hq, block});
}

} // namespace

BENCHMARK(BM_nonFiniteChecks)->ArgName("hq")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_speedFigures)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_productChain)->ArgNames({"rate", "hq", "block"})->Apply(sweep)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace product_chain_bench
