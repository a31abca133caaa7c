#pragma once

// One-line shaping: Pango itemises the text (bidirectional levels, scripts,
// font fallback through the private configuration) and shapes each item with
// HarfBuzz; the result is a list of runs in visual order with unrounded
// positions.

#include "platform/canvas/text/FaceInstance.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pango/pango.h>

namespace canvastext
{

/** A font feature over the bytes [start, end) of the text. */
struct FeatureRange
{
    std::uint32_t tag = 0;
    std::uint32_t value = 0;
    std::size_t start = 0;
    std::size_t end = 0;
};

/** A shaped run: glyphs with pen positions relative to the line's start. */
struct ShapedRun
{
    std::shared_ptr<FaceInstance const> face; // null when no face drew it
    float size = 0.0f;
    std::uint8_t bidiLevel = 0;
    std::vector<std::uint16_t> glyphs;
    std::vector<float> x, y;
    std::vector<std::uint32_t> clusters; // byte offsets in the whole text
    float origin = 0.0f; // pen position where the run starts
    float advance = 0.0f;
    std::size_t utf8Begin = 0, utf8End = 0;
};

struct LineRequest
{
    char const* text = nullptr;
    std::size_t bytes = 0;
    std::shared_ptr<FaceInstance const> face; // null: the system's default face
    float size = 12.0f;
    std::string fallbackFamily;                // asked for after the face, e.g. "Times"
    int fallbackWeight = 400;
    enum class Direction { leftToRight, rightToLeft, firstStrongElseLeftToRight, firstStrongElseRightToLeft };
    Direction direction = Direction::firstStrongElseLeftToRight;
    std::string language;                      // BCP 47, empty for the process's
    std::vector<FeatureRange> features;
};

/** Shapes the line (takes the font system's lock). */
std::vector<ShapedRun> shapeLine(LineRequest const& request);

/** The face instance Pango drew with (under the font system's lock); null
    when the font is not one of fontconfig's. */
std::shared_ptr<FaceInstance const> faceOfPangoFont(PangoFont* font);

/** "tnum=1,kern=1" parts: the Pango text of one feature. */
std::string featureText(std::uint32_t tag, std::uint32_t value);

/** Glyph ids as drawn: Pango's empty glyph draws nothing, a missing one the face's glyph 0. */
std::uint16_t drawnGlyph(PangoGlyph glyph);

/** Places a shaped glyph string into run from pen (Pango units; the item's
    byte offset makes the clusters whole-text offsets): the origin, glyphs,
    positions, clusters and advance. Returns the pen after the last glyph. */
long placeGlyphs(ShapedRun& run, PangoGlyphString const* glyphs, int itemOffset, long pen);

/** Drops the shaper's own cached font descriptions (fonts and outlines stay). */
void purgeShaperState();

} // namespace canvastext
