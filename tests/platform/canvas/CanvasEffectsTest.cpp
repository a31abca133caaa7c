// Path effects, blurs, drop shadows and gradients, probed in raster memory.

#include "tests/platform/canvas/CanvasTestSupport.h"

#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkDashPathEffect.h"
#include "platform/canvas/SkDiscretePathEffect.h"
#include "platform/canvas/SkGradientShader.h"
#include "platform/canvas/SkImageFilters.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkPathPriv.h"
#include "platform/canvas/SkRasterAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace canvas_effects_test {

using canvas_test_support::fillPaint;
using canvas_test_support::Raster;
using canvas_test_support::strokePaint;

TEST(DashEffect, UnusableIntervalsGiveNoEffect)
{
    const SkScalar nan = std::numeric_limits<SkScalar>::quiet_NaN();
    const SkScalar inf = std::numeric_limits<SkScalar>::infinity();
    struct Case {
        const char* name;
        std::vector<SkScalar> intervals;
        bool usable;
    };
    // The unusable lists cannot form a repeating on/off pattern of positive length. A zero-length
    // dash is fine as long as the sum is positive: {0, 3} still advances by 3 each time, while {0,
    // 0} would never advance.
    const Case cases[] = {
        {"no intervals", {}, false},
        {"odd count", {4, 3, 2}, false},
        {"negative interval", {4, -1}, false},
        {"zero sum", {0, 0}, false},
        {"NaN", {4, nan}, false},
        {"infinity", {inf, 3}, false},
        {"on and off", {4, 3}, true},
        {"zero-length dash", {0, 3}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkDashPathEffect::Make(c.intervals.data(), static_cast<int>(c.intervals.size()), 0) != nullptr,
                  c.usable)
            << c.name;
}

// Row 5 of a 2-wide horizontal stroke from x = 0, dashed (4 on, 3 off).
Raster dashedLine(SkScalar phase)
{
    Raster raster(32, 10);
    const SkScalar intervals[] = {4, 3};
    SkPaint paint = strokePaint(SK_ColorBLACK, 2);
    paint.setPathEffect(SkDashPathEffect::Make(intervals, 2, phase));
    // Width 2 around y = 5 covers rows 4 and 5 in full, so the probes in row 5 read 255 or 0 and
    // no half levels.
    raster.canvas()->drawLine(0, 5, 32, 5, paint);
    raster.save(phase == 0 ? "dash" : "dash-phase");
    return raster;
}

TEST(DashEffect, IntervalsAlternateFromThePhase)
{
    // The pattern repeats every 7 px: ink on 0..4, a gap on 4..7, ink again on 7..11.
    const Raster plain = dashedLine(0);
    EXPECT_EQ(plain.alpha(2, 5), 255);
    EXPECT_EQ(plain.alpha(5, 5), 0);
    EXPECT_EQ(plain.alpha(8, 5), 255);
    // A phase of 2 starts two units into the first dash, so only 0..2 of it is left. The gap
    // follows on 2..5 and the next dash on 5..9, which swaps the results near x = 3 and x = 5.
    const Raster shifted = dashedLine(2);
    EXPECT_EQ(shifted.alpha(5, 5), 255);
    EXPECT_EQ(shifted.alpha(3, 5), 0);
    EXPECT_EQ(shifted.alpha(0, 5), 255);
}

TEST(DashEffect, DashesFillsToo)
{
    Raster raster(32, 10);
    const SkScalar intervals[] = {4, 3};
    SkPaint paint = fillPaint(SK_ColorBLACK);
    paint.setPathEffect(SkDashPathEffect::Make(intervals, 2, 0));
    SkPath bar;   // a thin closed outline: its dashes fill as open pieces
    bar.moveTo(0, 4).lineTo(32, 4).lineTo(32, 6).lineTo(0, 6).close();
    raster.canvas()->drawPath(bar, paint);
    raster.save("dash-fill");
    EXPECT_EQ(raster.alpha(2, 4), 0);   // each dash is a straight piece: it encloses nothing
    // The control: the same bar without the effect inks the same pixel, so the zero above comes
    // from the dashing and not from a badly placed probe.
    Raster whole(32, 10);
    whole.canvas()->drawPath(bar, fillPaint(SK_ColorBLACK));
    EXPECT_EQ(whole.alpha(2, 4), 255);
}

double distanceToRectOutline(SkPoint p, const SkRect& r)
{
    // Inside, the nearest outline point lies straight across to the closest side: for (20, 12) in
    // the rectangle 10..110 by 10..70 that is 2, to the top.
    const bool inside = r.contains(p.fX, p.fY);
    if (inside)
        return std::min({p.fX - r.fLeft, r.fRight - p.fX, p.fY - r.fTop, r.fBottom - p.fY});
    // Each term is 0 when the point lies within the rectangle's span on that axis, so beside a
    // side only one counts and past a corner both do. For (7, 6) they are 3 and 4, a distance of
    // 5.
    const double dx = std::max({r.fLeft - p.fX, 0.0f, p.fX - r.fRight});
    const double dy = std::max({r.fTop - p.fY, 0.0f, p.fY - r.fBottom});
    return std::hypot(dx, dy);
}

SkPath roughened(const SkPath& path, const sk_sp<SkPathEffect>& effect)
{
    // Applies the effect to the geometry alone, so the test can compare and measure points without
    // rasterising.
    SkPath out;
    SkRasterAccess::FilterPath(*effect, &out, path, 1);
    return out;
}

TEST(DiscreteEffect, SeededRougheningStaysWithinTheDeviation)
{
    const SkRect rect = SkRect::MakeLTRB(10, 10, 110, 70);
    SkPath outline;
    outline.addRect(rect);
    // Pieces of 10, a deviation of 3 and a seed. The same seed must reproduce the path exactly,
    // and seed 8 must give a different one.
    const SkPath a = roughened(outline, SkDiscretePathEffect::Make(10, 3, 7));
    const SkPath b = roughened(outline, SkDiscretePathEffect::Make(10, 3, 7));
    const SkPath c = roughened(outline, SkDiscretePathEffect::Make(10, 3, 8));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    ASSERT_GE(a.countPoints(), 32);   // 320 long in pieces of 10
    double largest = 0;
    for (const SkPoint& p : SkPathPriv::Points(a)) {
        // The distance is taken to the whole outline, so a point displaced near a corner may be
        // nearer to another side. That can only shorten it, and the limit of 3 still holds. The
        // small extra allows for float rounding.
        const double d = distanceToRectOutline(p, rect);
        EXPECT_LE(d, 3.0 + 1e-4);
        largest = std::max(largest, d);
    }
    EXPECT_GT(largest, 1.0);   // it did move the outline

    // A piece length of zero or less could never get along the outline, so there is no effect to
    // make.
    EXPECT_EQ(SkDiscretePathEffect::Make(0, 3, 0), nullptr);
    EXPECT_EQ(SkDiscretePathEffect::Make(-2, 3, 0), nullptr);
}

TEST(BlurMaskFilter, RadiusToSigma)
{
    // Positive radii follow 0.57735 * radius + 0.5, so 1 gives 1.07735 and 5 gives 3.38675. Zero
    // and negative radii must give exactly 0 and not the 0.5 offset.
    EXPECT_EQ(SkBlurMask::ConvertRadiusToSigma(0), 0);
    EXPECT_EQ(SkBlurMask::ConvertRadiusToSigma(-1), 0);
    EXPECT_NEAR(SkBlurMask::ConvertRadiusToSigma(1), 1.07735, 1e-5);
    EXPECT_NEAR(SkBlurMask::ConvertRadiusToSigma(5), 3.38675, 1e-5);
}

TEST(BlurMaskFilter, EdgeProfileFollowsTheGaussianAndScalesWithTheTransform)
{
    struct Case {
        const char* name;
        SkScalar scale;
        SkScalar localEdge;
        int columns[4];   // the edge, 1 sigma out, 1 sigma in, 3 sigma out
    };
    // The edge falls on a pixel centre in both cases: 50.5, and 50.25 * 2 = 100.5. Sigma is 2 and
    // then 4 device pixels, so one sigma out is column 48 or 96 and three sigma out is 44 or 88.
    const Case cases[] = {
        {"blur-sigma2", 1, 50.5f, {50, 48, 52, 44}},
        {"blur-sigma2-scale2", 2, 50.25f, {100, 96, 104, 88}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Raster raster(400, 200);
        raster.canvas()->scale(c.scale, c.scale);
        SkPaint paint = fillPaint(SK_ColorBLACK);
        // "blur": [6] in a drawing is a blur of sigma 6 / 3.
        paint.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, 6.0f / 3.0f, true));
        raster.canvas()->drawRect(SkRect::MakeLTRB(c.localEdge, 10, 180, 90), paint);
        raster.save(c.name);
        // The middle of the rectangle's height, so far from top and bottom that only the left edge
        // shapes the values.
        const int row = static_cast<int>(50 * c.scale);
        EXPECT_NEAR(raster.alpha(c.columns[0], row), 128, 8);
        // The Gaussian's cumulative share is 0.159 one sigma outside the edge and 0.841 one sigma
        // inside, or about 41 and 214 of 255.
        EXPECT_NEAR(raster.alpha(c.columns[1], row), 41, 8);
        EXPECT_NEAR(raster.alpha(c.columns[2], row), 214, 8);
        EXPECT_LE(raster.alpha(c.columns[3], row), 3);
    }
}

