/*
 * Draws the toggle either as state labels under a frame or as a power symbol whose disc travels
 * between two rectangles. paintControl takes one copy of the handle rectangle, reloads the labels
 * if a rebuild was requested, and picks the drawing by style. The state rectangles come from the
 * toggle's record, which is shared by pointer and must outlive the painter's use of it. Labels are
 * cached between frames, whereas colours and geometry are worked out anew for each frame.
 */
#include "ui/controls/WMKTogglePainter.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRRect.h"
#include "definitions/ParameterValueMapping.h"
#include "ui/controls/WMKIndexedControl.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace juce
{

namespace toggle_painter_detail
{

/** The union of the items' rectangles (bounds when positive, else the path's); empty ones are skipped. */
SkRect labelSize(juce::WMDrawingData const& drawing)
{
    SkRect size = SkRect::MakeEmpty();
    for (auto const& item : drawing.items)
    {
        auto const& b = item.bounds;
        SkRect const r = b[2] > 0.0f && b[3] > 0.0f ? SkRect::MakeXYWH(b[0], b[1], b[2], b[3]) : item.path.getBounds();
        // Joining an empty rectangle set at the origin could stretch the union, so only items with
        // an area count.
        if (!r.isEmpty())
            size.join(r);
    }
    return size;
}

SkColor withAlpha(std::uint32_t rgb, std::uint32_t alpha) noexcept
{
    // Any alpha already in the top byte is dropped: 0x80102030 with alpha 0xff becomes 0xff102030.
    return (alpha << 24) | (rgb & 0x00ffffffu);
}

/** The off colour of the power symbol: c at a fifth of its saturation and a fixed brightness, opaque. */
SkColor desaturated(std::uint32_t rgb, bool dark)
{
    juce::Colour const c(static_cast<juce::uint32>(0xff000000u | rgb));
    // Hue is kept while saturation 0.5 becomes 0.1; brightness is 0.25 in the dark theme and 0.8
    // otherwise.
    return c.withSaturation(std::min(c.getSaturation() * 0.2f, 1.0f)).withBrightness(dark ? 0.25f : 0.8f)
        .withAlpha(static_cast<juce::uint8>(0xff))
        .getARGB();
}

} // namespace toggle_painter_detail

WMKToggle::ControlPainter::ControlPainter(juce::WMKSkiaComponent& owner, Record const* record, float initialValue)
    : Painter(owner, 7, record->definition, initialValue), mRecord(record)
{
}

WMKToggle::ControlPainter::~ControlPainter()
{
    mStateLabels.clear();
}

// Replaces the cached labels with those for the snapshot's language and theme. Choice 0 is loaded
// first as a probe: if it has no items, the list stays empty and no labels are drawn.
void WMKToggle::ControlPainter::loadStateLabels(Data const& snapshot)
{
    mStateLabels.clear();
    auto const index = mDefinition->index;
    juce::WMDrawingData first;
    WMKIndexedControl::loadChoiceLabels(first, *mDrawingFile, index, 0, snapshot.language, snapshot.theme);
    if (first.items.empty())
        return;
    // The value colour's top byte becomes the labels' opacity, for example 0x80 gives 128 / 255,
    // about 0.5.
    float const alpha =
        static_cast<float>(controlValueColour(*mDefinition, snapshot.theme, snapshot.covered) >> 24) / 255.0f;
    auto const steps = static_cast<int>(mDefinition->steps);
    for (int i = 0; i < steps; ++i)
    {
        juce::WMDrawingData label;
        WMKIndexedControl::loadChoiceLabels(label, *mDrawingFile, index, i, snapshot.language, snapshot.theme);
        label.alpha = alpha;
        // A label is stored even if it has no items, so that position i in the list remains state
        // i.
        mStateLabels.push_back(std::move(label));
    }
}

void WMKToggle::ControlPainter::paintControl(SkCanvas* canvas, Data const& data)
{
    Rect const handle = mHandleRect.load();
    // The exchange clears the request before loading starts, so a request made during the load is
    // kept for the next frame. It comes first in the condition, which means the flag is cleared
    // for unsegmented toggles too.
    if (mNeedsRebuild.exchange(false) && mRecord->segmented)
        loadStateLabels(data);
    std::uint32_t const rgb = controlColour(*mDefinition, data.theme);
    if (mDefinition->style == WMKToggle::powerSymbolStyle)
        paintPowerSymbol(canvas, data, handle, rgb);
    else
        paintSegments(canvas, handle, rgb);
}

void WMKToggle::ControlPainter::paintPowerSymbol(SkCanvas* canvas, Data const& data, Rect handle, std::uint32_t rgb)
{
    using namespace toggle_painter_detail;
    auto const& rects = mRecord->stateRects;
    if (rects.size() < 2)
        return;
    // The ring belongs to state 0's rectangle and the stem to state 1's, both inset by 4.25 on the
    // left. For a 20 wide rectangle the ring's radius is 11.5 / 2 = 5.75 and its centre lies at
    // 4.25 + 5.75 = 10, the middle. The stem starts at 4.25 + 10.5 / 2 = 9.5 and is 1 wide, so it
    // is centred as well.
    auto const& r0 = rects[0];
    float const w0 = std::max(r0.w - 8.5f, 0.0f);
    float const h0 = std::max(r0.h - 8.5f, 0.0f);
    float const ringX = r0.x + 4.25f + w0 / 2.0f;
    float const ringY = r0.y + 4.25f + h0 / 2.0f;
    float const ringRadius = w0 / 2.0f;
    auto const& r1 = rects[1];
    float const w1 = std::max(r1.w - 8.5f, 0.0f);
    float const h1 = std::max(r1.h - 8.5f, 0.0f);
    SkRect const stem = SkRect::MakeXYWH(r1.x + 4.25f + (w1 - 1.0f) / 2.0f, r1.y + 4.5f, 1.0f, h1 - 0.5f);

    auto const index = static_cast<std::uint32_t>(mDefinition->index);
    // Snapping to the fine step first makes the exact comparison with 1 below meaningful.
    float const v = quantiseParameterValue(index, StepGranularity::fine, parameterFromNormalised(index, data.value));
    float const discX = handle.x + handle.w / 2.0f;
    float const discY = handle.y + handle.h / 2.0f;

    SkPaint fill;
    fill.setAntiAlias(true);
    SkPaint ring;
    ring.setAntiAlias(true);
    ring.setStyle(SkPaint::kStroke_Style);
    ring.setStrokeWidth(0.75f);
    // In the on state the disc is drawn before the stem, so that the nearly opaque white stem
    // shows on top of it. The ring is left as a half-transparent outline.
    if (v == 1.0f)
    {
        fill.setColor(withAlpha(rgb, 0xff));
        canvas->drawCircle(discX, discY, handle.w / 2.0f, fill);
        ring.setColor(withAlpha(rgb, 0xff));
        ring.setAlphaf(0.5f);
        canvas->drawCircle(ringX, ringY, ringRadius, ring);
        fill.setColor(withAlpha(0xffffffu, 0xd9));
        canvas->drawRect(stem, fill);
        return;
    }
    fill.setColor(desaturated(rgb, data.theme == 1));
    canvas->drawCircle(discX, discY, handle.w / 2.0f, fill);
    canvas->drawRect(stem, fill);
    ring.setColor(0xff000000u);
    // Clear mode erases what the stroke covers, so the ring is cut out of the disc and the paint's
    // colour has no effect. It must therefore be drawn after the disc.
    ring.setBlendMode(SkBlendMode::kClear);
    canvas->drawCircle(ringX, ringY, ringRadius, ring);
}

void WMKToggle::ControlPainter::paintSegments(SkCanvas* canvas, Rect handle, std::uint32_t rgb)
{
    using namespace toggle_painter_detail;
    auto const& rects = mRecord->stateRects;
    // Both sizes are checked because the label count comes from the definition's steps and the
    // rectangle count from the constructor's argument. A frame toggle never loads labels, so the
    // loop does nothing for it.
    for (std::size_t i = 0; i < mStateLabels.size() && i < rects.size(); ++i)
    {
        SkRect const size = labelSize(mStateLabels[i]);
        auto const& r = rects[i];
        float const x = std::nearbyint(r.x);
        float const y = std::nearbyint(r.y);
        float const w = std::nearbyint(r.w);
        float const h = std::nearbyint(r.h);
        canvas->save();
        // Centres the label in the rounded rectangle: x 10.4 and width 40.3 become 10 and 40, so a
        // 20 wide label starts at 20. Only the label's size enters here, not the left and top of
        // its bounds.
        canvas->translate((w - size.width()) / 2.0f + x, (h - size.height()) / 2.0f + y);
        mStateLabels[i].draw(canvas);
        canvas->restore();
    }

    SkPaint frame;
    frame.setAntiAlias(true);
    frame.setStyle(SkPaint::kStroke_Style);
    frame.setStrokeWidth(2.0f);
    frame.setColor(withAlpha(rgb, 0xbf));
    float const radius = mDefinition->cornerRadius;
    // The stroke is 2 wide and centred on the box edge. Growing the box by one pixel for kind 8
    // puts the stroke wholly outside the handle: a left edge at 10 gives a box edge at 9 and a
    // stroke from 8 to 10. For kind 7 it straddles the edge, from 9 to 11.
    SkRect const box = static_cast<std::int32_t>(mDefinition->controlKind) == 8
                           ? SkRect::MakeLTRB(handle.x - 1.0f, handle.y - 1.0f,
                                              handle.x - 1.0f + std::max(handle.w + 2.0f, 0.0f),
                                              handle.y - 1.0f + std::max(handle.h + 2.0f, 0.0f))
                           : SkRect::MakeLTRB(handle.x, handle.y, handle.x + handle.w, handle.y + handle.h);
    canvas->drawRRect(SkRRect::MakeRectXY(box, radius, radius), frame);
}

} // namespace juce
