#include "ui/editor/WMKAudioProcessorEditor.h"

#include "definitions/ParameterValueMapping.h"
#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "plugin/state/WMKParameterManager.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/editor/PresetLink.h"

#include <array>

namespace juce
{
void WMKAudioProcessorEditor::presetFromUrl(String const& text)
{
    auto const assignments = WMKPresetLink::readLink(text);
    auto const parameters = mProcessor.getHostParameters();
    auto& manager = mProcessor.getParameterManager();
    manager.beginStateChange(mPresetController->getLastPresetUuid());

    // No gesture: the whole change is one undo step of its own.
    auto const set = [&parameters](std::size_t index, float plainValue) {
        auto* const parameter = parameters[index];
        parameter->setValue(parameterToNormalised(static_cast<std::uint32_t>(index), plainValue));
        // The parameter snaps and clamps what it is given; listeners and the host learn what it took.
        parameter->sendValueChangedMessageToListeners(parameter->getValue());
    };
    std::array<bool, 48> seen{};
    for (auto const& [index, plainValue] : assignments)
    {
        seen[index] = true;
        set(index, plainValue);
    }
    // What the link does not name returns to its default.
    for (std::size_t index = 0; index < seen.size(); ++index)
        if (!seen[index])
            set(index, parameterDefinitions[index].defaultValue);

    manager.endStateChange({});
}
} // namespace juce
