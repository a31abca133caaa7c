/*
 * Lookups that answer bad input with an empty code or a null value instead of failing, so callers
 * can chain them without checks.
 */
#include "ui/controls/WMKDrawingLookup.h"

namespace juce
{

char const* drawingLanguageCode(std::int32_t language) noexcept
{
    static constexpr char const* codes[] = {"en", "ko", "ja", "pt", "fr", "it", "es",
                                            "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none"};
    return language >= 0 && language < 13 ? codes[language] : "";
}

nlohmann::json const& drawingMember(nlohmann::json const& node, std::string const& key)
{
    // Static, because the returned reference must outlive the call.
    static nlohmann::json const none;
    if (!node.is_object())
        return none;
    auto const found = node.find(key);
    return found == node.end() ? none : *found;
}

} // namespace juce
