/*
 * Records paths as lists of verbs, points and conic weights, each verb using the next points in
 * order. While a contour is open, fLastMoveIndex is the index of its starting point; close() sets
 * it to -1 and keeps that point in fLastClosedStart, where injectMoveIfNeeded starts the next
 * segment. The shape methods build on the same drawing calls, so they follow the same contour
 * rules, and curves of ovals, arcs and rounded corners are stored as conics.
 */
#include "platform/canvas/SkPath.h"

#include "platform/canvas/SkPathPriv.h"

#include <algorithm>
#include <cmath>

namespace {

// A point on the oval at `degrees`, exact at multiples of 90 degrees.
SkPoint ovalPoint(const SkRect& oval, double degrees)
{
    double c = std::cos(degrees * (M_PI / 180.0));
    double s = std::sin(degrees * (M_PI / 180.0));
    // Rounding puts quarter points exactly on the oval's axes, so arcs that meet there get equal
    // coordinates.
    if (std::fmod(degrees, 90.0) == 0.0) {
        c = std::round(c);
        s = std::round(s);
    }
    return {static_cast<SkScalar>(oval.centerX() + 0.5 * oval.width() * c),
            static_cast<SkScalar>(oval.centerY() + 0.5 * oval.height() * s)};
}

// One segment of a closed contour built by the shape helpers: a line to `end`
// or a conic through `control` to `end`.
struct Segment {
    bool conic;
    SkPoint control;
    // The start is not stored: it is the end of the segment before, or the contour's start for the
    // first one.
    SkPoint end;
    // Read only for conics; lines carry 1.
    SkScalar weight;
};

}   // namespace

SkPath SkPath::Make(const SkPoint points[], int pointCount, const uint8_t verbs[], int verbCount,
                    const SkScalar weights[], int weightCount, SkPathFillType fillType, bool /*isVolatile*/)
{
    if (verbCount < 0 || pointCount < 0 || weightCount < 0 || (verbCount > 0 && verbs == nullptr))
        return {};
    // The first pass only checks and counts, so bad input gives an empty path and never a
    // half-built one.
    long needPoints = 0;
    long needWeights = 0;
    bool moved = false;
    for (int i = 0; i < verbCount; ++i) {
        const uint8_t verb = verbs[i];
        if (verb > static_cast<uint8_t>(SkPathVerb::kClose))
            return {};
        const auto v = static_cast<SkPathVerb>(verb);
        // The first verb must be a move. The flag stays set after a close, so a segment may follow
        // one directly and starts where that contour began.
        if (v == SkPathVerb::kMove)
            moved = true;
        else if (!moved)
            return {};
        if (v == SkPathVerb::kConic)
            ++needWeights;
        needPoints += SkPathPriv::PointsForVerb(v);
    }
    // Too few points or weights is an error; surplus ones are ignored.
    if (needPoints > pointCount || needWeights > weightCount || (needPoints > 0 && points == nullptr)
        || (needWeights > 0 && weights == nullptr))
        return {};

    SkPath path;
    path.fFillType = fillType;
    int p = 0;
    int w = 0;
    for (int i = 0; i < verbCount; ++i) {
        const auto v = static_cast<SkPathVerb>(verbs[i]);
        switch (v) {
        // Moves in a row collapse into one here, so the result can hold fewer verbs than were
        // passed in.
        case SkPathVerb::kMove: path.moveTo(points[p]); break;
        case SkPathVerb::kLine: path.lineTo(points[p]); break;
        case SkPathVerb::kQuad: path.quadTo(points[p], points[p + 1]); break;
        case SkPathVerb::kConic:
            // Stored directly because conicTo would turn a weight of 1 into a quad and a weight of
            // 0 into a line, losing the verb and weight given.
            path.injectMoveIfNeeded();
            path.fVerbs.push_back(verbs[i]);
            path.fPoints.push_back(points[p]);
            path.fPoints.push_back(points[p + 1]);
            path.fWeights.push_back(weights[w++]);
            break;
        case SkPathVerb::kCubic: path.cubicTo(points[p], points[p + 1], points[p + 2]); break;
        case SkPathVerb::kClose: path.close(); break;
        }
        // Advances only after the switch, since the cases read from points[p] onwards.
        p += SkPathPriv::PointsForVerb(v);
    }
    return path;
}

void SkPath::injectMoveIfNeeded()
{
    if (fLastMoveIndex >= 0)
        return;
    // After a close the next segment starts at the closed contour's start;
    // with no point yet it starts at the origin.
    const SkPoint start = fLastClosedStart;
    moveTo(start);
}

