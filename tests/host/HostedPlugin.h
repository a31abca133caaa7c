#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

/** Where the build put the plug-in bundles (set by the test build). */
inline juce::File builtVst3Bundle() { return juce::File(VARN_TEST_VST3_BUNDLE); }
inline juce::File builtLv2Bundle() { return juce::File(VARN_TEST_LV2_BUNDLE); }

/** The plug-in formats the test host loads the built bundles with. */
enum class HostedFormat
{
    vst3,
    lv2
};

inline std::string formatName(HostedFormat f) { return f == HostedFormat::vst3 ? "VST3" : "LV2"; }

/** A loaded plug-in and the format object that loaded it, released in that order (message thread). */
struct HostedPlugin
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    /** Declared after the format, so released before it. */
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/**
    Loads the built plug-in through JUCE's own hosting of the given format, as
    a host application would (message thread). The instance is null and error
    says why when the bundle cannot be loaded.
*/
inline HostedPlugin loadBuiltPlugin(HostedFormat which, double sampleRate, int blockSize, juce::String& error)
{
    HostedPlugin hosted;
    juce::OwnedArray<juce::PluginDescription> types;
    if (which == HostedFormat::vst3)
    {
        hosted.format = std::make_unique<juce::VST3PluginFormat>();
        hosted.format->findAllTypesForFile(types, builtVst3Bundle().getFullPathName());
    }
    else
    {
        hosted.format = std::make_unique<juce::LV2PluginFormat>();
        auto const folder = juce::FileSearchPath(builtLv2Bundle().getParentDirectory().getFullPathName());
        hosted.format->searchPathsForPlugins(folder, true, false);
        hosted.format->findAllTypesForFile(types, VARN_TEST_LV2_URI);
    }
    if (types.isEmpty())
        error = "no plug-in found in the built bundle";
    else
        hosted.instance = hosted.format->createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
    return hosted;
}

/** The hosted parameter of our index i: by position in the VST3, by its letter-prefixed id in the LV2; null when absent. */
inline juce::AudioProcessorParameter* hostedParameter(juce::AudioPluginInstance& instance, HostedFormat format, int i)
{
    auto const& all = instance.getParameters();
    if (format == HostedFormat::vst3)
        return i < all.size() ? all[i] : nullptr;
    for (auto* p : all)
        if (auto* h = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
            h != nullptr && h->getParameterID().endsWith(":p" + juce::String(i)))
            return p;
    return nullptr;
}
