// Filter-type names, the biquad design rows of every shape (literal rows at
// a quarter of the sample rate, where K = 1 and cos ω = 0), the frequency
// limit, inversion, and magnitudes of the designs at points where each shape
// has a known value; and the checked map lookup.

#include "dsp/filters/QVLBiquadDesign.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "dsp/filters/QVLFilterType.h"

#include "tests/dsp/FilterResponseSupport.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace biquad_design_test {

namespace
{

using namespace QVLFilterTypes;
using filtertest::Complex;
using measures::toDb;
using filtertest::rowsResponse;

// Checks biquad design on coefficients and computed frequency responses, with no audio processed.
// Most tests go through design(), which fills a buffer of marker rows and returns it with the
// reported row count. The rows are then compared with literal coefficients or with another design,
// or rowsResponse() turns them into a complex response at an angular frequency, which is compared
// with a known value or closed formula. The tests share constants and tables but no mutable state,
// so they can run in any order. Name mapping, row normalisation and the checked map lookup are
// tested directly.
constexpr double kRate = 48000.0;
constexpr double kQuarter = kRate / 4.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Compared exactly to detect untouched rows, so the value must differ from every row a design can
// produce; no row in kRowCases equals it.
constexpr QVLDesignRow kSentinel = {7.0, 7.0, 7.0, 7.0, 7.0, 7.0};

struct Design
{
    QVLDesignRows rows;
    // Rows from this index on hold kSentinel rather than coefficients, so loops over a design must
    // stop here and not at rows.size().
    uint32_t count;
};

/** Designs into six sentinel rows, so that writes beyond the count show. */
Design design(QVLFilterType type, double frequency, double gainDb, double q, double order, bool invert = false,
              double sampleRate = kRate)
{
    // Six rows leave spare ones even after the longest cascade in kRowCases, the four rows of
    // hplinkwitzriley 6.
    Design d{QVLDesignRows(6, kSentinel), 0};
    // The argument order differs: the cascade function takes invert and the sample rate before the
    // frequency, while design() puts them last so that they can be defaulted.
    d.count = designBiquadCascade(d.rows, type, invert, sampleRate, frequency, gainDb, q, order);
    return d;
}

double omegaOf(double hz, double sampleRate = kRate)
{
    // Radians per sample: 12000 Hz at 48 kHz gives π/2, and Nyquist gives π.
    return 2.0 * std::numbers::pi * hz / sampleRate;
}

// ---------------------------------------------------------------- names

struct NameCase
{
    // A std::string and not a char pointer, because one case holds a NUL character inside the
    // name.
    std::string name;
    QVLFilterType type;
};

TEST(FilterTypeNames, MapExactNamesAndEverythingElseToPassthrough)
{
    // The types are written as numbers, so renumbering a constant fails here even if the names
    // still agree. The last case is six characters long, "gain", a NUL and "x"; a comparison that
    // stopped at the NUL would take it for gain and return 9 instead of 13.
    std::vector<NameCase> const cases = {
        {"lpbutterworth", 0},  {"hpbutterworth", 1}, {"lplinkwitzriley", 2},    {"hplinkwitzriley", 3},
        {"lowshelf", 4},       {"highshelf", 5},     {"peaking", 6},            {"bandpass", 7},
        {"allpassfirstorder", 8}, {"gain", 9},       {"rbjlowpass", 10},        {"rbjhighpass", 11},
        {"notch", 12},         {"passthrough", 13},  {"LowShelf", 13},          {"lowshel", 13},
        {"", 13},              {"peaking ", 13},     {std::string("gain\0x", 6), 13},
    };
    for (auto const& c : cases)
        EXPECT_EQ(filterTypeFromName(c.name), c.type) << '"' << c.name << '"';
}

// ---------------------------------------------------------------- rows

struct RowCase
{
    char const* label;
    QVLFilterType type;
    double frequency;
    double gainDb;
    double q;
    double order;
    bool invert;
    // Each row is b0, b1, b2, a0, a1, a2, not yet divided by a0. The number of rows is also the
    // expected count, so an empty list means that nothing is designed.
    QVLDesignRows expected;
};

// Damping of the order-2 Butterworth pole pair. With K = 1 a second-order row has a0 = 2 + damping
// and a2 = 2 − damping.
constexpr double kS2 = std::numbers::sqrt2;

// The 3 dB rows scale the damping by exactly 1/√2: √2 becomes 1 at order 2, and 1 becomes √2/2 at
// order 3. 10^(−3/20) ≈ 0.7079 would miss the 1e-12 tolerance. Peaking at 12 dB has A = 10^(12/40)
// ≈ 1.9953 and alpha 0.5, so b0 = 1 + 0.5·A ≈ 1.9976 and a0 = 1 + 0.5/A ≈ 1.2506. The all-pass
// holds 4/π ± 1, where 4/π = 2·48000/(2π·12000); a tan-warped corner would give 2 and 0. Inversion
// negates the numerator of the first row alone, since negating two rows would cancel out.
std::vector<RowCase> const kRowCases = {
    {"lpbutterworth 2", lpButterworth, kQuarter, 0, 0, 2, false, {{1, 2, 1, 2 + kS2, 0, 2 - kS2}}},
    {"hpbutterworth 2", hpButterworth, kQuarter, 0, 0, 2, false, {{1, -2, 1, 2 + kS2, 0, 2 - kS2}}},
    {"lpbutterworth 1", lpButterworth, kQuarter, 0, 0, 1, false, {{0.5, 0.5, 0, 1, 0, 0}}},
    {"hpbutterworth 1", hpButterworth, kQuarter, 0, 0, 1, false, {{0.5, -0.5, 0, 1, 0, 0}}},
    {"lpbutterworth 3", lpButterworth, kQuarter, 0, 0, 3, false, {{1, 2, 1, 3, 0, 1}, {0.5, 0.5, 0, 1, 0, 0}}},
    {"lpbutterworth 4.9 is order 4", lpButterworth, kQuarter, 0, 0, 4.9, false,
     {{1, 2, 1, 2.7653668647301797, 0, 1.2346331352698203}, {1, 2, 1, 3.8477590650225735, 0, 0.1522409349774265}}},
    {"lpbutterworth 0", lpButterworth, kQuarter, 0, 0, 0, false, {}},
    {"lpbutterworth 2, 3 dB resonance", lpButterworth, kQuarter, 3, 0, 2, false, {{1, 2, 1, 3, 0, 1}}},
    {"lpbutterworth 3, 3 dB resonance", lpButterworth, kQuarter, 3, 0, 3, false,
     {{1, 2, 1, 2 + kS2 / 2, 0, 2 - kS2 / 2}, {0.5, 0.5, 0, 1, 0, 0}}},
    {"lplinkwitzriley 2", lpLinkwitzRiley, kQuarter, 6, 3, 2, false, {{0.5, 1, 0.5, 2, 0, 0}}},
    {"hplinkwitzriley 2", hpLinkwitzRiley, kQuarter, 6, 3, 2, false, {{0.5, -1, 0.5, 2, 0, 0}}},
    {"lplinkwitzriley 4", lpLinkwitzRiley, kQuarter, 0, 0, 4, false,
     {{1, 2, 1, 2 + kS2, 0, 2 - kS2}, {1, 2, 1, 2 + kS2, 0, 2 - kS2}}},
    {"hplinkwitzriley 6", hpLinkwitzRiley, kQuarter, 0, 0, 6, false,
     {{1, -2, 1, 3, 0, 1}, {0.5, -0.5, 0, 1, 0, 0}, {1, -2, 1, 3, 0, 1}, {0.5, -0.5, 0, 1, 0, 0}}},
    {"lowshelf 0 dB", lowShelf, 1000, 0, 0.3, 0, false, {{1, 0, 0, 1, 0, 0}}},
    {"highshelf 0 dB", highShelf, 1000, 0, 7, 0, false, {{1, 0, 0, 1, 0, 0}}},
    {"peaking 0 dB", peaking, kQuarter, 0, 1, 0, false, {{1.5, 0, 0.5, 1.5, 0, 0.5}}},
    {"peaking 12 dB", peaking, kQuarter, 12, 1, 0, false,
     {{1.9976311574844399, 0, 0.0023688425155602433, 1.2505936168136362, 0, 0.7494063831863638}}},
    {"bandpass 0 dB", bandPass, kQuarter, 0, 1, 0, false, {{0.5, 0, -0.5, 1.5, 0, 0.5}}},
    {"bandpass 6 dB", bandPass, kQuarter, 6.020599913279624, 1, 0, false, {{1, 0, -1, 1.5, 0, 0.5}}},
    {"allpassfirstorder", allPassFirstOrder, kQuarter, 0, 0, 0, false,
     {{0.27323954473516276, -2.273239544735163, 0, 2.273239544735163, -0.27323954473516276, 0}}},
    {"gain -6 dB", gain, 0, -6.020599913279624, 0, 0, false, {{0.5, 0, 0, 1, 0, 0}}},
    {"rbjlowpass", rbjLowPass, kQuarter, 0, 0.5, 0, false, {{0.5, 1, 0.5, 2, 0, 0}}},
    {"rbjhighpass", rbjHighPass, kQuarter, 0, 0.5, 0, false, {{0.5, -1, 0.5, 2, 0, 0}}},
    {"notch", notch, kQuarter, 0, 1, 0, false, {{1, 0, 1, 1.5, 0, 0.5}}},
    {"passthrough", passthrough, kQuarter, 6, 1, 2, false, {}},
    {"type 14", 14, kQuarter, 6, 1, 2, false, {}},
    {"largest type number", 0xFFFFFFFFu, kQuarter, 6, 1, 2, false, {}},
    {"hpbutterworth 3 inverted", hpButterworth, kQuarter, 0, 0, 3, true,
     {{-1, 2, -1, 3, 0, 1}, {0.5, -0.5, 0, 1, 0, 0}}},
    {"lplinkwitzriley 4 inverted: the inner rows are not", lpLinkwitzRiley, kQuarter, 0, 0, 4, true,
     {{-1, -2, -1, 2 + kS2, 0, 2 - kS2}, {1, 2, 1, 2 + kS2, 0, 2 - kS2}}},
    {"gain inverted", gain, 0, 0, 0, 0, true, {{-1, -0.0, -0.0, 1, 0, 0}}},
    {"passthrough inverted", passthrough, kQuarter, 0, 0, 0, true, {}},
};

TEST(BiquadDesign, RowsOfEveryShape)
{
    for (auto const& c : kRowCases)
    {
        SCOPED_TRACE(c.label);
        Design const d = design(c.type, c.frequency, c.gainDb, c.q, c.order, c.invert);
        // Must be fatal: the loop below indexes the expected rows by the designed count.
        ASSERT_EQ(d.count, c.expected.size());
        for (uint32_t r = 0; r < d.count; ++r)
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(d.rows[r][i], c.expected[r][i], 1e-12) << "row " << r << " coefficient " << i;
        for (size_t r = d.count; r < d.rows.size(); ++r)
            EXPECT_EQ(d.rows[r], kSentinel) << "row " << r << " written beyond the count";
    }
}

TEST(BiquadDesign, LinkwitzRileyOfOrderTwoIsTheRbjPassWithQHalf)
{
    // 23900 Hz lies above the limit that other types obey, so equality there also shows that both
    // designs leave the frequency unlimited. The gain of −4 and q of 3 passed to the
    // Linkwitz-Riley designs must have no effect.
    for (double hz : {50.0, 1000.0, 23900.0})
    {
        Design const lp = design(lpLinkwitzRiley, hz, -4, 3, 2);
        Design const hp = design(hpLinkwitzRiley, hz, -4, 3, 2);
        EXPECT_EQ(lp.rows[0], design(rbjLowPass, hz, 0, 0.5, 0).rows[0]) << hz;
        EXPECT_EQ(hp.rows[0], design(rbjHighPass, hz, 0, 0.5, 0).rows[0]) << hz;
    }
}

struct LimitCase
{
    char const* label;
    QVLFilterType type;
    double order;
    // True if a frequency above the limit must give the same rows as the limit itself. For
    // Linkwitz-Riley this depends on the order: 4 is limited, 2 is not.
    bool limited;
};

// 0.99 × Nyquist is 23760 Hz at 48 kHz; 23900 Hz lies above it, below Nyquist.
TEST(BiquadDesign, FrequencyLimitAppliesToTheLimitedTypesOnly)
{
    std::vector<LimitCase> const cases = {
        {"lpbutterworth", lpButterworth, 2, true},    {"hpbutterworth", hpButterworth, 3, true},
        {"lplinkwitzriley 4", lpLinkwitzRiley, 4, true}, {"hplinkwitzriley 4", hpLinkwitzRiley, 4, true},
        {"lowshelf", lowShelf, 0, true},              {"highshelf", highShelf, 0, true},
        {"peaking", peaking, 0, true},                {"lplinkwitzriley 2", lpLinkwitzRiley, 2, false},
        {"hplinkwitzriley 2", hpLinkwitzRiley, 2, false}, {"bandpass", bandPass, 0, false},
        {"allpassfirstorder", allPassFirstOrder, 0, false}, {"rbjlowpass", rbjLowPass, 0, false},
        {"rbjhighpass", rbjHighPass, 0, false},       {"notch", notch, 0, false},
    };
    double const limit = 0.5 * kRate * 0.99;
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The gain is 6 dB because a shelf at 0 dB collapses to the row 1, 0, 0, 1, 0, 0 at any
        // frequency, which would make the comparison pass without testing the limit.
        Design const atLimit = design(c.type, limit, 6, 0.7, c.order);
        Design const above = design(c.type, 23900.0, 6, 0.7, c.order);
        ASSERT_EQ(atLimit.count, above.count);
        // One differing row is enough to count as unlimited. A design with no rows would stay
        // "same", so the table holds only types that produce rows depending on frequency.
        bool same = true;
        for (uint32_t r = 0; r < atLimit.count; ++r)
            same = same && atLimit.rows[r] == above.rows[r];
        EXPECT_EQ(same, c.limited);
        if (c.limited)
        {
            // The exact comparison also rules out NaN coefficients, since NaN is unequal even to
            // itself.
            Design const nan = design(c.type, kNaN, 6, 0.7, c.order);
            for (uint32_t r = 0; r < atLimit.count; ++r)
                EXPECT_EQ(nan.rows[r], atLimit.rows[r]) << "a NaN frequency designs at the limit";
        }
    }
}

