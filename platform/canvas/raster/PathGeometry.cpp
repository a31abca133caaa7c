/*
 * Turns path segments into simpler ones: conics into quadratics, and whole contours into polylines
 * that remember the distance along the true curve. flattenContours walks the path's verbs, wraps
 * each segment in a Curve and lets flattenCurve halve its parameter range until the chord is close
 * enough, adding the vertex and its distance together. FlatContour then answers questions by
 * distance, with a binary search for a point and a scan over the vertices for a span. Both of its
 * vectors must stay the same length for that.
 */
#include "platform/canvas/raster/PathGeometry.h"

#include "platform/canvas/SkPathPriv.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace canvas_raster {

// With s the sum and det the product of the two singular values (squared in s), the larger square
// is (s + root) / 2. Scales 3 and 2 give s = 13, det = 6, root = 5 and the result sqrt(9) = 3.
// Translation plays no part.
SkScalar maxScale(const SkMatrix& m)
{
    const double a = m.getScaleX(), b = m.getSkewX(), c = m.getSkewY(), d = m.getScaleY();
    // The larger singular value of [a b; c d].
    const double s = a * a + b * b + c * c + d * d;
    const double det = a * d - b * c;
    // For a rotation or an even scale the difference is exactly 0 in theory, and rounding could
    // make it negative; the max keeps the square root from giving NaN.
    const double root = std::sqrt(std::max(0.0, s * s - 4.0 * det * det));
    return static_cast<SkScalar>(std::sqrt(0.5 * (s + root)));
}

namespace {

// A point multiplied by its weight; the real point is (x / w, y / w). In this form a conic can be
// halved by plain midpoints, like a polynomial curve.
struct Homogeneous {
    double x, y, w;
};

Homogeneous mid(const Homogeneous& a, const Homogeneous& b) { return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.w + b.w)}; }

void conicToQuadsRecursive(SkPoint p0, SkPoint p1, SkPoint p2, double w, double tolerance, int depth,
                           const std::function<void(SkPoint, SkPoint)>& emit)
{
    // A quadratic on the same control points differs from the conic most at
    // its middle, by |1 - w| / (4 (1 + w)) * |p0 - 2 p1 + p2|.
    const double ex = p0.fX - 2.0 * p1.fX + p2.fX;
    const double ey = p0.fY - 2.0 * p1.fY + p2.fY;
    const double error = std::fabs(1.0 - w) / (4.0 * (1.0 + w)) * std::sqrt(ex * ex + ey * ey);
    // A quarter circle of radius 100 (w = 0.707) has an error of about 6.1, so it is split for a
    // tolerance of 0.1. Weight 1 gives 0 and one quadratic. The depth limit allows at most 1024
    // pieces, and a NaN or infinite error stops here, as splitting could not lower it.
    if (error <= tolerance || depth >= 10 || !std::isfinite(error)) {
        emit(p1, p2);
        return;
    }
    // Split at the middle in homogeneous coordinates, then bring the ends
    // of each half back to weight 1: both halves get weight sqrt((1 + w) / 2).
    const Homogeneous a{p0.fX, p0.fY, 1.0};
    const Homogeneous b{w * p1.fX, w * p1.fY, w};
    const Homogeneous c{p2.fX, p2.fY, 1.0};
    const Homogeneous ab = mid(a, b);
    const Homogeneous bc = mid(b, c);
    const Homogeneous m = mid(ab, bc);
    const auto project = [](const Homogeneous& h) {
        return SkPoint{static_cast<SkScalar>(h.x / h.w), static_cast<SkScalar>(h.y / h.w)};
    };
    const double halfWeight = std::sqrt(0.5 * (1.0 + w));
    // The first half goes first so that the pieces are emitted in path order. Both halves compute
    // the same joint, project(m), so they meet without a gap; the start is not emitted, being the
    // end of the piece before.
    conicToQuadsRecursive(p0, project(ab), project(m), halfWeight, tolerance, depth + 1, emit);
    conicToQuadsRecursive(project(m), project(bc), p2, halfWeight, tolerance, depth + 1, emit);
}

// One segment as a function of t in 0..1.
struct Curve {
    SkPathVerb verb;
    std::array<SkPoint, 4> p;
    double w = 1.0;

    SkPoint at(double t) const
    {
        const double u = 1.0 - t;
        switch (verb) {
        case SkPathVerb::kLine: return lerp(p[0], p[1], t);
        case SkPathVerb::kQuad: return combine(u * u, 2 * u * t, t * t, 0, 1.0);
        case SkPathVerb::kConic: {
            const double den = u * u + 2 * u * t * w + t * t;
            return combine(u * u, 2 * u * t * w, t * t, 0, den);
        }
        case SkPathVerb::kCubic: return combine(u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t, 1.0);
        default: return p[0];
        }
    }

