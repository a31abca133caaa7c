#pragma once

#include "definitions/ParameterValueMapping.h"
#include "plugin/WMKAudioParameter.h"
#include "definitions/WMKParameterDefinition.h"
#include "plugin/state/WMKParameterManager.h"
#include "plugin/WMKPluginState.h"
#include "plugin/state/WMKStateOwner.h"
#include "plugin/state/WMKUndoManager.h"
#include "tests/support/StubAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

/**
    A small stereo processor that owns what the real one owns for parameters
    and presets: the 48 host parameters built from the definition tables, the
    plug-in state, the undo manager on a test clock and the parameter manager.
    Tests create a preset store for it and wire it with connectPresetStore.
*/
class TestOwner : public StubAudioProcessor, public WMKStateOwner
{
public:
    /** Each parameter starts at its definition's default. */
    TestOwner()
        : StubAudioProcessor("TestOwner", true,
                             BusesProperties()
                                 .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                 .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          undoManager([this] { return clockMilliseconds; }), parameterManager(*this, &undoManager)
    {
        for (uint32_t i = 0; i < kNumParameters; ++i)
        {
            auto* parameter = new juce::WMKAudioParameter(juce::String(i), i, parameterDefinitions[i].defaultValue);
            parameters.push_back(parameter);
            addParameter(parameter);
        }
    }

    // WMKStateOwner
    juce::AudioProcessor& getAudioProcessor() override { return *this; }
    std::span<juce::WMKAudioParameter* const> getHostParameters() const override { return parameters; }
    int getMainInputChannelCount() const override { return getMainBusNumInputChannels(); }
    int getMainOutputChannelCount() const override { return getMainBusNumOutputChannels(); }
    juce::WMKPluginState& getPluginState() override { return pluginState; }
    void onFavouritePresetChanged() override
    {
        ++favouriteChanges;
        if (favouriteChanged)
            favouriteChanged();
    }

    /** Parameter i. */
    juce::WMKAudioParameter& parameter(uint32_t i) { return *parameters.at(i); }

    /** Sets a parameter the way a control does: inside a gesture, reported to the listeners. */
    void userChange(uint32_t i, float normalised, int32_t source = 0)
    {
        juce::WMKAudioParameter::ScopedGesture gesture(&parameter(i), source);
        parameter(i).setValue(normalised);
        parameter(i).sendValueChangedMessageToListeners(normalised);
    }

    /** The wall clock of the undo manager and the parameter manager, in milliseconds. */
    int64_t clockMilliseconds = 1'000'000;
    int favouriteChanges = 0;
    /** Runs on every favourite change, after the count. */
    std::function<void()> favouriteChanged;

    std::vector<juce::WMKAudioParameter*> parameters;
    juce::WMKPluginState pluginState;
    WMKUndoManager undoManager;
    WMKParameterManager parameterManager;
};