// ---------------------------------------------------------------- magnitudes

struct PointCase
{
    char const* label;
    QVLFilterType type;
    double frequency;
    double gainDb;
    double q;
    double order;
    // Where the response is measured, as opposed to frequency, where the filter is designed.
    double atHz;
    double expectedDb;
};

TEST(BiquadDesign, MagnitudesAtCharacteristicPoints)
{
    double const nyquist = kRate / 2.0;
    // Shelves are measured at 0 Hz and Nyquist because only there do they reach exactly their full
    // gain or exactly 0 dB; near the corner they are in between. For the rbj passes q is the
    // linear magnitude at the corner, so q = 2 gives about 6.02 dB.
    std::vector<PointCase> const cases = {
        {"lowshelf at 0 Hz", lowShelf, 1000, 6, 1, 0, 0, 6},
        {"lowshelf at Nyquist", lowShelf, 1000, 6, 1, 0, nyquist, 0},
        {"highshelf at 0 Hz", highShelf, 3000, -9, 0.5, 0, 0, 0},
        {"highshelf at Nyquist", highShelf, 3000, -9, 0.5, 0, nyquist, -9},
        {"peaking at its centre", peaking, 1000, -9, 2, 0, 1000, -9},
        {"bandpass 0 dB at its centre", bandPass, 2000, 0, 3, 0, 2000, 0},
        {"bandpass 6 dB at its centre", bandPass, 2000, 6, 3, 0, 2000, 6},
        {"rbjlowpass at its corner is q", rbjLowPass, 1000, 0, 2, 0, 1000, toDb(2)},
        {"rbjhighpass at its corner is q", rbjHighPass, 1000, 0, 2, 0, 1000, toDb(2)},
        {"lpbutterworth at 0 Hz", lpButterworth, 500, 0, 0, 5, 0, 0},
        {"hpbutterworth at Nyquist", hpButterworth, 500, 0, 0, 3, nyquist, 0},
        {"allpassfirstorder", allPassFirstOrder, 700, 0, 0, 0, 5000, 0},
        {"gain", gain, 0, -3.5, 0, 0, 1234, -3.5},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.label);
        Design const d = design(c.type, c.frequency, c.gainDb, c.q, c.order);
        EXPECT_NEAR(toDb(std::abs(rowsResponse(d.rows, d.count, omegaOf(c.atHz)))), c.expectedDb, 1e-9);
    }
}

