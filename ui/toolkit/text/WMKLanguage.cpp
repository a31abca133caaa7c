/*
 * Turns a language value into its name or its code by reading one row of a constant table, through
 * a single bounds-checked lookup.
 */
#include "ui/toolkit/text/WMKLanguage.h"

namespace WMKLanguage
{

namespace
{

struct Names
{
    char const* name;
    char const* code;
};

// Indexed by the language's value.
constexpr Names kNames[] = {
    {"English", "en"},
    {"Korean", "ko"},
    {"Japanese", "ja"},
    {"Portuguese", "pt"},
    {"French", "fr"},
    {"Italian", "it"},
    {"Spanish", "es"},
    {"Arabic", "ar"},
    {"ChineseSimplified", "zh-Hans"},
    {"ChineseTraditional", "zh-Hant"},
    {"Asemic", "zxx"},
    {"Hebrew", "he"},
    {"None", "none"},
};

Names namesOf(Language language)
{
    // A negative value becomes a huge unsigned one, so the one comparison below rejects both ends:
    // -1 and 13 each give two empty strings.
    auto const index = static_cast<unsigned>(language);
    return index < std::size(kNames) ? kNames[index] : Names{"", ""};
}

} // namespace

std::string name(Language language)
{
    return namesOf(language).name;
}

std::string code(Language language)
{
    return namesOf(language).code;
}

} // namespace WMKLanguage
