// Response curves for drawing: the biquad-cascade evaluator against a direct
// complex evaluation of each row, and the ladder / tilt curve against its
// defining formulas evaluated in double with complex first-order sections.

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"

#include "dsp/filters/QVLBiquadResponse.h"
#include "dsp/filters/QVLFilterResponse.h"
#include "vector/QVLMathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace response_curve_test {

namespace
{

using Complex = std::complex<double>;
using measures::toDb;
using QVLMath::kPi;

/** |(b0 + b1 z⁻¹ + b2 z⁻²) / (a0 + a1 z⁻¹ + a2 z⁻²)| at z = e^{jω}, ω = 2π·f/rate. */
double rowMagnitude(QVLDesignRow const& row, double f, double rate)
{
    // Powers of z⁻¹ turn clockwise, hence the negative angle. The row holds b0, b1, b2, a0, a1, a2
    // in that order, and because the whole ratio is evaluated, a0 need not be 1.
    Complex const z1 = std::polar(1.0, -2.0 * kPi * f / rate);
    Complex const z2 = z1 * z1;
    return std::abs((row[0] + row[1] * z1 + row[2] * z2) / (row[3] + row[4] * z1 + row[5] * z2));
}

std::vector<double> logGrid(unsigned int n, double low, double high)
{
    // Needs n of at least 2, because the exponent divides by n − 1, and low above zero. Three
    // points from 10 to 1000 give 10, 100 and 1000.
    std::vector<double> grid(n);
    for (unsigned int k = 0; k < n; ++k)
        grid[k] = low * std::pow(high / low, static_cast<double>(k) / (n - 1));
    return grid;
}

// ---------------------------------------------------------------- biquad response

constexpr double kRate = 48000.0;

/** An RBJ peaking row, left unnormalised (a0 ≠ 1). */
QVLDesignRow peakingRow(double f, double gainDb, double q, double rate)
{
    // Dividing by 40 gives the square root of the linear gain. At the centre frequency the row's
    // magnitude is a·a, so 12 dB gives a ≈ 1.995 and a peak of about 3.98.
    double const a = std::pow(10.0, gainDb / 40.0);
    double const w = 2.0 * kPi * f / rate;
    double const alpha = std::sin(w) / (2.0 * q);
    return {1.0 + alpha * a, -2.0 * std::cos(w), 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * std::cos(w), 1.0 - alpha / a};
}

struct RowCase
{
    std::string name;
    QVLDesignRows rows;
};

std::vector<RowCase> rowCases()
{
    double const w0 = 2.0 * kPi * 1000.0 / kRate;
    // Some rows have values that are easy to check by hand. PlainGain is 0.5 / 2 = 0.25, which
    // fails if a0 is ignored. UnnormalisedButterworth gives 4 / 4 = 1 at 0 Hz and 2 / (2·√2) ≈
    // 0.707 at a quarter of the sample rate.
    return {
        {"PassThrough", {{1, 0, 0, 1, 0, 0}}},
        {"PlainGain", {{0.5, 0, 0, 2, 0, 0}}},
        {"FirstOrderLowPass", {{0.2, 0.2, 0, 1, -0.6, 0}}},
        {"UnnormalisedButterworth", {{1, 2, 1, 2 + std::sqrt(2.0), 0, 2 - std::sqrt(2.0)}}},
        {"Notch", {{1, -2 * std::cos(w0), 1, 1.05, -2 * std::cos(w0), 0.95}}},
        {"PeakThenShelfLikeCascade", {peakingRow(3000.0, 9.0, 2.0, kRate), {0.7, -0.3, 0.1, 1.0, -0.2, 0.05}}},
        {"ThreeRows", {peakingRow(200.0, -6.0, 0.7, kRate), {0.2, 0.2, 0, 1, -0.6, 0}, peakingRow(9000.0, 4.0, 1.0, kRate)}},
    };
}

class BiquadResponseRows : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(BiquadResponseRows, MatchesDirectEvaluationOfEveryRow)
{
    QVLDesignRows const& rows = GetParam().rows;
    std::vector<double> grid = logGrid(97, 1.0, 23990.0);
    // At exactly half the sample rate z is −1, and the low-pass rows fall to zero there.
    grid.push_back(kRate / 2.0);
    auto const n = static_cast<unsigned int>(grid.size());
    QVLBiquadResponse response(grid.data(), n, kRate);

