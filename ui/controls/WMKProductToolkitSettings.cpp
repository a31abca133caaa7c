/*
 * Collects the product's fonts, translation pack, parameter accents and preference domains from
 * the constant tables and the build's definition into the values the toolkit takes; each call
 * builds them afresh.
 */
#include "ui/controls/WMKProductToolkitSettings.h"

#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/toolkit/core/WMKLookAndFeel.h"

#ifndef VARN_MAKER_DOMAIN_ID
#error "VARN_MAKER_DOMAIN_ID must be defined by the build"
#endif

namespace juce
{

WMKToolkitSettings productToolkitSettings()
{
    WMKToolkitSettings settings;
    settings.textFontFile = textFontPath;
    settings.secondTextFontFile = secondTextFontPath;
    settings.translationPackFile = translationPackPath;
    settings.controlColours.reserve(parameterDefinitions.size());
    // Entries are added in table order without skipping any, so a parameter's index also finds its
    // colours in controlColours.
    for (std::size_t index = 0; index < parameterDefinitions.size(); ++index)
    {
        auto const& accents = parameterDefinitions[index].accentColour;
        auto const argb = [](WMKParameterDefinition::Colour const& colour) {
            return WMKLookAndFeel::controlColourFromComponents(colour.red, colour.green, colour.blue);
        };
        // The order within the pair matters: accent 0 first, then accent 1, as in the definition.
        settings.controlColours.push_back({argb(accents[0]), argb(accents[1])});
    }
    return settings;
}

void installProductToolkitSettings()
{
    installToolkitSettings(productToolkitSettings());
}

WMKUserPrefs::Domains productPreferenceDomains()
{
    return {makerPreferenceDomain(), productNumber};
}

std::string makerPreferenceDomain()
{
    return VARN_MAKER_DOMAIN_ID;
}

} // namespace juce