TEST(DropShadowFilter, ShadowFromTheLayerAlphaLeavesTheLayerUnchanged)
{
    Raster raster(80, 80);
    SkCanvas* canvas = raster.canvas();
    const SkScalar sigma = SkBlurMask::ConvertRadiusToSigma(1);
    SkPaint layer;
    // No offset, so the shadow shows only as a rim around the drawing. Its alpha of 0x2b, 43, is
    // the most the rim can reach.
    layer.setImageFilter(SkImageFilters::DropShadow(0, 0, sigma, sigma, 0x2b000000, nullptr));
    canvas->saveLayer(nullptr, &layer);
    canvas->drawRect(SkRect::MakeLTRB(20, 20, 60, 60), fillPaint(SK_ColorWHITE));
    // The filter runs when the layer is restored, with the whole layer as its input, so nothing
    // can be probed before this.
    canvas->restore();
    raster.save("drop-shadow");
    // Half a pixel is 0.46 sigma, where the blurred edge still holds about 0.32 of its strength:
    // 0.32 * 43 = 14.
    EXPECT_NEAR(raster.alpha(19, 40), 14, 3);   // half a pixel outside the left edge
    EXPECT_NEAR(raster.alpha(40, 60), 14, 3);   // and the bottom edge
    EXPECT_EQ(raster.alpha(16, 40), 0);         // four pixels out
    for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{20, 40}, {40, 40}, {59, 59}}) {
        const auto p = raster.at(x, y);
        // The sum reaches 1020 only if all four channels are 255, so the shadow did not tint the
        // white.
        EXPECT_EQ(p.r + p.g + p.b + p.a, 4 * 255) << x << ", " << y;
    }
}

