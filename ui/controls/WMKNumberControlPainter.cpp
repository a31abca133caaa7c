/*
 * Paints the number box from the data record it is given, in one of three looks chosen by the
 * style. Each paint first moves mShownFraction towards the record's value, and the thin bar, the
 * fill, the edge line and the knob all take their position from it. The text comes from the record
 * and may be missing, in which case the rest is still drawn.
 */
#include "ui/controls/WMKNumberControl.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkRRect.h"

#include <cmath>

namespace juce
{

namespace number_painter_detail
{
// Replaces whatever the top byte held: 0xff112233 with alpha 0x26 gives 0x26112233.
SkColor withAlpha(std::uint32_t rgb, std::uint32_t alpha)
{
    return static_cast<SkColor>((alpha << 24) | (rgb & 0x00ffffffu));
}
} // namespace number_painter_detail

WMKNumberControl::ControlPainter::ControlPainter(juce::WMKSkiaComponent& owner, WMKParameterDefinition const* definition,
                                                 float initialValue, Rect activeRect, bool vertical)
    : Painter(owner, 7, definition, initialValue), mActiveRect(activeRect), mVertical(vertical ? 1 : 0),
      mShownFraction(initialValue)
{
}

float WMKNumberControl::ControlPainter::knobRadius(float fraction) noexcept
{
    // The absolute value keeps the root real past the middle and makes the radius symmetric: 0.25
    // and 0.75 both give about 3.4.
    return 2.0f * std::sqrt(std::abs(1.0f - 2.0f * fraction)) + 2.0f;
}

void WMKNumberControl::ControlPainter::advanceShownFraction(float target)
{
    auto const& animation = animations[valueAnimation];
    float f = target;
    // The factor is the share of the distance still to go, applied to the last shown value: from
    // 0.2 towards 1, a factor of 0.5 gives 0.6. With no animation running, the target is shown at
    // once.
    if (animation.running.load() && animation.progress.load() != 1.0f)
        f = target + animation.factor.load() * (mShownFraction - target);
    mShownFraction = f <= 0.0f ? 0.0f : (f >= 1.0f ? 1.0f : f);
}

void WMKNumberControl::ControlPainter::paintControl(SkCanvas* canvas, Data const& data)
{
    using number_painter_detail::withAlpha;
    advanceShownFraction(data.value);
    std::uint32_t const rgb = controlColour(*mDefinition, data.theme);
    auto const [x, y, w, h] = mActiveRect;
    TextData::Block const* text = data.text ? &data.text->main : nullptr;

    if (mDefinition->style == 11)
    {
        SkPaint paint;
        paint.setAntiAlias(true);
        paint.setColor(withAlpha(rgb, 0xd9));
        // With y = 0 and h = 40 the bar covers 24 to 30 and the text box 4 to 16, so they don't
        // overlap.
        canvas->drawRect(SkRect::MakeLTRB(x, y + h / 2 + 4, x + mShownFraction * w, y + h / 2 + 10), paint);
        if (text)
            TextData::draw(*text, canvas, {x, y + h / 2 - 16}, {w, 12}, 1.0f);
        return;
    }

    // The rounded clip also cuts the half of the knob that sticks out when the fill is empty or
    // full.
    canvas->save();
    canvas->clipRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(x, y, w, h), mDefinition->cornerRadius,
                                          mDefinition->cornerRadius),
                      SkClipOp::kIntersect, true);
    if (mDefinition->style == 9)
    {
        if (text)
            TextData::draw(*text, canvas, {x + 2, y}, {w - 4, h}, 1.0f);
    }
    else
    {
        paintBar(canvas, data, rgb);
    }
    canvas->restore();
}

void WMKNumberControl::ControlPainter::paintBar(SkCanvas* canvas, Data const& data, std::uint32_t rgb)
{
    using number_painter_detail::withAlpha;
    auto const [x, y, w, h] = mActiveRect;
    float const f = mShownFraction;
    bool const vertical = mVertical == 1;
    TextData::Block const* text = data.text ? &data.text->main : nullptr;

    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(withAlpha(rgb, 0x26));
    float const top = y + h * (1.0f - f);
    float const right = x + w * f;
    // The vertical fill is h tall from its top edge and so runs past the box; the caller's clip
    // trims it.
    canvas->drawRect(vertical ? SkRect::MakeLTRB(x, top, x + w, top + h) : SkRect::MakeLTRB(x, y, right, y + h),
                     paint);

    canvas->save();
    if (text)
    {
        SkRect const b = TextData::placedBounds(*text, {x, y}, {w, h});
        float const growY = vertical ? 3.0f : 2.0f;
        SkRect const kept = SkRect::MakeLTRB(b.left() - 4, b.top() - growY, b.right() + 4, b.bottom() + growY);
        // Keeps the edge line and knob out of a margin around the text. The fill is already
        // painted and stays visible behind it.
        canvas->clipRRect(SkRRect::MakeRectXY(kept, 2, 2), SkClipOp::kDifference, true);
    }
    // Line and knob share one path, so their overlap is painted once and does not look denser than
    // the rest.
    SkPath edge;
    float const r = knobRadius(f);
    if (vertical)
    {
        edge.addRect(SkRect::MakeLTRB(x, top - 0.5f, x + w, top + 0.5f));
        edge.addCircle(x + w / 2, top, r);
    }
    else
    {
        edge.addRect(SkRect::MakeLTRB(right - 0.5f, y, right + 0.5f, y + h));
        edge.addCircle(right, y + h / 2, r);
    }
    paint.setColor(withAlpha(rgb, vertical ? 0xb2 : 0xcc));
    canvas->drawPath(edge, paint);
    canvas->restore();

    // Drawn after the restore, since the clip above would cut the text away.
    if (text)
        TextData::draw(*text, canvas, {x, y}, {w, h}, 1.0f);
}

} // namespace juce
