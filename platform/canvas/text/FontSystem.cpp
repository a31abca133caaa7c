#include "platform/canvas/text/FontSystem.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace canvastext
{

FontSystem& FontSystem::get()
{
    static FontSystem system;
    return system;
}

FontSystem::FontSystem()
{
    // A configuration of our own with the system's configuration files and
    // fonts; it is never made the current one.
    mConfig = FcInitLoadConfigAndFonts();
    mFontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (mFontMap != nullptr && mConfig != nullptr)
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(mFontMap), mConfig);
    if (mFontMap == nullptr)
        return;
    mContext = pango_font_map_create_context(mFontMap);

    // Design positions are sub-pixel: no hinting, unrounded metrics and
    // positions, greyscale anti-aliasing (no LCD text).
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(mContext, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(mContext, FALSE);
}

std::string FontSystem::familyForFile(std::string const& path, int index)
{
    std::string const key = path + "#" + std::to_string(index);
    if (auto found = mFamilies.find(key); found != mFamilies.end())
        return found->second;
    if (mConfig == nullptr)
        return {};

    // The file's patterns join the configuration's application fonts; the one
    // of the face itself (its default instance, not the named instances of a
    // variable font) is renamed to a family of its own, the others dropped.
    if (!FcConfigAppFontAddFile(mConfig, reinterpret_cast<FcChar8 const*>(path.c_str())))
        return {};
    FcFontSet* set = FcConfigGetFonts(mConfig, FcSetApplication);
    if (set == nullptr)
        return {};
    std::string const family = "QuillfernFace" + std::to_string(mFamilies.size());
    bool kept = false;
    int out = 0;
    for (int i = 0; i < set->nfont; ++i)
    {
        FcPattern* pattern = set->fonts[i];
        FcChar8* file = nullptr;
        int faceIndex = 0;
        bool const ours = FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch
                       && path == reinterpret_cast<char const*>(file);
        if (!ours)
        {
            set->fonts[out++] = pattern;
            continue;
        }
        FcPatternGetInteger(pattern, FC_INDEX, 0, &faceIndex);
        if (kept || faceIndex != index)
        {
            FcPatternDestroy(pattern);
            continue;
        }
        FcPattern* renamed = FcPatternDuplicate(pattern);
        FcPatternDestroy(pattern);
        FcPatternDel(renamed, FC_FAMILY);
        FcPatternDel(renamed, FC_FAMILYLANG);
        FcPatternDel(renamed, FC_FULLNAME);
        FcPatternDel(renamed, FC_FULLNAMELANG);
        FcPatternDel(renamed, FC_POSTSCRIPT_NAME);
        FcPatternAddString(renamed, FC_FAMILY, reinterpret_cast<FcChar8 const*>(family.c_str()));
        set->fonts[out++] = renamed;
        kept = true;
    }
    set->nfont = out;
    if (!kept)
        return {};
    mFamilies.emplace(key, family);
    // Pango keeps its own merged list of the configuration's fonts: setting
    // the same configuration again drops that list so the new family is seen.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(mFontMap), mConfig);
    return family;
}

std::pair<std::string, int> FontSystem::defaultFace()
{
    std::pair<std::string, int> face{ {}, 0 };
    if (mConfig == nullptr)
        return face;
    FcPattern* pattern = FcNameParse(reinterpret_cast<FcChar8 const*>("sans-serif"));
    FcConfigSubstitute(mConfig, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(mConfig, pattern, &result);
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    {
        face.first = reinterpret_cast<char const*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &face.second);
        face.second &= 0xffff; // a named instance's number lives in the high bits
    }
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return face;
}

std::string cacheFontBytes(void const* data, std::size_t size)
{
    namespace fs = std::filesystem;
    char const* cacheHome = std::getenv("XDG_CACHE_HOME");
    char const* home = std::getenv("HOME");
    fs::path base;
    if (cacheHome != nullptr && cacheHome[0] == '/')
        base = cacheHome;
    else if (home != nullptr && home[0] == '/')
        base = fs::path(home) / ".cache";
    else
        return {};
    fs::path const folder = base / "Quillfern" / "fonts";

    // FNV-1a over the bytes, with the size: equal names mean equal fonts.
    std::uint64_t hash = 14695981039346656037ull;
    auto const* bytes = static_cast<unsigned char const*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%zu.font", static_cast<unsigned long long>(hash), size);
    fs::path const file = folder / name;

    std::error_code error;
    if (fs::is_regular_file(file, error) && fs::file_size(file, error) == size && !error)
        return file.string();
    fs::create_directories(folder, error);
    fs::path const temporary = folder / (std::string(name) + "." + std::to_string(getpid()) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<char const*>(data), static_cast<std::streamsize>(size));
        if (!out)
        {
            fs::remove(temporary, error);
            return {};
        }
    }
    fs::rename(temporary, file, error);
    if (error)
    {
        fs::remove(temporary, error);
        return {};
    }
    return file.string();
}

} // namespace canvastext
