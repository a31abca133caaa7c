// The tube stage per 512-sample stereo host block at 48 kHz, HQ off (engine at
// 48 kHz, curves at the base rate) and on (engine at 96 kHz with 1024 samples
// per host block, curves oversampled to about 768 kHz). Figures: real-time
// factor (the block's duration over the time it takes) and the ratio to a peer
// tube effect doing the same host block in the same run: two instances (it is
// mono) of an LV2 tube preamp model from the system, hosted through lilv.

#include "bench/BenchSupport.h"
#include "tests/support/LilvPeer.h"

#include "product/tape/QVL0047GainTrack.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLResetter.h"
#include "product/tube/Tube.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>

namespace tube_bench {

namespace
{

using QVL0047AnalogTube::Tube;
using QVL0047AnalogTube::TubeMode;

constexpr double kHostRate = 48000.0;
constexpr uint32_t kHostBlock = 512;
constexpr uint32_t kChannels = 2;
constexpr double kBudgetNs = kHostBlock / kHostRate * 1e9;
constexpr int kCalls = 100;
constexpr char const* kPeerUri = "urn:zamaudio:ZamTube";

struct PeerPair
{
    PeerPair()
    {
        for (auto& peer : peers)
        {
            peer = std::make_unique<testsupport::LilvPeer>(kPeerUri, kHostRate, kHostBlock);
            peer->setControl("tubedrive", 6.0f);
            auto& in = peer->inputs()[0];
            for (uint32_t i = 0; i < kHostBlock; ++i)
                in[i] = 0.3f * std::sin(0.031f * static_cast<float>(i));
        }
    }

    void run()
    {
        for (auto& peer : peers)
        {
            peer->run(kHostBlock);
            benchsupport::keep(peer->outputs()[0][0]);
        }
    }

    std::array<std::unique_ptr<testsupport::LilvPeer>, kChannels> peers;
};

void BM_TubeStage(benchmark::State& state)
{
    bool const hq = state.range(0) != 0;
    auto const mode = static_cast<TubeMode>(state.range(1));
    uint32_t const block = hq ? 2 * kHostBlock : kHostBlock;
    double const rate = hq ? 2 * kHostRate : kHostRate;
    QVLAudioConfigM const config{block, rate, std::make_shared<QVLResetter>(), kChannels};

    auto driveCompensation = std::make_shared<QVLEasingFloat<double>>(QVLAudioConfig{block, rate, nullptr});
    driveCompensation->jumpTo(1.0);
    Tube tube(config, 1234, hq, driveCompensation);
    tube.setMode(mode);
    tube.setAmount(1.5f);
    tube.setBias(0.3f);
    tube.setNoiseDb(-12.0f);
    QVL0047GainTrack gainTrack(block, kChannels);
    gainTrack.enabled = true;
    QVLAudioBuffer<double> buffer(kChannels, block);

    auto run = [&] {
        for (uint32_t c = 0; c < kChannels; ++c)
            for (uint32_t i = 0; i < block; ++i)
                buffer.channels[c][i] = 0.3 * std::sin(0.031 * i + c);
        driveCompensation->process(block);
        tube.process(buffer, gainTrack, block);
        benchsupport::keep(buffer.channels[0][0]);
    };
    for (int i = 0; i < 200; ++i)
        run(); // past the fades, ramps and the equaliser's first crossfade

    for (auto _ : state)
        run();
    double const tubeNs = benchsupport::nanosecondsPerCall(run, kCalls);
    state.counters["realtime_factor"] = kBudgetNs / tubeNs;
    try
    {
        PeerPair peer;
        state.counters["vs_peer_tube"] = tubeNs / benchsupport::nanosecondsPerCall([&] { peer.run(); }, kCalls);
    }
    catch (std::exception const& e)
    {
        state.SetLabel(e.what()); // the rest of the suite still runs
    }
}

// {HQ, voicing}: the shared model and the preamp.
BENCHMARK(BM_TubeStage)->ArgNames({"hq", "voicing"})->Args({0, 0})->Args({1, 0})->Args({0, 8})->Args({1, 8});

} // namespace

} // namespace tube_bench
