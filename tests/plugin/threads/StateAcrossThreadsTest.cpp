/*
 * Saves the processor's state in a loop on a second thread while the main thread keeps changing
 * locks, preset, MIDI map, a raw attribute and parameter values. After the saver has been joined,
 * one last save is parsed to check that it still holds the plug-in state.
 */
#include "plugin/processor/WMKAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace state_across_threads_test {

// An LV2 host may save the state on any thread while the message thread
// writes the plug-in state's properties; run under ThreadSanitizer, any
// unguarded access shows up as a race.
TEST(PluginStateAcrossThreads, SavingOnAnotherThreadWhileTheMessageThreadWrites)
{
    juce::TemporaryFile home;
    home.getFile().createDirectory();
    // Set before JUCE and the processor start, so that lookups of HOME from then on find the
    // temporary directory.
    setenv("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::WMKAudioProcessor processor(nullptr, "");

    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::thread saver([&] {
        while (!stop.load())
        {
            juce::MemoryBlock block;
            processor.getStateInformation(block);
            EXPECT_GT(block.getSize(), 0u);
            ++saves;
        }
    });

    auto& state = processor.getPluginState();
    // Runs until there are both 2000 writes and 50 saves, so a slowly scheduled saver still
    // overlaps with the writes.
    for (int i = 0; i < 2000 || saves.load() < 50; ++i)
    {
        juce::WMKPluginState::LockStates locks{};
        locks[static_cast<size_t>(i % 48)] = true;
        state.setParameterLockStates(locks);
        state.setLastPresetRecorded(juce::String(i));
        state.setMidiMap({{{MidiMessageType::controlChange, i % 128}, i % 48}});
        {
            // The attribute is written straight to the element, so the lock is taken here by hand.
            auto const guard = state.lock();
            state.getStateElement().setAttribute("AdvancedPaneOpen", i % 2 == 0 ? "1" : "0");
        }
        processor.getHostParameters()[static_cast<size_t>(i % 48)]->setValue(static_cast<float>(i % 100) / 100.0f);
    }
    stop = true;
    saver.join();

    juce::MemoryBlock last;
    processor.getStateInformation(last);
    auto const root = juce::AudioProcessor::getXmlFromBinary(last.getData(), static_cast<int>(last.getSize()));
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->getChildByName("PluginState"), nullptr);
    home.getFile().deleteRecursively();
}

} // namespace state_across_threads_test