    std::vector<double> out(n);
    response.evaluate(out.data(), rows, static_cast<unsigned int>(rows.size()));

    for (unsigned int k = 0; k < n; ++k)
    {
        // The magnitude of a cascade is the product of its rows' magnitudes, so phase can be left
        // out.
        double expected = 1.0;
        for (auto const& row : rows)
            expected *= rowMagnitude(row, grid[k], kRate);
        // The tolerance is relative above 1 and absolute below it. Near a notch or at half the
        // sample rate the expected value approaches zero, where a purely relative limit could not
        // be met.
        EXPECT_NEAR(out[k], expected, 1e-11 * std::max(1.0, expected)) << grid[k] << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BiquadResponseRows, ::testing::ValuesIn(rowCases()),
                         [](auto const& info) { return info.param.name; });

TEST(BiquadResponse, StartsWithOnePassThroughRowThatGivesUnity)
{
    std::vector<double> const grid = logGrid(16, 10.0, 20000.0);
    QVLBiquadResponse response(grid.data(), 16, kRate);
    ASSERT_EQ(response.numSections, 1u);
    ASSERT_EQ(response.rows.size(), 1u);

    // The −1 fill makes an output that was never written stand out, since a magnitude cannot be
    // negative.
    std::vector<double> out(16, -1.0);
    response.evaluate(out.data(), response.rows, 1);
    for (double v : out)
        EXPECT_DOUBLE_EQ(v, 1.0);
}

TEST(BiquadResponse, UsesOnlyTheFirstCountRowsAndRepeatsMultiply)
{
    std::vector<double> const grid = logGrid(32, 20.0, 20000.0);
    QVLBiquadResponse response(grid.data(), 32, kRate);
    QVLDesignRow const peak = peakingRow(1000.0, 12.0, 1.5, kRate);
    // The third row has a zero numerator, so including it would turn the whole product into zero.
    QVLDesignRows const rows = {peak, peak, {0.0, 0.0, 0.0, 1.0, 0.0, 0.0}};

    std::vector<double> one(32), two(32);
    response.evaluate(one.data(), rows, 1);
    response.evaluate(two.data(), rows, 2); // the third row (silence) is not used
    for (unsigned int k = 0; k < 32; ++k)
        EXPECT_NEAR(two[k], one[k] * one[k], 1e-12 * two[k]);
}

TEST(BiquadResponse, EvaluatesZeroHertzAtATenthOfAHertz)
{
    // A DC-blocking row: exactly 0 at 0 Hz, clearly not at 0.1 Hz.
    QVLDesignRows const rows = {{1.0, -1.0, 0.0, 1.0, -0.999, 0.0}};
    // Both 0 and the negative frequency must be raised to 0.1 Hz, while the values from 0.1 Hz up
    // are kept.
    std::vector<double> const grid = {0.0, -5.0, 0.1, 100.0};
    QVLBiquadResponse response(grid.data(), 4, kRate);
    EXPECT_EQ(response.gridHz[0], 0.1);
    EXPECT_EQ(response.gridHz[1], 0.1);

    std::vector<double> out(4);
    response.evaluate(out.data(), rows, 1);
    double const atTenth = rowMagnitude(rows[0], 0.1, kRate);
    // Guards the test itself: the row gives about 0.013 at 0.1 Hz and exactly 0 at 0 Hz, so the
    // comparisons below can tell the two apart.
    EXPECT_GT(atTenth, 1e-3);
    EXPECT_NEAR(out[0], atTenth, 1e-9 * atTenth);
    EXPECT_NEAR(out[1], atTenth, 1e-9 * atTenth);
    EXPECT_NEAR(out[3], rowMagnitude(rows[0], 100.0, kRate), 1e-9);
}

TEST(BiquadResponse, EvaluationAllocatesNothing)
{
    std::vector<double> const grid = logGrid(64, 20.0, 20000.0);
    QVLBiquadResponse response(grid.data(), 64, kRate);
    QVLDesignRows const rows = {peakingRow(1000.0, 6.0, 1.0, kRate), peakingRow(5000.0, -3.0, 2.0, kRate)};
    std::vector<double> out(64);

    AllocationCounter::Scope scope;
    response.evaluate(out.data(), rows, 2);
    EXPECT_EQ(scope.allocations(), 0);
}

// ---------------------------------------------------------------- ladder / tilt curve

/** The curve's defining formulas in double, with the analogue first-order sections as complex values. */
struct CurveModel
{
    // The number of first-order sections, which may be fractional. It is negative when the
    // complementary form boosts.
    double order;
    double corner;
    double q;
    double gainDb;
    bool complementary;
    bool firstOrderHighPass;

