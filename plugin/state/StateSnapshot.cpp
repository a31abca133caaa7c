/*
 * Records parameter values with the preset state and later writes them back. The list is filled by
 * capture or by a caller adding entries itself; apply then sends it through the parameters and on
 * to the preset store, if that still lives.
 */
#include "plugin/state/StateSnapshot.h"

#include "plugin/WMKAudioParameter.h"
#include "plugin/state/WMKStateOwner.h"

bool StateSnapshot::currentModifiedFlag(std::weak_ptr<WMKPresetSelection> const& controller)
{
    auto const store = controller.lock();
    return store ? store->isPresetModified() : true;
}

void StateSnapshot::capture(juce::String uuid)
{
    auto const parameters = processor->getHostParameters();
    // Entries are appended, never cleared: a second capture would list each index twice, and apply
    // would end on the later value.
    values.reserve(values.size() + parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i)
        values.push_back({static_cast<int>(i), parameters[i]->getValue()});
    presetUuid = std::move(uuid);
    modified = currentModifiedFlag(presetController);
}

void StateSnapshot::apply() const
{
    auto const parameters = processor->getHostParameters();
    for (auto const& entry : values)
    {
        juce::WMKAudioParameter* const parameter = parameters[static_cast<std::size_t>(entry.index)];
        parameter->setValue(entry.value);
        parameter->sendValueChangedMessageToListeners(entry.value);
    }
    auto const store = presetController.lock();
    if (!store)
        return;
    // Restoring comes last so that the value changes above cannot leave their own mark on the
    // modified flag.
    if (presetUuid.isNotEmpty())
        store->restorePresetSelection(presetUuid, modified);
    else
        store->restoreModifiedFlag(modified);
}
