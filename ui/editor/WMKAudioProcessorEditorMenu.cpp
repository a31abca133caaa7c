#include "ui/editor/WMKAudioProcessorEditor.h"

#include "ui/editor/MenuId.h"

namespace juce
{
void WMKAudioProcessorEditor::showControlContextMenu(Point<int>, Component*) {}

PopupMenu WMKAudioProcessorEditor::buildControlContextMenu(Point<int>, Component*, PopupInfo&) { return {}; }

void WMKAudioProcessorEditor::showMenuAt(Point<int>, PopupMenu&) {}

void WMKAudioProcessorEditor::handleMenuResult(int, WMKAudioProcessorEditor*, PopupInfo) {}
} // namespace juce
