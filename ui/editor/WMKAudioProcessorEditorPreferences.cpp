#include "ui/editor/WMKAudioProcessorEditor.h"

namespace juce
{
PopupMenu WMKAudioProcessorEditor::buildLanguageMenu() { return {}; }
PopupMenu WMKAudioProcessorEditor::buildPreferencesMenu() { return {}; }
void WMKAudioProcessorEditor::setLanguage(int) {}
void WMKAudioProcessorEditor::setGranularity(int) {}
void WMKAudioProcessorEditor::setKeyboardFocusMode(int) {}
void WMKAudioProcessorEditor::toggleMetering() {}
void WMKAudioProcessorEditor::toggleScrolling() {}
void WMKAudioProcessorEditor::toggleTooltips() {}
void WMKAudioProcessorEditor::toggleHoverMarkers() {}
void WMKAudioProcessorEditor::setUiScalePercent(float) {}
void WMKAudioProcessorEditor::toggleParameterLock(unsigned) {}
void WMKAudioProcessorEditor::resetAllToDefaults() {}
String WMKAudioProcessorEditor::currentSettingsUrl(WMKAudioProcessor&) { return {}; }
} // namespace juce
