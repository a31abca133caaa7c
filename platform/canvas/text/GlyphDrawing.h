#pragma once

// Glyphs drawn as filled (or stroked) outlines: the cached outlines of a face
// instance are placed at their sub-pixel positions into one path per run and
// drawn with the caller's paint.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkFont.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkPoint.h"
#include "platform/canvas/text/FaceInstance.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace canvastext
{

/** The glyphs of UTF-8 text without shaping: the nominal glyph of each
    character (glyph 0 for a character the face lacks or a malformed byte). */
std::vector<std::uint32_t> nominalGlyphs(FaceInstance const& face, void const* text, std::size_t bytes,
                                         SkTextEncoding encoding);

/** Appends the outline moved by (dx, dy). */
void appendOutline(SkPath& path, Outline const& outline, float dx, float dy);

/** Draws `count` glyphs of the face at the size, glyph i at origin + positions[i]; `text` is what they
    spell (UTF-8, empty when unknown), for the drawn-text observer. */
void drawGlyphs(SkCanvas& canvas, SkPaint const& paint, FaceInstance const& face, float size,
                SkGlyphID const* glyphs, SkPoint const* positions, int count, SkPoint origin,
                std::string_view text = {});

} // namespace canvastext
