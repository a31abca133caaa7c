#include "bundle/EditorFactory.h"
#include "bundle/ProductEngine.h"
#include "plugin/processor/WMKAudioProcessor.h"

// The host wrapper's factory: one processor per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new juce::WMKAudioProcessor(productEngineFactory(), vQVL_startupFailure(), editorFactory());
}
