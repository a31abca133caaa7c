#pragma once

// An outline of contours made of lines, quadratic, conic and cubic segments.
// A contour starts with a move; segments start where the previous one ended;
// close joins back to the contour's start. A segment added without a move
// first starts a contour at the end of the last one (or at (0, 0)).
//
// Conics are rational quadratics with a weight w: w = 1 is a quadratic, w < 1
// an ellipse arc (cos(angle / 2) for a circular arc), w > 1 a hyperbola arc.
// Circles, ovals, rounded corners and arcs are built from conics, exactly.

#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkRRect.h"

#include <cstdint>
#include <vector>

class SkPathPriv;

enum class SkPathFillType {
    kWinding,   // inside where the winding number is not zero
    kEvenOdd,   // inside where the winding number is odd
};

enum class SkPathDirection {
    kCW,    // clockwise on a y-down surface
    kCCW,
};

// Verb values, as stored in point-and-verb arrays.
enum class SkPathVerb : uint8_t {
    kMove = 0,    // one point
    kLine = 1,    // one point
    kQuad = 2,    // two points
    kConic = 3,   // two points and a weight
    kCubic = 4,   // three points
    kClose = 5,   // no point
};

class SkPath {
public:
    enum AddPathMode {
        kAppend_AddPathMode,   // the added path's contours stay separate
        kExtend_AddPathMode,   // its first contour continues the last one with a line
    };

    SkPath() = default;

    // Builds a path from `verbCount` verb bytes (SkPathVerb values) over
    // `pointCount` points, taking conic weights in order from `weights`.
    // Gives an empty path when a verb is unknown, a segment comes before any
    // move, the verbs need more points than given, or a conic has no weight
    // left. Surplus points and weights are ignored.
    static SkPath Make(const SkPoint points[], int pointCount, const uint8_t verbs[], int verbCount,
                       const SkScalar weights[], int weightCount, SkPathFillType fillType,
                       bool isVolatile = false);

    SkPathFillType getFillType() const { return fFillType; }
    void setFillType(SkPathFillType fillType) { fFillType = fillType; }

    SkPath& moveTo(SkScalar x, SkScalar y);
    SkPath& moveTo(SkPoint p) { return moveTo(p.fX, p.fY); }
    SkPath& lineTo(SkScalar x, SkScalar y);
    SkPath& lineTo(SkPoint p) { return lineTo(p.fX, p.fY); }
    SkPath& quadTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2);
    SkPath& quadTo(SkPoint p1, SkPoint p2) { return quadTo(p1.fX, p1.fY, p2.fX, p2.fY); }
    // A weight of 1 adds a quadratic; a weight that is not positive and
    // finite adds a line to the end point.
    SkPath& conicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar weight);
    SkPath& conicTo(SkPoint p1, SkPoint p2, SkScalar weight) { return conicTo(p1.fX, p1.fY, p2.fX, p2.fY, weight); }
    SkPath& cubicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3);
    SkPath& cubicTo(SkPoint p1, SkPoint p2, SkPoint p3) { return cubicTo(p1.fX, p1.fY, p2.fX, p2.fY, p3.fX, p3.fY); }
    SkPath& close();

    // Closed contours, each starting at the top-left corner (clockwise) or
    // the top-left corner of the rectangle (rounded rectangle).
    SkPath& addRect(const SkRect& rect, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addRRect(const SkRRect& rrect, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addOval(const SkRect& oval, SkPathDirection dir = SkPathDirection::kCW);
    // Nothing for a radius that is not positive.
    SkPath& addCircle(SkScalar x, SkScalar y, SkScalar radius, SkPathDirection dir = SkPathDirection::kCW);
    // An open contour along the oval from `startAngleDegrees`, sweeping
    // `sweepAngleDegrees` (positive is clockwise on a y-down surface; 0
    // degrees points along +x). A sweep of 360 or more gives the whole oval.
    SkPath& addArc(const SkRect& oval, SkScalar startAngleDegrees, SkScalar sweepAngleDegrees);
    // Continues the current contour with the arc, joined by a line from the
    // current point to the arc's start; with forceMoveTo, starts a new contour there.
    SkPath& arcTo(const SkRect& oval, SkScalar startAngleDegrees, SkScalar sweepAngleDegrees, bool forceMoveTo);
    // Adds `src` mapped by `matrix`.
    SkPath& addPath(const SkPath& src, const SkMatrix& matrix, AddPathMode mode = kAppend_AddPathMode);
    SkPath& addPath(const SkPath& src, AddPathMode mode = kAppend_AddPathMode)
    {
        return addPath(src, SkMatrix::I(), mode);
    }

    void offset(SkScalar dx, SkScalar dy);
    void transform(const SkMatrix& matrix);
    SkPath makeTransform(const SkMatrix& matrix) const
    {
        SkPath p = *this;
        p.transform(matrix);
        return p;
    }

    void reset();
    // True when the path has no verbs.
    bool isEmpty() const { return fVerbs.empty(); }
    bool isFinite() const;
    // The bounds of every point, control points included (so for curves
    // possibly larger than the ink); empty for an empty path.
    SkRect getBounds() const;
    int countPoints() const { return static_cast<int>(fPoints.size()); }
    int countVerbs() const { return static_cast<int>(fVerbs.size()); }
    SkPoint getPoint(int index) const;
    // The last point, or false when there is none.
    bool getLastPt(SkPoint* last) const;

    friend bool operator==(const SkPath& a, const SkPath& b);
    friend bool operator!=(const SkPath& a, const SkPath& b) { return !(a == b); }

private:
    friend class SkPathPriv;

    // Starts a contour at the last move point when a segment follows a close
    // or comes first.
    void injectMoveIfNeeded();

    std::vector<SkPoint> fPoints;
    std::vector<uint8_t> fVerbs;
    std::vector<SkScalar> fWeights;
    SkPathFillType fFillType = SkPathFillType::kWinding;
    int fLastMoveIndex = -1;     // index in fPoints of the open contour's start, -1 when none is open
    SkPoint fLastClosedStart;    // where a segment after a close starts
};
