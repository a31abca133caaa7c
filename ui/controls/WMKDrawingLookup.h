#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace juce
{

/** The drawing description's code of an interface language index 0 to 12; the empty code beyond. */
char const* drawingLanguageCode(std::int32_t language) noexcept;

/** node[key] without inserting: a null value when node is not an object or lacks the key. Any thread. */
nlohmann::json const& drawingMember(nlohmann::json const& node, std::string const& key);

} // namespace juce
