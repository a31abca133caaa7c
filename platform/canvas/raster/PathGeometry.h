#pragma once

// Curve geometry the layer computes itself: conics as quadratics for Cairo,
// and contours flattened into polylines with their true lengths for
// measuring, dashing and roughening.

#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkPath.h"

#include <functional>
#include <vector>

namespace canvas_raster {

// The largest factor by which the matrix stretches a length in any direction.
SkScalar maxScale(const SkMatrix& m);

// Splits the conic (p0, p1, p2, weight w) into quadratics that stay within
// `tolerance` of it, handing each one's control and end point to `emit` in order.
void conicToQuads(SkPoint p0, SkPoint p1, SkPoint p2, SkScalar w, SkScalar tolerance,
                  const std::function<void(SkPoint control, SkPoint end)>& emit);

// One contour as a polyline whose vertices lie on the curve (no further than
// the tolerance from it between them), with the distance along the true
// curve at every vertex.
struct FlatContour {
    std::vector<SkPoint> points;
    std::vector<double> distances;   // distances[0] = 0, ascending
    bool closed = false;

    double length() const { return distances.empty() ? 0.0 : distances.back(); }
    // The point at distance d (clamped to the contour) and the unit direction there.
    SkPoint pointAt(double d, SkVector* tangent = nullptr) const;
    // Adds the part from d0 to d1 (d0 < d1) as lines: a move to its start
    // when startWithMove, then a line to every vertex inside and to its end.
    void appendSpan(double d0, double d1, SkPath& out, bool startWithMove) const;
};

// The contours of `path` with at least one segment; forceClosed closes the
// open ones. A closed contour ends with its closing line back to the start.
std::vector<FlatContour> flattenContours(const SkPath& path, SkScalar tolerance, bool forceClosed);

} // namespace canvas_raster