    // |d at / dt|.
    double speed(double t) const
    {
        double dx = 0, dy = 0;
        const double u = 1.0 - t;
        switch (verb) {
        case SkPathVerb::kLine:
            dx = p[1].fX - p[0].fX;
            dy = p[1].fY - p[0].fY;
            break;
        case SkPathVerb::kQuad:
            dx = 2 * (u * (p[1].fX - p[0].fX) + t * (p[2].fX - p[1].fX));
            dy = 2 * (u * (p[1].fY - p[0].fY) + t * (p[2].fY - p[1].fY));
            break;
        case SkPathVerb::kConic: {
            // C = A / W, C' = (A' W - A W') / W^2.
            const double W = u * u + 2 * u * t * w + t * t;
            const double dW = 2 * (-u + (1 - 2 * t) * w + t);
            const double Ax = u * u * p[0].fX + 2 * u * t * w * p[1].fX + t * t * p[2].fX;
            const double Ay = u * u * p[0].fY + 2 * u * t * w * p[1].fY + t * t * p[2].fY;
            const double dAx = 2 * (-u * p[0].fX + (1 - 2 * t) * w * p[1].fX + t * p[2].fX);
            const double dAy = 2 * (-u * p[0].fY + (1 - 2 * t) * w * p[1].fY + t * p[2].fY);
            dx = (dAx * W - Ax * dW) / (W * W);
            dy = (dAy * W - Ay * dW) / (W * W);
            break;
        }
        case SkPathVerb::kCubic:
            dx = 3 * (u * u * (p[1].fX - p[0].fX) + 2 * u * t * (p[2].fX - p[1].fX) + t * t * (p[3].fX - p[2].fX));
            dy = 3 * (u * u * (p[1].fY - p[0].fY) + 2 * u * t * (p[2].fY - p[1].fY) + t * t * (p[3].fY - p[2].fY));
            break;
        default: break;
        }
        return std::sqrt(dx * dx + dy * dy);
    }

    // The length between t0 and t1 by five-point Gauss-Legendre quadrature.
    double length(double t0, double t1) const
    {
        static constexpr double nodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                            0.9061798459386640};
        static constexpr double weights[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                              0.2369268850561891, 0.2369268850561891};
        // The nodes and weights are for the range -1..1, where the weights add up to 2, so half
        // maps them to t0..t1. A line of length 10 has speed 10 throughout: over 0..1 the sum is
        // 20, times half = 10.
        const double half = 0.5 * (t1 - t0);
        const double centre = 0.5 * (t0 + t1);
        double sum = 0;
        for (int i = 0; i < 5; ++i)
            sum += weights[i] * speed(centre + half * nodes[i]);
        return sum * half;
    }

private:
    static SkPoint lerp(SkPoint a, SkPoint b, double t)
    {
        return {static_cast<SkScalar>(a.fX + (b.fX - a.fX) * t), static_cast<SkScalar>(a.fY + (b.fY - a.fY) * t)};
    }
    SkPoint combine(double k0, double k1, double k2, double k3, double den) const
    {
        const double x = k0 * p[0].fX + k1 * p[1].fX + k2 * p[2].fX + k3 * p[3].fX;
        const double y = k0 * p[0].fY + k1 * p[1].fY + k2 * p[2].fY + k3 * p[3].fY;
        return {static_cast<SkScalar>(x / den), static_cast<SkScalar>(y / den)};
    }
};

