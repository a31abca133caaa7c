#pragma once

// A typeface at a size, with the rendering choices the layer honours: glyphs
// are always drawn as unhinted outlines at sub-pixel positions with greyscale
// anti-aliasing, whatever hinting and edging say (they are kept for callers).

#include "platform/canvas/SkFontTypes.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkRect.h"
#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkTypeface.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using SkGlyphID = std::uint16_t;

enum class SkFontHinting { kNone, kSlight, kNormal, kFull };

/** Vertical metrics in pixels; ascent is negative (above the baseline). */
struct SkFontMetrics
{
    float fAscent = 0.0f;
    float fDescent = 0.0f;
    float fCapHeight = 0.0f;
};

class SkFont
{
public:
    enum class Edging { kAlias, kAntiAlias, kSubpixelAntiAlias };

    SkFont();
    SkFont(sk_sp<SkTypeface> typeface, float size);

    void setSubpixel(bool on) { fSubpixel = on; }
    void setHinting(SkFontHinting hinting) { fHinting = hinting; }
    void setEdging(Edging edging) { fEdging = edging; }
    void setSize(float size) { fSize = size; }
    void setTypeface(sk_sp<SkTypeface> typeface) { fTypeface = std::move(typeface); }

    bool isSubpixel() const { return fSubpixel; }
    SkFontHinting getHinting() const { return fHinting; }
    Edging getEdging() const { return fEdging; }
    float getSize() const { return fSize; }
    /** The typeface; null means the system's default face. */
    SkTypeface* getTypeface() const { return fTypeface.get(); }
    sk_sp<SkTypeface> refTypeface() const { return fTypeface; }

    /** Fills the metrics of the face at this size; returns the line spacing
        (descent - ascent, no leading). */
    float getMetrics(SkFontMetrics* metrics) const;

    /** Sum of the nominal advances of the text's characters, unshaped (no
        kerning, no features, no fallback). `bounds` receives the union of the
        glyphs' outline bounds. */
    float measureText(void const* text, std::size_t byteLength, SkTextEncoding encoding,
                      SkRect* bounds = nullptr) const;

    /** The glyph's outline at this size, origin on the baseline, y down;
        false (and an empty path) when the face has no such glyph. */
    bool getPath(SkGlyphID glyph, SkPath* path) const;

    /** The face instance drawn: the typeface's, or the system's default face
        for a null typeface; null when neither exists. */
    std::shared_ptr<canvastext::FaceInstance const> instance() const;

private:
    sk_sp<SkTypeface> fTypeface;
    float fSize = 12.0f;
    bool fSubpixel = false;
    SkFontHinting fHinting = SkFontHinting::kNormal;
    Edging fEdging = Edging::kAntiAlias;
};
