#pragma once

#include "engine/handover/WMKSignals.h"

#include <cstdint>
#include <span>

namespace juce
{
class AudioProcessor;
class WMKAudioParameter;
class WMKPluginState;
} // namespace juce

/**
    What the parameter manager and the preset store need of the processor
    that owns them (message thread): its 48 host parameters, its main bus
    channel counts, its plug-in state, and a slot for the favourite preset.
    The processor implements it; tests implement it with a small processor
    of their own.
*/
class WMKStateOwner : public WMKSignals::Trackable
{
public:
    static constexpr uint32_t kNumParameters = 48;

    /** The JUCE processor whose listeners hear every parameter change and gesture. */
    virtual juce::AudioProcessor& getAudioProcessor() = 0;
    /** The host parameters in index order (entry i is parameter index i). */
    virtual std::span<juce::WMKAudioParameter* const> getHostParameters() const = 0;
    /** Channel counts of the main input and output buses. */
    virtual int getMainInputChannelCount() const = 0;
    virtual int getMainOutputChannelCount() const = 0;
    virtual juce::WMKPluginState& getPluginState() = 0;
    /** Slot of the preset store's favourite-changed signal: the favourite's values become the parameters' defaults. */
    virtual void onFavouritePresetChanged() = 0;
};
