// The processor's own cost per block around the DSP host (draining its rings,
// reading MIDI, snapshotting the 48 parameters, handing them over, copying
// into and out of its working storage), at 32, 64 and 512 samples, stereo,
// 48 kHz, with no MIDI and with 128 bound controller messages per block
// (which also cut the block into sub-blocks). The engine only copies. The
// reference is the same DSP host driven directly with the same block,
// measured in the same run: vs_dsp_host is the processor's time per block
// over the DSP host's alone.

#include "bench/BenchSupport.h"
#include "bench/CopyEngine.h"

#include "engine/host/QVLAbstractDSP.h"
#include "engine/host/QVLPublicDSP.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "vector/vQVL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace processor_bench {

namespace
{

constexpr double kRate = 48000.0;
constexpr int kChannels = 2;
constexpr int kCalls = 500;

/** The processor's user files go to a temporary folder, and JUCE's message manager exists. */
void setUpOnce()
{
    static bool const done = [] {
        static juce::TemporaryFile home;
        home.getFile().createDirectory();
        setenv("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        static juce::ScopedJuceInitialiser_GUI juce;
        return true;
    }();
    (void)done;
}

/** A prepared processor with a block and its MIDI, processing one block per call. */
struct ProcessorRun
{
    ProcessorRun(int n, bool withMidi) : processor(BenchCopyEngine::make, ""), buffer(kChannels, n)
    {
        processor.setRateAndBufferSizeDetails(kRate, n);
        processor.prepareToPlay(kRate, n);
        for (int c = 0; c < kChannels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample(c, i, static_cast<float>(0.5 * std::sin(0.05 * i + c)));
        if (withMidi)
        {
            processor.audioMidiMap = {{{MidiMessageType::controlChange, 7}, 1}, {{MidiMessageType::controlChange, 8}, 2}};
            for (int e = 0; e < 128; ++e)
                midi.addEvent(juce::MidiMessage::controllerEvent(1, 7 + e % 2, e), e * n / 128);
        }
        for (int b = 0; b < 200; ++b)
            block();
    }

    void block()
    {
        processor.processBlock(buffer, midi);
        benchsupport::keep(buffer.getSample(0, 0));
    }

    juce::WMKAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** The DSP host alone over the same engine and block. */
struct HostRun
{
    explicit HostRun(int n)
        : input(kChannels, static_cast<uint32_t>(n)), output(kChannels, static_cast<uint32_t>(n)), samples(static_cast<uint32_t>(n))
    {
        QVLAbstractDSP::HostConfig c;
        c.maxBlockSize = n;
        c.sampleRate = kRate;
        c.numInputChannels = kChannels;
        c.numOutputChannels = kChannels;
        c.inputChannelTypes = {1, 2};
        host = std::make_unique<QVLPublicDSP>(c, false, BenchCopyEngine::make);
        for (int b = 0; b < 200; ++b)
            block();
    }

    void block()
    {
        host->process(input, output, samples, false);
        benchsupport::keep(output.channels[0][0]);
    }

    std::unique_ptr<QVLPublicDSP> host;
    QVLAudioBuffer<float> input;
    QVLAudioBuffer<float> output;
    uint32_t samples;
};

void BM_processBlockInternalOverhead(benchmark::State& state)
{
    setUpOnce();
    int const n = static_cast<int>(state.range(0));
    bool const withMidi = state.range(1) != 0;
    ProcessorRun run(n, withMidi);
    for (auto _ : state)
        run.block();

    HostRun host(n);
    double const processorNs = benchsupport::nanosecondsPerCall([&] { run.block(); }, kCalls);
    double const hostNs = benchsupport::nanosecondsPerCall([&] { host.block(); }, kCalls);
    state.counters["ns_per_block"] = processorNs;
    state.counters["vs_dsp_host"] = processorNs / hostNs;
    state.counters["midi_events"] = withMidi ? 128 : 0;
}

BENCHMARK(BM_processBlockInternalOverhead)
    ->ArgsProduct({{32, 64, 512}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace processor_bench
