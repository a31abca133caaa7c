/*
 * Paints a scroll bar's edge line and its rounded thumb from a geometry value handed over through
 * an atomic. publish stores the geometry, and paint takes one copy through load, reads size and
 * colours from the scaffold, and lightens the thumb while hovered. Without track length nothing is
 * drawn.
 */
#include "ui/toolkit/widgets/WMKScrollBar.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRRect.h"
#include "platform/canvas/SkRect.h"

#include <algorithm>

namespace juce
{

namespace WMKScrollBarPainterDetail
{

constexpr std::int32_t kTrackColourId = 0x1000401;
constexpr std::int32_t kThumbColourId = 0x1000400;
constexpr float kThumbRadius = 4.0f;

} // namespace WMKScrollBarPainterDetail

WMKScrollBar::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner, bool isVertical)
    : PainterBase(0, owner), vertical(isVertical)
{
}

WMKScrollBar::Painter::~Painter() = default;

void WMKScrollBar::Painter::publish(Geometry const& g) noexcept
{
    // Release here pairs with the acquire in load, so whatever the publisher wrote before this
    // call is visible to a reader that gets the new geometry.
    geometry.store(g, std::memory_order_release);
}

WMKScrollBar::Geometry WMKScrollBar::Painter::load() const noexcept
{
    return geometry.load(std::memory_order_acquire);
}

std::uint32_t WMKScrollBar::Painter::thumbColour(std::uint32_t c, bool isHovered) noexcept
{
    if (!isHovered)
        return c;
    // Alpha is kept and each colour channel moves a fifth of the way to white: 155 becomes 255 -
    // 0.8 * 100 = 175, and 255 stays.
    std::uint32_t out = c & 0xff000000u;
    for (int shift : { 16, 8, 0 })
    {
        auto const channel = static_cast<float>((c >> shift) & 0xffu);
        auto const lifted = static_cast<std::uint32_t>(255.0f - 0.8f * (255.0f - channel));
        out |= lifted << shift;
    }
    return out;
}

void WMKScrollBar::Painter::paint(SkCanvas* canvas)
{
    using namespace WMKScrollBarPainterDetail;
    Geometry const g = load();
    if (g.trackLength <= 0)
        return;
    auto const width = scaffold->bounds.getWidth();
    auto const height = scaffold->bounds.getHeight();

    SkPaint line;
    line.setAntiAlias(false);
    line.setColor(scaffold->findColour(kTrackColourId));
    canvas->drawRect(SkRect::MakeXYWH(0.0f, 0.0f, 1.0f, static_cast<float>(height)), line);

    std::int32_t const t = g.trackLength > g.minThumbSize ? g.thumbSize : 0;
    // One pixel is left free at each end: thumbStart 10 and thumbSize 30 give 11 to 39. A track no
    // longer than minThumbSize gets length 0.
    std::int32_t const lengthAlong = std::max(t - 2, 0);
    SkRect thumb = vertical ? SkRect::MakeLTRB(2.0f, static_cast<float>(g.thumbStart + 1),
                                               static_cast<float>(2 + std::max(width - 3, 0)),
                                               static_cast<float>(g.thumbStart + 1 + lengthAlong))
                            : SkRect::MakeLTRB(static_cast<float>(g.thumbStart + 1), 1.0f,
                                               static_cast<float>(g.thumbStart + 1 + lengthAlong),
                                               static_cast<float>(1 + std::max(height - 2, 0)));
    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setColor(thumbColour(scaffold->findColour(kThumbColourId), hovered.load(std::memory_order_relaxed)));
    canvas->drawRRect(SkRRect::MakeRectXY(thumb, kThumbRadius, kThumbRadius), fill);
}

} // namespace juce
