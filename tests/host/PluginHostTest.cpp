#include "tests/host/HostEnvironment.h"
#include "tests/host/HostedPlugin.h"
#include "bundle/ProductEngine.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "definitions/ParameterValueMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
// JUCE's own step of its Linux message loop; modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace plugin_host_test {

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
/** Hosted and in-process output agree to float rounding. */
constexpr float kRounding = 1e-6f;

juce::AudioBuffer<float> sineBlock(int offset)
{
    juce::AudioBuffer<float> b(2, kBlock);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            b.setSample(c, i, 0.5f * std::sin(0.01f * static_cast<float>((offset + i) * (c + 1))));
    return b;
}

class BuiltPlugin : public ::testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        hosted = load();
        ASSERT_NE(hosted.instance, nullptr);
        reference.setRateAndBufferSizeDetails(kRate, kBlock);
    }

    HostedPlugin load()
    {
        juce::String error;
        auto h = loadBuiltPlugin(GetParam(), kRate, kBlock, error);
        EXPECT_NE(h.instance, nullptr) << error;
        return h;
    }

    juce::AudioPluginInstance& plugin() { return *hosted.instance; }

    juce::AudioProcessorParameter* hostedParameter(juce::AudioPluginInstance& instance, int i)
    {
        return ::hostedParameter(instance, GetParam(), i);
    }

    /** Renders blocks through the hosted plug-in and the in-process processor; fails on the first difference. */
    void renderAndCompare(int blocks, bool bypassed)
    {
        for (int block = 0; block < blocks; ++block)
        {
            auto hostedBuffer = sineBlock(block * kBlock);
            auto referenceBuffer = hostedBuffer;
            juce::MidiBuffer midi1, midi2;
            if (bypassed)
            {
                plugin().processBlockBypassed(hostedBuffer, midi1);
                reference.processBlockBypassed(referenceBuffer, midi2);
            }
            else
            {
                plugin().processBlock(hostedBuffer, midi1);
                reference.processBlock(referenceBuffer, midi2);
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    ASSERT_NEAR(hostedBuffer.getSample(c, i), referenceBuffer.getSample(c, i), kRounding)
                        << "block " << block << " channel " << c << " sample " << i;
        }
    }

    void prepareBoth()
    {
        plugin().setPlayConfigDetails(2, 2, kRate, kBlock);
        plugin().prepareToPlay(kRate, kBlock);
        reference.prepareToPlay(kRate, kBlock);
    }

    /** Prepares the instance and renders until its latency changes (an HQ swap on the work thread) or 400 blocks. */
    void renderUntilLatencyChanges(juce::AudioPluginInstance& instance)
    {
        instance.setPlayConfigDetails(2, 2, kRate, kBlock);
        instance.prepareToPlay(kRate, kBlock);
        int const before = instance.getLatencySamples();
        for (int block = 0; block < 400 && instance.getLatencySamples() == before; ++block)
        {
            auto buffer = sineBlock(block * kBlock);
            juce::MidiBuffer midi;
            instance.processBlock(buffer, midi);
            while (juce::dispatchNextMessageOnSystemQueue(true))
            {
            }
            juce::Thread::sleep(2);
        }
    }

    HostedPlugin hosted;
    juce::WMKAudioProcessor reference{productEngineFactory()};
};
} // namespace

TEST_P(BuiltPlugin, LoadsWithTheProductsNameAndStereoBuses)
{
    EXPECT_EQ(plugin().getName(), "Varn");
    EXPECT_EQ(plugin().getMainBusNumInputChannels(), 2);
    EXPECT_EQ(plugin().getMainBusNumOutputChannels(), 2);
    // The VST3 takes MIDI (for MIDI learn); the LV2 declares no MIDI input, so
    // that hosts feed a mono track to both of its inputs.
    EXPECT_EQ(plugin().acceptsMidi(), GetParam() == HostedFormat::vst3);
    EXPECT_TRUE(plugin().hasEditor());
}

// The wrapper may add parameters of its own (bypass, MIDI controller
// emulation); ours are all there with the in-process names and flags.
TEST_P(BuiltPlugin, ListsOurFortyEightParameters)
{
    for (int i = 0; i < 48; ++i)
    {
        auto* ours = reference.getParameters()[i];
        auto* theirs = hostedParameter(plugin(), i);
        ASSERT_NE(theirs, nullptr) << i;
        EXPECT_EQ(theirs->getName(100), ours->getName(100)) << i;
        EXPECT_EQ(theirs->isDiscrete(), ours->isDiscrete()) << i;
        if (ours->isDiscrete())
        {
            EXPECT_EQ(theirs->getNumSteps(), ours->getNumSteps()) << ours->getName(100);
        }
        if (GetParam() == HostedFormat::vst3)
        {
            EXPECT_EQ(theirs->isAutomatable(), ours->isAutomatable()) << ours->getName(100);
        }
        EXPECT_NEAR(theirs->getValue(), ours->getValue(), 1e-6f) << ours->getName(100);
    }
}

