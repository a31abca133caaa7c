// Memory per additional instance of the built plug-in in one process (48 kHz
// stereo, 512-sample blocks, default preset), loaded through JUCE's hosting of
// each format as a host application loads it, beside the peer effects (Calf's
// Tape Simulator and Saturator, ZamTube) in the same run.
//
// Each figure comes from a process of its own (forked, so that no situation
// lives on memory another one freed): one instance is loaded, prepared and
// run first, so that the libraries, shared tables and transform set-ups are
// resident, and the allocator gives back what that start left free
// (malloc_trim). Then ten more instances are made in one of three situations:
//   prepared  instantiated and prepared (activated), no block run, as a host
//             holds the instances of a project it has just opened;
//   one_s     prepared and run for one second of audio each;
//   hq_one_s  prepared, then a state with "HQ Mode" on restored (as a host
//             opens a project: LV2 hosts always restore after preparing),
//             then run for one second.
// A figure is the growth of the resident set (/proc/self/statm, read without
// trimming: what the host really holds, freed memory the allocator keeps
// included) divided by ten; the _heap figures are the growth of the bytes in
// use (mallinfo2), which leave out mapped code and memory freed but kept.

#include "tests/host/HostedPlugin.h"
#include "tests/support/LilvPeer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <sys/wait.h>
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
/** One second of audio at kRate. */
constexpr int kBlocksPerSecond = static_cast<int>(kRate) / static_cast<int>(kBlock) + 1;
/** Blocks the lilv peers run per instance. */
constexpr int kPeerBlocks = 40;
constexpr double kMegabyte = 1024.0 * 1024.0;

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMegabyte;
}

double heapMegabytes()
{
    struct mallinfo2 const info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / kMegabyte;
}

/** The process's resident set and heap in use, and their growth since another reading. */
struct Footprint
{
    double resident = residentMegabytes();
    double heap = heapMegabytes();

    Footprint perInstanceSince(Footprint const& before) const
    {
        return {(resident - before.resident) / kExtraInstances, (heap - before.heap) / kExtraInstances};
    }
};

/** A noise-like input in [−0.125, 0.125]. */
float inputSample(uint32_t i)
{
    return 0.25f * static_cast<float>((i * 2654435761u) >> 16 & 0xff) / 255.0f - 0.125f;
}

/** Runs blocks on the calling thread, pausing now and then as a real-time host does between callbacks. */
template <typename RunBlock>
void runOneSecond(RunBlock&& runBlock)
{
    for (int b = 0; b < kBlocksPerSecond; ++b)
    {
        runBlock();
        if (b % 8 == 7)
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // designs and builds run on other threads
    }
}

// ---- The built plug-in through JUCE's hosting ----------------------------------

/** One format's hosting and the instances made in it (message thread). */
class HostedFormatRig
{
public:
    explicit HostedFormatRig(HostedFormat which) : format(makeHostedFormat(which))
    {
        auto types = describeBuiltPlugin(*format, which);
        if (!types.isEmpty())
            description = *types[0];
        input.setSize(2, static_cast<int>(kBlock));
        for (int c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < kBlock; ++i)
                input.setSample(c, static_cast<int>(i), inputSample(i + static_cast<uint32_t>(c)));
    }

    bool found() const { return description.fileOrIdentifier.isNotEmpty(); }

    /** Instantiates and prepares one instance, then restores state when one is given; false when it fails. */
    bool add(juce::MemoryBlock const* state = nullptr)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription(description, kRate, static_cast<int>(kBlock), error);
        if (instance == nullptr)
            return false;
        instance->setPlayConfigDetails(2, 2, kRate, static_cast<int>(kBlock));
        instance->prepareToPlay(kRate, static_cast<int>(kBlock));
        if (state != nullptr)
            instance->setStateInformation(state->getData(), static_cast<int>(state->getSize()));
        instances.push_back(std::move(instance));
        return true;
    }

    /** The state of the first instance with "HQ Mode" switched on, as a project saves it. */
    juce::MemoryBlock hqState()
    {
        for (auto* parameter : instances.front()->getParameters())
            if (parameter->getName(64) == "HQ Mode")
                parameter->setValue(1.0f);
        runFrom(0, 1);
        juce::MemoryBlock state;
        instances.front()->getStateInformation(state);
        return state;
    }

    /** Runs one second of audio through each of the instances from `from` on, up to `count` of them. */
    void runFrom(size_t from, size_t count = SIZE_MAX)
    {
        juce::AudioBuffer<float> buffer(2, static_cast<int>(kBlock));
        juce::MidiBuffer midi;
        for (size_t i = from; i < instances.size() && i - from < count; ++i)
            runOneSecond([&] {
                buffer.makeCopyOf(input, true);
                midi.clear();
                instances[i]->processBlock(buffer, midi);
            });
    }

    size_t count() const { return instances.size(); }

    ~HostedFormatRig()
    {
        for (auto& instance : instances)
            instance->releaseResources();
        instances.clear();
    }

private:
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    juce::AudioBuffer<float> input;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
};

enum class Situation
{
    prepared,
    oneSecond,
    hqOneSecond,
};

