#include "ui/editor/WMKAudioProcessorEditor.h"

#include "plugin/processor/WMKAudioProcessor.h"

#include <cmath>

namespace juce
{
bool WMKAudioProcessorEditor::applyWindowSize(bool advancedPaneOpen, float scale)
{
    auto const width = static_cast<int>(std::floor(scale * (advancedPaneOpen ? 826.0f : 466.0f)));
    auto const height = static_cast<int>(std::floor(410.0f * scale));
    mWindowScale.store(scale);
    mRequestedWidth = width;
    mRequestedHeight = height;
    setBounds(getX(), getY(), width, height);
    return getWidth() == width && getHeight() == height;
}

void WMKAudioProcessorEditor::setDarkMode(int) {}

void WMKAudioProcessorEditor::refreshMidiMapCopy() { mMidiMap = mProcessor.getPluginState().getMidiMap(); }
} // namespace juce
