// The constant curves of the tube stage and the tape kernels: each table holds
// all the values of its committed file (GeneratedDataTest checks those files
// against their generator); the sizes, the zero centre points, the trailing 0.0
// of the cassette transfer curves and the shape each curve promises.

#include "product/tables/TapeTransferCurves.h"
#include "product/tables/TubeCurveData.h"
#include "tests/support/SourceTreeFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace curve_tables_test {

namespace
{

/** The values of a committed table of doubles: comma-separated, behind one comment line. */
std::vector<double> committedDoubles(std::string const& name)
{
    std::string const text = wholeFile(sourceTreePath("resources/tables") / name);
    std::vector<double> values;
    auto const position = text.find('\n');
    if (text.rfind("//", 0) != 0 || position == std::string::npos)
        return values;
    char const* p = text.c_str() + position;
    while (true)
    {
        while (*p == ',' || *p == ' ' || *p == '\n')
            ++p;
        if (*p == '\0')
            return values;
        char* end = nullptr;
        values.push_back(std::strtod(p, &end));
        if (end == p)
        {
            ADD_FAILURE() << name << ": no number at byte " << (p - text.c_str());
            return values;
        }
        p = end;
    }
}

struct CommittedCurve
{
    const char* file;
    std::span<const double> table;
};

TEST(CurveTables, eachTableHoldsEveryValueOfItsCommittedFile)
{
    const CommittedCurve curves[] = {
        {"TubeCurve0.inc", tubeCurveData[0]},
        {"TubeCurve1.inc", tubeCurveData[1]},
        {"TubeCurve2.inc", tubeCurveData[2]},
        {"TubeCurve3.inc", tubeCurveData[3]},
        {"TubeCurve4.inc", tubeCurveData[4]},
        {"PreampCurve.inc", preampCurve},
        {"TapeTransferCurve0.inc", cassetteTransferCurves[0].points},
        {"TapeTransferCurve1.inc", cassetteTransferCurves[1].points},
        {"TapeTransferCurve2.inc", cassetteTransferCurves[2].points},
        {"TapeTransferCurve3.inc", cassetteTransferCurves[3].points},
        {"TapeTransferCurve4.inc", eightTrackTransferCurve},
    };
    for (auto const& curve : curves)
    {
        SCOPED_TRACE(curve.file);
        auto const values = committedDoubles(curve.file);
        ASSERT_EQ(values.size(), curve.table.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(curve.table[i], values[i]) << "point " << i;
    }
}

/** +1 when every step rises (or stays), -1 when every step falls (or stays), 0 otherwise. */
int direction(std::span<const double> values)
{
    bool rises = false, falls = false;
    for (std::size_t i = 1; i < values.size(); ++i)
    {
        rises |= values[i] > values[i - 1];
        falls |= values[i] < values[i - 1];
    }
    return rises == falls ? 0 : (rises ? 1 : -1);
}

TEST(TubeCurveData, curvesAreZeroAtTheCentreAndTheLastPointAndMonotoneBetween)
{
    static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(tubeCurveData[0])>> == 8192);
    for (std::size_t c = 0; c < 5; ++c)
    {
        SCOPED_TRACE("curve " + std::to_string(c));
        auto const& curve = tubeCurveData[c];
        EXPECT_EQ(curve[4095], 0.0);
        EXPECT_EQ(curve[8191], 0.0);
        // Monotone over its 8191 points: curve 0 rises, the others fall.
        EXPECT_EQ(direction(std::span(curve).first(8191)), c == 0 ? 1 : -1);
    }
}

TEST(TubeCurveData, preampCurveFallsToItsMinimumThenRisesToItsEnd)
{
    static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(preampCurve)>> == 4752);
    auto const lowest = std::min_element(preampCurve.begin(), preampCurve.end());
    auto const index = static_cast<std::size_t>(lowest - preampCurve.begin());
    ASSERT_GT(index, 1u);
    ASSERT_LT(index, 4751u);
    EXPECT_EQ(direction(std::span(preampCurve).first(index + 1)), -1);
    EXPECT_EQ(direction(std::span(preampCurve).subspan(index)), 1);
}

/** How much the curve changes over the `width` points starting at `from`. */
double change(std::array<double, 4097> const& curve, std::size_t from, std::size_t width)
{
    return std::abs(curve[from + width] - curve[from]);
}

TEST(TapeTransferCurves, curvesHaveAZeroCentreAndOneDirection)
{
    for (std::size_t c = 0; c < 5; ++c)
    {
        SCOPED_TRACE("curve " + std::to_string(c));
        auto const& curve = *tapeTransferCurves[c];
        EXPECT_EQ(curve[2048], 0.0);
        EXPECT_EQ(direction(curve), c < 4 ? -1 : 1);
    }
    EXPECT_EQ(tapeTransferCurves[4], &eightTrackTransferCurve);
}

TEST(TapeTransferCurves, cassetteCurvesCarryATrailingZeroBehindTheirLastPoint)
{
    // The 0.0 lies directly behind point 4096: 4098 doubles without padding.
    static_assert(sizeof(QVLCassetteTransferCurve) == 4098 * sizeof(double));
    static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(eightTrackTransferCurve)>> == 4097);
    for (std::size_t c = 0; c < 4; ++c)
    {
        EXPECT_EQ(tapeTransferCurves[c], &cassetteTransferCurves[c].points) << "curve " << c;
        EXPECT_EQ(cassetteTransferCurves[c].trailing, 0.0) << "curve " << c;
        EXPECT_EQ(&cassetteTransferCurves[c].trailing,
                  cassetteTransferCurves[c].points.data() + 4097);
    }
}

TEST(TapeTransferCurves, cassetteCurvesAreFlatAtTheCentreAndSteepenTowardsBothEnds)
{
    constexpr std::size_t window = 128;
    for (std::size_t c = 0; c < 4; ++c)
    {
        SCOPED_TRACE("curve " + std::to_string(c));
        auto const& curve = *tapeTransferCurves[c];
        // Next to the centre the curve barely moves: a tiny share of its change over the outer window.
        EXPECT_LT(change(curve, 2048, 8), 1e-3 * change(curve, 4096 - window, window));
        EXPECT_LT(change(curve, 2040, 8), 1e-3 * change(curve, 0, window));
        for (std::size_t from = 2048; from + 2 * window <= 4096; from += window)
            EXPECT_LE(change(curve, from, window), change(curve, from + window, window)) << "right, " << from;
        for (std::size_t to = 2048; to >= 2 * window; to -= window)
            EXPECT_LE(change(curve, to - window, window), change(curve, to - 2 * window, window)) << "left, " << to;
    }
}

TEST(TapeTransferCurves, eightTrackCurveFlattensAtBothEnds)
{
    auto const& curve = eightTrackTransferCurve;
    constexpr std::size_t window = 256;
    double const middle = std::max(change(curve, 2048 + 512, window), change(curve, 2048 - 512 - window, window));
    EXPECT_LT(change(curve, 4096 - window, window), middle);
    EXPECT_LT(change(curve, 0, window), middle);
    // Quadratic at the centre, so that small companded inputs keep a gain ratio near 1.
    for (std::size_t offset : {16u, 64u, 256u})
    {
        double const c = static_cast<double>(offset) / 2048.0;
        EXPECT_NEAR(curve[2048 + offset] / (c * c), 1.0, 0.01) << offset;
        EXPECT_NEAR(-curve[2048 - offset] / (c * c), 1.0, 0.01) << offset;
    }
}

} // namespace

} // namespace curve_tables_test
