/*
 * Turns a strip configuration into a finished component, so the caller has no place, language or
 * tooltip flags left to set.
 */
#include "ui/editor/HudStrip.h"

namespace juce
{
std::shared_ptr<WMKHUDControl> makeHudStrip(WMKHUDControl::Description const& configuration, int language,
                                            bool tooltips)
{
    auto strip = std::make_shared<WMKHUDControl>(configuration);
    auto const& r = configuration.bounds;
    // The casts cut any fraction toward zero: a width of 99.9 becomes 99.
    strip->setBounds(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h));
    strip->loadButtonLabels(language);
    for (auto const& button : strip->getButtons())
        button->mTooltipsEnabled = tooltips;
    return strip;
}
} // namespace juce
