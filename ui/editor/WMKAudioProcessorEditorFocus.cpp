#include "ui/editor/WMKAudioProcessorEditor.h"

#include "plugin/processor/WMKAudioProcessor.h"

namespace juce
{
void WMKAudioProcessorEditor::mouseDown(MouseEvent const&)
{
    if (getWantsKeyboardFocus() && isEnabled())
        grabKeyboardFocus();
}

bool WMKAudioProcessorEditor::hitTest(int x, int y)
{
    if (isMenuOpen())
        return false;
    return Component::hitTest(x, y);
}

std::unique_ptr<ComponentTraverser> WMKAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return AudioProcessorEditor::createKeyboardFocusTraverser();
}

int WMKAudioProcessorEditor::getControlParameterIndex(Component&) { return -1; }

void WMKAudioProcessorEditor::globalFocusChanged(Component*) {}

void WMKAudioProcessorEditor::darkModeSettingChanged() {}

bool WMKAudioProcessorEditor::isInterestedInFileDrag(StringArray const&) { return false; }

void WMKAudioProcessorEditor::filesDropped(StringArray const&, int, int) {}
} // namespace juce
