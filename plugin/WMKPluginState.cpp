/*
 * Keeps the plug-in's non-parameter settings as text attributes of one XML element. The setters
 * and readers take the state's mutex just for the attribute access and do the JSON work outside
 * it. Lock flags are written as an object with one key per index and read back key by key, so the
 * order of keys in the text does not matter.
 */
#include "plugin/WMKPluginState.h"

#include "definitions/ProductTables.h"

#include <nlohmann/json.hpp>

#include <string>

namespace juce
{

WMKPluginState::WMKPluginState()
{
    mState.setAttribute("LastPresetRecorded", String());
    mState.setAttribute("InstantiationVersion", String(productVersion));
    // Takes the mutex itself, which is not recursive, so the constructor must not hold it here.
    setParameterLockStates(LockStates{});
}

void WMKPluginState::setLastPresetRecorded(String const& uuid)
{
    auto const guard = lock();
    mState.setAttribute("LastPresetRecorded", uuid);
}

String WMKPluginState::getLastPresetRecorded() const
{
    auto const guard = lock();
    return mState.getStringAttribute("LastPresetRecorded");
}

void WMKPluginState::setParameterLockStates(LockStates const& locked)
{
    nlohmann::json object = nlohmann::json::object();
    for (std::size_t i = 0; i < kNumLocks; ++i)
        object[std::to_string(i)] = locked[i];
    auto const guard = lock();
    mState.setAttribute("ParameterLockStates", String::fromUTF8(object.dump().c_str()));
}

WMKPluginState::LockStates readParameterLockStates(WMKPluginState const& state)
{
    WMKPluginState::LockStates locked{};
    String const text = [&state] {
        auto const guard = state.lock();
        return state.getStateElement().getStringAttribute("ParameterLockStates");
    }();
    if (text.isEmpty())
        return locked;
    // With exceptions off, malformed text yields a discarded value, which the is_object test turns
    // into all unlocked.
    nlohmann::json const parsed = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!parsed.is_object())
        return locked;
    for (std::size_t i = 0; i < WMKPluginState::kNumLocks; ++i)
    {
        auto const entry = parsed.find(std::to_string(i));
        // A gap ends the reading: with keys 0, 1 and 3, flag 3 stays off even if it was stored as
        // true.
        if (entry == parsed.end() || !entry->is_boolean())
            break;
        locked[i] = entry->get<bool>();
    }
    return locked;
}

} // namespace juce
