#pragma once

#include "platform/canvas/SkFont.h"
#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkString.h"
#include "platform/canvas/SkTypeface.h"

#include <cstdint>
#include <vector>

/**
    The editor's fonts, by font id 0 to 13. Each id has a family alias (the
    name paragraph text asks for) and a typeface:

    - 0 to 2 and 7 to 11: instances (weight, width, slant) of the installed
      variable text font (WMKToolkitSettings::textFontFile);
    - 13: the installed second variable font
      (WMKToolkitSettings::secondTextFontFile), as it is;
    - 3, 4 and 5: the embedded numbers font, one typeface for all three;
    - 6: the embedded symbol font; 12: the embedded display font.

    Any other id stands for id 0. The installed files are found among the
    shared support files; a file that cannot be loaded gives a null typeface.
*/

/** The number of font ids. */
inline constexpr int kFontIdCount = 14;

/** The family alias of each font id, indexed by id; fixed for the life of the process. */
extern const SkString fontAliases[kFontIdCount];

/** The alias of a font id; ids outside 0 to 13 take id 0's. */
SkString const& fontAliasForId(int fontId);

/**
    The typeface of a font id, made at its first request and kept for the
    process (a null result too). Any thread; concurrent first requests make it
    once. The installed fonts' ids throw std::logic_error while the process
    has no toolkit settings installed (nothing is kept then).
*/
sk_sp<SkTypeface> typefaceForFontId(int fontId);

namespace juce
{

/**
    How a piece of text is drawn: font id with its ready-made font, size,
    colour, justification (0 left, 1 centre, 2 right) and an optional outline
    stroked under the fill. A value: copies share the typeface.
*/
class WMKTextStyle
{
public:
    using Coordinate = SkFontArguments::VariationPosition::Coordinate;

    /** The font is the id's typeface at `size`, or its clone at `axes` when
        any are given; a null typeface stays null (the system's default face
        is drawn). */
    WMKTextStyle(int fontId, std::uint32_t colour, int justification, std::uint32_t outlineColour, int outlineWidth,
                 float size, std::vector<Coordinate> const& axes = {});

    int fontId;
    SkFont font;
    float size;
    std::uint32_t colour;
    int justification;
    std::uint32_t outlineColour;
    int outlineWidth;
};

} // namespace juce