TEST(BiquadDesign, NotchNullsItsCentre)
{
    Design const d = design(notch, 1000, 0, 4, 0);
    // Compared as a linear magnitude: the response at the centre is zero up to rounding, and its
    // level in dB would run towards minus infinity.
    EXPECT_LT(std::abs(rowsResponse(d.rows, d.count, omegaOf(1000))), 1e-12);
}

TEST(BiquadDesign, FirstOrderAllPassTurnsFromHalfATurnAtZeroToNoneAtNyquist)
{
    // The magnitude is 1 throughout, so only the sign of the response shows the turn. With the
    // all-pass row of kRowCases, 0 Hz gives (0.273 − 2.273) / (2.273 − 0.273) = −1, and Nyquist,
    // where z = −1, gives 2.546 / 2.546 = 1.
    Design const d = design(allPassFirstOrder, 700, 0, 0, 0);
    Complex const atZero = rowsResponse(d.rows, d.count, 0.0);
    Complex const atNyquist = rowsResponse(d.rows, d.count, std::numbers::pi);
    EXPECT_NEAR(atZero.real(), -1.0, 1e-12);
    EXPECT_NEAR(atZero.imag(), 0.0, 1e-12);
    EXPECT_NEAR(atNyquist.real(), 1.0, 1e-12);
    EXPECT_NEAR(atNyquist.imag(), 0.0, 1e-12);
}

