#pragma once

#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/engine/host/TestEngine.h"
#include "tests/support/TemporaryHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

/**
    JUCE's message manager for the test run, and HOME and the XDG folders in a
    temporary folder, so the processor's preset store reads no user files.
*/
class ProcessorEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = std::make_unique<TemporaryHome>();
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        juce.reset();
        home.reset();
    }

private:
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

namespace juce
{
// JUCE's own step of its Linux message loop; modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

/** Runs the message loop for a while, so queued message-thread work happens (test thread = message thread). */
inline void runMessageLoop(int milliseconds = 100)
{
    auto const end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

/** A stereo processor over the test engine, prepared at 48 kHz for 64-sample blocks. */
class ProcessorTest : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 64;

    void SetUp() override { processor = makeProcessor(); }

    std::unique_ptr<juce::WMKAudioProcessor> makeProcessor()
    {
        return std::make_unique<juce::WMKAudioProcessor>(testEngineFactory(options), "");
    }

    void prepare(double rate = kRate, int block = kBlock)
    {
        processor->setRateAndBufferSizeDetails(rate, block);
        processor->prepareToPlay(rate, block);
    }

    juce::WMKAudioParameter& parameter(uint32_t i) { return *processor->getHostParameters()[i]; }

    /** The value the running engine holds for parameter i. */
    float engineValue(uint32_t i) { return processor->getDspHost()->activeEngine().parameterStates[i].value; }

    std::shared_ptr<TestEngineOptions> options = std::make_shared<TestEngineOptions>();
    std::unique_ptr<juce::WMKAudioProcessor> processor;
};

/** A stereo buffer of two different sines. */
inline juce::AudioBuffer<float> sineBlock(int n, int offset = 0)
{
    juce::AudioBuffer<float> b(2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample(c, i, 0.5f * std::sin(0.013f * static_cast<float>((offset + i) * (c + 1))));
    return b;
}

/** Control change, pitch bend and note messages as a host delivers them. */
inline juce::MidiMessage controlChange(int controller, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent(channel, controller, value);
}