/** Growth per extra instance of one format in one situation, measured in this process. */
Footprint measureHere(HostedFormat which, Situation situation)
{
    juce::ScopedJuceInitialiser_GUI gui;
    HostedFormatRig rig(which);
    if (!rig.found() || !rig.add())
        return {-1.0, -1.0};
    rig.runFrom(0);
    juce::MemoryBlock const hqState = rig.hqState();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the first instance's releases
    malloc_trim(0);
    Footprint const before;
    bool const hq = situation == Situation::hqOneSecond;
    for (int i = 0; i < kExtraInstances; ++i)
        if (!rig.add(hq ? &hqState : nullptr))
            return {-1.0, -1.0};
    if (situation != Situation::prepared)
    {
        rig.runFrom(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Footprint{}.perInstanceSince(before);
}

/** measureHere in a child process; negative figures when it fails. */
Footprint measureInChild(HostedFormat which, Situation situation)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {-1.0, -1.0};
    pid_t const child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        Footprint const figures = measureHere(which, situation);
        double const values[2] = {figures.resident, figures.heap};
        bool const written = write(pipeEnds[1], values, sizeof(values)) == static_cast<ssize_t>(sizeof(values));
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    double values[2] = {-1.0, -1.0};
    bool const read = child > 0 && ::read(pipeEnds[0], values, sizeof(values)) == static_cast<ssize_t>(sizeof(values));
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return read ? Footprint{values[0], values[1]} : Footprint{-1.0, -1.0};
}

/** The three situations' figures of one format. */
struct FormatFigures
{
    Footprint prepared{0.0, 0.0};
    Footprint oneSecond{0.0, 0.0};
    Footprint hqOneSecond{0.0, 0.0};

    bool valid() const { return prepared.resident >= 0.0 && oneSecond.resident >= 0.0 && hqOneSecond.resident >= 0.0; }
};

FormatFigures measureFormat(HostedFormat which)
{
    return {measureInChild(which, Situation::prepared), measureInChild(which, Situation::oneSecond),
            measureInChild(which, Situation::hqOneSecond)};
}

// ---- The peers through lilv -------------------------------------------------------

/** One lilv instance of an installed LV2 plug-in, run for a while on the noise-like input. */
std::unique_ptr<testsupport::LilvPeer> startPeer(char const* uri)
{
    auto peer = std::make_unique<testsupport::LilvPeer>(uri, kRate, kBlock);
    for (auto& block : peer->inputs())
        for (uint32_t i = 0; i < kBlock; ++i)
            block[i] = inputSample(i);
    for (int b = 0; b < kPeerBlocks; ++b)
        peer->run(kBlock);
    return peer;
}

/** Megabytes of resident memory each of kExtraInstances peer instances adds after a first one. */
double peerMegabytesPerExtraInstance(char const* uri)
{
    std::vector<std::unique_ptr<testsupport::LilvPeer>> instances;
    instances.push_back(startPeer(uri));
    double const before = residentMegabytes();
    for (int i = 0; i < kExtraInstances; ++i)
        instances.push_back(startPeer(uri));
    return (residentMegabytes() - before) / kExtraInstances;
}

void report(benchmark::State& state, std::string const& prefix, FormatFigures const& f)
{
    state.counters[prefix + "_prepared_MB"] = f.prepared.resident;
    state.counters[prefix + "_one_s_MB"] = f.oneSecond.resident;
    state.counters[prefix + "_hq_one_s_MB"] = f.hqOneSecond.resident;
    state.counters[prefix + "_prepared_heap_MB"] = f.prepared.heap;
    state.counters[prefix + "_one_s_heap_MB"] = f.oneSecond.heap;
    state.counters[prefix + "_hq_one_s_heap_MB"] = f.hqOneSecond.heap;
}

void BM_residentMemoryPerInstance(benchmark::State& state)
{
    setenv("LV2_PATH", "/usr/lib/lv2", 1);
    FormatFigures vst3;
    FormatFigures lv2;
    double tape = 0.0;
    double saturator = 0.0;
    double tube = 0.0;
    for (auto _ : state)
    {
        // The children are forked before this process runs any plug-in or thread of its own.
        lv2 = measureFormat(HostedFormat::lv2);
        vst3 = measureFormat(HostedFormat::vst3);
        if (!lv2.valid() || !vst3.valid())
        {
            state.SkipWithError("the built plug-in did not load or prepare");
            return;
        }
        tape = peerMegabytesPerExtraInstance("http://calf.sourceforge.net/plugins/TapeSimulator");
        saturator = peerMegabytesPerExtraInstance("http://calf.sourceforge.net/plugins/Saturator");
        tube = peerMegabytesPerExtraInstance("urn:zamaudio:ZamTube");
    }
    report(state, "lv2", lv2);
    report(state, "vst3", vst3);
    state.counters["calf_tape_MB"] = tape;
    state.counters["calf_saturator_MB"] = saturator;
    state.counters["zamtube_MB"] = tube;
    state.counters["lv2_one_s_over_tape"] = lv2.oneSecond.resident / std::max(tape, 0.01);
}
BENCHMARK(BM_residentMemoryPerInstance)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace instance_memory_bench

} // namespace instance_memory_bench
