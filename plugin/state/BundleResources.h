#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Where the files shipped inside the plug-in's bundle lie (any thread;
    reads only the file system's names). A VST3 binary sits in
    Contents/<architecture>/ and keeps them in Contents/Resources; an LV2
    binary keeps them beside itself in its bundle folder; the standalone
    application beside its executable.
*/
namespace BundleResources
{

/** The resource folder for a binary loaded as the given plug-in format. */
juce::File resourcesFolder(juce::File const& binary, juce::AudioProcessor::WrapperType format);

/** The resource folder of the running plug-in or application. */
juce::File resourcesFolder();

} // namespace BundleResources
