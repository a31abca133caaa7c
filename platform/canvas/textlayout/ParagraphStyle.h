#pragma once

// Paragraph and text styles: what a paragraph builder is given.

#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkString.h"

#include <utility>
#include <vector>

namespace skia::textlayout
{

enum class TextAlign { kLeft, kRight, kCenter };

struct FontFeature
{
    SkString fName;
    int fValue;
};

class TextStyle
{
public:
    void setFontFamilies(std::vector<SkString> families) { fFamilies = std::move(families); }
    void setFontSize(float size) { fSize = size; }
    void setColor(SkColor colour) { fColour = colour; }
    void addFontFeature(SkString const& name, int value) { fFeatures.push_back({ name, value }); }

    std::vector<SkString> const& getFontFamilies() const { return fFamilies; }
    float getFontSize() const { return fSize; }
    SkColor getColor() const { return fColour; }
    std::vector<FontFeature> const& getFontFeatures() const { return fFeatures; }

private:
    std::vector<SkString> fFamilies;
    float fSize = 14.0f;
    SkColor fColour = 0xff000000;
    std::vector<FontFeature> fFeatures;
};

class ParagraphStyle
{
public:
    /** A non-empty ellipsis makes the paragraph one line, cut with "…"
        where it is wider than the layout width. */
    void setEllipsis(SkString const& ellipsis) { fEllipsis = ellipsis; }
    void setTextAlign(TextAlign align) { fAlign = align; }

    SkString const& getEllipsis() const { return fEllipsis; }
    TextAlign getTextAlign() const { return fAlign; }

private:
    SkString fEllipsis;
    TextAlign fAlign = TextAlign::kLeft;
};

} // namespace skia::textlayout
