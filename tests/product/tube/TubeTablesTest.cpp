/*
 * Checks the tube stage's constant data against formulas and known end values: nine shaping
 * curves, the level-dependent gain tables and the mapping from a choice number to a voicing. The
 * tests only read this data and share no changing state, so they can run in any order.
 */
#include "product/tube/TubeCurves.h"
#include "product/tube/TubeGainTables.h"
#include "product/tube/TubeMode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tube_tables_test {

namespace
{

using QVL0047AnalogTube::TubeMode;
using QVL0047AnalogTube::tubeModeFromChoice;

double curveAt(int curve, double x)
{
    // Index 0 stands for x = -4, 4095 for 0 and 8190 for 4. The nearest point is read without
    // interpolation, so x must stay within -4..4.
    return tubeCurves[static_cast<std::size_t>(curve)][static_cast<std::size_t>(std::lround(x * 1023.75 + 4095.0))];
}

TEST(TubeCurves, EveryCurveIsZeroAtTheCentreAndAtItsSpareLastPoint)
{
    for (int c = 0; c < 9; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(tubeCurves[static_cast<std::size_t>(c)][4095], 0.0);
        EXPECT_EQ(tubeCurves[static_cast<std::size_t>(c)][8191], 0.0);
    }
}

TEST(TubeCurves, CurveEightIsEvenWithStraightFlanks)
{
    // The last pair compared is 0 and 8190, which leaves the spare point 8191 out of the symmetry.
    for (uint32_t k = 0; k <= 4095; ++k)
        ASSERT_EQ(tubeCurves[8][4095 + k], tubeCurves[8][4095 - k]) << k;
    EXPECT_NEAR(curveAt(8, 4.0), -1.05, 1e-12);
    EXPECT_NEAR(curveAt(8, -4.0), -1.05, 1e-12);
    // Beyond |x| = 1 the curve follows its tangent, -0.15 (2 |x| - 1).
    for (uint32_t i : {5200u, 6500u, 8000u})
    {
        double const x = (static_cast<double>(i) - 4095.0) / 1023.75;
        EXPECT_NEAR(tubeCurves[8][i], -0.15 * (2.0 * x - 1.0), 1e-12) << i;
    }
}

TEST(TubeCurves, FormulaCurvesMatchTheirCubicInsideAndTangentOutside)
{
    struct Case
    {
        int curve;
        double a;
        double b;
    };
    Case const cases[] = {{5, 0.041787987529139, -0.014664464250884},
                          {6, -0.0425003477332914, -0.0200093969726332},
                          {7, 0.02, -0.00314610864856264}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.curve);
        double const x = 2046.0 / 1023.75 / 2.0; // a table point inside |x| <= 1
        EXPECT_NEAR(curveAt(c.curve, x), c.a * x * x + c.b * x * x * x, 1e-15);
        // The cubic's value at x = 1 plus its slope there times the 3 units left to x = 4. For
        // curve 7 that is 0.01685 + 0.03056 x 3 = 0.10854.
        EXPECT_NEAR(curveAt(c.curve, 4.0), (c.a + c.b) + (2 * c.a + 3 * c.b) * 3.0, 1e-12);
        EXPECT_NEAR(curveAt(c.curve, -4.0), (c.a - c.b) + (-2 * c.a + 3 * c.b) * -3.0, 1e-12);
    }
}

TEST(TubeGainTables, HoldTheirEndValuesAndASpareZero)
{
    // The top points repeat the value of the highest level; point 55 is never interpolated into.
    for (std::size_t t = 0; t < tubeGainTables.size(); ++t)
    {
        SCOPED_TRACE(t);
        EXPECT_EQ(tubeGainTables[t][55], 0.0);
        // Compares only the two ends of the flat top, not the points between them.
        EXPECT_EQ(tubeGainTables[t][49], tubeGainTables[t][54]);
    }
}

TEST(TubeMode, ChoicesMapToVoicingsWithTheEl34PairSwapped)
{
    struct Case
    {
        int choice;
        TubeMode mode;
    };
    // Numbers outside 0..8, here 9, 31 and -1, fall back to line5751Lo.
    Case const cases[] = {{0, TubeMode::line5751Lo},  {1, TubeMode::line5751Med}, {5, TubeMode::power6L6Hi},
                          {6, TubeMode::powerEL34Lo}, {7, TubeMode::powerEL34Hi}, {8, TubeMode::preamp12AX7},
                          {9, TubeMode::line5751Lo},  {31, TubeMode::line5751Lo}, {-1, TubeMode::line5751Lo}};
    for (auto const& c : cases)
        EXPECT_EQ(tubeModeFromChoice(c.choice), c.mode) << c.choice;
}

} // namespace

} // namespace tube_tables_test
