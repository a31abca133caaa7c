#pragma once

// One face of a font file at one variation position: the shared data behind
// every typeface object, every shaped run and every drawn glyph.
//
// Instances are made once per (file, face index, design coordinates) and kept
// for the process; a HarfBuzz font at units-per-em scale with the variation
// applied gives metrics, nominal glyphs, advances and outlines. That font is
// made immutable before it is shared, and HarfBuzz reads immutable fonts from
// any thread. Glyph outlines are cached per instance, size and glyph behind
// the instance's own lock, so lines built on one thread draw on another.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <hb-ot.h>
#include <hb.h>

namespace canvastext
{

struct Variation
{
    std::uint32_t tag = 0;
    float value = 0.0f;
};

/** A glyph outline in pixels, y down, origin on the baseline at the pen. */
struct Outline
{
    enum Verb : std::uint8_t { move, line, quad, cubic, close };
    std::vector<Verb> verbs;
    std::vector<float> points; // x, y pairs: one per move and line, two per quad, three per cubic
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f; // of the control points
};

/** Vertical metrics at a size, in pixels; ascent is negative (up). */
struct FaceMetrics
{
    float ascent = 0.0f;
    float descent = 0.0f;
    float capHeight = 0.0f;
};

class FaceInstance
{
public:
    /** The instance of face `index` of the file at the variation position
        (axes not named keep their default); null when HarfBuzz cannot read a
        face there. Later coordinates of the same axis win. */
    static std::shared_ptr<FaceInstance const> get(std::string const& path, int index,
                                                   std::vector<Variation> const& variations);

    /** The instance at design coordinates given per axis, in the font's axis
        order (what a shaped font reports). */
    static std::shared_ptr<FaceInstance const> atCoordinates(std::string const& path, int index,
                                                             std::vector<float> const& coordinates);

    std::string const& path() const { return mPath; }
    int index() const { return mIndex; }
    /** The position as (tag, value) for every axis of the face. */
    std::vector<Variation> const& variations() const { return mVariations; }
    /** The position as Pango and HarfBuzz write it: "wght=600,wdth=90". */
    std::string const& variationText() const { return mVariationText; }

    FaceMetrics metrics(float size) const;
    /** The nominal glyph of a code point (no shaping); 0 when the face lacks it. */
    std::uint32_t glyphFor(std::uint32_t codepoint) const;
    bool hasGlyph(std::uint32_t codepoint) const;
    float advance(std::uint32_t glyph, float size) const;
    /** The glyph's outline at the size, made on first request and kept. */
    std::shared_ptr<Outline const> outline(std::uint32_t glyph, float size) const;

    /** Immutable HarfBuzz font at units-per-em scale (for comparisons and benchmarks). */
    hb_font_t* hbFont() const { return mFont; }
    float unitsPerEm() const { return mUnitsPerEm; }

    FaceInstance(std::string path, int index, hb_face_t* face, hb_font_t* font);
    ~FaceInstance();
    FaceInstance(FaceInstance const&) = delete;
    FaceInstance& operator=(FaceInstance const&) = delete;

private:
    std::string mPath;
    int mIndex = 0;
    hb_face_t* mFace = nullptr;
    hb_font_t* mFont = nullptr;
    float mUnitsPerEm = 1000.0f;
    std::vector<Variation> mVariations;
    std::string mVariationText;

    mutable std::mutex mCacheLock;
    mutable std::unordered_map<std::uint64_t, std::shared_ptr<Outline const>> mOutlines;
};

} // namespace canvastext
