#pragma once

#include "ui/controls/WMKHUDControl.h"

#include <memory>

namespace juce
{
/**
    The editor's heads-up strip made from a strip configuration (message
    thread): placed on the configuration's rectangle, its labels loaded for a
    language index, and every button's tooltip flag set from the Tooltips
    preference, as the editor sets the flags of its other buttons.
*/
std::shared_ptr<WMKHUDControl> makeHudStrip(WMKHUDControl::Description const& configuration, int language,
                                            bool tooltips);
} // namespace juce
