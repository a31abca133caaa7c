// Resident memory per additional instance of the built LV2 in one process
// (48 kHz, 512-sample blocks, default preset, HQ off and on), hosted through
// lilv as a host would, beside the same figure for the peer effects (Calf's
// Tape Simulator and Saturator, ZamTube) in the same run. One instance of
// each plug-in is made and run first, so that libraries, shared tables and
// transform set-ups are already resident; then ten more are made and run, and
// the growth of the resident set is divided by ten.

#include "tests/support/LilvPeer.h"

// The LV2 headers on the include path are JUCE's copies, which GCC would warn about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>
#pragma GCC diagnostic pop

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace instance_memory_bench {

namespace instance_memory_bench
{
namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr int kExtraInstances = 10;
/** Blocks run per instance: long enough for a work-thread swap to HQ to finish. */
constexpr int kBlocksPerInstance = 40;
/** The LV2 id JUCE gives "HQ Mode". */
constexpr char const* kHqProperty = VARN_BENCH_LV2_URI ":p43";

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/** Sends one patch:Set of a float to a plug-in's first atom input. */
void sendPatchSet(testsupport::LilvPeer& peer, char const* property, float value)
{
    LV2_URID_Map map{&peer, [](LV2_URID_Map_Handle h, char const* uri) {
                         return static_cast<testsupport::LilvPeer*>(h)->map(uri);
                     }};
    LV2_Atom_Forge forge{};
    lv2_atom_forge_init(&forge, &map);
    alignas(8) std::array<uint8_t, 256> message{};
    LV2_Atom_Forge_Frame frame{};
    lv2_atom_forge_set_buffer(&forge, message.data(), message.size());
    lv2_atom_forge_object(&forge, &frame, 0, peer.map(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, peer.map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, peer.map(property));
    lv2_atom_forge_key(&forge, peer.map(LV2_PATCH__value));
    lv2_atom_forge_float(&forge, value);
    lv2_atom_forge_pop(&forge, &frame);
    peer.send(*reinterpret_cast<LV2_Atom const*>(message.data()));
}

/** One instance, run on noise-like input for a while (with HQ on when asked). */
std::unique_ptr<testsupport::LilvPeer> startInstance(char const* uri, bool hq)
{
    auto peer = std::make_unique<testsupport::LilvPeer>(uri, kRate, kBlock);
    for (auto& input : peer->inputs())
        for (uint32_t i = 0; i < kBlock; ++i)
            input[i] = 0.25f * static_cast<float>((i * 2654435761u) >> 16 & 0xff) / 255.0f - 0.125f;
    if (std::getenv("KB_EXPERIMENT") || hq)
        sendPatchSet(*peer, kHqProperty, hq ? 1.0f : 0.0f);
    for (int b = 0; b < kBlocksPerInstance; ++b)
    {
        peer->run(kBlock);
        if (b % 8 == 7)
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the HQ engine is built on a work thread
    }
    return peer;
}

/** Megabytes of resident memory each of kExtraInstances instances adds after a first one. */
double megabytesPerExtraInstance(char const* uri, bool hq = false)
{
    std::vector<std::unique_ptr<testsupport::LilvPeer>> instances;
    instances.push_back(startInstance(uri, hq));
    double const before = residentMegabytes();
    for (int i = 0; i < kExtraInstances; ++i)
        instances.push_back(startInstance(uri, hq));
    return (residentMegabytes() - before) / kExtraInstances;
}

void BM_residentMemoryPerInstance(benchmark::State& state)
{
    // VARN_BENCH_LV2_FOLDER in the environment measures another build's bundle (an earlier commit's, say).
    char const* folder = std::getenv("VARN_BENCH_LV2_FOLDER");
    setenv("LV2_PATH", (std::string(folder != nullptr ? folder : VARN_BENCH_LV2_FOLDER) + ":/usr/lib/lv2").c_str(), 1);
    double varnOff = 0.0;
    double varnOn = 0.0;
    double tape = 0.0;
    double saturator = 0.0;
    double tube = 0.0;
    for (auto _ : state)
    {
        tape = megabytesPerExtraInstance("http://calf.sourceforge.net/plugins/TapeSimulator");
        saturator = megabytesPerExtraInstance("http://calf.sourceforge.net/plugins/Saturator");
        tube = megabytesPerExtraInstance("urn:zamaudio:ZamTube");
        varnOff = megabytesPerExtraInstance(VARN_BENCH_LV2_URI);
        varnOn = megabytesPerExtraInstance(VARN_BENCH_LV2_URI, true);
    }
    state.counters["varn_hq_off_MB"] = varnOff;
    state.counters["varn_hq_on_MB"] = varnOn;
    state.counters["calf_tape_MB"] = tape;
    state.counters["calf_saturator_MB"] = saturator;
    state.counters["zamtube_MB"] = tube;
    state.counters["hq_off_over_tape"] = varnOff / std::max(tape, 0.01);
}
BENCHMARK(BM_residentMemoryPerInstance)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace instance_memory_bench

} // namespace instance_memory_bench
