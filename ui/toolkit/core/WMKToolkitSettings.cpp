/*
 * Holds one settings value for the process: installing writes it under a lock and then publishes
 * its address, which readers follow without locking.
 */
#include "ui/toolkit/core/WMKToolkitSettings.h"

#include <stdexcept>
#include <utility>

namespace juce
{

void WMKToolkitSettingsSlot::install(WMKToolkitSettings settings)
{
    std::lock_guard const guard(mInstalling);
    if (mKept.has_value())
    {
        if (*mKept != settings)
            throw std::logic_error("WMKToolkitSettings: already installed with other values");
        return;
    }
    // The value must be complete before its address is stored. Nothing reassigns mKept afterwards,
    // so references handed out stay valid as long as the slot.
    mKept.emplace(std::move(settings));
    mPublished.store(&*mKept, std::memory_order_release);
}

WMKToolkitSettings const& WMKToolkitSettingsSlot::installed() const
{
    WMKToolkitSettings const* const settings = mPublished.load(std::memory_order_acquire);
    if (settings == nullptr)
        throw std::logic_error("WMKToolkitSettings: none installed; the toolkit's owner installs them at start-up");
    return *settings;
}

namespace
{

WMKToolkitSettingsSlot& processSlot()
{
    // Built on first use, once even if threads race.
    static WMKToolkitSettingsSlot slot;
    return slot;
}

} // namespace

void installToolkitSettings(WMKToolkitSettings settings)
{
    processSlot().install(std::move(settings));
}

WMKToolkitSettings const& toolkitSettings()
{
    return processSlot().installed();
}

} // namespace juce
