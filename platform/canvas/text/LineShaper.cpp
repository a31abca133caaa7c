/*
 * Shapes one line of text into positioned glyph runs. shapeLine() turns the request into Pango
 * attributes, splits the text into items, puts those in visual order and shapes them one by one,
 * with placeGlyphs() carrying a single pen position from run to run. Font descriptions come from a
 * cache that lives between calls and is emptied by purgeShaperState(); both work under the font
 * system's lock, which the helpers rely on and do not take themselves.
 */
#include "platform/canvas/text/LineShaper.h"

#include "platform/canvas/text/FontSystem.h"

#include <pango/pangofc-font.h>

#include <map>

namespace canvastext
{

namespace
{

// The shaper's own state: font descriptions per face, size and fallback,
// kept between lines. Guarded by the font system's lock.
std::map<std::string, PangoFontDescription*>& descriptionCache()
{
    static std::map<std::string, PangoFontDescription*> cache;
    return cache;
}

// The cache owns the returned description: callers must not free it, and it is valid until
// purgeShaperState() runs.
PangoFontDescription const* descriptionFor(FontSystem& fonts, LineRequest const& r)
{
    std::shared_ptr<FaceInstance const> face = r.face;
    std::string family;
    if (face != nullptr)
        family = fonts.familyForFile(face->path(), face->index());
    // The key must name every input that shapes the description below. A new setting left out of
    // it would make two different requests share one entry.
    std::string key = family + "|" + (face ? face->variationText() : std::string()) + "|"
                    + std::to_string(r.size) + "|" + r.fallbackFamily + "|" + std::to_string(r.fallbackWeight);
    auto& cache = descriptionCache();
    if (auto found = cache.find(key); found != cache.end())
        return found->second;

    PangoFontDescription* d = pango_font_description_new();
    std::string families = family.empty() ? std::string("sans-serif") : family;
    // Pango reads the family as a comma-separated list in order of preference, so the fallback is
    // tried after the face's own family.
    if (!r.fallbackFamily.empty())
        families += "," + r.fallbackFamily;
    pango_font_description_set_family(d, families.c_str());
    // An absolute size is in device units times PANGO_SCALE (1024) and ignores the resolution:
    // size 12 becomes 12288.
    pango_font_description_set_absolute_size(d, static_cast<double>(r.size) * PANGO_SCALE);
    pango_font_description_set_weight(d, static_cast<PangoWeight>(r.fallbackWeight));
    if (face != nullptr && !face->variationText().empty())
        pango_font_description_set_variations(d, face->variationText().c_str());
    cache.emplace(key, d);
    return d;
}

} // namespace

std::string featureText(std::uint32_t tag, std::uint32_t value)
{
    char name[5];
    hb_tag_to_string(tag, name);
    // hb_tag_to_string writes four characters and no terminator. The tag tnum with value 1 gives
    // "tnum=1".
    name[4] = 0;
    return std::string(name) + "=" + std::to_string(value);
}

std::uint16_t drawnGlyph(PangoGlyph glyph)
{
    if (glyph == PANGO_GLYPH_EMPTY)
        return 0xffff; // beyond every face's glyphs: no outline
    // An unknown glyph carries its code point in the low bits, so it has to become 0 before the
    // cast below, which would otherwise turn that code point into an unrelated glyph id.
    if ((glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0)
        return 0;
    return static_cast<std::uint16_t>(glyph);
}

std::shared_ptr<FaceInstance const> faceOfPangoFont(PangoFont* font)
{
    if (font == nullptr || !PANGO_IS_FC_FONT(font))
        return nullptr;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcChar8* file = nullptr;
    int index = 0;
    if (pattern == nullptr || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch)
        return nullptr;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    std::vector<float> coords;
    if (hb_font_t* hb = pango_font_get_hb_font(font))
    {
        unsigned length = 0;
        // A font without variations reports length 0, which leaves coords empty.
        float const* design = hb_font_get_var_coords_design(hb, &length);
        coords.assign(design, design + length);
    }
    // The high 16 bits of a fontconfig index select a named instance, so 0x20001 is face 1. The
    // position itself is passed on through coords.
    return FaceInstance::atCoordinates(reinterpret_cast<char const*>(file), index & 0xffff, coords);
}

std::vector<ShapedRun> shapeLine(LineRequest const& r)
{
    std::vector<ShapedRun> runs;
    if (r.text == nullptr || r.bytes == 0)
        return runs;
    FontSystem& fonts = FontSystem::get();
    auto guard = fonts.lock();
    PangoContext* context = fonts.context();
    if (context == nullptr)
        return runs;

    PangoAttrList* attrs = pango_attr_list_new();
    // The attribute copies the description, so the cache keeps its own. With no range set it spans
    // the whole text.
    pango_attr_list_insert(attrs, pango_attr_font_desc_new(descriptionFor(fonts, r)));
    if (!r.language.empty())
        pango_attr_list_insert(attrs, pango_attr_language_new(pango_language_from_string(r.language.c_str())));
    for (FeatureRange const& f : r.features)
    {
        if (f.start >= f.end)
            continue;
        PangoAttribute* a = pango_attr_font_features_new(featureText(f.tag, f.value).c_str());
        a->start_index = static_cast<guint>(f.start);
        // Pango's indices are 32-bit, and G_MAXUINT means the end of the text, so a larger end is
        // clamped instead of wrapping to a small number.
        a->end_index = f.end > G_MAXUINT ? G_MAXUINT : static_cast<guint>(f.end);
        pango_attr_list_insert(attrs, a);
    }

    int const length = static_cast<int>(r.bytes);
    // The weak directions take the first strong character's direction.
    PangoDirection direction = PANGO_DIRECTION_WEAK_LTR;
    switch (r.direction)
    {
        case LineRequest::Direction::leftToRight: direction = PANGO_DIRECTION_LTR; break;
        case LineRequest::Direction::rightToLeft: direction = PANGO_DIRECTION_RTL; break;
        case LineRequest::Direction::firstStrongElseRightToLeft: direction = PANGO_DIRECTION_WEAK_RTL; break;
        case LineRequest::Direction::firstStrongElseLeftToRight: break;
    }
    GList* items = pango_itemize_with_base_dir(context, direction, r.text, 0, length, attrs, nullptr);
    // The reordered list is a new list over the same items, which is why the cleanup below frees
    // only the nodes of this one but both nodes and items of the first.
    GList* visual = pango_reorder_items(items);

    long pen = 0; // Pango units: summed exactly, divided once per glyph
    PangoGlyphString* glyphs = pango_glyph_string_new();
    for (GList* node = visual; node != nullptr; node = node->next)
    {
        auto* item = static_cast<PangoItem*>(node->data);
        // The whole text goes along as context, so that letters at an item's edge can take the
        // form their neighbours call for. The glyph string is refilled for each item.
        pango_shape_with_flags(r.text + item->offset, item->length, r.text, length, &item->analysis,
                               glyphs, PANGO_SHAPE_NONE);
        ShapedRun run;
        run.face = faceOfPangoFont(item->analysis.font);
        run.size = r.size;
        run.bidiLevel = item->analysis.level;
        run.utf8Begin = static_cast<std::size_t>(item->offset);
        run.utf8End = run.utf8Begin + static_cast<std::size_t>(item->length);
        pen = placeGlyphs(run, glyphs, item->offset, pen);
        runs.push_back(std::move(run));
    }
    pango_glyph_string_free(glyphs);
    g_list_free(visual);
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
    pango_attr_list_unref(attrs);
    return runs;
}

// With pen 1024 and two glyphs 512 wide, origin is 1, x is 1 and 1.5, advance is 1 and 2048 is
// returned. Glyph offsets shift only the drawn position, never the pen.
long placeGlyphs(ShapedRun& run, PangoGlyphString const* glyphs, int itemOffset, long pen)
{
    long const runStart = pen;
    run.origin = static_cast<float>(pen) / PANGO_SCALE;
    for (int i = 0; i < glyphs->num_glyphs; ++i)
    {
        PangoGlyphInfo const& g = glyphs->glyphs[i];
        run.glyphs.push_back(drawnGlyph(g.glyph));
        run.x.push_back(static_cast<float>(pen + g.geometry.x_offset) / PANGO_SCALE);
        run.y.push_back(static_cast<float>(g.geometry.y_offset) / PANGO_SCALE);
        // Pango counts clusters from the item's start: cluster 3 of an item at byte 10 becomes 13.
        run.clusters.push_back(static_cast<std::uint32_t>(itemOffset + glyphs->log_clusters[i]));
        pen += g.geometry.width;
    }
    run.advance = static_cast<float>(pen - runStart) / PANGO_SCALE;
    return pen;
}

void purgeShaperState()
{
    FontSystem& fonts = FontSystem::get();
    auto guard = fonts.lock();
    for (auto& [key, description] : descriptionCache())
        pango_font_description_free(description);
    // The map still holds the freed pointers, so it is cleared before the lock is released and
    // another line can look one up.
    descriptionCache().clear();
}

} // namespace canvastext
