/*
 * Turns MIDI-learn bindings into JSON text and back. Reading sends each element through two
 * filters: toBinding checks shape and 32-bit range and ends the reading when it fails, then
 * isUsable checks type and index and merely skips the element. Malformed text therefore gives an
 * empty or shorter map, not an exception.
 */
#include "plugin/MidiMapJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
constexpr int32_t kNumParameters = 48;

/** A JSON number (or boolean, as the library converts it) as an int, when it fits into 32 bits. */
std::optional<int32_t> toInt32(nlohmann::json const& value)
{
    constexpr auto lo = std::numeric_limits<int32_t>::min();
    constexpr auto hi = std::numeric_limits<int32_t>::max();
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // Tested before is_number_integer, which is also true for unsigned numbers: read as int64_t,
    // 18446744073709551615 would turn into -1 and pass the range test.
    if (value.is_number_unsigned())
    {
        auto const v = value.get<uint64_t>();
        return v <= static_cast<uint64_t>(hi) ? std::optional<int32_t>(static_cast<int32_t>(v)) : std::nullopt;
    }
    if (value.is_number_integer())
    {
        auto const v = value.get<int64_t>();
        return v >= lo && v <= hi ? std::optional<int32_t>(static_cast<int32_t>(v)) : std::nullopt;
    }
    if (value.is_number_float())
    {
        // Converting a double outside the int range is undefined, so range first.
        double const v = std::trunc(value.get<double>());
        // With the fraction cut off first, 2147483647.5 still fits as 2147483647 while
        // 2147483648.0 gives nothing; NaN fails both comparisons.
        return v >= lo && v <= hi ? std::optional<int32_t>(static_cast<int32_t>(v)) : std::nullopt;
    }
    return std::nullopt;
}

struct Binding
{
    int32_t type;
    int32_t number;
    int32_t index;
};

std::optional<Binding> toBinding(nlohmann::json const& element)
{
    if (!element.is_array() || element.size() < 2 || !element[0].is_array() || element[0].size() < 2)
        return std::nullopt;
    auto const type = toInt32(element[0][0]);
    auto const number = toInt32(element[0][1]);
    auto const index = toInt32(element[1]);
    if (!type || !number || !index)
        return std::nullopt;
    return Binding{*type, *number, *index};
}

bool isUsable(Binding const& b)
{
    return b.type >= 0 && b.type <= 2 && b.index >= 0 && b.index < kNumParameters;
}
} // namespace

std::string midiMapToJson(MidiMap const& map)
{
    auto array = nlohmann::json::array();
    // With numbers in front, the braces build nested arrays: controller 7 bound to index 5 gives
    // [[1,7],5].
    for (auto const& [key, index] : map)
        array.push_back({{static_cast<int32_t>(key.first), key.second}, index});
    return array.dump();
}

MidiMap midiMapFromJson(std::string const& text)
{
    MidiMap map;
    if (text.empty())
        return map;
    auto const parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || parsed.is_null())
        return map;
    auto const read = [&map](nlohmann::json const& element) {
        auto const binding = toBinding(element);
        if (!binding)
            return false;
        // An unusable binding still returns true: [[3,60],5] is skipped and reading goes on,
        // whereas [[1],5] ends it.
        if (isUsable(*binding))
            map[{static_cast<MidiMessageType>(binding->type), binding->number}] = binding->index;
        return true;
    };
    if (parsed.is_array() || parsed.is_object())
    {
        for (auto const& element : parsed)
            if (!read(element))
                break;
    }
    else
    {
        read(parsed);
    }
    return map;
}