// A shelf slope beyond the largest real one designs like that largest one.
TEST(BiquadDesign, ShelfSlopeIsBoundedWhereTheSquareRootTurnsComplex)
{
    for (QVLFilterType type : {lowShelf, highShelf})
    {
        double const a = std::pow(10.0, 12.0 / 40.0);
        // The slope at which the radicand (A + 1/A)(1/S − 1) + 2 reaches zero. For 12 dB, A ≈
        // 1.995 and the slope is about 5.03; at 1e6 the radicand would be about −0.5 and its root
        // NaN. The formula needs a non-zero gain, as A = 1 divides by zero.
        double const steepest = (a * a + 1.0) / ((a - 1.0) * (a - 1.0));
        Design const bounded = design(type, 2000, 12, steepest, 0);
        Design const beyond = design(type, 2000, 12, 1e6, 0);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_TRUE(std::isfinite(beyond.rows[0][i]));
            EXPECT_NEAR(beyond.rows[0][i], bounded.rows[0][i], 1e-12);
        }
    }
}

/** |H|² of the analogue Butterworth mapped by the bilinear transform. */
double butterworthMagnitude(bool highPass, int order, double cornerHz, double omega)
{
    // Both frequencies go through the same tangent, so the ratio is exactly 1 at the corner. Omega
    // is expected strictly between 0 and π, which the caller's k from 1 to 63 ensures.
    double ratio = std::tan(omega / 2.0) / std::tan(omegaOf(cornerHz) / 2.0);
    if (highPass)
        ratio = 1.0 / ratio;
    // The square root makes this the magnitude and not its square: at the corner it is 1/√2, about
    // −3.01 dB, for every order.
    return 1.0 / std::sqrt(1.0 + std::pow(ratio, 2.0 * order));
}