// MIDI learn gets controllers through the VST3 as parameters, one for each
// controller number (0-129) of each MIDI channel, listed after all others.
// A host must find each with the id, name, flags, default and value texts that
// JUCE's wrapper gives them, however the wrapper keeps them.
TEST(BuiltVst3, ListsAParameterForEachMidiControllerOfEachChannel)
{
    constexpr int kChannels = 16;
    constexpr int kControllers = 130;
    constexpr juce::uint32 kFirstId = 0x6d636d00;
    juce::String error;
    auto hosted = loadBuiltPlugin(HostedFormat::vst3, kRate, kBlock, error);
    ASSERT_NE(hosted.instance, nullptr) << error;
    auto& plugin = *hosted.instance;
    auto const& parameters = plugin.getParameters();
    int const first = parameters.size() - kChannels * kControllers;
    ASSERT_GT(first, 48);
    EXPECT_FALSE(parameters[first - 1]->getName(100).startsWith("MIDI CC"));

    auto const describe = [](juce::AudioProcessorParameter& p) {
        auto const* hostedOne = dynamic_cast<juce::HostedAudioProcessorParameter*>(&p);
        return p.getName(100) + " id " + (hostedOne != nullptr ? hostedOne->getParameterID() : "?") + " automatable " +
               juce::String(int(p.isAutomatable())) + " discrete " + juce::String(int(p.isDiscrete())) + " default " +
               juce::String(p.getDefaultValue()) + " label '" + p.getLabel() + "'";
    };
    for (int c = 0; c < kChannels; ++c)
        for (int n = 0; n < kControllers; ++n)
        {
            int const index = c * kControllers + n;
            auto& p = *parameters[first + index];
            auto const expected = "MIDI CC " + juce::String(c) + "|" + juce::String(n) + " id " +
                                  juce::String(kFirstId + juce::uint32(index)) + " automatable 0 discrete 0 default 0 label ''";
            ASSERT_EQ(describe(p), expected) << "parameter " << first + index;
            ASSERT_TRUE(plugin.getParameterTree().getGroupsForParameter(&p).isEmpty()) << expected;
        }

    struct Text
    {
        float value;
        char const* text;
    };
    for (int const index : {first, first + 5 * kControllers + 7, parameters.size() - 1})
    {
        auto& p = *parameters[index];
        for (auto const& [value, text] : {Text{0.0f, "0.0000"}, Text{0.25f, "0.2500"}, Text{1.0f / 3.0f, "0.3333"},
                                           Text{1.0f, "1.0000"}})
            EXPECT_EQ(p.getText(value, 100), text) << p.getName(100);
        EXPECT_FLOAT_EQ(p.getValueForText("6.25e-1"), 0.625f) << p.getName(100);
    }

    // The host rereads every value from the plug-in at a state restore: the
    // values it gave the controller parameters come back, each its own.
    for (auto const& [index, value] : {std::pair{first + 5 * kControllers + 7, 0.75f}, std::pair{first + 1, 0.125f}})
        parameters[index]->setValueNotifyingHost(value);
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    for (auto const& [index, value] : {std::pair{first + 5 * kControllers + 7, 0.75f}, std::pair{first + 1, 0.125f},
                                       std::pair{first, 0.0f}, std::pair{first + 5 * kControllers + 8, 0.0f}})
        EXPECT_FLOAT_EQ(parameters[index]->getValue(), value) << parameters[index]->getName(100);
}

TEST_P(BuiltPlugin, RendersAsTheInProcessProcessorAlsoWhenAutomatedOrBypassed)
{
    prepareBoth();
    {
        SCOPED_TRACE("as loaded");
        renderAndCompare(4, false);
    }
    for (int i : {1, 3, 24})
    {
        hostedParameter(plugin(), i)->setValueNotifyingHost(0.8f);
        reference.getParameters()[i]->setValueNotifyingHost(0.8f);
    }
    {
        SCOPED_TRACE("automated");
        renderAndCompare(4, false);
    }
    {
        // JUCE's VST3 hosting switches the wrapper's bypass in processBlockBypassed;
        // an LV2 host clears the "enabled" port, which JUCE's LV2 hosting offers as
        // the bypass parameter. Either way the plug-in runs processBlockBypassed.
        SCOPED_TRACE("bypassed");
        auto* bypass = plugin().getBypassParameter();
        ASSERT_NE(bypass, nullptr);
        if (GetParam() == HostedFormat::lv2)
            bypass->setValueNotifyingHost(1.0f);
        renderAndCompare(4, true);
        bypass->setValueNotifyingHost(0.0f);
    }
    EXPECT_EQ(plugin().getLatencySamples(), reference.getLatencySamples());
    plugin().releaseResources();
}

