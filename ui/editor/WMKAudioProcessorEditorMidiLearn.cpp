#include "ui/editor/WMKAudioProcessorEditor.h"

#include "plugin/processor/WMKAudioProcessor.h"

namespace juce
{
PopupMenu WMKAudioProcessorEditor::buildMidiLearnMenu() { return {}; }
void WMKAudioProcessorEditor::toggleMidiLearn() {}
void WMKAudioProcessorEditor::midiClearMap(std::vector<MidiMapKey>) {}

void WMKAudioProcessorEditor::refreshMidiMapCopy()
{
    mMidiMap = mProcessor.getPluginState().getMidiMap();
}
} // namespace juce
