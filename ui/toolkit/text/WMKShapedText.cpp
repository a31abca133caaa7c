/*
 * Shapes one line of UTF-8 text into a glyph blob with bounds, and draws it aligned in an area.
 * Four iterators cut the text into runs by direction, language, script and font; the shaper hands
 * each run to the handler, which provides its glyph buffer, moves the pen on by its advance and
 * tracks the cap height. The line keeps the finished blob and bounds, and drawing reads only these
 * and the style, so shape has to come first.
 */
#include "ui/toolkit/text/WMKShapedText.h"

#include "ui/toolkit/core/WMKHelpers.h"

#include "platform/canvas/SkFontMgr.h"
#include "platform/canvas/SkPaint.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace juce
{

void WMKSkTextBlobBuilderRunHandler::beginLine()
{
    mPosition = SkPoint{ 0.0f, 0.0f };
    mCapHeight = 0.0f;
}

void WMKSkTextBlobBuilderRunHandler::runInfo(RunInfo const& info)
{
    SkFontMetrics metrics;
    info.fFont.getMetrics(&metrics);
    // The largest value wins, so a substitute font with taller capitals raises the top of the
    // whole line's bounds.
    mCapHeight = std::max(mCapHeight, metrics.fCapHeight);
}

SkShaper::RunHandler::Buffer WMKSkTextBlobBuilderRunHandler::runBuffer(RunInfo const& info)
{
    int const glyphs = static_cast<int>(std::min<std::size_t>(info.glyphCount, INT_MAX));
    int const bytes = static_cast<int>(std::min<std::size_t>(info.utf8Range.size(), INT_MAX));
    SkTextBlobBuilder::RunBuffer const& run = mBuilder.allocRunTextPos(info.fFont, glyphs, bytes);
    if (run.utf8text != nullptr && mText != nullptr)
        std::memcpy(run.utf8text, mText + info.utf8Range.begin(), static_cast<std::size_t>(bytes));
    // The shaper fills in the clusters after this method returns, so the pointer, count and offset
    // are kept for commitRunBuffer. The pointer belongs to the builder's current run and is good
    // only until the next run is allocated.
    mClusters = run.clusters;
    mGlyphCount = glyphs;
    mClusterOffset = static_cast<std::uint32_t>(info.utf8Range.begin());
    // Without a separate offsets array the shaper adds each glyph's offset into its position,
    // counted from the pen position passed last.
    return { run.glyphs, run.points(), nullptr, run.clusters, mPosition };
}

// Rebases the clusters the shaper has just written, then moves the pen. For a run whose bytes
// begin at 6, clusters 6, 7 and 9 become 0, 1 and 3, which index the run's own copied bytes.
void WMKSkTextBlobBuilderRunHandler::commitRunBuffer(RunInfo const& info)
{
    // Clusters count from the start of the run's own text.
    for (int i = 0; mClusters != nullptr && i < mGlyphCount; ++i)
        mClusters[i] -= mClusterOffset;
    mPosition.fX += info.fAdvance.fX;
    mPosition.fY += info.fAdvance.fY;
}

WMKShapedText::WMKShapedText() : style(0, 0xff111111, 1, 0xff111111, 0, 24.0f) {}

namespace
{

std::vector<SkShaper::Feature> featuresForFontId(int fontId)
{
    if (fontId == 5)
        return { { SkSetFourByteTag('s', 's', '0', '1'), 1, 0, 100 } };
    return { { SkSetFourByteTag('t', 'n', 'u', 'm'), 1, 0, 100 }, { SkSetFourByteTag('k', 'e', 'r', 'n'), 1, 0, 1000 } };
}

/** Prints the line that tells a run iterator could not be made. */
template <typename Iterator>
void reportMissing(Iterator const& iterator, char const* missing)
{
    if (iterator != nullptr)
        return;
    std::printf("%s\n", missing);
    std::fflush(stdout);
}

} // namespace

void WMKShapedText::shape(std::string const& newText, WMKTextStyle const& newStyle, SkPoint origin)
{
    text = newText;
    style = newStyle;
    font = style.font;
    SkShaper::PurgeCaches();

    // Points into the member copy of the text, which must stay unchanged until shaping ends,
    // because the iterators and the handler read from it.
    char const* const utf8 = text.c_str();
    std::size_t const bytes = std::strlen(utf8);
    WMKSkTextBlobBuilderRunHandler handler(utf8);
    std::unique_ptr<SkShaper> const shaper = SkShaper::Make();
    auto const bidi = SkShaper::MakeBiDiRunIterator(utf8, bytes, 0xfe);
    reportMissing(bidi, "no bidi");
    auto const language = SkShaper::MakeStdLanguageRunIterator(utf8, bytes);
    reportMissing(language, "no lang");
    auto const script = SkShaper::MakeScriptRunIterator(utf8, bytes, SkSetFourByteTag('Z', 'y', 'y', 'y'));
    reportMissing(script, "no script");
    // The style's font is used wherever it has the glyph; the font manager is asked for a
    // substitute only for other characters. The search reads the language iterator, which
    // therefore has to be made first and outlive this one.
    auto const fonts = SkShaper::MakeFontMgrRunIterator(utf8, bytes, font, SkFontMgr::RefDefault(), "Times",
                                                        SkFontStyle(700, 5, SkFontStyle::kUpright_Slant), language.get());
    reportMissing(fonts, "no font");

    // A missing iterator leaves the line empty: the shaper makes no run without it.
    std::vector<SkShaper::Feature> const features = featuresForFontId(style.fontId);
    shaper->shape(utf8, bytes, fonts.get(), bidi.get(), script.get(), language.get(), features.data(), features.size(),
                  5000.0f, &handler);
    blob = handler.makeBlob();
    // The bottom edge is the baseline, which draw uses to find it again. With origin (10, 0), cap
    // height 17 and advance 60 the bounds run from (10, -17) to (70, 0).
    bounds = SkRect::MakeLTRB(origin.fX, origin.fY - handler.capHeight(), origin.fX + handler.endPoint().fX, origin.fY);
}

namespace
{

/** The x move that places bounds in an area by a justification (anything but 0 and 2 centres). */
float alignedX(int justification, SkRect const& bounds, SkRect const& area)
{
    // For bounds from 0 to 40 and an area from 100 to 200 the move is 100 at the left, 160 at the
    // right and 130 centred.
    switch (justification)
    {
        case 0: return area.fLeft - bounds.fLeft;
        case 2: return area.fRight - bounds.fRight;
        default: return area.fLeft + (area.width() - bounds.width()) * 0.5f - bounds.fLeft;
    }
}

float centredY(SkRect const& bounds, SkRect const& area)
{
    return area.fTop + (area.height() - bounds.height()) * 0.5f - bounds.fTop;
}

} // namespace

SkRect WMKShapedText::draw(SkCanvas* canvas, SkPoint origin, SkRect area) const
{
    if (!area.isEmpty())
    {
        origin.fX += alignedX(style.justification, bounds, area);
        origin.fY += centredY(bounds, area);
    }
    // The blob's own origin is the left end of its baseline, so it is drawn at the left and bottom
    // of the moved bounds.
    float const x = bounds.fLeft + origin.fX;
    float const y = bounds.fBottom + origin.fY;
    if (canvas != nullptr && blob != nullptr)
    {
        // The stroke is centred on the glyph edges and the fill then covers its inner half, so
        // with an opaque fill a width of 4 shows about 2 outside the glyphs.
        if (style.outlineWidth > 0)
        {
            SkPaint outline;
            outline.setAntiAlias(true);
            outline.setColor(style.outlineColour);
            outline.setStyle(SkPaint::kStroke_Style);
            outline.setStrokeWidth(static_cast<float>(style.outlineWidth));
            canvas->drawTextBlob(blob, x, y, outline);
        }
        SkPaint fill;
        fill.setAntiAlias(true);
        fill.setColor(style.colour);
        canvas->drawTextBlob(blob, x, y, fill);
    }
    // A null canvas or blob skips only the painting; the placed bounds are returned all the same.
    return bounds.makeOffset(origin.fX, origin.fY);
}

namespace WMKHelpers
{

void drawTextInRect(SkCanvas* canvas, char const* text, WMKTextStyle const& style, int verticalPlacement, SkRect area)
{
    WMKShapedText line;
    line.shape(text != nullptr ? text : "", style, SkPoint{ 0.0f, 0.0f });
    // The alignment is worked out here because draw centres vertically whenever it is given an
    // area. The empty rectangle passed below keeps it from aligning a second time. With placement
    // 2 the baseline lies on the area's bottom edge, so descenders reach below it.
    SkPoint const origin{ alignedX(style.justification, line.bounds, area),
                          verticalPlacement == 2 ? area.fBottom - line.bounds.fBottom : centredY(line.bounds, area) };
    line.draw(canvas, origin, SkRect::MakeEmpty());
}

} // namespace WMKHelpers

} // namespace juce