TEST(BiquadDesign, ButterworthMatchesTheBilinearButterworthMagnitude)
{
    for (bool highPass : {false, true})
        for (int order = 1; order <= 6; ++order)
            for (double corner : {100.0, 3000.0, 20000.0})
            {
                SCOPED_TRACE(::testing::Message() << (highPass ? "hp" : "lp") << " order " << order << " at " << corner);
                Design const d = design(highPass ? hpButterworth : lpButterworth, corner, 0, 0, order);
                // One row per pole pair plus a first-order row for an odd order: order 5 gives (5
                // + 1) / 2 = 3 rows.
                ASSERT_EQ(d.count, static_cast<uint32_t>((order + 1) / 2));
                for (int k = 1; k < 64; ++k)
                {
                    double const omega = std::numbers::pi * k / 64.0;
                    double const expected = butterworthMagnitude(highPass, order, corner, omega);
                    // Deep in the stop band the response is a tiny remainder of nearly cancelling
                    // terms, and rounding would exceed the 1e-6 dB tolerance. The order-6
                    // high-pass at 20 kHz is at about −262 dB for k = 1.
                    if (toDb(expected) < -200.0)
                        continue;
                    EXPECT_NEAR(toDb(std::abs(rowsResponse(d.rows, d.count, omega))), toDb(expected), 1e-6)
                        << "at " << omega;
                }
            }
}

