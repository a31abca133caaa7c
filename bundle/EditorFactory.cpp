#include "bundle/EditorFactory.h"

#include "platform/x11/WindowManagerAtoms.h"
#include "ui/editor/WMKAudioProcessorEditor.h"
#include "ui/panel/QVL0047WMKSketch.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::AudioProcessorEditor* makeEditor(juce::WMKAudioProcessor& processor)
{
    {
        WindowManagerAtoms const atoms;
        // JUCE looks the atoms up when it opens its own connection (its
        // display list opens it); once that is open the server keeps them and
        // ours may close.
        if (atoms.isConnected())
            juce::Desktop::getInstance().getDisplays();
    }
    return new juce::WMKAudioProcessorEditor(processor, QVL0047WMKSketch::factory());
}
} // namespace

juce::WMKAudioProcessor::EditorFactory editorFactory() { return makeEditor; }
