/*
 * Draws an indexed control in layers: arrows where the kind has them, then the box in its style,
 * then the current choice's label. paintControl derives one pop amount and one lit amount per
 * frame from the animations and hands them down, so box and label move together. The drawn label
 * and the shaped text are cached between frames; the first is reloaded when the control raises
 * mNeedsRebuild, the second when its inputs differ.
 */
#include "ui/controls/WMKIndexedControlPainter.h"

#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRRect.h"
#include "platform/canvas/SkTextBlob.h"
#include "definitions/ParameterValueMapping.h"
#include "ui/toolkit/text/WMKParagraph.h"
#include "ui/toolkit/text/WMKShapedText.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace juce
{

namespace indexed_painter_detail
{

constexpr std::size_t popAnimation = 2;
constexpr std::size_t zoneAnimation = 4;
constexpr std::int32_t outerArrowsKind = 3;

/** An amount 0..1 as an alpha byte, rounded to nearest (ties to even). */
std::uint32_t alphaByte(float a) noexcept
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    // 0.25 gives 63.75 and so 64.
    return static_cast<std::uint32_t>(std::nearbyint(a * 255.0f));
}

// Replaces whatever alpha the colour carried instead of multiplying with it.
std::uint32_t withAlpha(std::uint32_t rgb, std::uint32_t alpha) noexcept
{
    return (alpha << 24) | (rgb & 0x00ffffffu);
}

SkPaint boxPaint(std::uint32_t colour, bool stroke)
{
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(colour);
    if (stroke)
    {
        paint.setStyle(SkPaint::kStroke_Style);
        paint.setStrokeWidth(1.0f);
    }
    return paint;
}

/** The outlines of a shaped line's glyphs as one path, placed where the line draws them. */
SkPath glyphOutlines(juce::WMKShapedText const& shaped)
{
    // Outlines let the caller move and scale the text as a shape. A glyph without an outline is
    // skipped, and a line without a blob gives an empty path.
    SkPath outlines;
    if (shaped.blob == nullptr)
        return outlines;
    SkTextBlob::Iter runs(*shaped.blob);
    SkTextBlob::Iter::Run run;
    while (runs.next(&run))
        for (int i = 0; i < run.fGlyphCount; ++i)
        {
            SkPath glyph;
            if (run.fFont.getPath(run.fGlyphIndices[i], &glyph))
            {
                glyph.offset(run.fPositions[i].fX, run.fPositions[i].fY);
                outlines.addPath(glyph);
            }
        }
    return outlines;
}

/** The union of a drawing's item rectangles: bounds when they have an area, else the outline's. */
SkRect drawingExtent(juce::WMDrawingData const& drawing)
{
    SkRect extent = SkRect::MakeEmpty();
    for (auto const& item : drawing.items)
    {
        // The four numbers are x, y, width and height. Empty rectangles are not joined, and a
        // drawing with none left gives an empty extent that callers must test.
        auto const& b = item.bounds;
        SkRect const r = b[2] > 0.0f && b[3] > 0.0f ? SkRect::MakeXYWH(b[0], b[1], b[2], b[3]) : item.path.getBounds();
        if (!r.isEmpty())
            extent.join(r);
    }
    return extent;
}

} // namespace indexed_painter_detail

WMKIndexedControl::ControlPainter::ControlPainter(juce::WMKSkiaComponent& owner,
                                                  WMKParameterDefinition const* definition, float initialValue)
    : Painter(owner, 7, definition, initialValue)
{
}

WMKIndexedControl::ControlPainter::~ControlPainter() = default;

// d is the pop's progress and must lie in 0 to 1, or the roots fail. A momentary control fades: at
// d = 0.25 it is at 0.5 when switching on and about 0.87 when switching off. At d = 1 it rests at
// 1 or 0, the same values other controls take at once.
float WMKIndexedControl::ControlPainter::litAmount(bool momentary, int current, float d) noexcept
{
    if (momentary)
        return current != 0 ? std::sqrt(d) : std::sqrt(1.0f - d);
    return current != 0 ? 1.0f : 0.0f;
}

void WMKIndexedControl::ControlPainter::paintControl(SkCanvas* canvas, Data const& data)
{
    using namespace indexed_painter_detail;
    auto const index = static_cast<std::uint32_t>(mDefinition->index);
    int const current = static_cast<int>(
        quantiseParameterValue(index, StepGranularity::fine, parameterFromNormalised(index, data.value)));
    std::uint32_t const rgb = controlColour(*mDefinition, data.theme);

    // The flag is cleared before loading, so a value change that arrives during the load raises it
    // again and the next frame reloads.
    if (mNeedsRebuild.exchange(false))
        loadChoiceLabels(mChoiceLabel, *mDrawingFile, static_cast<int>(index), current, data.language, data.theme);

    auto const kind = static_cast<std::int32_t>(mDefinition->controlKind);
    if (kind == outerArrowsKind || mDefinition->controlKind == ControlKind::modeMenu)
        paintArrows(canvas, rgb);

    auto const& pop = animations[popAnimation];
    bool const popping = pop.running.load();
    float const v = pop.progress.load();
    // Half a sine wave: 0 at the start, 1 halfway and back to 0 at the end, so the box returns to
    // its size without a jump. At rest d is 1, which is the finished state for litAmount.
    float const popAmount = popping ? std::sin(std::numbers::pi_v<float> * v) : 0.0f;
    float const d = popping ? v : 1.0f;
    float const lit = litAmount(mDefinition->valueMode == 1, current, d);

    paintBox(canvas, rgb, popAmount, lit);
    paintLabel(canvas, data, current, rgb, popAmount);
}

