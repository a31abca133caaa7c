/*
 * Cuts a path's contours into dashes. The factory validates the interval list and hands it to the
 * effect, whose constructor reduces the phase to within one pattern length. Filtering then
 * flattens each contour and walks it by arc length, copying out the spans that fall on even
 * interval indexes; the pattern restarts at the stored phase for every contour.
 */
#include "platform/canvas/SkDashPathEffect.h"

#include "platform/canvas/raster/PathGeometry.h"

#include <cmath>
#include <vector>

namespace {

class DashEffect final : public SkPathEffect {
public:
    DashEffect(std::vector<double> intervals, double phase) : fIntervals(std::move(intervals))
    {
        double total = 0;
        for (double v : fIntervals)
            total += v;
        fTotal = total;
        // Where the pattern stands at the start of each contour.
        fPhase = std::fmod(phase, total);
        // fmod keeps the sign of the phase, so a negative one is lifted into the pattern: with
        // intervals 10 and 5, a phase of -3 becomes 12.
        if (fPhase < 0)
            fPhase += total;
    }

private:
    void filterPath(SkPath* dst, const SkPath& src, SkScalar resScale) const override
    {
        SkPath out;
        out.setFillType(src.getFillType());
        const SkScalar scale = resScale > 0 ? resScale : 1;
        for (const auto& contour : canvas_raster::flattenContours(src, 0.1f / scale, false)) {
            const double length = contour.length();
            // Find the interval the phase falls in and how much of it is left.
            size_t index = 0;
            double left = fPhase;
            // With intervals 10 and 5 and a phase of 12, one pass leaves 2 in interval 1, so the
            // contour opens with the remaining 3 units of gap. Using >= also steps over
            // zero-length intervals.
            while (left >= fIntervals[index]) {
                left -= fIntervals[index];
                index = (index + 1) % fIntervals.size();
            }
            left = fIntervals[index] - left;
            double d = 0;
            // Stop after a bounded number of dashes, so that tiny intervals
            // on a long outline cannot run away.
            for (int guard = 0; d < length && guard < 1000000; ++guard) {
                const double end = std::min(length, d + left);
                if (index % 2 == 0 && end > d)
                    contour.appendSpan(d, end, out, true);
                d = end;
                index = (index + 1) % fIntervals.size();
                left = fIntervals[index];
            }
        }
        *dst = std::move(out);
    }

    std::vector<double> fIntervals;
    double fTotal = 0;
    double fPhase = 0;
};

}   // namespace

sk_sp<SkPathEffect> SkDashPathEffect::Make(const SkScalar intervals[], int count, SkScalar phase)
{
    if (intervals == nullptr || count <= 0 || count % 2 != 0 || !std::isfinite(phase))
        return nullptr;
    std::vector<double> values;
    double total = 0;
    for (int i = 0; i < count; ++i) {
        if (!(intervals[i] >= 0) || !std::isfinite(intervals[i]))
            return nullptr;
        values.push_back(intervals[i]);
        total += intervals[i];
    }
    // A zero sum would make the constructor's fmod return NaN.
    if (!(total > 0) || !std::isfinite(total))
        return nullptr;
    return sk_sp<SkPathEffect>(new DashEffect(std::move(values), phase));
}