// State saved through the host API restores into a second loaded instance;
// its values are the plug-in's own (snapped), as the in-process processor has them.
TEST_P(BuiltPlugin, StateRoundTripsThroughTheHostApi)
{
    prepareBoth();
    for (int i : {1, 3, 24, 45})
    {
        hostedParameter(plugin(), i)->setValueNotifyingHost(0.7f);
        reference.getParameters()[i]->setValueNotifyingHost(0.7f);
    }
    renderAndCompare(1, false);
    juce::MemoryBlock state;
    plugin().getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    auto second = load();
    ASSERT_NE(second.instance, nullptr);
    second.instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    // An LV2 host hears restored values from the plug-in while it runs.
    second.instance->setPlayConfigDetails(2, 2, kRate, kBlock);
    second.instance->prepareToPlay(kRate, kBlock);
    auto buffer = sineBlock(0);
    juce::MidiBuffer midi;
    second.instance->processBlock(buffer, midi);
    for (int i = 0; i < 48; ++i)
        EXPECT_NEAR(hostedParameter(*second.instance, i)->getValue(), reference.getParameters()[i]->getValue(), 1e-6f)
            << reference.getParameters()[i]->getName(100);
}

// A state restore must win over a value the plug-in received before it, and
// whichever value wins, the host's view of it and the audio must agree. The
// restored "Master On/Off" 0 is heard as the input unchanged (no latency
// without HQ); "on" colours it. A value the host sets just before the restore
// waits in the host until its next block. JUCE's VST3 hosting rereads every
// value from the plug-in at the restore, so what it then sends is the restored
// value; JUCE's LV2 hosting keeps the waiting value and sends it in the first
// block after the restore, so there that later value wins, in the host's view
// and in the audio alike. (Its view of a restored value also lags until that
// block: the plug-in can only report values from inside a block.)
TEST_P(BuiltPlugin, ARestoredStateWinsOverTheValuesDeliveredBeforeIt)
{
    prepareBoth();
    auto* master = hostedParameter(plugin(), 0);
    ASSERT_NE(master, nullptr);
    auto const render = [this](int blocks) {
        juce::AudioBuffer<float> buffer;
        for (int block = 0; block < blocks; ++block)
        {
            buffer = sineBlock(block * kBlock);
            juce::MidiBuffer midi;
            plugin().processBlock(buffer, midi);
            while (juce::dispatchNextMessageOnSystemQueue(true))
            {
            }
        }
        return buffer;
    };
    // Enough blocks for the on/off crossfade to end; true when the last one is the input unchanged.
    auto const heardDry = [&render] {
        auto const output = render(20);
        auto const input = sineBlock(19 * kBlock);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                if (output.getSample(c, i) != input.getSample(c, i))
                    return false;
        return true;
    };

    master->setValueNotifyingHost(0.0f);
    render(2);
    juce::MemoryBlock state;
    plugin().getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    for (bool const blockBeforeRestore : {true, false})
    {
        SCOPED_TRACE(blockBeforeRestore ? "a block between the value and the restore" : "restored at once");
        master->setValueNotifyingHost(1.0f);
        ASSERT_FALSE(heardDry());
        master->setValueNotifyingHost(0.9f);
        if (blockBeforeRestore)
            render(1);
        plugin().setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        render(2);
        bool const dry = heardDry();
        if (blockBeforeRestore || GetParam() == HostedFormat::vst3)
        {
            EXPECT_EQ(master->getValue(), 0.0f);
            EXPECT_TRUE(dry);
        }
        else
        {
            EXPECT_EQ(master->getValue(), 1.0f);
            EXPECT_FALSE(dry);
        }
    }
    plugin().releaseResources();
}