SkPath& SkPath::moveTo(SkScalar x, SkScalar y)
{
    // A move straight after a move only replaces its point.
    if (!fVerbs.empty() && fVerbs.back() == static_cast<uint8_t>(SkPathVerb::kMove)) {
        fPoints.back() = {x, y};
    } else {
        fVerbs.push_back(static_cast<uint8_t>(SkPathVerb::kMove));
        fPoints.push_back({x, y});
    }
    // An index stays valid when fPoints grows and reallocates, which a pointer would not.
    fLastMoveIndex = static_cast<int>(fPoints.size()) - 1;
    return *this;
}

SkPath& SkPath::lineTo(SkScalar x, SkScalar y)
{
    injectMoveIfNeeded();
    fVerbs.push_back(static_cast<uint8_t>(SkPathVerb::kLine));
    fPoints.push_back({x, y});
    return *this;
}

SkPath& SkPath::quadTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2)
{
    injectMoveIfNeeded();
    fVerbs.push_back(static_cast<uint8_t>(SkPathVerb::kQuad));
    fPoints.push_back({x1, y1});
    fPoints.push_back({x2, y2});
    return *this;
}

SkPath& SkPath::conicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar weight)
{
    // The test also catches NaN. The line still reaches the end point, so the contour stays
    // connected.
    if (!(weight > 0) || !std::isfinite(weight))
        return lineTo(x2, y2);
    // A conic of weight 1 is exactly a quadratic curve, so no weight needs storing.
    if (weight == 1)
        return quadTo(x1, y1, x2, y2);
    injectMoveIfNeeded();
    fVerbs.push_back(static_cast<uint8_t>(SkPathVerb::kConic));
    fPoints.push_back({x1, y1});
    fPoints.push_back({x2, y2});
    fWeights.push_back(weight);
    return *this;
}

SkPath& SkPath::cubicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3)
{
    injectMoveIfNeeded();
    fVerbs.push_back(static_cast<uint8_t>(SkPathVerb::kCubic));
    fPoints.push_back({x1, y1});
    fPoints.push_back({x2, y2});
    fPoints.push_back({x3, y3});
    return *this;
}

SkPath& SkPath::close()
{
    // With no contour open, as after another close, this adds nothing.
    if (fLastMoveIndex >= 0) {
        fVerbs.push_back(static_cast<uint8_t>(SkPathVerb::kClose));
        fLastClosedStart = fPoints[static_cast<size_t>(fLastMoveIndex)];
        fLastMoveIndex = -1;
    }
    return *this;
}

namespace {

void addClosedContour(SkPath& path, SkPoint start, const std::vector<Segment>& clockwise, SkPathDirection dir)
{
    if (dir == SkPathDirection::kCW) {
        path.moveTo(start);
        for (const auto& s : clockwise) {
            if (s.conic)
                path.conicTo(s.control, s.end, s.weight);
            else
                path.lineTo(s.end);
        }
    } else {
        // The same contour backwards: each segment runs from its end to its
        // start, in reverse order.
        path.moveTo(start);
        for (size_t i = clockwise.size(); i-- > 0;) {
            const SkPoint to = i == 0 ? start : clockwise[i - 1].end;
            if (clockwise[i].conic)
                path.conicTo(clockwise[i].control, to, clockwise[i].weight);
            else
                path.lineTo(to);
        }
    }
    path.close();
}

}   // namespace

SkPath& SkPath::addRect(const SkRect& rect, SkPathDirection dir)
{
    // Sides are taken as given, not sorted as in addOval, so a rectangle flipped on one axis winds
    // the other way.
    const SkRect r = rect;
    addClosedContour(*this, {r.fLeft, r.fTop},
                     {{false, {}, {r.fRight, r.fTop}, 1},
                      {false, {}, {r.fRight, r.fBottom}, 1},
                      {false, {}, {r.fLeft, r.fBottom}, 1}},
                     dir);
    return *this;
}

