/*
 * Measures text and extracts glyph outlines for a typeface at a given size. Each query first
 * resolves a face, the typeface's own or a shared default, and then asks it for values at fSize.
 * When no face can be resolved, the queries return default metrics, zero width or false.
 */
#include "platform/canvas/SkFont.h"

#include "platform/canvas/text/FaceInstance.h"
#include "platform/canvas/text/FontSystem.h"
#include "platform/canvas/text/GlyphDrawing.h"

#include <algorithm>
#include <vector>

namespace
{

std::shared_ptr<canvastext::FaceInstance const> defaultInstance()
{
    // Looked up once, on first use, and kept from then on, including a null result when there is
    // no default face file. The font system's lock covers only the lookup and is released before
    // FaceInstance::get runs.
    static std::shared_ptr<canvastext::FaceInstance const> const face = [] {
        auto& fonts = canvastext::FontSystem::get();
        std::pair<std::string, int> file;
        {
            auto guard = fonts.lock();
            file = fonts.defaultFace();
        }
        return file.first.empty() ? nullptr : canvastext::FaceInstance::get(file.first, file.second, {});
    }();
    return face;
}

} // namespace

SkFont::SkFont() = default;

SkFont::SkFont(sk_sp<SkTypeface> typeface, float size) : fTypeface(std::move(typeface)), fSize(size) {}

std::shared_ptr<canvastext::FaceInstance const> SkFont::instance() const
{
    return fTypeface ? fTypeface->instance() : defaultInstance();
}

float SkFont::getMetrics(SkFontMetrics* metrics) const
{
    SkFontMetrics m;
    if (auto face = instance())
    {
        canvastext::FaceMetrics const f = face->metrics(fSize);
        m.fAscent = f.ascent;
        m.fDescent = f.descent;
        m.fCapHeight = f.capHeight;
    }
    if (metrics != nullptr)
        *metrics = m;
    // Ascent counts as negative above the baseline, so -12 and 3 give a height of 15.
    return m.fDescent - m.fAscent;
}

float SkFont::measureText(void const* text, std::size_t byteLength, SkTextEncoding encoding, SkRect* bounds) const
{
    if (bounds != nullptr)
        *bounds = SkRect::MakeEmpty();
    auto face = instance();
    if (face == nullptr)
        return 0.0f;
    float pen = 0.0f;
    bool first = true;
    for (std::uint32_t glyph : canvastext::nominalGlyphs(*face, text, byteLength, encoding))
    {
        if (bounds != nullptr)
        {
            auto const outline = face->outline(glyph, fSize);
            // A glyph with no outline, such as a space, still advances the pen but leaves the
            // bounds alone, so the returned width can exceed theirs.
            if (!outline->verbs.empty())
            {
                SkRect const r = SkRect::MakeLTRB(pen + outline->left, outline->top, pen + outline->right, outline->bottom);
                if (first)
                    *bounds = r;
                else
                    bounds->join(r);
                first = false;
            }
        }
        pen += face->advance(glyph, fSize);
    }
    return pen;
}

bool SkFont::getPath(SkGlyphID glyph, SkPath* path) const
{
    if (path == nullptr)
        return false;
    *path = SkPath();
    // The path is already cleared here, so a false return from the check below leaves it empty.
    auto face = instance();
    if (face == nullptr || glyph >= hb_face_get_glyph_count(hb_font_get_face(face->hbFont())))
        return false;
    canvastext::appendOutline(*path, *face->outline(glyph, fSize), 0.0f, 0.0f);
    return true;
}
