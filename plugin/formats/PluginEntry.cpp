#include "plugin/formats/ProductEngine.h"
#include "plugin/processor/WMKAudioProcessor.h"

// The host wrapper's factory: one processor per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // No editor factory yet: the editor has no window content, so hosts show their generic controls.
    return new juce::WMKAudioProcessor(productEngineFactory());
}
