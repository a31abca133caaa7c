#include "plugin/state/UserPresetDocument.h"

#include "plugin/state/PresetFileFormat.h"

#include <algorithm>
#include <functional>

namespace UserPresetDocument
{

namespace
{

using nlohmann::json;

/** The section the first save into an empty file starts with. */
json templateSection()
{
    return json::parse(R"({"section": "User", "about": "User presets. Hooray!\n", "presets": []})");
}

/** Whether element's member key equals text, looked up without adding the member. */
bool memberEquals(json const& element, char const* key, std::string const& text)
{
    if (element.is_null())
        return false;
    if (!element.is_object())
        (void) element.at(key); // numbers, strings and arrays are not presets: type error
    auto const it = element.find(key);
    return it != element.end() && *it == text;
}

/** Calls visit with the "presets" of every section that has them (the member values of an object "sections"). */
void forEachPresetList(json& document, std::function<void(json&)> const& visit)
{
    if (!document.is_object())
        return;
    auto const product = document.find(PresetFileFormat::kProductKey);
    if (product == document.end() || !product->is_object())
        return;
    auto const sections = product->find("sections");
    if (sections == product->end())
        return;
    for (auto& section : *sections)
    {
        if (!section.is_object())
            continue;
        if (auto const presets = section.find("presets"); presets != section.end())
            visit(*presets);
    }
}

/**
    The first preset carrying uuid in any section, or null. Unlike the other
    lookups this one passes over entries that are not objects: a save looks
    through every section, and a malformed entry somewhere else must not stop
    it. The entry stays in the file as it was.
*/
json* findByUuid(json& document, std::string const& uuid)
{
    json* found = nullptr;
    forEachPresetList(document, [&](json& presets) {
        for (auto& preset : presets)
        {
            if (found == nullptr && preset.is_object() && memberEquals(preset, "uuid", uuid))
                found = &preset;
        }
    });
    return found;
}

} // namespace

json makePreset(std::string const& name, std::string const& note, std::string const& url, std::string const& uuid,
                WMKPresetRecords::PresetValues const& values)
{
    json stored = json::object();
    for (std::size_t i = 0; i < values.size(); ++i)
        stored[std::to_string(i)] = static_cast<double>(values[i]);
    return {{"name", name}, {"note", note}, {"url", url}, {"uuid", uuid}, {"values", std::move(stored)}};
}

void putPreset(json& document, json preset)
{
    auto const uuid = preset.at("uuid").get<std::string>();
    auto const name = preset.at("name").get<std::string>();

    bool const hasSections = document.is_object() && document.contains(PresetFileFormat::kProductKey)
                             && document[PresetFileFormat::kProductKey].is_object()
                             && document[PresetFileFormat::kProductKey].contains("sections");
    if (!hasSections)
        document[PresetFileFormat::kProductKey]["sections"] = json::array({templateSection()});
    auto& presets = document[PresetFileFormat::kProductKey]["sections"][0]["presets"];

    // The preset that already carries the uuid is updated where it lies, so that no other
    // preset is overwritten and no second copy appears.
    if (json* const existing = findByUuid(document, uuid))
    {
        *existing = std::move(preset);
        return;
    }
    for (auto& element : presets)
    {
        if (memberEquals(element, "name", name))
        {
            element = std::move(preset);
            return;
        }
    }
    presets.push_back(std::move(preset));
}

bool editInfo(json& document, std::string const& uuid, std::string const& name, std::string const& note)
{
    bool edited = false;
    forEachPresetList(document, [&](json& presets) {
        for (auto& element : presets)
        {
            if (!edited && memberEquals(element, "uuid", uuid))
            {
                element["name"] = name;
                element["note"] = note;
                edited = true;
            }
        }
    });
    return edited;
}

void removePresets(json& document, std::string const& uuid)
{
    forEachPresetList(document, [&](json& presets) {
        for (auto it = presets.begin(); it != presets.end();)
            it = memberEquals(*it, "uuid", uuid) ? presets.erase(it) : std::next(it);
    });
}

void movePreset(json& document, std::string const& uuid, unsigned newPosition)
{
    forEachPresetList(document, [&](json& presets) {
        for (auto it = presets.begin(); it != presets.end(); ++it)
        {
            if (!memberEquals(*it, "uuid", uuid))
                continue;
            json moved = *it;
            presets.erase(it);
            auto const position = std::min<std::size_t>(newPosition, presets.size());
            presets.insert(presets.begin() + static_cast<std::ptrdiff_t>(position), std::move(moved));
            return;
        }
    });
}

void setFavourite(json& document, std::string const& uuid)
{
    document[PresetFileFormat::kProductKey]["favorite"] = uuid;
}

} // namespace UserPresetDocument
