// Lengths of first contours, conics included.

#include "platform/canvas/SkPathMeasure.h"
#include "vector/QVLMathConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace path_measure_test {

// The length of the rational quadratic by many short chords, in double.
double conicLength(SkPoint p0, SkPoint p1, SkPoint p2, double w)
{
    // Evaluates the weighted Bernstein form and divides by den, the sum of the weights. At t = 0
    // this gives p0 and at t = 1 it gives p2; with w = 1 den is 1 and the curve is a plain
    // quadratic.
    const auto at = [&](double t) {
        const double u = 1 - t;
        const double den = u * u + 2 * u * t * w + t * t;
        return std::pair<double, double>{(u * u * p0.fX + 2 * u * t * w * p1.fX + t * t * p2.fX) / den,
                                         (u * u * p0.fY + 2 * u * t * w * p1.fY + t * t * p2.fY) / den};
    };
    double length = 0;
    auto prev = at(0);
    // Chords cut inside the curve, so the sum falls slightly short; this many steps keep the
    // shortfall far below the 0.1 percent the test allows.
    const int steps = 200000;
    for (int i = 1; i <= steps; ++i) {
        const auto next = at(static_cast<double>(i) / steps);
        length += std::hypot(next.first - prev.first, next.second - prev.second);
        prev = next;
    }
    return length;
}

TEST(PathMeasure, ConicLengthIsTheRationalQuadratics)
{
    // Weights below 1 give elliptic arcs and weights above 1 hyperbolic ones, so both kinds are
    // measured.
    for (const SkScalar w : {0.5f, 0.2f, 2.0f}) {
        SkPath path;
        path.moveTo(0, 0).conicTo(60, 0, 60, 40, w);
        const double expected = conicLength({0, 0}, {60, 0}, {60, 40}, w);
        EXPECT_NEAR(SkPathMeasure(path, false).getLength(), expected, expected * 0.001) << "weight " << w;
    }
}

TEST(PathMeasure, FirstContourLengths)
{
    const SkScalar w = 40, h = 30, r = 6;
    SkPath rect;
    rect.addRect(SkRect::MakeWH(10, 20));
    SkPath polyline;
    polyline.moveTo(0, 0).lineTo(3, 4).lineTo(3, 10);
    SkPath rounded;
    rounded.addRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(5, 5, w, h), r, r));
    SkPath twoContours;
    twoContours.moveTo(0, 0).lineTo(7, 0).moveTo(0, 10).lineTo(100, 10);
    SkPath circle;
    circle.addCircle(50, 50, 20);
    SkPath arc;
    arc.addArc(SkRect::MakeWH(100, 100), 30, 200);

    struct Case {
        const char* name;
        // The cases only refer to the paths, which are locals declared above and so outlive the
        // table.
        const SkPath& path;
        double expected;
    };
    using QVLMath::kPi;
    // Each corner takes r off two sides, 8r in all, and the four quarter arcs make one full
    // circle: 140 - 48 + 12 pi, about 129.7. The two-contour path must give 7, not 107, because
    // only the first contour counts.
    const Case cases[] = {
        {"rectangle 10 x 20", rect, 60},
        {"open polyline", polyline, 11},
        {"rounded rectangle", rounded, 2 * (w + h) - 8 * r + 2 * kPi * r},
        {"two contours", twoContours, 7},
        {"circle", circle, 2 * kPi * 20},
        {"arc of 200 degrees", arc, 50 * 200 * kPi / 180},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SkPathMeasure(c.path, false).getLength(), c.expected, c.expected * 0.001) << c.name;
}

TEST(PathMeasure, ForceClosedAddsTheClosingLine)
{
    SkPath polyline;
    polyline.moveTo(0, 0).lineTo(3, 4).lineTo(3, 10);
    // The open part is 5 + 6 = 11, and the closing line from (3, 10) back to (0, 0) adds the root
    // of 9 + 100.
    EXPECT_NEAR(SkPathMeasure(polyline, true).getLength(), 11 + std::sqrt(109.0), 1e-4);
}

} // namespace path_measure_test
