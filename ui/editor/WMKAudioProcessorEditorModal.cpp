#include "ui/editor/WMKAudioProcessorEditor.h"

#include "plugin/processor/WMKAudioProcessor.h"

namespace juce
{
void WMKAudioProcessorEditor::applyModalState(WMKModalState state, bool, WMKModalViewer::ModalSettings const& settings)
{
    mModalState.store(state);
    mModalSettings = settings;
}

void WMKAudioProcessorEditor::setModalState(WMKModalState state, WMKModalViewer::ModalSettings settings)
{
    applyModalState(state, true, settings);
}

void WMKAudioProcessorEditor::closeModal() { applyModalState(modalNone, false, {}); }

void WMKAudioProcessorEditor::closeModals(unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i)
        closeModal();
}

void WMKAudioProcessorEditor::showModalContent(std::shared_ptr<Component>, WMKModalViewer::ModalSettings) {}

juce::String WMKAudioProcessorEditor::presetToUrlQuery(float const[48]) { return {}; }

std::array<float, 48> WMKAudioProcessorEditor::gatherCurrentValues() const { return {}; }
} // namespace juce
