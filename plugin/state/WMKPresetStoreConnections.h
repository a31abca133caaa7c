#pragma once

#include "plugin/state/WMKParameterManager.h"
#include "plugin/WMKPluginState.h"
#include "plugin/state/WMKStateOwner.h"

#include <memory>

/**
    Wires a new preset store to its owner before it loads any preset (message
    thread): the parameter manager gets a weak reference to it, an announced
    selection becomes one whole-state change, every selected uuid is recorded
    in the plug-in state, and a new favourite reaches the owner. A template
    over the store so that this header does not need the store's.
*/
template <typename PresetStore>
void connectPresetStore(WMKStateOwner& owner, WMKParameterManager& manager, std::shared_ptr<PresetStore> const& store)
{
    manager.setPresetController(store);
    store->presetChangeBegins.connect(&manager, &WMKParameterManager::beginStateChange);
    store->presetChangeEnds.connect(&manager, &WMKParameterManager::endStateChange);
    store->presetUuidChanged.connect(&owner.getPluginState(), &juce::WMKPluginState::setLastPresetRecorded);
    store->defaultPresetChanged.connect(&owner, &WMKStateOwner::onFavouritePresetChanged);
}
