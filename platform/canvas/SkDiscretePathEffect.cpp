/*
 * Redraws each contour as straight lines between displaced joints. The factory rejects unusable
 * lengths; filtering flattens the source, spaces joints evenly by arc length and shifts each one
 * across the tangent by a random amount. One generator runs through all contours in order, so the
 * joint count of an earlier contour affects the shifts in later ones.
 */
#include "platform/canvas/SkDiscretePathEffect.h"

#include "platform/canvas/raster/PathGeometry.h"

#include <cmath>

namespace {

// A small deterministic generator (xorshift32), so that a seed always gives
// the same outline on every machine.
class Random {
public:
    // A zero state has to be replaced because xorshift maps it to itself, which would give every
    // joint the same shift.
    explicit Random(uint32_t seed) : fState(seed * 2654435761u + 0x9e3779b9u) { if (fState == 0) fState = 1; }
    // Uniform in -1..1.
    double nextSigned()
    {
        fState ^= fState << 13;
        fState ^= fState >> 17;
        fState ^= fState << 5;
        return (fState / 4294967295.0) * 2.0 - 1.0;
    }

private:
    uint32_t fState;
};

class DiscreteEffect final : public SkPathEffect {
public:
    DiscreteEffect(SkScalar segLength, SkScalar deviation, uint32_t seed)
        : fSegLength(segLength), fDeviation(deviation), fSeed(seed)
    {
    }

private:
    void filterPath(SkPath* dst, const SkPath& src, SkScalar resScale) const override
    {
        SkPath out;
        out.setFillType(src.getFillType());
        Random random(fSeed);   // a fresh sequence per outline: one path, one result
        const SkScalar scale = resScale > 0 ? resScale : 1;
        for (const auto& contour : canvas_raster::flattenContours(src, 0.1f / scale, false)) {
            const double length = contour.length();
            // Rounding up keeps pieces no longer than fSegLength: a length of 25 with segments of
            // 10 gives 3 pieces of about 8.33, hence 4 joints when open and 3 when closed.
            const int pieces = std::max(1, static_cast<int>(std::ceil(length / fSegLength)));
            // A closed contour's last joint is its first; an open one keeps both ends.
            const int joints = contour.closed ? pieces : pieces + 1;
            for (int i = 0; i < joints; ++i) {
                SkVector tangent;
                const SkPoint on = contour.pointAt(length * i / pieces, &tangent);
                const double shift = random.nextSigned() * fDeviation;
                // (-fY, fX) is the tangent turned a quarter: for tangent (1, 0), a shift of 2
                // moves the joint by (0, 2).
                const SkPoint moved{static_cast<SkScalar>(on.fX - tangent.fY * shift),
                                    static_cast<SkScalar>(on.fY + tangent.fX * shift)};
                if (i == 0)
                    out.moveTo(moved);
                else
                    out.lineTo(moved);
            }
            if (contour.closed)
                out.close();
        }
        *dst = std::move(out);
    }

    double fSegLength;
    double fDeviation;
    uint32_t fSeed;
};

}   // namespace

sk_sp<SkPathEffect> SkDiscretePathEffect::Make(SkScalar segLength, SkScalar deviation, uint32_t seedAssist)
{
    if (!(segLength > 0) || !std::isfinite(segLength) || !std::isfinite(deviation))
        return nullptr;
    return sk_sp<SkPathEffect>(new DiscreteEffect(segLength, deviation, seedAssist));
}
