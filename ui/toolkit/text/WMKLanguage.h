#pragma once

#include <array>
#include <string>

/**
    The interface languages: their names (the Language preference's labels
    and stored texts) and codes (the keys of translations in the drawing
    description and the control layouts). Constant; any thread.
*/
namespace WMKLanguage
{

enum class Language : int
{
    English = 0,
    Korean = 1,
    Japanese = 2,
    Portuguese = 3,
    French = 4,
    Italian = 5,
    Spanish = 6,
    Arabic = 7,
    ChineseSimplified = 8,
    ChineseTraditional = 9,
    Asemic = 10,
    Hebrew = 11,
    /** No language has been chosen. */
    None = 12,
};

/** "English", "Korean", ...; "" for a value outside 0 to 12. */
std::string name(Language language);

/** "en", "ko", ...; "" for a value outside 0 to 12. */
std::string code(Language language);

/** Every language, in the order they are listed and stored names are matched. */
inline constexpr std::array<Language, 13> kAllLanguages = {
    Language::English, Language::Spanish, Language::Portuguese, Language::French,
    Language::Italian, Language::Korean, Language::Japanese, Language::Arabic,
    Language::Hebrew, Language::ChineseSimplified, Language::ChineseTraditional, Language::Asemic,
    Language::None,
};

} // namespace WMKLanguage
