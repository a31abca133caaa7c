// The sound-defining core of the tube voicings against a plain double-precision
// restatement written independently of the product code: the shaping curves
// (the cubic rule of curves 5 to 8 and the telling points of the measured
// curves), the level-dependent gains (envelope, dB lookup, gain) per voicing,
// and, through the whole stage, the bias offset and the DC it is compensated by.
// The stage's gains and curves run in double precision, so the comparisons are
// tight; where the expected values are given to a few digits only, the
// tolerance says so.

#include "product/tube/TubeCurves.h"
#include "product/tube/TubeDynamics.h"
#include "product/tube/TubeGainTables.h"
#include "product/tube/TubeVoicing.h"
#include "tests/product/tube/TubeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tube_core_reference_test {

namespace
{

using QVL0047AnalogTube::Dynamics;
using QVL0047AnalogTube::tubeVoicings;
using QVL0047AnalogTube::TubeMode;
using tubetest::curveAt;
using tubetest::ReferenceDynamics;

// ---- the reference ----------------------------------------------------------

/** a x^2 + b x^3 inside |x| <= 1, the end tangents beyond. */
double cubicCurve(double a, double b, double x)
{
    auto f = [&](double t) { return a * t * t + b * t * t * t; };
    auto slope = [&](double t) { return 2.0 * a * t + 3.0 * b * t * t; };
    if (x > 1.0)
        return f(1.0) + slope(1.0) * (x - 1.0);
    if (x < -1.0)
        return f(-1.0) + slope(-1.0) * (x + 1.0);
    return f(x);
}

// ---- the curves -------------------------------------------------------------

TEST(TubeCurveReference, CubicCurvesFollowTheirRuleAtEveryPoint)
{
    struct Cubic
    {
        int curve;
        double a;
        double b;
    };
    for (auto const& c : std::array<Cubic, 4>{{{5, 0.041787987529139, -0.014664464250884},
                                               {6, -0.0425003477332914, -0.0200093969726332},
                                               {7, 0.02, -0.00314610864856264},
                                               {8, -0.15, 0.0}}})
    {
        double const* table = tubeCurves[static_cast<std::size_t>(c.curve)];
        for (uint32_t i = 0; i < 8191; ++i)
        {
            double const x = (static_cast<double>(i) - 4095.0) / 1023.75;
            double const expected = cubicCurve(c.a, c.b, x);
            // Both sides evaluate the same polynomial in double; only the rounding may differ.
            ASSERT_NEAR(table[i], expected, 1e-15 * (1.0 + std::fabs(expected))) << "curve " << c.curve << " x " << x;
        }
    }
    EXPECT_NEAR(curveAt(tubeCurves[8], 4.0), -1.05, 1e-14) << "curve 8 runs on along its tangent";
}

TEST(TubeCurveReference, MeasuredCurvesPassThroughTheirTellingPoints)
{
    std::array<double, 10> const xs{-4.0, -2.0, -1.0, -0.5, -0.25, 0.25, 0.5, 1.0, 2.0, 4.0};
    std::array<std::array<double, 10>, 5> const points{{
        {-0.0893306, -0.0435866, -0.0207473, -0.00939256, -0.00384087, 0.000402412, 0.0010114, 0.00226474, 0.00478984,
         0.00984937},
        {0.0174994, 0.00828679, 0.00371235, 0.00148634, 0.000479161, -0.000178533, -0.00131645, -0.00813059, -0.0359523,
         -0.11266},
        {1.91059, 0.885106, 0.372614, 0.124096, 0.0290202, -0.0684669, -0.220697, -0.545746, -1.23483, -2.85742},
        {2.13083, 0.99898, 0.435402, 0.159658, 0.0447524, -0.0771357, -0.195224, -0.432272, -0.906518, -1.85618},
        {2.75839, 1.07245, 0.365983, 0.110817, 0.0245569, -0.0520084, -0.137201, -0.308479, -0.651154, -1.3374},
    }};
    for (std::size_t c = 0; c < points.size(); ++c)
        for (std::size_t p = 0; p < xs.size(); ++p)
        {
            double const expected = points[c][p];
            // The expected values carry six significant digits.
            EXPECT_NEAR(curveAt(tubeCurves[c], xs[p]), expected, 6e-6 * std::fabs(expected) + 1e-12)
                << "curve " << c << " at x " << xs[p];
        }
}

// ---- the voicings' curves and level-dependent gains -------------------------

struct VoicingCase
{
    uint32_t voicing;
    int curveA;
    int curveB;  // -1: none
    int preTable; // -1: no level-dependent gains
    int postTable;
    int evenTable;
    double evenOffsetDb;
};

std::array<VoicingCase, 5> const kVoicings{{
    {0, 1, 6, 6, 7, 8, 0.0},
    {1, 0, 5, 3, 4, 5, 0.0},
    {3, 2, 7, 0, 1, 2, 6.0},
    {5, 2, 7, 0, 1, 2, 12.0},
    {7, 4, 8, -1, -1, -1, 0.0},
}};

std::vector<double> sine(double amplitude, double hz, double fs, std::size_t n)
{
    std::vector<double> x(n);
    for (std::size_t k = 0; k < n; ++k)
        x[k] = amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(k) / fs);
    return x;
}

