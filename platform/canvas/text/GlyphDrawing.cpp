/*
 * Turns text into glyph ids and draws positioned glyphs as vector outlines. nominalGlyphs() maps
 * characters one to one without shaping, while drawGlyphs() takes ids that already have positions,
 * fetches their outlines from the face and gathers them with appendOutline() into one path, which
 * it draws and then reports along with its text.
 */
#include "platform/canvas/text/GlyphDrawing.h"

#include "platform/canvas/text/DrawnText.h"

#include <glib.h>

namespace canvastext
{

std::vector<std::uint32_t> nominalGlyphs(FaceInstance const& face, void const* text, std::size_t bytes,
                                         SkTextEncoding encoding)
{
    std::vector<std::uint32_t> glyphs;
    if (text == nullptr)
        return glyphs;
    if (encoding != SkTextEncoding::kUTF8)
        return glyphs;
    char const* p = static_cast<char const*>(text);
    char const* const end = p + bytes;
    while (p < end)
    {
        gunichar const c = g_utf8_get_char_validated(p, end - p);
        bool const malformed = c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2);
        glyphs.push_back(malformed ? 0 : face.glyphFor(c));
        // After a bad byte the step is one byte, since a lead byte cut off at the end would carry
        // g_utf8_next_char past it. The bytes 41 FF 42 give three glyphs: A, 0, B.
        p = malformed ? p + 1 : g_utf8_next_char(p);
    }
    return glyphs;
}

void appendOutline(SkPath& path, Outline const& outline, float dx, float dy)
{
    // p moves in step with the verbs by two floats per point, so points must hold exactly what the
    // verbs use.
    float const* p = outline.points.data();
    for (Outline::Verb verb : outline.verbs)
    {
        switch (verb)
        {
            case Outline::move: path.moveTo(p[0] + dx, p[1] + dy); p += 2; break;
            case Outline::line: path.lineTo(p[0] + dx, p[1] + dy); p += 2; break;
            case Outline::quad: path.quadTo(p[0] + dx, p[1] + dy, p[2] + dx, p[3] + dy); p += 4; break;
            case Outline::cubic:
                path.cubicTo(p[0] + dx, p[1] + dy, p[2] + dx, p[3] + dy, p[4] + dx, p[5] + dy);
                p += 6;
                break;
            case Outline::close: path.close(); break;
        }
    }
}

void drawGlyphs(SkCanvas& canvas, SkPaint const& paint, FaceInstance const& face, float size,
                SkGlyphID const* glyphs, SkPoint const* positions, int count, SkPoint origin,
                std::string_view text)
{
    SkPath path;
    for (int i = 0; i < count; ++i)
    {
        auto outline = face.outline(glyphs[i], size);
        if (!outline->verbs.empty())
            appendOutline(path, *outline, origin.fX + positions[i].fX, origin.fY + positions[i].fY);
    }
    // A run of blanks leaves the path empty and is neither drawn nor reported.
    if (!path.isEmpty())
    {
        canvas.drawPath(path, paint);
        reportText(canvas, path, paint, text);
    }
}

} // namespace canvastext