SkPath& SkPath::addRRect(const SkRRect& rrect, SkPathDirection dir)
{
    // An empty shape is not skipped: addRect still adds a contour for it.
    if (rrect.isRect() || rrect.isEmpty())
        return addRect(rrect.rect(), dir);
    const SkRect& r = rrect.rect();
    const SkVector ul = rrect.radii(SkRRect::kUpperLeft_Corner);
    const SkVector ur = rrect.radii(SkRRect::kUpperRight_Corner);
    const SkVector lr = rrect.radii(SkRRect::kLowerRight_Corner);
    const SkVector ll = rrect.radii(SkRRect::kLowerLeft_Corner);
    std::vector<Segment> segments;
    const auto line = [&segments](SkPoint to) { segments.push_back({false, {}, to, 1}); };
    const auto corner = [&segments](SkVector radius, SkPoint control, SkPoint to) {
        // A quarter ellipse is an exact conic with its control at the corner. If either radius is
        // zero, the corner stays sharp and a line runs to its tip.
        if (radius.fX > 0 && radius.fY > 0)
            segments.push_back({true, control, to, SK_ScalarRoot2Over2});
        else
            segments.push_back({false, {}, control, 1});
    };
    // The contour starts just after the upper left corner and goes along the top, right, bottom
    // and left sides, so that corner comes last and ends at the start.
    const SkPoint start{r.fLeft + ul.fX, r.fTop};
    line({r.fRight - ur.fX, r.fTop});
    corner(ur, {r.fRight, r.fTop}, {r.fRight, r.fTop + ur.fY});
    line({r.fRight, r.fBottom - lr.fY});
    corner(lr, {r.fRight, r.fBottom}, {r.fRight - lr.fX, r.fBottom});
    line({r.fLeft + ll.fX, r.fBottom});
    corner(ll, {r.fLeft, r.fBottom}, {r.fLeft, r.fBottom - ll.fY});
    line({r.fLeft, r.fTop + ul.fY});
    corner(ul, {r.fLeft, r.fTop}, start);
    // Drop lines of zero length (sides fully taken by the corners).
    std::vector<Segment> kept;
    SkPoint at = start;
    // A 10 x 10 square at the origin with all radii 5 starts at (5, 0), and its top line ends
    // there too. That line and the other three sides are dropped, leaving four conics.
    for (const auto& s : segments) {
        if (!s.conic && s.end == at)
            continue;
        kept.push_back(s);
        at = s.end;
    }
    if (!kept.empty() && !kept.back().conic && kept.back().end == start)
        kept.pop_back();
    addClosedContour(*this, start, kept, dir);
    return *this;
}

SkPath& SkPath::addOval(const SkRect& oval, SkPathDirection dir)
{
    // Sorting makes fRight the larger x and fBottom the larger y, which the clockwise order below
    // relies on.
    const SkRect r = oval.makeSorted();
    const SkScalar cx = r.centerX();
    const SkScalar cy = r.centerY();
    // Goes from the rightmost point through the bottom, left and top, clockwise with y down. Each
    // quarter has its control at a corner of the box and weight cos(45 degrees).
    addClosedContour(*this, {r.fRight, cy},
                     {{true, {r.fRight, r.fBottom}, {cx, r.fBottom}, SK_ScalarRoot2Over2},
                      {true, {r.fLeft, r.fBottom}, {r.fLeft, cy}, SK_ScalarRoot2Over2},
                      {true, {r.fLeft, r.fTop}, {cx, r.fTop}, SK_ScalarRoot2Over2},
                      {true, {r.fRight, r.fTop}, {r.fRight, cy}, SK_ScalarRoot2Over2}},
                     dir);
    return *this;
}

SkPath& SkPath::addCircle(SkScalar x, SkScalar y, SkScalar radius, SkPathDirection dir)
{
    // A zero, negative or NaN radius adds nothing.
    if (radius > 0)
        addOval(SkRect::MakeLTRB(x - radius, y - radius, x + radius, y + radius), dir);
    return *this;
}

SkPath& SkPath::addArc(const SkRect& oval, SkScalar startAngleDegrees, SkScalar sweepAngleDegrees)
{
    if (oval.isEmpty() || sweepAngleDegrees == 0)
        return *this;
    // A full turn becomes a closed oval that starts at the rightmost point, whatever the start
    // angle; shorter arcs are left open.
    if (std::fabs(sweepAngleDegrees) >= 360)
        return addOval(oval, sweepAngleDegrees > 0 ? SkPathDirection::kCW : SkPathDirection::kCCW);
    return arcTo(oval, startAngleDegrees, sweepAngleDegrees, true);
}