// Switching "HQ Mode" swaps the engine on the plug-in's work thread; the
// host then hears the new latency, the same as the in-process processor reports.
TEST_P(BuiltPlugin, ReportsTheLatencyChangeOfAnHqSwap)
{
    prepareBoth();
    int const before = plugin().getLatencySamples();
    EXPECT_EQ(before, reference.getLatencySamples());
    hostedParameter(plugin(), 43)->setValueNotifyingHost(1.0f);
    reference.getParameters()[43]->setValueNotifyingHost(1.0f);
    auto const swapped = [](juce::AudioProcessor& p, int latency) { return p.getLatencySamples() != latency; };
    // The work thread builds the HQ engines at its own pace: on a busy machine that takes long.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int block = 0;
         std::chrono::steady_clock::now() < deadline && !(swapped(plugin(), before) && swapped(reference, before));
         ++block)
    {
        auto a = sineBlock(block * kBlock);
        auto b = a;
        juce::MidiBuffer m1, m2;
        plugin().processBlock(a, m1);
        reference.processBlock(b, m2);
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        juce::Thread::sleep(2);
    }
    EXPECT_NE(plugin().getLatencySamples(), before);
    EXPECT_EQ(plugin().getLatencySamples(), reference.getLatencySamples());
}

// A host's stop and start (a VST3 host resets, an LV2 host deactivates and
// activates) repeats a render bit for bit, as a second fresh instance renders
// it; the renders run past the equalisers' 75 ms kernel crossfade.
TEST_P(BuiltPlugin, StopAndStartRepeatsTheRenderOfAFreshInstance)
{
    constexpr int kBlocks = 24;
    auto const render = [](juce::AudioPluginInstance& instance) {
        std::vector<uint32_t> bits;
        for (int block = 0; block < kBlocks; ++block)
        {
            auto buffer = sineBlock(block * kBlock);
            juce::MidiBuffer midi;
            instance.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    bits.push_back(std::bit_cast<uint32_t>(buffer.getSample(c, i)));
        }
        return bits;
    };
    /** Where two renders first differ (block, channel, sample), or "none". */
    auto const firstDifference = [](std::vector<uint32_t> const& a, std::vector<uint32_t> const& b) {
        auto const at = static_cast<int>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
        if (at == static_cast<int>(a.size()))
            return std::string("none");
        return "block " + std::to_string(at / (2 * kBlock)) + " channel " + std::to_string(at / kBlock % 2) + " sample " +
               std::to_string(at % kBlock);
    };
    // A parameter set before prepareToPlay reaches the plug-in only with the
    // first block, where HQ swaps engines on the work thread; a saved state
    // with HQ on makes prepareToPlay build the HQ engine at once.
    juce::MemoryBlock hqState;
    {
        auto source = load();
        ASSERT_NE(source.instance, nullptr);
        hostedParameter(*source.instance, 43)->setValueNotifyingHost(1.0f);
        renderUntilLatencyChanges(*source.instance);
        source.instance->getStateInformation(hqState);
    }

    int latencyWithoutHq = -1;
    for (bool hq : {false, true})
    {
        SCOPED_TRACE(hq ? "HQ" : "standard");
        auto first = load();
        auto second = load();
        ASSERT_NE(first.instance, nullptr);
        ASSERT_NE(second.instance, nullptr);
        for (auto* instance : {first.instance.get(), second.instance.get()})
        {
            if (hq)
                instance->setStateInformation(hqState.getData(), static_cast<int>(hqState.getSize()));
            instance->setPlayConfigDetails(2, 2, kRate, kBlock);
            instance->prepareToPlay(kRate, kBlock);
        }
        auto const fresh = render(*first.instance);
        // The host hears the latency through a message (VST3) or from a block (LV2).
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        if (!hq)
            latencyWithoutHq = first.instance->getLatencySamples();
        else
            EXPECT_NE(first.instance->getLatencySamples(), latencyWithoutHq) << "HQ is not in effect";

        if (GetParam() == HostedFormat::vst3)
            first.instance->reset();
        else
        {
            first.instance->releaseResources();
            first.instance->prepareToPlay(kRate, kBlock);
        }
        EXPECT_EQ(firstDifference(render(*first.instance), fresh), "none") << "after stop and start";
        EXPECT_EQ(firstDifference(render(*second.instance), fresh), "none") << "second fresh instance";
    }
}

