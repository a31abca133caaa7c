#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

/**
    A juce::AudioProcessor that makes no sound and keeps no programs, state or
    editor of its own: the base of test processors that are only there to own
    parameters or an editor. Without buses given it has JUCE's default ones
    (stereo in and out).
*/
class StubAudioProcessor : public juce::AudioProcessor
{
public:
    /** name is what getName() answers; acceptsMidiInput what acceptsMidi() answers. */
    explicit StubAudioProcessor(juce::String name, bool acceptsMidiInput = false)
        : processorName(std::move(name)), midiInput(acceptsMidiInput)
    {
    }

    StubAudioProcessor(juce::String name, bool acceptsMidiInput, BusesProperties const& buses)
        : juce::AudioProcessor(buses), processorName(std::move(name)), midiInput(acceptsMidiInput)
    {
    }

    const juce::String getName() const override { return processorName; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return midiInput; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, juce::String const&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(void const*, int) override {}

private:
    juce::String const processorName;
    bool const midiInput;
};