double distanceToSegment(SkPoint p, SkPoint a, SkPoint b)
{
    const double vx = b.fX - a.fX, vy = b.fY - a.fY;
    const double wx = p.fX - a.fX, wy = p.fY - a.fY;
    const double len2 = vx * vx + vy * vy;
    // The clamp measures to the nearer end when the foot of the perpendicular lies outside the
    // segment. When a and b coincide, t is 0 and the result is the distance to that point.
    double t = len2 > 0 ? (wx * vx + wy * vy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

// Appends the part from t0 to t1, whose ends are a and b, without adding a itself. `out` must
// already hold its first vertex and distance, because new distances build on the last one.
void flattenCurve(const Curve& c, double t0, double t1, SkPoint a, SkPoint b, double tolerance, int depth,
                  FlatContour& out)
{
    // Curves split at least once, so that a loop whose middle lies on the
    // chord is still seen.
    bool flat = depth >= 1 || c.verb == SkPathVerb::kLine;
    // The quarter points are tested as well as the middle, since an S-shaped piece can cross its
    // chord at the middle and look flat there.
    for (double f : {0.25, 0.5, 0.75}) {
        if (!flat)
            break;
        flat = distanceToSegment(c.at(t0 + (t1 - t0) * f), a, b) <= tolerance;
    }
    if (flat || depth >= 16) {
        out.points.push_back(b);
        // The length is integrated along the curve, not taken from the chord, so the distances do
        // not shrink with a coarse tolerance.
        out.distances.push_back(out.distances.back() + c.length(t0, t1));
        return;
    }
    const double tm = 0.5 * (t0 + t1);
    const SkPoint m = c.at(tm);
    flattenCurve(c, t0, tm, a, m, tolerance, depth + 1, out);
    flattenCurve(c, tm, t1, m, b, tolerance, depth + 1, out);
}

}   // namespace

void conicToQuads(SkPoint p0, SkPoint p1, SkPoint p2, SkScalar w, SkScalar tolerance,
                  const std::function<void(SkPoint, SkPoint)>& emit)
{
    conicToQuadsRecursive(p0, p1, p2, w, tolerance, 0, emit);
}

// The position between two vertices is linear in the curve distance: with distances 0, 10, 25 and
// d = 16, i is 2 and f is 6 / 15 = 0.4. The tangent is the direction of that chord, or (1, 0)
// where there is none.
SkPoint FlatContour::pointAt(double d, SkVector* tangent) const
{
    if (points.size() < 2) {
        if (tangent)
            *tangent = {1, 0};
        return points.empty() ? SkPoint{} : points[0];
    }
    d = std::clamp(d, 0.0, length());
    // The first vertex at or beyond d; the span ending there holds d.
    size_t i = static_cast<size_t>(std::lower_bound(distances.begin(), distances.end(), d) - distances.begin());
    // At d = 0 the search returns index 0, which has no span before it, so the first span is used.
    i = std::clamp<size_t>(i, 1, points.size() - 1);
    const double span = distances[i] - distances[i - 1];
    const double f = span > 0 ? (d - distances[i - 1]) / span : 0.0;
    const SkPoint a = points[i - 1];
    const SkPoint b = points[i];
    if (tangent) {
        SkVector v = b - a;
        if (!v.normalize())
            v = {1, 0};
        *tangent = v;
    }
    return {static_cast<SkScalar>(a.fX + (b.fX - a.fX) * f), static_cast<SkScalar>(a.fY + (b.fY - a.fY) * f)};
}

void FlatContour::appendSpan(double d0, double d1, SkPath& out, bool startWithMove) const
{
    const SkPoint start = pointAt(d0);
    if (startWithMove)
        out.moveTo(start);
    else
        out.lineTo(start);
    for (size_t i = 0; i < points.size(); ++i) {
        // The strict comparisons leave out vertices exactly at d0 or d1, which the calls before
        // and after the loop already add.
        if (distances[i] > d0 && distances[i] < d1)
            out.lineTo(points[i]);
    }
    out.lineTo(pointAt(d1));
}

std::vector<FlatContour> flattenContours(const SkPath& path, SkScalar tolerance, bool forceClosed)
{
    std::vector<FlatContour> contours;
    const auto& verbs = SkPathPriv::Verbs(path);
    const auto& pts = SkPathPriv::Points(path);
    const auto& weights = SkPathPriv::Weights(path);
    // The floor keeps a zero or negative tolerance from driving curved pieces down to the depth
    // limit.
    const double tol = std::max(1e-6, static_cast<double>(tolerance));

    FlatContour current;
    SkPoint start{};
    SkPoint last{};
    bool open = false;
    // Ends the contour being built, if one is open, and resets the state for the next. After a
    // close verb, the call made by the next move or at the end of the path therefore does nothing.
    const auto finish = [&](bool closed) {
        if (!open)
            return;
        // The closing line is added when the end differs from the start, so length() covers the
        // whole outline without a zero-length last segment.
        if (closed && last != start) {
            Curve line{SkPathVerb::kLine, {last, start, {}, {}}};
            flattenCurve(line, 0, 1, last, start, tol, 0, current);
        }
        current.closed = closed;
        // A contour with a lone vertex, from a move without segments, is dropped.
        if (current.points.size() > 1)
            contours.push_back(std::move(current));
        current = FlatContour();
        open = false;
    };

    size_t p = 0;
    size_t w = 0;
    for (const uint8_t verb : verbs) {
        const auto v = static_cast<SkPathVerb>(verb);
        if (v == SkPathVerb::kMove) {
            finish(forceClosed);
            start = last = pts[p];
            current.points.push_back(start);
            current.distances.push_back(0.0);
            open = true;
        } else if (v == SkPathVerb::kClose) {
            finish(true);
        } else {
            Curve c{v, {last, {}, {}, {}}};
            const int n = SkPathPriv::PointsForVerb(v);
            for (int k = 0; k < n; ++k)
                c.p[static_cast<size_t>(k + 1)] = pts[p + static_cast<size_t>(k)];
            if (v == SkPathVerb::kConic)
                c.w = weights[w++];
            const SkPoint end = c.p[static_cast<size_t>(n)];
            flattenCurve(c, 0, 1, last, end, tol, 0, current);
            last = end;
        }
        p += static_cast<size_t>(SkPathPriv::PointsForVerb(v));
    }
    finish(forceClosed);
    return contours;
}

} // namespace canvas_raster
