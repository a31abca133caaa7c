// Paths from point-and-verb arrays, path building and rounded-rectangle insets.

#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkRRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace path_geometry_test {

// Checks path construction and rounded-rectangle insets against bounds, counts and radii worked
// out by hand. The table test feeds raw verb bytes to SkPath::Make with points from diagonal(),
// and expects a refused entry to come back as an empty path. The building tests chain calls on one
// path, so a step there starts from the state the step before it left.
struct MakeCase {
    const char* name;
    std::vector<uint8_t> verbs;
    // For a valid entry this is exactly what the verbs use up: move and line take one point, quad
    // two, cubic three and close none, so {0, 2, 4} needs 1 + 2 + 3 = 6.
    int pointCount;
    bool valid;
    SkRect bounds;
};

// Points along a diagonal; the surplus ones lie far out, so bounds that hold
// them show that surplus points were taken in.
std::vector<SkPoint> diagonal(int count)
{
    std::vector<SkPoint> pts;
    for (int i = 0; i < count; ++i)
        pts.push_back({static_cast<SkScalar>(i), static_cast<SkScalar>(2 * i)});
    pts.push_back({1000, 1000});
    pts.push_back({-1000, -1000});
    return pts;
}

TEST(PathMake, BuildsValidVerbsAndRefusesTheRest)
{
    const MakeCase cases[] = {
        {"move line close", {0, 1, 5}, 2, true, {0, 0, 1, 2}},
        {"quad and cubic", {0, 2, 4}, 6, true, {0, 0, 5, 10}},
        {"two contours", {0, 1, 5, 0, 1}, 4, true, {0, 0, 3, 6}},
        {"conic verb without weights", {0, 3}, 3, false, {}},
        {"unknown verb", {0, 1, 6}, 2, false, {}},
        {"segment before any move", {1, 0}, 2, false, {}},
        {"too few points for the cubic", {0, 4}, 3, false, {}},
        {"no verbs", {}, 0, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pts = diagonal(c.pointCount);
        // Give only pointCount points where the case lacks points, so that
        // the surplus guard points cannot rescue it.
        const int given = c.valid ? static_cast<int>(pts.size()) : c.pointCount;
        const SkPath path = SkPath::Make(pts.data(), given, c.verbs.data(), static_cast<int>(c.verbs.size()),
                                         nullptr, 0, SkPathFillType::kWinding);
        // An empty verb list counts as valid but gives an empty path, so it shares this check with
        // the refused entries.
        if (!c.valid || c.verbs.empty()) {
            EXPECT_TRUE(path.isEmpty());
            continue;
        }
        EXPECT_EQ(path.countVerbs(), static_cast<int>(c.verbs.size()));
        EXPECT_EQ(path.countPoints(), c.pointCount);
        EXPECT_EQ(path.getBounds(), c.bounds);
    }
}

TEST(PathMake, KeepsTheFillType)
{
    const SkPoint pts[] = {{0, 0}, {4, 0}, {4, 4}};
    const uint8_t verbs[] = {0, 1, 1, 5};
    EXPECT_EQ(SkPath::Make(pts, 3, verbs, 4, nullptr, 0, SkPathFillType::kEvenOdd).getFillType(),
              SkPathFillType::kEvenOdd);
}

TEST(PathBuilding, SegmentAfterCloseStartsAtTheClosedContourStart)
{
    SkPath path;
    // The line after close() needs a start, so a new move to (5, 5) is put in first. The points
    // are then (5, 5), (10, 5), (5, 5), (20, 20), and index 2 is the inserted one.
    path.moveTo(5, 5).lineTo(10, 5).close().lineTo(20, 20);
    ASSERT_EQ(path.countPoints(), 4);
    EXPECT_EQ(path.getPoint(2), SkPoint::Make(5, 5));
}

TEST(PathBuilding, AddPathMapsThePointsAndOffsetMovesThem)
{
    SkPath square;
    square.addRect(SkRect::MakeWH(2, 2));
    SkPath path;
    // Scale 3 with translation (10, 20) sends x to 3x + 10 and y to 3y + 20, so the corner (2, 2)
    // lands on (16, 26).
    path.addPath(square, SkMatrix::MakeAll(3, 0, 10, 0, 3, 20, 0, 0, 1));
    EXPECT_EQ(path.getBounds(), SkRect::MakeLTRB(10, 20, 16, 26));
    path.offset(-10, -20);
    EXPECT_EQ(path.getBounds(), SkRect::MakeLTRB(0, 0, 6, 6));
    // A quarter turn sends (x, y) to (-y, x), so y from 0 to 6 becomes x from -6 to 0.
    path.transform(SkMatrix::RotateDeg(90));
    EXPECT_EQ(path.getBounds(), SkRect::MakeLTRB(-6, 0, 0, 6));
}

TEST(RRectInset, NegativeInsetGrowsRoundCornersAndKeepsSquareOnes)
{
    const SkVector radii[4] = {{4, 4}, {0, 0}, {4, 4}, {0, 0}};
    SkRRect rr;
    rr.setRectRadii(SkRect::MakeLTRB(10, 10, 50, 40), radii);
    SkRRect grown;
    // Each side moves out by 3 and a radius of 4 becomes 4 + 3 = 7, while a zero radius must stay
    // zero or a square corner would turn round.
    rr.inset(-3, -3, &grown);
    EXPECT_EQ(grown.rect(), SkRect::MakeLTRB(7, 7, 53, 43));
    EXPECT_EQ(grown.radii(SkRRect::kUpperLeft_Corner), SkVector::Make(7, 7));
    EXPECT_EQ(grown.radii(SkRRect::kLowerRight_Corner), SkVector::Make(7, 7));
    EXPECT_EQ(grown.radii(SkRRect::kUpperRight_Corner), SkVector::Make(0, 0));
    EXPECT_EQ(grown.radii(SkRRect::kLowerLeft_Corner), SkVector::Make(0, 0));
}

TEST(RRectRadii, OverlappingRadiiShrinkTogether)
{
    // Two radii of 10 need 20 along a side only 10 wide, so the radii are scaled by 10 / 20 to 5.
    const SkRRect rr = SkRRect::MakeRectXY(SkRect::MakeWH(10, 40), 10, 10);
    EXPECT_EQ(rr.radii(SkRRect::kUpperLeft_Corner), SkVector::Make(5, 5));
}

} // namespace path_geometry_test