std::vector<double> step(std::size_t at, std::size_t n)
{
    std::vector<double> x(n, 0.0);
    std::fill(x.begin() + static_cast<std::ptrdiff_t>(at), x.end(), 0.5);
    return x;
}

TEST(TubeCoreReference, VoicingsUseTheirCurves)
{
    for (auto const& v : kVoicings)
    {
        auto const& voicing = tubeVoicings[v.voicing];
        EXPECT_EQ(tubeCurves[static_cast<std::size_t>(voicing.curveA)], tubeCurves[static_cast<std::size_t>(v.curveA)])
            << "voicing " << v.voicing;
        EXPECT_EQ(voicing.curveB, v.curveB) << "voicing " << v.voicing;
    }
}

TEST(TubeCoreReference, LevelDependentGainsFollowTheEnvelopeThroughTheTables)
{
    double const fs = 48000.0;
    uint32_t const block = 512;
    struct Signal
    {
        char const* name;
        std::vector<double> x;
    };
    std::vector<Signal> const signals{
        {"silence", std::vector<double>(3 * block, 0.0)},
        {"sine -30 dB", sine(0.0316, 440.0, fs, 3 * block)},
        {"sine -6 dB", sine(0.5, 97.0, fs, 3 * block)},
        {"sine +12 dB", sine(4.0, 1000.0, fs, 3 * block)},
        {"step", step(700, 3 * block)},
    };

    for (auto const& v : kVoicings)
        for (auto const& s : signals)
        {
            Dynamics dynamics(block, 1, fs);
            dynamics.setVoicing(tubeVoicings[v.voicing]);
            ReferenceDynamics reference(fs);
            std::vector<double> const level = reference.follow(s.x);

            // Several blocks, so the envelope must carry its state from one to the next.
            for (uint32_t start = 0; start < s.x.size(); start += block)
            {
                dynamics.follow(s.x.data() + start, dynamics.channelLevel[0], block);
                dynamics.computeGains(0, block);
                for (uint32_t k = 0; k < block; ++k)
                {
                    double const l = level[start + k];
                    bool const tables = v.preTable >= 0;
                    double const pre = tables ? ReferenceDynamics::gain(v.preTable, 0.0, l) : 1.0;
                    double const post = tables ? ReferenceDynamics::gain(v.postTable, 0.0, l) : 1.0;
                    double const even = tables ? ReferenceDynamics::gain(v.evenTable, v.evenOffsetDb, l) : 1.0;
                    // Double on both sides; the block logarithm and exponential may differ from
                    // the library's by a few ulps, which a 1e-12 relative margin covers.
                    ASSERT_NEAR(dynamics.preGain.channels[0][k], pre, 1e-12 * pre)
                        << "voicing " << v.voicing << ", " << s.name << ", sample " << start + k;
                    ASSERT_NEAR(dynamics.postGain.channels[0][k], post, 1e-12 * post)
                        << "voicing " << v.voicing << ", " << s.name << ", sample " << start + k;
                    ASSERT_NEAR(dynamics.evenGain.channels[0][k], even, 1e-12 * even)
                        << "voicing " << v.voicing << ", " << s.name << ", sample " << start + k;
                }
            }
        }
}

// ---- the bias and its DC compensation, through the whole stage ------------

// The bias alone runs through the same arithmetic as the signal and is taken off
// again, so silence with any bias leaves the stage as silence: at every sample,
// while the bias fades in and after its compensation has been frozen.
TEST(TubeCoreReference, SilenceWithABiasStaysSilent)
{
    struct Case
    {
        TubeMode mode;
        float bias;
    };
    for (auto const& c : {Case{TubeMode::line5751Lo, 0.0f}, Case{TubeMode::line5751Med, 0.3f},
                          Case{TubeMode::power6L6Lo, 1.0f}, Case{TubeMode::power6L6Hi, 0.7f},
                          Case{TubeMode::powerEL34Lo, 0.0f}})
    {
        tubetest::TubeRig rig;
        rig.tube.setMode(c.mode);
        rig.tube.setBias(c.bias);
        rig.tube.setAmount(2.0f);
        auto const y = rig.run(std::vector<double>(static_cast<std::size_t>(0.8 * tubetest::kRate), 0.0));
        double peak = 0.0;
        for (double v : y)
            peak = std::max(peak, std::fabs(v));
        // The compensation is frozen once it moves less than 1e-6 per sample over a
        // block, so it may stand off by up to a block's worth of that; an uncompensated
        // bias leaves 1e-3 and more in every one of these cases.
        EXPECT_LT(peak, 1e-6 * tubetest::kBlock) << "voicing " << static_cast<int>(c.mode) << ", bias " << c.bias;
    }
}

} // namespace

} // namespace tube_core_reference_test