void WMKIndexedControl::ControlPainter::paintArrows(SkCanvas* canvas, std::uint32_t rgb)
{
    using namespace indexed_painter_detail;
    auto const& fade = animations[zoneAnimation];
    // Once the fade has ended the hover amount is set straight to its target, so no remainder of
    // the easing stays behind.
    bool const easing = fade.running.load() && fade.progress.load() != 1.0f;
    float const factor = fade.factor.load();
    std::int32_t const hovered = mHoverZone.load();
    bool const inside = mDefinition->controlKind == ControlKind::modeMenu;
    auto const& r = mActiveRect;

    for (int const zone : {1, 2})
    {
        float const target = hovered == zone ? 1.0f : 0.0f;
        float& hover = mZoneHover[zone];
        // Moves from last frame's amount towards the target, which lets a fade turn round midway
        // without a jump. With a factor of 0.8, an amount of 0 and a target of 1, the result is
        // 0.2.
        hover = easing ? target + factor * (hover - target) : target;

        // An arrow at rest has alpha 64 and size 1; a fully hovered one has alpha 255 and size
        // 1.5.
        std::uint32_t const colour = withAlpha(rgb, alphaByte(0.25f + 0.75f * hover));
        float const scale = 1.0f + 0.5f * hover;
        // Each arrow is centred in a column 4 px wide. A mode menu has the columns 4 px inside the
        // active rectangle's edges, the other kind 6 px outside them, and left and right mirror
        // each other.
        float const left = zone == 1 ? (inside ? r.x + 4.0f : r.x - 10.0f) : (inside ? r.x + r.w - 8.0f : r.x + r.w + 6.0f);
        SkRect const box = SkRect::MakeXYWH(left, r.y, 4.0f, r.h);

        juce::WMKShapedText shaped;
        shaped.shape(zone == 1 ? "\xee\xa0\x8c" : "\xee\xa0\x8d", juce::WMKTextStyle(3, colour, 1, 0xff111111, 0, 18.0f),
                     SkPoint{0.0f, 0.0f});
        SkPath path = glyphOutlines(shaped);
        SkRect const text = shaped.bounds;
        // The glyph was shaped at the origin, so this shift brings the centre of its text bounds
        // to the centre of the column.
        float const dx = (box.left() - text.left()) + 0.5f * (box.width() - text.width());
        float const dy = (box.top() - text.top()) + 0.5f * (box.height() - text.height());
        path.offset(dx, dy);
        SkRect const placed = text.makeOffset(dx, dy);
        float const cx = placed.centerX();
        float const cy = placed.centerY();
        // The translation keeps the centre fixed while scaling: with cx 10 and scale 1.5, the
        // point 10 maps to 15 - 5 = 10.
        path.transform(SkMatrix::MakeAll(scale, 0.0f, cx * (1.0f - scale), 0.0f, scale, cy * (1.0f - scale), 0.0f,
                                         0.0f, 1.0f));
        canvas->drawPath(path, boxPaint(colour, false));
    }
}