    CurveModel(double f, double slope, double resonance, bool highpass, bool tiltMode)
    {
        // Slope −1 gives (25 − 1) · 2 / 6 = 8 sections, −0.5 gives about 1.33 and 0 gives none.
        // The other formula is linear: slope 0.5 gives −2, and a tilt weight of −0.25 gives 1.
        order = (slope <= 0.0 && !tiltMode) ? (std::pow(25.0, -slope) - 1.0) * 2.0 / 6.0 : -4.0 * slope;
        complementary = slope > 0.0 || tiltMode;
        // The complementary form adds the opposite kind of section to the direct signal. A
        // low-pass setting with positive slope therefore uses a high-pass section, and 1 + H1
        // rises from 1 to 2 as a high shelf.
        firstOrderHighPass = highpass != complementary;
        double const a = std::abs(resonance);
        // A cubic without a constant term gives p, multiplied by a once more, so p is exactly 0 at
        // zero resonance. The corner, the peak width and the gain all start from that point.
        double const p = (((9.65911272516193e-07 * a - 8.426848863881149e-05) * a + 0.001821032051426) * a + 0.025097676404604) * a;
        double const c = std::exp(-1.777998524720204 * p) * 0.132717427465072 + 1.475876089098149;
        // At zero resonance c is 0.132717 + 1.475876 ≈ 1.608594. A 1000 Hz cutoff then puts the
        // low-pass corner near 1608.6 Hz and the high-pass corner near 621.7 Hz.
        corner = highpass ? f / c : f * c;
        double const qb = 0.570809831826749 * std::exp(1.502143669255157 * p) + 1.699608885133215e-06 * std::exp(14.598913161294163 * p);
        double const q0 = resonance >= 0.0 ? 0.172743461570277 : 0.345486923140554;
        // The cubed sine is 0 at p = 0, so q starts at q0 and moves towards qb as p nears 1. For
        // negative resonance q0 is twice as large.
        q = q0 + (qb - q0) * std::pow(std::sin(p * kPi / 2.0), 3.0);
        // This is the loss of one section at the cutoff itself, since the corner lies a factor of
        // c away. At zero resonance it is about 1.42 dB.
        double const sectionDb = 20.0 * std::log10(std::sqrt(1.0 / (c * c) + 1.0));
        double const sign = resonance > 0.0 ? 1.0 : (resonance < 0.0 ? -1.0 : 0.0);
        // The peak makes up for the sections' loss at the cutoff, phased in up to a resonance of
        // 24, and adds the resonance on top. A negative order gets no make-up gain, and zero
        // resonance gives exactly 0 dB because the sign is 0.
        gainDb = sign * (std::max(sectionDb * order, 0.0) * std::clamp(a / 24.0, 0.0, 1.0) + a);
    }

