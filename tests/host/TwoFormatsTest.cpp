#include "tests/host/HostEnvironment.h"
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <array>

namespace juce
{
// JUCE's own step of its Linux message loop; modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// A host that loads the plug-in in both formats at once has two copies of our
// code over the one FFTW library of its process: instances of both must plan
// their transforms at the same time without harm.

namespace two_formats_test {

namespace
{
/** "HQ Mode": by position in the VST3, by its id in the LV2. */
juce::AudioProcessorParameter& hqMode(juce::AudioPluginInstance& instance)
{
    for (auto* p : instance.getParameters())
        if (auto* h = dynamic_cast<juce::HostedAudioProcessorParameter*>(p); h && h->getParameterID().endsWith(":p43"))
            return *p;
    return *instance.getParameters()[43];
}
} // namespace

// Each switch of "HQ Mode" builds a new engine, with its transforms, on the
// instance's work thread: the two engines of a round plan at the same time.
TEST(TwoFormats, SwitchHqAtTheSameTimeInOneProcess)
{
    juce::String error;
    auto vst3 = loadBuiltPlugin(HostedFormat::vst3, 48000.0, 256, error);
    ASSERT_NE(vst3.instance, nullptr) << error;
    auto lv2 = loadBuiltPlugin(HostedFormat::lv2, 48000.0, 256, error);
    ASSERT_NE(lv2.instance, nullptr) << error;
    std::array<juce::AudioPluginInstance*, 2> const instances{vst3.instance.get(), lv2.instance.get()};
    for (auto* instance : instances)
        instance->prepareToPlay(48000.0, 256);
    for (int round = 0; round < 16; ++round)
    {
        std::array<int, 2> before{};
        for (size_t i = 0; i < instances.size(); ++i)
        {
            before[i] = instances[i]->getLatencySamples();
            hqMode(*instances[i]).setValueNotifyingHost(round % 2 == 0 ? 1.0f : 0.0f);
        }
        for (int block = 0; block < 400; ++block)
        {
            bool swapped = true;
            for (size_t i = 0; i < instances.size(); ++i)
            {
                juce::AudioBuffer<float> buffer(2, 256);
                buffer.clear();
                juce::MidiBuffer midi;
                instances[i]->processBlock(buffer, midi);
                swapped = swapped && instances[i]->getLatencySamples() != before[i];
            }
            while (juce::dispatchNextMessageOnSystemQueue(true))
            {
            }
            if (swapped)
                break;
            juce::Thread::sleep(1);
        }
        for (size_t i = 0; i < instances.size(); ++i)
            ASSERT_NE(instances[i]->getLatencySamples(), before[i]) << "round " << round << " instance " << i;
    }
}

} // namespace two_formats_test