// A full pop grows the box by 3 px on each side, so 60 by 22 becomes 66 by 28, while the corner
// radius stays the same. Styles without a case, and combinations a case does not cover, draw no
// box.
void WMKIndexedControl::ControlPainter::paintBox(SkCanvas* canvas, std::uint32_t rgb, float pop, float lit)
{
    using namespace indexed_painter_detail;
    auto const& r = mActiveRect;
    float const radius = mDefinition->cornerRadius;
    SkRRect const box = SkRRect::MakeRectXY(SkRect::MakeXYWH(r.x - 3.0f * pop, r.y - 3.0f * pop,
                                                             std::max(r.w + 6.0f * pop, 0.0f),
                                                             std::max(r.h + 6.0f * pop, 0.0f)),
                                            radius, radius);
    bool const momentary = mDefinition->valueMode == 1;
    bool const powerSwitch = mDefinition->controlKind == ControlKind::powerSwitch;
    auto const stroke = [&](std::uint32_t colour) { canvas->drawRRect(box, boxPaint(colour, true)); };
    auto const fill = [&](std::uint32_t colour) { canvas->drawRRect(box, boxPaint(colour, false)); };

    switch (mDefinition->style)
    {
    // The momentary test comes first, so a momentary power switch gets the outline and the faint
    // fill. A plain power switch has its outline only while fully off.
    case 1:
        if (momentary)
        {
            stroke(withAlpha(rgb, 0x80));
            fill(withAlpha(rgb, alphaByte(0.3f * lit)));
        }
        else if (powerSwitch)
        {
            fill(withAlpha(rgb, alphaByte(lit)));
            if (lit == 0.0f)
                stroke(withAlpha(rgb, 0x26));
        }
        else
        {
            stroke(withAlpha(rgb, 0x80));
        }
        break;
    case 2:
        if (powerSwitch)
        {
            // The outline fades out as the fill comes in: off gives an outline alpha of 128 and a
            // clear fill, fully lit gives the reverse, 0 and 255.
            stroke(withAlpha(rgb, alphaByte(0.5f * (1.0f - lit))));
            fill(withAlpha(rgb, alphaByte(lit)));
            fill(withAlpha(rgb, alphaByte(lit)));
        }
        else
        {
            fill(withAlpha(rgb, 0xff));
        }
        break;
    case 3:
    {
        fill(withAlpha(rgb, 0xff));
        // The blurred dark line goes over the fill, so it also softens the inner side of the edge.
        SkPaint shadow = boxPaint(0x2b000000u, true);
        shadow.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(0.5f)));
        canvas->drawRRect(box, shadow);
        break;
    }
    case 4:
        if (powerSwitch && lit != 0.0f)
            fill(withAlpha(rgb, alphaByte(lit)));
        break;
    case 8:
        if (powerSwitch)
        {
            std::uint32_t colour = rgb;
            if (lit != 0.0f)
            {
                // Darkens one channel and puts it back in its place. The factor is below 1, so a
                // channel cannot spill into its neighbour: 128 becomes 91, rounded down.
                auto const darker = [&](int shift) {
                    auto const channel = static_cast<float>((rgb >> shift) & 0xffu);
                    return static_cast<std::uint32_t>(channel * 0.71428573f) << shift;
                };
                colour = darker(16) | darker(8) | darker(0);
            }
            fill(withAlpha(colour, 0xff));
        }
        break;
    case 11:
        if (momentary)
        {
            stroke(withAlpha(rgb, 0x40));
            fill(withAlpha(rgb, alphaByte(0.3f * lit)));
        }
        break;
    default:
        break;
    }
}

// A drawn label takes precedence over text, and it alone grows with the pop.
void WMKIndexedControl::ControlPainter::paintLabel(SkCanvas* canvas, Data const& data, int current, std::uint32_t rgb,
                                                   float pop)
{
    using namespace indexed_painter_detail;
    auto const& r = mActiveRect;
    SkRect const extent = drawingExtent(mChoiceLabel);
    if (!mChoiceLabel.items.empty())
    {
        int const saveCount = canvas->save();
        float const s = 1.0f + 0.15f * pop;
        float const uw = extent.isEmpty() ? 0.0f : extent.width();
        float const uh = extent.isEmpty() ? 0.0f : extent.height();
        // Centres the drawing and scales it about the middle of the active rectangle. With x 10,
        // width 60, a drawing 20 wide and a full pop, s is 1.15 and tx is 34.5 - 6 = 28.5, so the
        // drawing spans 28.5 to 51.5 around 40. Only the extent's size enters, so this holds for a
        // drawing that starts at its origin.
        float const tx = ((r.w - uw) / 2.0f + r.x) * s + (r.x + r.w / 2.0f) * (1.0f - s);
        float const ty = ((r.h - uh) / 2.0f + r.y) * s + (r.y + r.h / 2.0f) * (1.0f - s);
        canvas->concat(SkMatrix::MakeAll(s, 0.0f, tx, 0.0f, s, ty, 0.0f, 0.0f, 1.0f));
        // An inactive amount of 1 dims the label to 0.75.
        mChoiceLabel.alpha = 1.0f - 0.25f * data.inactive;
        mChoiceLabel.draw(canvas);
        canvas->restoreToCount(saveCount);
        return;
    }
    auto const& labels = mDefinition->shortLabels;
    if (current < 0 || static_cast<std::size_t>(current) >= labels.size() || labels[current] == nullptr)
        return;
    // Shaping is the costly part of a frame: it runs again only when what it depends on changed.
    std::uint32_t const colour = withAlpha(rgb, 0xff);
    char const* const text = labels[current];
    // The text is compared by address, which works because the labels belong to the definition and
    // are not rewritten in place.
    if (!mLabelSource.shaped || mLabelSource.text != text || mLabelSource.colour != colour || mLabelSource.width != r.w)
    {
        // Cleared first and set again only after the layout, so shaping that fails halfway is
        // repeated on the next frame instead of being drawn.
        mLabelSource.shaped = false;
        mLabelText.reset(true);
        mLabelText.addText(text, juce::WMKTextStyle(0, colour, 1, 0xff111111, 0, 14.0f));
        mLabelText.layout(r.w);
        mLabelSource = {text, colour, r.w, true};
        ++mLabelShapings;
    }
    mLabelText.draw(canvas, 1, 1, SkRect::MakeXYWH(r.x, r.y, r.w, r.h));
}

} // namespace juce