TEST(GradientShader, ClampsBeyondTheEndsAndInterpolatesUnpremultipliedColour)
{
    Raster grey(10, 30);
    // Drawn five pixels down, so that the ends clamp on both sides.
    grey.canvas()->translate(0, 5);
    const SkPoint pts[] = {{0, 0}, {0, 10}};
    const SkColor blackWhite[] = {0xff000000, 0xffffffff};
    SkPaint paint = fillPaint(SK_ColorBLACK);
    // The gradient runs over device rows 5..15 after the translation. A row is sampled at its
    // centre, so row 9 gives (9.5 - 5) / 10 = 0.45 and a level of 115.
    paint.setShader(SkGradientShader::MakeLinear(pts, blackWhite, nullptr, 2, SkTileMode::kClamp));
    grey.canvas()->drawRect(SkRect::MakeLTRB(0, -5, 10, 25), paint);
    grey.save("gradient");
    EXPECT_NEAR(grey.at(3, 9).g, 115, 3);    // t = 0.45
    EXPECT_NEAR(grey.at(3, 10).g, 140, 3);   // t = 0.55
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(grey.at(3, y).g, 0) << y;
    for (int y = 16; y < 30; ++y)
        EXPECT_EQ(grey.at(3, y).g, 255) << y;
    EXPECT_EQ(grey.at(3, 20).a, 255);

    Raster fade(10, 12);
    // A length of 11 puts the centre of row 5, at 5.5, exactly halfway.
    const SkPoint down[] = {{0, 0}, {0, 11}};
    const SkColor redToClearBlue[] = {0xffff0000, 0x000000ff};
    SkPaint fadePaint = fillPaint(SK_ColorBLACK);
    fadePaint.setShader(SkGradientShader::MakeLinear(down, redToClearBlue, nullptr, 2, SkTileMode::kClamp));
    fade.canvas()->drawPaint(fadePaint);
    fade.save("gradient-unpremultiplied");
    const auto mid = fade.at(5, 5);   // t = 0.5
    // Halfway, the unpremultiplied colour has red and blue near 128 and half alpha, which is
    // stored as 64 each. Interpolating premultiplied colours would give red 128 and no blue, since
    // the transparent end would lose its colour first.
    EXPECT_NEAR(mid.r, 64, 3);
    EXPECT_EQ(mid.g, 0);
    EXPECT_NEAR(mid.b, 64, 3);
    EXPECT_NEAR(mid.a, 128, 3);
}

} // namespace canvas_effects_test
