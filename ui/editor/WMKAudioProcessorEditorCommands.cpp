#include "ui/editor/WMKAudioProcessorEditor.h"

namespace juce
{
void WMKAudioProcessorEditor::connectCommands() {}
void WMKAudioProcessorEditor::handleToolbarCommand(WMTaskButtonId, int) {}
void WMKAudioProcessorEditor::handleToolbarAltClick(WMTaskButtonId) {}
void WMKAudioProcessorEditor::handleToolbarCommandClick(WMTaskButtonId) {}
void WMKAudioProcessorEditor::handleTaskButton(WMTaskButtonId, int) {}
void WMKAudioProcessorEditor::handleControlABAction(std::int32_t) {}
void WMKAudioProcessorEditor::resetToCurrentPreset() {}
} // namespace juce