    Complex firstOrder(double f) const
    {
        Complex const s(0.0, f / corner);
        return firstOrderHighPass ? s / (1.0 + s) : 1.0 / (1.0 + s);
    }

    double magnitude(double f, double frequency, double rate) const
    {
        Complex const h1 = firstOrder(f);
        double slopePart;
        // The minus sign makes a negative order a boost: order −2 yields |1 + H1|², up to about 12
        // dB.
        if (complementary)
            slopePart = std::pow(std::abs(1.0 + h1), -order);
        else if (order < 1.0)
            slopePart = std::abs((1.0 - order) + order * h1);
        else
            slopePart = std::pow(std::abs(h1), order);
        if (gainDb == 0.0)
            return slopePart;
        // The peak centre stops at 0.495 of the sample rate, 21829.5 Hz at 44100. The first-order
        // corner has no such limit.
        QVLDesignRow const row = peakingRow(std::min(frequency, 0.495 * rate), gainDb, q, rate);
        // Only the peak raises low frequencies to 0.1 Hz; the first-order part is evaluated at f
        // itself, even at 0 Hz.
        return slopePart * rowMagnitude(row, std::max(f, 0.1), rate);
    }
};

struct CurveCase
{
    std::string name;
    float frequency;
    float slope;
    float resonance;
    bool highpass;
    bool tiltMode;
};

class FilterResponseCurves : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P(FilterResponseCurves, FollowTheFormulasOverTheGrid)
{
    CurveCase const& c = GetParam();
    constexpr float rate = 44100.0f;
    // 0 Hz is added by hand because a logarithmic grid cannot contain it.
    std::vector<float> grid = {0.0f};
    for (double f : logGrid(120, 10.0, 22000.0))
        grid.push_back(static_cast<float>(f));
    auto const n = static_cast<unsigned int>(grid.size());

    QVLFilterResponse response(grid.data(), n, rate);
    response.frequency = c.frequency;
    response.slope = c.slope;
    response.resonance = c.resonance;
    response.highpass = c.highpass;
    response.tiltMode = c.tiltMode;
    // Changing the fields alone does not give a finished curve; update computes magnitude from all
    // five settings.
    response.update();