// What a host hears after it prepares the plug-in does not depend on the
// block size it plays in: a click train (the first click 100 ms after the
// start, while the tube's bias still fades in, then every 250 ms) rendered
// in blocks of 64, 256 and 1024 samples gives the same output to float
// rounding, from the first sample on. With HQ on, an eight-track mode and a
// power-amp voicing, the tape's gain ratio once turned the converters'
// rounding noise in front of the first click into a gain dip of about 1 dB
// that only long blocks produced.
TEST_P(BuiltPlugin, AClickTrainAfterAFreshPrepareDoesNotDependOnTheBlockSize)
{
    constexpr int kLength = 48 * 1024;
    constexpr int kFirstClick = 4800;
    constexpr int kClickEvery = 12000;
    constexpr int kSizes[] = {64, 256, 1024};

    // A restored state, as a host reopening a session has it: with HQ on it
    // makes prepareToPlay build the HQ engine at once.
    juce::MemoryBlock hqState;
    {
        auto source = load();
        ASSERT_NE(source.instance, nullptr);
        hostedParameter(*source.instance, 3)->setValueNotifyingHost(plainToNormalised(3, 4.0f)); // 6L6 Med
        hostedParameter(*source.instance, 8)->setValueNotifyingHost(plainToNormalised(8, 9.0f)); // 8 Track Lo
        hostedParameter(*source.instance, 43)->setValueNotifyingHost(1.0f);
        renderUntilLatencyChanges(*source.instance);
        source.instance->getStateInformation(hqState);
    }

    auto const render = [&](juce::MemoryBlock const* state, int blockSize) {
        std::vector<float> out;
        juce::String error;
        auto h = loadBuiltPlugin(GetParam(), kRate, blockSize, error);
        EXPECT_NE(h.instance, nullptr) << error;
        if (h.instance == nullptr)
            return out;
        auto& instance = *h.instance;
        if (state != nullptr)
            instance.setStateInformation(state->getData(), static_cast<int>(state->getSize()));
        instance.setPlayConfigDetails(2, 2, kRate, blockSize);
        instance.prepareToPlay(kRate, blockSize);
        out.reserve(2 * kLength);
        for (int start = 0; start < kLength; start += blockSize)
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            buffer.clear();
            for (int i = 0; i < blockSize; ++i)
                if (int const at = start + i; at >= kFirstClick && (at - kFirstClick) % kClickEvery == 0)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample(c, i, 0.5f);
            juce::MidiBuffer midi;
            instance.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                out.insert(out.end(), buffer.getReadPointer(c), buffer.getReadPointer(c) + blockSize);
        }
        instance.releaseResources();
        return out;
    };

    struct Setting
    {
        char const* name;
        juce::MemoryBlock const* state;
    };
    for (auto const& setting : {Setting{"HQ, 6L6 Med, 8 Track Lo", &hqState}, Setting{"default preset", nullptr}})
    {
        SCOPED_TRACE(setting.name);
        auto const reference64 = render(setting.state, kSizes[0]);
        ASSERT_EQ(reference64.size(), 2u * kLength);
        for (int size : {kSizes[1], kSizes[2]})
        {
            auto const other = render(setting.state, size);
            ASSERT_EQ(other.size(), reference64.size());
            // Renders are stored block by block, both channels per block: compare by time.
            auto const at = [](std::vector<float> const& r, int blockSize, int c, int t) {
                return r[static_cast<size_t>((t / blockSize) * 2 * blockSize + c * blockSize + t % blockSize)];
            };
            for (int t = 0; t < kLength; ++t)
                for (int c = 0; c < 2; ++c)
                    ASSERT_NEAR(at(other, size, c, t), at(reference64, kSizes[0], c, t), kRounding)
                        << "blocks of " << size << ", channel " << c << ", sample " << t;
        }
    }
}

// One block with a NaN or an infinity in channel 0 leaves every later block finite.
TEST_P(BuiltPlugin, OutputIsFiniteAgainAfterANonFiniteBlock)
{
    prepareBoth();
    float const infinity = std::numeric_limits<float>::infinity();
    float const values[] = {std::numeric_limits<float>::quiet_NaN(), infinity, -infinity};
    constexpr int kBlocksEach = 40;
    for (int block = 0; block < 3 * kBlocksEach; ++block)
    {
        auto buffer = sineBlock(block * kBlock);
        int const faulty = block % kBlocksEach == 2 ? block / kBlocksEach : -1;
        if (faulty >= 0)
            buffer.setSample(0, 100, values[faulty]);
        juce::MidiBuffer midi;
        plugin().processBlock(buffer, midi);
        if (block % kBlocksEach <= 2)
            continue;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, i)))
                    << "after " << values[block / kBlocksEach] << ": block " << block << " channel " << c << " sample "
                    << i;
    }
    plugin().releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Formats, BuiltPlugin, ::testing::Values(HostedFormat::vst3, HostedFormat::lv2),
                         [](auto const& info) { return formatName(info.param); });

} // namespace plugin_host_test
