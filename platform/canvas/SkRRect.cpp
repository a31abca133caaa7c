/*
 * Keeps a sorted rectangle and four corner radii consistent. Ovals, uniform radii and insets all
 * pass through setRectRadii, which squares off unusable corners and shrinks radii that do not fit.
 */
#include "platform/canvas/SkRRect.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The negated test makes a NaN radius square as well.
bool isSquare(const SkVector& r) { return !(r.fX > 0 && r.fY > 0); }

}   // namespace

void SkRRect::setRect(const SkRect& r)
{
    fRect = r.makeSorted();
    for (auto& radius : fRadii)
        radius = {0, 0};
}

void SkRRect::setRectXY(const SkRect& r, SkScalar rx, SkScalar ry)
{
    const SkVector radii[4] = {{rx, ry}, {rx, ry}, {rx, ry}, {rx, ry}};
    setRectRadii(r, radii);
}

void SkRRect::setOval(const SkRect& r)
{
    const SkRect sorted = r.makeSorted();
    // Two half-width radii add up to exactly the side, so an oval is not scaled down.
    setRectXY(sorted, sorted.width() / 2, sorted.height() / 2);
}

void SkRRect::setRectRadii(const SkRect& r, const SkVector radii[4])
{
    fRect = r.makeSorted();
    if (!fRect.isFinite() || fRect.isEmpty()) {
        // A finite empty rectangle keeps its edges but loses its radii; a non-finite one becomes
        // all zero.
        setRect(fRect.isFinite() ? fRect : SkRect::MakeEmpty());
        return;
    }
    for (int i = 0; i < 4; ++i) {
        fRadii[i] = radii[i];
        if (isSquare(fRadii[i]) || !fRadii[i].isFinite())
            fRadii[i] = {0, 0};
    }
    // Radii meeting on one side may not add up to more than that side: scale
    // all of them by the smallest ratio that makes every side fit.
    const double w = fRect.width();
    const double h = fRect.height();
    double scale = 1.0;
    // For a side of 100 with radii 80 and 120 the ratio is 0.5, giving 40 and 60. One ratio for
    // all corners keeps each corner's proportions.
    const auto fit = [&scale](double side, double a, double b) {
        if (a + b > side)
            scale = std::min(scale, side / (a + b));
    };
    // Horizontal sides limit the x radii, vertical sides the y radii.
    fit(w, fRadii[kUpperLeft_Corner].fX, fRadii[kUpperRight_Corner].fX);
    fit(w, fRadii[kLowerLeft_Corner].fX, fRadii[kLowerRight_Corner].fX);
    fit(h, fRadii[kUpperLeft_Corner].fY, fRadii[kLowerLeft_Corner].fY);
    fit(h, fRadii[kUpperRight_Corner].fY, fRadii[kLowerRight_Corner].fY);
    if (scale < 1.0) {
        for (auto& radius : fRadii)
            radius = {static_cast<SkScalar>(radius.fX * scale), static_cast<SkScalar>(radius.fY * scale)};
    }
}

bool SkRRect::isRect() const
{
    return std::all_of(std::begin(fRadii), std::end(fRadii), [](const SkVector& r) { return isSquare(r); });
}

void SkRRect::inset(SkScalar dx, SkScalar dy, SkRRect* dst) const
{
    SkRect r = fRect;
    r.inset(dx, dy);
    if (r.isEmpty()) {
        dst->setEmpty();
        return;
    }
    // The new radii are gathered in a local array because dst may be this object. A radius used up
    // by the inset becomes 0, which squares that corner.
    SkVector radii[4];
    for (int i = 0; i < 4; ++i) {
        radii[i] = fRadii[i];
        if (!isSquare(radii[i]))
            radii[i] = {std::max(0.0f, radii[i].fX - dx), std::max(0.0f, radii[i].fY - dy)};
    }
    dst->setRectRadii(r, radii);
}

bool operator==(const SkRRect& a, const SkRRect& b)
{
    return a.fRect == b.fRect && std::equal(std::begin(a.fRadii), std::end(a.fRadii), std::begin(b.fRadii));
}
