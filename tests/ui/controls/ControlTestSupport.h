#pragma once

#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/support/XvfbAtoms.h"
#include "ui/controls/WMKControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

/**
    JUCE's message manager and X atoms for the test run, with HOME and the XDG
    folders in a temporary folder, so the processor's preset store reads no
    user files.
*/
class ControlTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = std::make_unique<juce::TemporaryFile>();
        home->getFile().createDirectory();
        auto const path = home->getFile().getFullPathName();
        setenv("HOME", path.toRawUTF8(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/.config").toRawUTF8(), 1);
        setenv("XDG_DATA_HOME", (path + "/.local/share").toRawUTF8(), 1);
        keepWindowManagerAtoms();
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        juce.reset();
        home->getFile().deleteRecursively();
        home.reset();
    }

private:
    std::unique_ptr<juce::TemporaryFile> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

/** Counts the host gesture begins and ends of one parameter, and may throw on value changes. */
struct GestureListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float value) override
    {
        ++changes;
        values.push_back(value);
        if (throwOnChange)
            throw std::runtime_error("listener failure");
    }
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0;
    int ends = 0;
    int changes = 0;
    bool throwOnChange = false;
    std::vector<float> values;
};

/** A settable wall clock and steady clock shared by a control and its test. */
struct TestClocks
{
    std::int64_t wallMs = 1'000'000;
    std::chrono::steady_clock::time_point steady{std::chrono::seconds(1000)};
    std::set<int> keysDown;

    juce::WMKControl::Environment environment()
    {
        juce::WMKControl::Environment e;
        e.wallClock = [this] { return wallMs; };
        e.steadyClock = [this] { return steady; };
        e.keyIsDown = [this](int code) { return keysDown.count(code) > 0; };
        return e;
    }
    void advance(int ms)
    {
        wallMs += ms;
        steady += std::chrono::milliseconds(ms);
    }
};

/** The real processor without a DSP host: its 48 parameters are the ones the editor's controls use. */
inline std::unique_ptr<juce::WMKAudioProcessor> makeControlTestProcessor()
{
    return std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
}
