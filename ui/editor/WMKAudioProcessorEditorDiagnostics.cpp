#include "ui/editor/WMKAudioProcessorEditor.h"

namespace juce
{
std::map<std::string, String> WMKAudioProcessorEditor::collectDiagnostics(bool) { return {}; }
String WMKAudioProcessorEditor::channelLayoutText(int) { return {}; }
void WMKAudioProcessorEditor::copyDiagnosticsToClipboard() {}
PopupMenu WMKAudioProcessorEditor::buildDiagnosticsMenu() { return {}; }
} // namespace juce
