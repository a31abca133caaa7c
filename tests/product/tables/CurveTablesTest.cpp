// The constant curves of the tube stage and the tape kernels: every value the
// design fixes, read the way each reader reads it, to half a unit of its last
// printed digit; the sizes, the zero centre points, the trailing 0.0 of the
// cassette transfer curves and the shape each curve promises.

#include "product/tables/TapeTransferCurves.h"
#include "product/tables/TubeCurveData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>

namespace
{

/** Half a unit of the last of `digits` significant digits of a printed value. */
double printedTolerance(double printed, int digits = 6)
{
    return 0.5 * std::pow(10.0, std::floor(std::log10(std::abs(printed))) - (digits - 1));
}

/** Linear interpolation between table points, as the readers do. */
double readAt(std::span<const double> table, double position)
{
    auto const a = static_cast<std::size_t>(std::floor(position));
    double const t = position - static_cast<double>(a);
    return t == 0.0 ? table[a] : (1.0 - t) * table[a] + t * table[a + 1];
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

constexpr double kTubeCurveX[10] = {-4.0, -2.0, -1.0, -0.5, -0.25, 0.25, 0.5, 1.0, 2.0, 4.0};
constexpr double kTubeCurvePoints[5][10] = {
    {-0.0893306, -0.0435866, -0.0207473, -0.00939256, -0.00384087, 0.000402412, 0.0010114, 0.00226474, 0.00478984,
     0.00984937},
    {0.0174994, 0.00828679, 0.00371235, 0.00148634, 0.000479161, -0.000178533, -0.00131645, -0.00813059, -0.0359523,
     -0.11266},
    {1.91059, 0.885106, 0.372614, 0.124096, 0.0290202, -0.0684669, -0.220697, -0.545746, -1.23483, -2.85742},
    {2.13083, 0.99898, 0.435402, 0.159658, 0.0447524, -0.0771357, -0.195224, -0.432272, -0.906518, -1.85618},
    {2.75839, 1.07245, 0.365983, 0.110817, 0.0245569, -0.0520084, -0.137201, -0.308479, -0.651154, -1.3374},
};

TEST(TubeCurveData, curvesPassTheirPointsAndAreZeroAtTheCentreAndTheLastPoint)
{
    static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(tubeCurveData[0])>> == 8192);
    for (std::size_t c = 0; c < 5; ++c)
    {
        SCOPED_TRACE("curve " + std::to_string(c));
        auto const& curve = tubeCurveData[c];
        for (std::size_t k = 0; k < 10; ++k)
        {
            double const expected = kTubeCurvePoints[c][k];
            EXPECT_NEAR(readAt(curve, 1023.75 * kTubeCurveX[k] + 4095.0), expected, printedTolerance(expected))
                << "x = " << kTubeCurveX[k];
        }
        EXPECT_EQ(curve[4095], 0.0);
        EXPECT_EQ(curve[8191], 0.0);
        // Monotone over its 8191 points in the direction of its telling points.
        int const expectedDirection = kTubeCurvePoints[c][9] > kTubeCurvePoints[c][0] ? 1 : -1;
        EXPECT_EQ(direction(std::span(curve).first(8191)), expectedDirection);
    }
}

TEST(TubeCurveData, preampCurveFallsToItsMinimumThenRisesToItsEnd)
{
    static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(preampCurve)>> == 4752);
    EXPECT_DOUBLE_EQ(preampCurve[0], -0.374720827527738);
    EXPECT_DOUBLE_EQ(preampCurve[1], -0.376177453259245);
    EXPECT_DOUBLE_EQ(preampCurve[4000], -0.0985070014552003);
    EXPECT_DOUBLE_EQ(preampCurve[4751], 0.3150175);

    auto const lowest = std::min_element(preampCurve.begin(), preampCurve.end());
    EXPECT_DOUBLE_EQ(*lowest, -0.587725499746253);
    auto const index = static_cast<std::size_t>(lowest - preampCurve.begin());
    EXPECT_NEAR((static_cast<double>(index) - 4095.0) / 1023.75, -3.51, 0.02) << "minimum at point " << index;
    EXPECT_EQ(direction(std::span(preampCurve).first(index + 1)), -1);
    EXPECT_EQ(direction(std::span(preampCurve).subspan(index)), 1);
}

constexpr std::size_t kTapePoints[11] = {0, 512, 1024, 1536, 1792, 2048, 2304, 2560, 3072, 3584, 4096};
constexpr double kTapeCurvePoints[5][11] = {
    {0.7919, 0.3726, 0.1146, 0.0138, 0.0016, 0, -0.0024, -0.0156, -0.1185, -0.3665, -0.7825},
    {0.9629, 0.5184, 0.1848, 0.0256, 0.0041, 0, -0.0008, -0.0133, -0.1500, -0.4687, -0.9082},
    {0.8020, 0.3784, 0.1076, 0.0137, 0.0017, 0, -0.0024, -0.0155, -0.1152, -0.4043, -0.8340},
    {0.8744, 0.4457, 0.1596, 0.0239, 0.0030, 0, -0.0034, -0.0248, -0.1521, -0.4372, -0.8655},
    {-0.5229, -0.4176, -0.2394, -0.0621, -0.0156, 0, 0.0156, 0.0622, 0.2428, 0.4152, 0.4285},
};

/** How much the curve changes over the `width` points starting at `from`. */
double change(std::array<double, 4097> const& curve, std::size_t from, std::size_t width)
{
    return std::abs(curve[from + width] - curve[from]);
}

TEST(TapeTransferCurves, curvesPassTheirPointsWithAZeroCentre)
{
    for (std::size_t c = 0; c < 5; ++c)
    {
        SCOPED_TRACE("curve " + std::to_string(c));
        auto const& curve = *tapeTransferCurves[c];
        for (std::size_t k = 0; k < 11; ++k)
            EXPECT_NEAR(curve[kTapePoints[k]], kTapeCurvePoints[c][k], 0.00005) << "point " << kTapePoints[k];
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