    CurveModel const model(c.frequency, c.slope, c.resonance, c.highpass, c.tiltMode);
    for (unsigned int k = 0; k < n; ++k)
    {
        double const expected = model.magnitude(grid[k], c.frequency, rate);
        double const actual = response.magnitude[k];
        // A high-pass curve can be exactly zero at 0 Hz, where decibels have no finite value, so
        // tiny magnitudes are compared on a linear scale.
        if (expected < 1e-12)
            EXPECT_LT(actual, 1e-10) << grid[k] << " Hz";
        else
            EXPECT_NEAR(toDb(actual), toDb(expected), 5e-4) << grid[k] << " Hz";
    }
}

// The ladder slopes −0.1, −0.3 and −0.35 give orders of about 0.13, 0.54 and 0.70 and use the
// blended branch, while steeper ones use the power of |H1|. Positive slopes and the tilt cases use
// the complementary form, and 30000 Hz reaches the limit on the peak centre.
INSTANTIATE_TEST_SUITE_P(
    Settings, FilterResponseCurves,
    ::testing::Values(CurveCase{"Flat", 1000.0f, 0.0f, 0.0f, false, false},
                      CurveCase{"LowPassSteepest", 1000.0f, -1.0f, 0.0f, false, false},
                      CurveCase{"LowPassOneSectionAndAHalf", 2500.0f, -0.35f, 0.0f, false, false},
                      CurveCase{"LowPassBelowOneSection", 800.0f, -0.1f, 6.0f, false, false},
                      CurveCase{"LowPassShelfBoost", 500.0f, 0.5f, 0.0f, false, false},
                      CurveCase{"LowPassFullShelfBoostResonant", 3000.0f, 1.0f, 12.0f, false, false},
                      CurveCase{"LowPassResonantSteep", 1500.0f, -0.6f, 18.0f, false, false},
                      CurveCase{"LowPassNegativeResonance", 1000.0f, -0.5f, -12.0f, false, false},
                      CurveCase{"HighPassSteepResonant", 200.0f, -0.8f, 24.0f, true, false},
                      CurveCase{"HighPassShelfBoost", 300.0f, 0.25f, 3.0f, true, false},
                      CurveCase{"CutoffAboveNyquistLimit", 30000.0f, -0.3f, 9.0f, false, false},
                      CurveCase{"TiltCut", 1000.0f, -0.25f, 0.0f, false, true},
                      CurveCase{"TiltBoostWithTilt", 2000.0f, 0.4f, 10.0f, false, true},
                      CurveCase{"TiltCutWithNegativeTilt", 1000.0f, -0.5f, -12.0f, false, true},
                      CurveCase{"TiltHighPassMirror", 150.0f, 0.3f, 6.0f, true, true},
                      CurveCase{"TiltFlatWeightWithTilt", 4000.0f, 0.0f, 12.0f, false, true}),
    [](auto const& info) { return info.param.name; });

/** |1 + H1|² in dB for a first-order high-pass H1 = jx / (1 + jx): 0 dB far below the corner, +6.02 dB far above. */
double shelfDb(double x)
{
    // From |1 + H1| = |(1 + 2jx) / (1 + jx)|. At the corner, x = 1 gives 5 / 2, or 3.98 dB.
    return 10.0 * std::log10((1.0 + 4.0 * x * x) / (1.0 + x * x));
}

/** A response over an explicit grid, updated for one setting. */
std::vector<float> curveAt(std::vector<float> const& grid, float frequency, float slope, float resonance, bool highpass,
                           bool tiltMode)
{
    // The response keeps a pointer to the caller's grid, so the grid must stay alive while the
    // response is in use.
    QVLFilterResponse response(grid.data(), static_cast<unsigned int>(grid.size()), 48000.0f);
    response.frequency = frequency;
    response.slope = slope;
    response.resonance = resonance;
    response.highpass = highpass;
    response.tiltMode = tiltMode;
    response.update();
    // The magnitudes are copied out because the response ends with this function.
    return {response.magnitude.begin(), response.magnitude.end()};
}

// At zero resonance the first-order sections sit at 1.6085935 × the cutoff
// (÷ for a high-pass ladder) and no peak is drawn.
constexpr float kCornerSpread = 1.6085935f;

TEST(FilterResponse, FlatSettingsDrawUnityEverywhere)
{
    std::vector<float> const grid = {0.0f, 20.0f, 1000.0f, 20000.0f, 24000.0f};
    for (float m : curveAt(grid, 1000.0f, 0.0f, 0.0f, false, false))
        EXPECT_FLOAT_EQ(m, 1.0f);
}

TEST(FilterResponse, SteepestLowPassIsEightFirstOrderSections)
{
    float const corner = 1000.0f * kCornerSpread;
    std::vector<float> const grid = {0.0f, corner, 2.0f * corner, 10.0f * corner};
    std::vector<float> const m = curveAt(grid, 1000.0f, -1.0f, 0.0f, false, false);
    EXPECT_NEAR(m[0], 1.0f, 1e-6f);
    EXPECT_NEAR(toDb(m[1]), 8.0 * toDb(1.0 / std::sqrt(2.0)), 1e-3); // −24.08 dB at the corner
    // At twice the corner a section gives 1/√5, about −6.99 dB, so eight give about −55.9 dB.
    EXPECT_NEAR(toDb(m[2]), 8.0 * toDb(1.0 / std::sqrt(5.0)), 1e-3);
    EXPECT_NEAR(toDb(m[3]), 8.0 * toDb(1.0 / std::sqrt(101.0)), 1e-3);
}

TEST(FilterResponse, SteepestHighPassMirrorsTheCorner)
{
    float const corner = 1000.0f / kCornerSpread;
    std::vector<float> const grid = {corner, 20000.0f};
    std::vector<float> const m = curveAt(grid, 1000.0f, -1.0f, 0.0f, true, false);
    // For a high-pass the ratio is turned over, corner to frequency. Here x is about 0.031, and
    // the eight sections together still lose about 0.034 dB.
    double const x = corner / 20000.0;
    EXPECT_NEAR(toDb(m[0]), 8.0 * toDb(1.0 / std::sqrt(2.0)), 1e-3);
    EXPECT_NEAR(toDb(m[1]), 8.0 * toDb(1.0 / std::sqrt(1.0 + x * x)), 1e-4);
}

TEST(FilterResponse, HalfPositiveSlopeIsATwelveDecibelHighShelf)
{
    // Slope 0.5 means order −2, hence two shelves. The corner is near 804.3 Hz, and at 22 kHz the
    // curve reaches about 12.03 dB, just over the limit checked last.
    float const corner = 500.0f * kCornerSpread;
    std::vector<float> const grid = {10.0f, corner, 22000.0f};
    std::vector<float> const m = curveAt(grid, 500.0f, 0.5f, 0.0f, false, false);
    EXPECT_NEAR(toDb(m[0]), 0.0, 0.01);
    EXPECT_NEAR(toDb(m[1]), 2.0 * shelfDb(1.0), 1e-3); // 7.96 dB at the corner
    EXPECT_NEAR(toDb(m[2]), 2.0 * shelfDb(22000.0 / corner), 1e-3);
    EXPECT_GT(toDb(m[2]), 12.0);
}

TEST(FilterResponse, TiltWeightMinusAQuarterIsASixDecibelCut)
{
    std::vector<float> const grid = {10.0f, 23000.0f};
    // In tilt mode a weight of −0.25 gives order 1, so the curve is one shelf turned upside down
    // and levels off near −6.02 dB.
    std::vector<float> const m = curveAt(grid, 500.0f, -0.25f, 0.0f, false, true);
    EXPECT_NEAR(toDb(m[0]), 0.0, 0.01);
    EXPECT_NEAR(toDb(m[1]), -shelfDb(23000.0 / (500.0 * kCornerSpread)), 1e-3);
    EXPECT_LT(toDb(m[1]), -6.0);
}

TEST(FilterResponse, ResonancePeaksAtTheCutoffByItsGain)
{
    // Slope 0: no first-order part, the peak gain is the resonance itself.
    std::vector<float> const grid = {1000.0f, 24000.0f};
    std::vector<float> const up = curveAt(grid, 1000.0f, 0.0f, 12.0f, false, false);
    std::vector<float> const down = curveAt(grid, 1000.0f, 0.0f, -12.0f, false, false);
    // With no sections there is no loss to make up, so the 12 dB resonance arrives unchanged at
    // the peak centre, and −12 dB gives the matching dip.
    EXPECT_NEAR(toDb(up[0]), 12.0, 1e-3);
    EXPECT_NEAR(toDb(down[0]), -12.0, 1e-3);
}

TEST(FilterResponse, StartsAsALadderCurveAndUpdateAllocatesNothing)
{
    std::vector<float> const grid = {0.0f, 100.0f, 1000.0f, 10000.0f};
    QVLFilterResponse response(grid.data(), 4, 48000.0f);
    EXPECT_FALSE(response.highpass);
    EXPECT_FALSE(response.tiltMode);
    // The grid is referenced and not copied, which the equal pointers confirm.
    EXPECT_EQ(response.frequencies, grid.data());
    response.frequency = 1000.0f;
    response.slope = -0.4f;
    response.resonance = 15.0f;

    AllocationCounter::Scope scope;
    response.update();
    // The second update goes down another path: slope −0.4 is a blend of order about 0.87 as a
    // ladder, but order 1.6 in complementary form once tilt mode is on.
    response.tiltMode = true;
    response.update();
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace response_curve_test
