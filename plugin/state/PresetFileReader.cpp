#include "plugin/state/PresetFileReader.h"

#include "plugin/state/PresetFileFormat.h"
#include "plugin/state/PresetValueConversion.h"
#include "definitions/WMKParameterDefinition.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace
{

using nlohmann::json;
using WMKPresetRecords::kParameterCount;
using WMKPresetRecords::MainBusChannels;
using WMKPresetRecords::Preset;

juce::String textOf(json const& value)
{
    auto const& text = value.get_ref<std::string const&>();
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

/** A string member as text, empty when missing (or null where allowed); any other type throws. */
juce::String optionalText(json const& object, char const* key, bool nullAllowed)
{
    auto const it = object.find(key);
    if (it == object.end() || (nullAllowed && it->is_null()))
        return {};
    return textOf(*it);
}

/** A number of a channel pair as a 32-bit count: whole numbers unchanged, others truncated, booleans 0 or 1. */
int channelCount(json const& number)
{
    if (number.is_boolean())
        return number.get<bool>() ? 1 : 0;
    double const truncated = std::trunc(number.get<double>()); // strings, null, arrays and objects throw
    double const clamped = std::fmax(std::fmin(truncated, std::numeric_limits<int>::max()),
                                     std::numeric_limits<int>::min());
    return static_cast<int>(clamped);
}

/** Whether the preset is offered on these buses: it names no layout, or one of its pairs matches. */
bool offeredOn(json const& preset, MainBusChannels buses)
{
    auto const channels = preset.find("channels");
    if (channels == preset.end())
        return true;
    bool anyPair = false;
    for (auto const& element : *channels)
    {
        // Only two-element lists are pairs (a single value counts as one element); an object
        // with two members fails at the index lookup.
        if (element.size() != 2)
            continue;
        int const inputs = channelCount(element[0]);
        int const outputs = channelCount(element[1]);
        anyPair = true;
        if (inputs == buses.inputs && outputs == buses.outputs)
            return true;
    }
    return !anyPair;
}

/** A stored number in single precision; magnitudes beyond float's range become infinities. */
float toFloat(double value)
{
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::vector<QVLChecked<float>> readValues(json const& preset)
{
    std::vector<QVLChecked<float>> values(kParameterCount);
    auto const stored = preset.find("values");
    if (stored == preset.end() || !stored->is_object())
        return values;
    for (unsigned i = 0; i < kParameterCount; ++i)
    {
        auto const it = stored->find(std::to_string(i));
        if (it == stored->end() || !it->is_number())
            continue;
        float const normalised =
            PresetValueConversion::toNormalisedValue(static_cast<int>(i), toFloat(it->get<double>()));
        // A negative frequency maps to NaN, which no later limit would catch.
        if (!std::isnan(normalised))
            values[i] = normalised;
    }
    return values;
}

/** A parameter whose definition derives it from another takes that value while its switch is on. */
void applyPresetLinks(std::vector<QVLChecked<float>>& values)
{
    for (unsigned i = 0; i < kParameterCount; ++i)
    {
        auto const& definition = parameterDefinitions[i];
        if (!definition.derived)
            continue;
        auto const& switchValue = values.at(static_cast<std::size_t>(definition.derivedWhen));
        auto const& source = values.at(static_cast<std::size_t>(definition.derivedFrom));
        if (switchValue.isValid() && switchValue.get() == 1.0f && source.isValid())
            values[i] = definition.invertLink == 1 ? 1.0f - source.get() : source.get();
    }
}

void readSection(json const& section, int fileKind, MainBusChannels buses, PresetFileContents& contents)
{
    auto const name = textOf(section.at("section"));
    auto const sectionIndex = static_cast<uint32_t>(contents.sections.size());

    // Each entry is appended as soon as it is complete, so an error further on leaves the
    // entries already taken in place; only the section record waits for the end.
    auto const first = static_cast<uint32_t>(contents.presets.size());
    if (auto const presets = section.find("presets"); presets != section.end())
    {
        for (auto const& preset : *presets)
        {
            Preset entry;
            entry.sectionIndex = sectionIndex;
            entry.name = textOf(preset.at("name"));
            entry.note = optionalText(preset, "note", true);
            entry.uuid = optionalText(preset, "uuid", false);
            entry.fileKind = fileKind;
            if (!offeredOn(preset, buses))
                continue;
            entry.values = readValues(preset);
            applyPresetLinks(entry.values);
            contents.presets.push_back(std::move(entry));
        }
    }
    auto const end = static_cast<uint32_t>(contents.presets.size());
    if (end == first)
        return;
    contents.sections.push_back({name, false, first, end - first, end, fileKind});
}

} // namespace

void readPresetFile(json const& document, int fileKind, MainBusChannels buses, PresetFileContents& contents)
{
    if (!document.is_object())
        return;
    auto const product = document.find(PresetFileFormat::kProductKey);
    if (product == document.end() || !product->is_object())
        return;

    if (auto const favourite = product->find("favorite"); favourite != product->end())
    {
        bool const ignored = favourite->is_null() || ((favourite->is_array() || favourite->is_object()) && favourite->empty());
        if (!ignored)
            contents.favourites.push_back(textOf(*favourite));
    }

    if (auto const sections = product->find("sections"); sections != product->end())
    {
        for (auto const& section : *sections)
            readSection(section, fileKind, buses, contents);
    }
}
