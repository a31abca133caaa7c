/*
 * Maps font ids to alias names and typefaces, and builds the font that a text style carries. An id
 * is first brought into the table's range; its row then selects a source: an installed variable
 * font set to given axes, a second installed font, or data built into the binary. Typefaces are
 * made on first request and kept, so styles with the same id start from the same object. The
 * style's constructor clones that object when it is given axes of its own.
 */
#include "ui/toolkit/text/WMKTextStyle.h"

#include "platform/canvas/SkData.h"
#include "ui/toolkit/core/WMKToolkitSettings.h"
#include "ui/toolkit/resources/WMKSupportFiles.h"

#include "BinaryData.h"

#include <array>
#include <mutex>

// The position is the font id, the same number sourceOf switches on, so the two must be reordered
// together.
const SkString fontAliases[kFontIdCount] = {
    SkString("WMKTextRegular"),   SkString("WMKTextItalic"),      SkString("WMKTextBold"),
    SkString("WMKSymbols"),       SkString("WMKNumbers"),         SkString("WMKNumbersNarrow"),
    SkString("WMKPluginSymbols"), SkString("WMKTextBoldNarrow"),  SkString("WMKTextBoldNumbers"),
    SkString("WMKTextNarrowest"), SkString("WMKTextTableNumbers"), SkString("WMKSwissNumbers"),
    SkString("WMKCustomEmbed"),   SkString("WMKTextVariable"),
};

namespace
{

int rowOf(int fontId)
{
    // Id 0, negative ids and ids from kFontIdCount up all give row 0, which keeps the lookups by
    // row inside their arrays.
    return fontId >= 1 && fontId < kFontIdCount ? fontId : 0;
}

/** Where a font id's typeface comes from. */
struct FontSource
{
    enum Kind { textInstance, secondText, embedded } kind;
    float weight = 0.0f, width = 0.0f, slant = 0.0f; // text instances
    const char* data = nullptr;                        // embedded
    int bytes = 0;
};

FontSource sourceOf(int row)
{
    // The order is weight, width, slant. The OpenType slant axis counts degrees counter-clockwise,
    // so -10 leans the letters forward.
    auto instance = [](float weight, float width, float slant) {
        return FontSource{ FontSource::textInstance, weight, width, slant };
    };
    auto embedded = [](const char* data, int bytes) {
        return FontSource{ FontSource::embedded, 0.0f, 0.0f, 0.0f, data, bytes };
    };
    switch (row)
    {
        case 1: return instance(500, 90, -10);
        case 2: return instance(800, 100, 0);
        case 3:
        case 4:
        case 5: return embedded(BinaryData::QvlNumbersCompressed_ttf, BinaryData::QvlNumbersCompressed_ttfSize);
        case 6: return embedded(BinaryData::PluginSymbols_otf, BinaryData::PluginSymbols_otfSize);
        case 7: return instance(800, 60, 0);
        case 8: return instance(800, 50, 0);
        case 9: return instance(500, 50, -10);
        case 10: return instance(550, 80, 0);
        case 11: return instance(700, 50, 0);
        case 12: return embedded(BinaryData::CustomEmbedFont_ttf, BinaryData::CustomEmbedFont_ttfSize);
        case 13: return FontSource{ FontSource::secondText };
        // Row 0 arrives here, and with it every id that rowOf turned away.
        default: return instance(600, 90, 0);
    }
}

sk_sp<SkTypeface> loadInstalled(std::string const& relativeName)
{
    std::filesystem::path const file = WMKSupportFiles::find(relativeName);
    // An empty path means the file was not found; the null typeface returned is passed on to the
    // caller.
    if (file.empty())
        return nullptr;
    return SkTypeface::MakeFromFile(file.c_str(), 0);
}

sk_sp<SkTypeface> makeTypeface(int row)
{
    FontSource const source = sourceOf(row);
    switch (source.kind)
    {
        case FontSource::textInstance:
        {
            sk_sp<SkTypeface> const loaded = loadInstalled(juce::toolkitSettings().textFontFile);
            if (loaded == nullptr)
                return nullptr;
            // On Linux the instances are always made from the axes.
            SkFontArguments::VariationPosition::Coordinate const axes[] = {
                { SkSetFourByteTag('w', 'g', 'h', 't'), source.weight },
                { SkSetFourByteTag('w', 'd', 't', 'h'), source.width },
                { SkSetFourByteTag('s', 'l', 'n', 't'), source.slant },
            };
            // The count 3 must follow the number of entries in axes. The clone is a new typeface,
            // and the loaded one is released on return.
            return loaded->makeClone(SkFontArguments().setVariationDesignPosition({ axes, 3 }));
        }
        case FontSource::secondText: return loadInstalled(juce::toolkitSettings().secondTextFontFile);
        case FontSource::embedded:
            // The bytes are copied, so the typeface owns its data and does not depend on the
            // embedded array.
            return SkTypeface::MakeFromData(SkData::MakeWithCopy(source.data, static_cast<std::size_t>(source.bytes)), 0);
    }
    return nullptr;
}

} // namespace

SkString const& fontAliasForId(int fontId)
{
    return fontAliases[rowOf(fontId)];
}

sk_sp<SkTypeface> typefaceForFontId(int fontId)
{
    // Made once per typeface object, the first time it is asked for; the
    // ids of the numbers font (3, 4 and 5) share one.
    struct Rows
    {
        std::array<std::once_flag, kFontIdCount> made;
        std::array<sk_sp<SkTypeface>, kFontIdCount> typefaces;
    };
    static Rows rows;
    int const row = rowOf(fontId);
    // Id 5 gives row 5 but slot 3, so it shares flag and typeface with ids 3 and 4, and slots 4
    // and 5 stay unused. An id out of range ends in slot 0.
    std::size_t const slot = static_cast<std::size_t>(row == 4 || row == 5 ? 3 : row);
    // Threads asking for the same slot wait here until it is filled, while other slots can be made
    // at the same time. A null result counts as made too, so a font that failed to load is not
    // tried again.
    std::call_once(rows.made[slot], [slot] { rows.typefaces[slot] = makeTypeface(static_cast<int>(slot)); });
    // Needs no lock: call_once makes the finished write visible to each caller, and the slot is
    // not written again.
    return rows.typefaces[slot];
}

namespace juce
{

WMKTextStyle::WMKTextStyle(int fontId_, std::uint32_t colour_, int justification_, std::uint32_t outlineColour_,
                           int outlineWidth_, float size_, std::vector<Coordinate> const& axes)
    : fontId(fontId_), size(size_), colour(colour_), justification(justification_), outlineColour(outlineColour_),
      outlineWidth(outlineWidth_)
{
    sk_sp<SkTypeface> typeface = typefaceForFontId(fontId);
    // The clone belongs to this style alone and is made anew for each style with axes; the shared
    // typeface keeps its own settings for the others.
    if (!axes.empty() && typeface != nullptr)
        typeface = typeface->makeClone(SkFontArguments().setCollectionIndex(0).setVariationDesignPosition(
            { axes.data(), static_cast<int>(axes.size()) }));
    font = SkFont(std::move(typeface), size);
    font.setEdging(SkFont::Edging::kSubpixelAntiAlias);
    // Without hinting the outlines are not fitted to the pixel grid, and subpixel positioning lets
    // glyphs sit at fractional places, so spacing stays even when text is scaled or moved by part
    // of a pixel.
    font.setHinting(SkFontHinting::kNone);
    font.setSubpixel(true);
}

} // namespace juce
