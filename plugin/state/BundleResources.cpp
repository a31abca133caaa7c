/*
 * Locates the shipped resource files by going up from the running binary's path, by a distance
 * that depends on the plug-in format.
 */
#include "plugin/state/BundleResources.h"

namespace BundleResources
{

juce::File resourcesFolder(juce::File const& binary, juce::AudioProcessor::WrapperType format)
{
    // The first parent is the architecture folder, the second Contents.
    if (format == juce::AudioProcessor::wrapperType_VST3)
        return binary.getParentDirectory().getParentDirectory().getChildFile("Resources");
    return binary.getParentDirectory();
}

juce::File resourcesFolder()
{
    auto const binary = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    return resourcesFolder(binary, juce::PluginHostType::getPluginLoadedAs());
}

} // namespace BundleResources