SkPath& SkPath::arcTo(const SkRect& oval, SkScalar startAngleDegrees, SkScalar sweepAngleDegrees, bool forceMoveTo)
{
    if (oval.isEmpty() || !std::isfinite(startAngleDegrees) || !std::isfinite(sweepAngleDegrees))
        return *this;
    // A sweep beyond a full turn is cut to one: 400 becomes 360.
    const double sweep = std::clamp(static_cast<double>(sweepAngleDegrees), -360.0, 360.0);
    const double start = std::fmod(static_cast<double>(startAngleDegrees), 360.0);
    const SkPoint first = ovalPoint(oval, start);
    SkPoint last;
    // An open contour is joined to the arc by a line unless it already ends at the arc's start.
    // After a close the arc begins its own contour, not one from the closed contour's start.
    if (forceMoveTo || fLastMoveIndex < 0)
        moveTo(first);
    else if (!getLastPt(&last) || last != first)
        lineTo(first);
    // Pieces of at most 90 degrees, each an exact conic: on the unit circle
    // the control point lies on the middle angle at 1 / cos(half the piece),
    // with weight cos(half the piece); the oval's scaling keeps both.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 90.0 - 1e-9)));
    // A sweep of 100 degrees makes two pieces of 50, each with weight cos(25 degrees), about
    // 0.906. The small slack above keeps rounding error from splitting a quarter turn in two. The
    // step keeps its sign, so negative sweeps run anticlockwise.
    const double step = sweep / pieces;
    const double halfStepRadians = 0.5 * std::fabs(step) * (M_PI / 180.0);
    const double reach = 1.0 / std::cos(halfStepRadians);
    for (int i = 0; i < pieces; ++i) {
        // Worked out from the start each time, so rounding errors do not add up from piece to
        // piece.
        const double a0 = start + step * i;
        const double mid = (a0 + 0.5 * step) * (M_PI / 180.0);
        const SkPoint control{static_cast<SkScalar>(oval.centerX() + 0.5 * oval.width() * reach * std::cos(mid)),
                              static_cast<SkScalar>(oval.centerY() + 0.5 * oval.height() * reach * std::sin(mid))};
        conicTo(control, ovalPoint(oval, a0 + step), static_cast<SkScalar>(std::cos(halfStepRadians)));
    }
    return *this;
}

SkPath& SkPath::addPath(const SkPath& src, const SkMatrix& matrix, AddPathMode mode)
{
    // Without the copy, adding a path to itself would grow the lists while they are being read.
    const SkPath copy = src;   // src may be this path
    size_t p = 0;
    size_t w = 0;
    bool first = true;
    for (const uint8_t verb : copy.fVerbs) {
        const auto v = static_cast<SkPathVerb>(verb);
        const auto pt = [&](size_t k) { return matrix.mapPoint(copy.fPoints[p + k]); };
        switch (v) {
        case SkPathVerb::kMove:
            // Only the source's first move can become a joining line, and only when this path has
            // an open contour; otherwise it starts a new one.
            if (first && mode == kExtend_AddPathMode && fLastMoveIndex >= 0)
                lineTo(pt(0));
            else
                moveTo(pt(0));
            break;
        case SkPathVerb::kLine: lineTo(pt(0)); break;
        case SkPathVerb::kQuad: quadTo(pt(0), pt(1)); break;
        // Affine transforms leave conic weights unchanged, so only the points are mapped.
        case SkPathVerb::kConic: conicTo(pt(0), pt(1), copy.fWeights[w++]); break;
        case SkPathVerb::kCubic: cubicTo(pt(0), pt(1), pt(2)); break;
        // After a joining line, this closes back to the start of this path's own contour, not to
        // the source's first point.
        case SkPathVerb::kClose: close(); break;
        }
        p += static_cast<size_t>(SkPathPriv::PointsForVerb(v));
        first = false;
    }
    return *this;
}

void SkPath::offset(SkScalar dx, SkScalar dy) { transform(SkMatrix::Translate(dx, dy)); }

void SkPath::transform(const SkMatrix& matrix)
{
    matrix.mapPoints(fPoints.data(), static_cast<int>(fPoints.size()));
    // The remembered start must move with the points, or a segment added after a close would begin
    // at the old place.
    fLastClosedStart = matrix.mapPoint(fLastClosedStart);
}

void SkPath::reset() { *this = SkPath(); }

bool SkPath::isFinite() const
{
    // True for an empty path; conic weights are not checked.
    return std::all_of(fPoints.begin(), fPoints.end(), [](const SkPoint& p) { return p.isFinite(); });
}

SkRect SkPath::getBounds() const
{
    SkRect r;
    // Control points count, so the box can be larger than the curve: a quad from (0, 0) by (5, 10)
    // to (10, 0) only reaches y = 5, but the box reaches 10.
    r.setBounds(fPoints.data(), static_cast<int>(fPoints.size()));
    return r;
}

SkPoint SkPath::getPoint(int index) const
{
    if (index < 0 || index >= countPoints())
        return {0, 0};
    return fPoints[static_cast<size_t>(index)];
}

bool SkPath::getLastPt(SkPoint* last) const
{
    if (fPoints.empty())
        return false;
    // Passing null just asks whether there is a point. After a close this is still the last stored
    // point, not the contour's start.
    if (last)
        *last = fPoints.back();
    return true;
}

bool operator==(const SkPath& a, const SkPath& b)
{
    // Compares what was recorded, not the area covered: the same rectangle begun at another corner
    // is unequal.
    return a.fFillType == b.fFillType && a.fVerbs == b.fVerbs && a.fPoints == b.fPoints && a.fWeights == b.fWeights;
}