// A positive gain lowers the damping of every pole pair: the order-4 low-pass
// then rises above 0 dB below its corner.
TEST(BiquadDesign, ButterworthGainRaisesTheResonance)
{
    Design const flat = design(lpButterworth, 1000, 0, 0, 4);
    Design const resonant = design(lpButterworth, 1000, 6, 0, 4);
    Design const damped = design(lpButterworth, 1000, -6, 0, 4);
    double peak = 0.0, flatPeak = 0.0, dampedPeak = 0.0;
    // Starts above 0 Hz because the damping cancels out there (the 3 dB row gives 4/4 = 1): the
    // damped and flat peaks would tie at 1 and the strict comparison below could fail.
    for (double hz = 100; hz < 1000; hz += 10)
    {
        peak = std::max(peak, std::abs(rowsResponse(resonant.rows, resonant.count, omegaOf(hz))));
        flatPeak = std::max(flatPeak, std::abs(rowsResponse(flat.rows, flat.count, omegaOf(hz))));
        dampedPeak = std::max(dampedPeak, std::abs(rowsResponse(damped.rows, damped.count, omegaOf(hz))));
    }
    EXPECT_GT(toDb(peak), 3.0);
    // A flat Butterworth falls steadily from 1, so the margin covers rounding alone.
    EXPECT_LE(flatPeak, 1.0 + 1e-12);
    EXPECT_LT(dampedPeak, flatPeak);
}

// Linkwitz-Riley low- and high-pass of orders 4 and 8 sum to an all-pass.
TEST(BiquadDesign, LinkwitzRileyPairsSumToFlatMagnitude)
{
    // Orders 2 and 6 would not do: their two halves are in opposite phase and cancel at the
    // crossover. With a crossover at a quarter of the rate, order 2 gives −j/2 + j/2 = 0 there,
    // while order 4 gives −0.5 − 0.5 = −1, of magnitude 1.
    for (double order : {4.0, 8.0})
    {
        // Exactly enough for order 8, which is an order-4 Butterworth of two rows used twice.
        QVLDesignRows lpRows(4), hpRows(4);
        uint32_t const lp = designBiquadCascade(lpRows, lpLinkwitzRiley, false, kRate, 1500, 0, 0, order);
        uint32_t const hp = designBiquadCascade(hpRows, hpLinkwitzRiley, false, kRate, 1500, 0, 0, order);
        ASSERT_EQ(lp, order / 2);
        for (int k = 0; k <= 64; ++k)
        {
            double const omega = std::numbers::pi * k / 64.0;
            // The complex responses are added before taking the magnitude, because the phase
            // between the two halves decides whether they sum flat.
            Complex const sum = rowsResponse(lpRows, lp, omega) + rowsResponse(hpRows, hp, omega);
            EXPECT_NEAR(std::abs(sum), 1.0, 1e-9) << "order " << order << " at " << omega;
        }
    }
}

TEST(BiquadDesign, NormalisedRowsDivideByA0)
{
    QVLDesignRows const rows = {{2, 4, 6, 2, -1, 0.5}, {1, 2, 3, 4, 5, 6}};
    // Five values per row, b0, b1, b2, a1, a2, so row r starts at 5·r; a0 becomes 1 and is not
    // stored. The signs of a1 and a2 are kept.
    double sections[10] = {};
    normaliseDesignRows(rows, 2, sections);
    // The a0 values, 2 and 4, are powers of two, so the divisions are exact and can be compared
    // without a tolerance.
    double const expected[10] = {1, 2, 3, -0.5, 0.25, 0.25, 0.5, 0.75, 1.25, 1.5};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sections[i], expected[i]) << i;
}

// ---------------------------------------------------------------- checked lookup

TEST(CheckedLookup, FindsPresentKeysAndThrowsTheMapText)
{
    std::map<int, std::string> table = {{1, "one"}, {3, "three"}};
    // Assigning through the result shows that the non-const lookup returns a reference into the
    // map and not a copy.
    checkedAt(table, 3) = "drei";
    EXPECT_EQ(table.at(3), "drei");

    std::map<int, std::string> const& constTable = table;
    EXPECT_EQ(checkedAt(constTable, 1), "one");
    // Key 2 falls between two present keys, where a search for the nearest following key would
    // find 3; 0 and −1 lie before the first.
    for (int missing : {0, 2, -1})
    {
        try
        {
            checkedAt(constTable, missing);
            // Without this a lookup that returned normally would let the test pass, since the text
            // is checked only in the handler.
            ADD_FAILURE() << "no exception for key " << missing;
        }
        catch (std::out_of_range const& e)
        {
            // The whole text is compared, including the two spaces after the colon.
            EXPECT_STREQ(e.what(), "map::at:  key not found");
        }
    }
    EXPECT_EQ(table.size(), 2u) << "a failed lookup inserts nothing";
}

} // namespace

} // namespace biquad_design_test
