#include "tests/host/HostEnvironment.h"
#include "tests/host/HostedPlugin.h"
#include "tests/support/SignalMeasures.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// A mono track in a DAW that leaves the plug-in's second input unconnected
// (it does so for effects with a MIDI input): it sets a mono input and a
// stereo output arrangement, then still passes both channels of the stereo
// input bus to process, the second one silent.

namespace mono_track_test {

namespace
{
using namespace Steinberg;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kBlocks = 40;

float monoSignal(int n) { return 0.5f * std::sin(0.013f * static_cast<float>(n)) + (n % 4800 == 0 ? 0.4f : 0.0f); }

/** The output of the VST3 for the mono signal, its bus arrangements and blocks set through the raw VST3 interfaces. */
struct RawVst3Render
{
    std::array<std::vector<float>, 2> out;
};

/** The arrangement set before processing and the channel counts then passed on the two buses. */
struct HostCall
{
    Vst::SpeakerArrangement output = Vst::SpeakerArr::kStereo;
    int inputChannelsPassed = 2;
    int outputChannelsPassed = 2;
};

RawVst3Render renderMonoThroughRawVst3(HostCall const& call)
{
    juce::String error;
    auto hosted = loadBuiltPlugin(HostedFormat::vst3, kRate, kBlock, error);
    EXPECT_NE(hosted.instance, nullptr) << error;
    RawVst3Render result;
    if (!hosted.instance)
        return result;
    auto& instance = *hosted.instance;
    instance.setPlayConfigDetails(2, 2, kRate, kBlock);
    instance.prepareToPlay(kRate, kBlock);
    instance.releaseResources(); // inactive, as a new arrangement needs

    struct ComponentOf : juce::ExtensionsVisitor
    {
        Vst::IComponent* component = nullptr;
        void visitVST3Client(VST3Client const& client) override
        {
            component = static_cast<Vst::IComponent*>(client.getIComponentPtr());
        }
    } visitor;
    instance.getExtensions(visitor);
    auto* component = visitor.component;
    EXPECT_NE(component, nullptr);
    if (!component)
        return result;
    FUnknownPtr<Vst::IAudioProcessor> processor(component);
    EXPECT_TRUE(processor);
    if (!processor)
        return result;
    Vst::SpeakerArrangement in = Vst::SpeakerArr::kMono;
    Vst::SpeakerArrangement out = call.output;
    EXPECT_EQ(processor->setBusArrangements(&in, 1, &out, 1), kResultTrue) << "mono in, mono or stereo out are layouts we take";
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    component->setActive(true);
    processor->setProcessing(true);

    std::vector<float> left(kBlock), silent(kBlock, 0.0f), outLeft(kBlock), outRight(kBlock);
    std::array<float*, 2> inputs{left.data(), silent.data()};
    std::array<float*, 2> outputs{outLeft.data(), outRight.data()};
    for (int block = 0; block < kBlocks; ++block)
    {
        for (int i = 0; i < kBlock; ++i)
            left[static_cast<size_t>(i)] = monoSignal(block * kBlock + i);
        std::fill(outLeft.begin(), outLeft.end(), 7.0f); // what a host's buffers may hold before the call
        std::fill(outRight.begin(), outRight.end(), 7.0f);
        Vst::AudioBusBuffers inBus{};
        inBus.numChannels = call.inputChannelsPassed;
        inBus.channelBuffers32 = inputs.data();
        Vst::AudioBusBuffers outBus{};
        outBus.numChannels = call.outputChannelsPassed;
        outBus.channelBuffers32 = outputs.data();
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = kBlock;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        EXPECT_EQ(processor->process(data), kResultTrue);
        result.out[0].insert(result.out[0].end(), outLeft.begin(), outLeft.end());
        if (call.outputChannelsPassed == 2)
            result.out[1].insert(result.out[1].end(), outRight.begin(), outRight.end());
    }
    processor->setProcessing(false);
    component->setActive(false);
    return result;
}

} // namespace

// The extra, silent channel the host passes is left out: the block is the
// mono block the arrangement promised, heard on both outputs, and equal to
// the render of a host that passes exactly one channel.
TEST(MonoTrack, Vst3TakesAMonoArrangementWhenTheHostStillPassesTwoInputChannels)
{
    auto const twoPassed = renderMonoThroughRawVst3({Vst::SpeakerArr::kStereo, 2, 2});
    auto const onePassed = renderMonoThroughRawVst3({Vst::SpeakerArr::kStereo, 1, 2});
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_GT(measures::rms(twoPassed.out[static_cast<size_t>(c)]), 0.05) << "output channel " << c << " is silent";
        ASSERT_EQ(twoPassed.out[static_cast<size_t>(c)].size(), onePassed.out[static_cast<size_t>(c)].size());
        for (size_t i = 0; i < twoPassed.out[static_cast<size_t>(c)].size(); ++i)
            ASSERT_EQ(twoPassed.out[static_cast<size_t>(c)][i], onePassed.out[static_cast<size_t>(c)][i])
                << "channel " << c << " sample " << i;
    }
    EXPECT_EQ(twoPassed.out[0], twoPassed.out[1]) << "a mono source sounds the same on both sides";
}

// With a mono output arrangement too (a host that keeps a mono track mono),
// the first output channel carries what a consistent host gets, and the
// channel beyond the arrangement is silenced, not left as it was.
TEST(MonoTrack, Vst3SilencesTheOutputChannelBeyondAMonoArrangement)
{
    auto const twoPassed = renderMonoThroughRawVst3({Vst::SpeakerArr::kMono, 2, 2});
    auto const onePassed = renderMonoThroughRawVst3({Vst::SpeakerArr::kMono, 1, 1});
    EXPECT_GT(measures::rms(twoPassed.out[0]), 0.05);
    EXPECT_EQ(twoPassed.out[0], onePassed.out[0]);
    EXPECT_EQ(measures::rms(twoPassed.out[1]), 0.0);
    EXPECT_EQ(twoPassed.out[1].size(), twoPassed.out[0].size());
}

// The LV2 has no bus arrangements: a host that wires a mono track to both of
// its inputs (as it does for an effect without a MIDI input) hears it on both
// outputs.
TEST(MonoTrack, Lv2FedTheMonoSignalOnBothInputsSoundsOnBothOutputs)
{
    juce::String error;
    auto hosted = loadBuiltPlugin(HostedFormat::lv2, kRate, kBlock, error);
    ASSERT_NE(hosted.instance, nullptr) << error;
    auto& instance = *hosted.instance;
    instance.setPlayConfigDetails(2, 2, kRate, kBlock);
    instance.prepareToPlay(kRate, kBlock);
    std::array<std::vector<float>, 2> out;
    for (int block = 0; block < kBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        for (int i = 0; i < kBlock; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, i, monoSignal(block * kBlock + i));
        juce::MidiBuffer midi;
        instance.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(), buffer.getReadPointer(c),
                                               buffer.getReadPointer(c) + kBlock);
    }
    EXPECT_GT(measures::rms(out[0]), 0.05);
    EXPECT_EQ(out[0], out[1]);
}

} // namespace mono_track_test
