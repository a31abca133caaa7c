#include "ui/toolkit/core/WMKFocusRing.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkDashPathEffect.h"
#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkPathMeasure.h"
#include "platform/canvas/SkRRect.h"
#include "platform/canvas/SkRect.h"

#include <cmath>

namespace juce
{

namespace focus_ring_detail
{

/** The ring's outline in the widget's coordinates (see WMKFocusRing::Data::shape). */
SkPath ringPath(WMKFocusRing::Data const& ring)
{
    float const l = ring.x;
    float const t = ring.y;
    float const r = ring.x + ring.width;
    float const b = ring.y + ring.height;
    float const o = ring.offset;
    float const radius = ring.cornerRadius;
    SkPath path;
    switch (ring.shape)
    {
        case 0:
        {
            SkRRect rounded = SkRRect::MakeRectXY(SkRect::MakeLTRB(l, t, r, b), radius, radius);
            // Grown by o: non-zero radii grow with it, square corners stay square.
            rounded.inset(-o, -o);
            path.addRRect(rounded, SkPathDirection::kCW);
            break;
        }
        case 2:
            path.moveTo(l, t - o);
            path.lineTo(r + o - radius, t - o);
            path.conicTo(r + o, t - o, r + o, t - o + radius, 0.5f);
            path.lineTo(r + o, b + o - radius);
            path.conicTo(r + o, b + o, r + o - radius, b + o, 0.5f);
            path.lineTo(l, b + o);
            break;
        case 3:
            path.moveTo(l, t - o);
            path.lineTo(r + o, t - o);
            // The lower line sits 2 pixels further out than the upper one.
            path.moveTo(r + o, b + o + 2.0f);
            path.lineTo(l, b + o + 2.0f);
            break;
        default:
            path.moveTo(l, t);
            path.lineTo(r, b);
            break;
    }
    return path;
}

} // namespace focus_ring_detail

// ---- WMKFocusRing ----------------------------------------------------------------------

bool WMKFocusRing::Data::operator==(Data const& other) const noexcept
{
    return id == other.id && colour == other.colour && dashOn == other.dashOn && dashOff == other.dashOff
           && offset == other.offset && visible == other.visible && x == other.x && y == other.y
           && cornerRadius == other.cornerRadius && width == other.width && height == other.height
           && strokeWidth == other.strokeWidth && shape == other.shape && transform == other.transform;
}

WMKFocusRing::WMKFocusRing(std::int32_t id)
{
    Data ring;
    ring.id = id;
    current.store(std::make_shared<const Data>(ring), std::memory_order_release);
}

WMKFocusRing::~WMKFocusRing() = default;

std::shared_ptr<const WMKFocusRing::Data> WMKFocusRing::getFocusRing() const noexcept
{
    return current.load(std::memory_order_acquire);
}

void WMKFocusRing::setFocusRing(Data const& ring)
{
    if (*getFocusRing() == ring)
        return;
    current.store(std::make_shared<const Data>(ring), std::memory_order_release);
}

// ---- WMKFocusRingParent ----------------------------------------------------------------

WMKFocusRingParent::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}

WMKFocusRingParent::Painter::~Painter() = default;

void WMKFocusRingParent::Painter::paint(SkCanvas* canvas)
{
    if (!ring.visible)
        return;
    int const saveCount = canvas->save();
    // The layer is 8 pixels larger than the widget on every side.
    canvas->translate(8.0f, 8.0f);
    // fmodf keeps the dividend's sign: the phase stays in (-1, 0].
    phase = std::fmod(phase - 1.0f / 90.0f, 1.0f);

    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(ring.strokeWidth);
    paint.setColor(SkColor4f{ring.colour[0], ring.colour[1], ring.colour[2], ring.colour[3] * 0.65f}.toSkColor());

    SkPath const path = focus_ring_detail::ringPath(ring);
    // A whole number of periods fits the first contour; shape 3's two lines are equally long.
    float const length = SkPathMeasure(path, false, 1.0f).getLength();
    float const period = ring.dashOn + ring.dashOff;
    float const periods = std::round(length / period);
    float const fit = length / (periods * period);
    SkScalar const intervals[2] = {ring.dashOn * fit, ring.dashOff * fit};
    // Null (a solid stroke) when the outline is shorter than half a period: the intervals are not finite.
    paint.setPathEffect(SkDashPathEffect::Make(intervals, 2, (intervals[0] + intervals[1]) * phase));

    auto const& m = ring.transform;
    canvas->concat(SkMatrix::MakeAll(m[0], m[1], m[2], m[3], m[4], m[5], 0.0f, 0.0f, 1.0f));
    canvas->drawPath(path, paint);
    canvas->restoreToCount(saveCount);
}

WMKFocusRingParent::WMKFocusRingParent() : painterOwner(std::make_shared<Painter>(scaffold.get()))
{
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    painter = painterOwner.get();
    setPainter(painterOwner);
}

WMKFocusRingParent::~WMKFocusRingParent() = default;

bool WMKFocusRingParent::updateAnimations(bool force)
{
    // Only a ring that is drawn marches: a focused widget that shows none costs no frames.
    auto const ring = currentRing.load(std::memory_order_acquire);
    if ((ring == nullptr || !ring->visible) && !ringChanged && !force)
        return false;
    scaffold->dirty.store(true);
    ringChanged = false;
    return true;
}

} // namespace juce
