#include "ui/editor/PresetLink.h"

#include "plugin/WMKAudioParameter.h"
#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"

#include <charconv>

namespace juce
{
namespace WMKPresetLink
{
std::string formatValue(float plainValue)
{
    // to_chars never consults the locale, so a comma locale still gives "0.1".
    char text[32];
    auto const written =
        std::to_chars(text, text + sizeof(text), static_cast<double>(plainValue), std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

String toUrlQuery(float const values[48])
{
    std::string query = "?";
    for (std::size_t index = 1; index < parameterDefinitions.size(); ++index)
    {
        auto const& definition = parameterDefinitions[index];
        // A NaN never equals its default, so it is written.
        if (values[index] == definition.defaultValue)
            continue;
        query += definition.dspIds.front();
        query += '=';
        query += formatValue(values[index]);
        query += '&';
    }
    query.pop_back(); // the trailing "&", or the lone "?" when nothing was written
    return String::fromUTF8((productPageAddress + "/" + productVersion + query).c_str());
}

Values gatherCurrentValues(AudioProcessor& processor)
{
    Values values{};
    auto const& parameters = processor.getParameters();
    for (std::size_t index = 0; index < values.size(); ++index)
    {
        auto* parameter = static_cast<int>(index) < parameters.size()
                              ? dynamic_cast<WMKAudioParameter*>(parameters[static_cast<int>(index)])
                              : nullptr;
        values[index] = parameter != nullptr ? parameter->getSnappedValue() : parameterDefinitions[index].defaultValue;
    }
    return values;
}
} // namespace WMKPresetLink
} // namespace juce
