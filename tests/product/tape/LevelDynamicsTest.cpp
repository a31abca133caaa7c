// The level dynamics with a frozen walk: untouched at depth 0, the static
// curve (expansion below the threshold, cubic knee, −12 dB ceiling, at most
// 15 dB of reduction) at depth 1, and allocation-free processing. Then, with
// the walk moving, sample by sample against a plain restatement of the whole
// path: detector, walk, curve, make-up, level-dependent smoothing, gain
// filter and depth, on a step and on sines at several levels.

#include "product/tape/LevelDynamics.h"

#include "tests/product/tape/TapeKernelFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"
#include "vector/QVLMathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace level_dynamics_test {

namespace
{

using QVL0047AnalogTape::LevelDynamics;

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

/** Samples alternating ±amplitude: constant magnitude, passed at full level by the 160 Hz detector high-pass. */
void fillAlternating(QVLAudioBuffer<double>& buffer, double amplitude)
{
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        for (uint32_t i = 0; i < kBlock; ++i)
            buffer.channels[c][i] = (i % 2 == 0) ? amplitude : -amplitude;
}

double peakDb(QVLAudioBuffer<double> const& buffer, uint32_t channel)
{
    return measures::toDb(measures::peakMagnitude(std::span<double const>(buffer.channels[channel], kBlock)));
}

/** Runs one second of a constant-magnitude signal and returns the output level of the last block. */
double settledOutputDb(LevelDynamics& dynamics, double inputDb)
{
    QVLAudioBuffer<double> buffer(2, kBlock);
    for (int block = 0; block < 200; ++block)
    {
        fillAlternating(buffer, std::pow(10.0, inputDb / 20.0));
        dynamics.process(buffer, kBlock);
    }
    EXPECT_NEAR(peakDb(buffer, 0), peakDb(buffer, 1), 1e-12);
    return peakDb(buffer, 0);
}

TEST(LevelDynamics, DepthZeroLeavesTheSignalUntouched)
{
    LevelDynamics dynamics(kRate, kBlock, 2);
    dynamics.base = 0.5;
    QVLAudioBuffer<double> buffer(2, kBlock);
    for (int block = 0; block < 10; ++block)
    {
        fillAlternating(buffer, 0.3);
        dynamics.process(buffer, kBlock);
        for (uint32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ(buffer.channels[1][i], (i % 2 == 0) ? 0.3 : -0.3);
    }
    EXPECT_FALSE(dynamics.active);
}

struct CurveCase
{
    double base;
    double inputDb;
    double outputDb;
};

class LevelDynamicsCurve : public ::testing::TestWithParam<CurveCase>
{
};

// Expected levels from the curve: expansion with slope L³ + 1.2 below
// T = 15·L − 40, a cubic knee up to the −12 dB ceiling, reduction capped at
// 15 dB; the make-up at −20 dB is 0 for every base.
TEST_P(LevelDynamicsCurve, SettlesOnTheStaticCurve)
{
    CurveCase const c = GetParam();
    LevelDynamics dynamics(kRate, kBlock, 2);
    dynamics.base = c.base;
    dynamics.span = 0.0;
    dynamics.depth.setTarget(1.0, 0.25);
    EXPECT_NEAR(settledOutputDb(dynamics, c.inputDb), c.outputDb, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelDynamicsCurve,
    ::testing::Values(CurveCase{0.0, -70.0, -76.0}, CurveCase{0.0, -45.0, -46.0}, CurveCase{0.0, -30.0, -26.8776},
                      CurveCase{0.0, -20.0, -15.5918}, CurveCase{0.0, -6.0, -12.0}, CurveCase{0.0, 0.0, -12.0},
                      CurveCase{0.0, 12.0, -3.0}, CurveCase{0.35, -70.0, -78.5613}, CurveCase{0.35, -30.0, -28.4931},
                      CurveCase{0.35, -20.0, -16.1941}, CurveCase{1.0, -70.0, -85.0}, CurveCase{1.0, -45.0, -60.0},
                      CurveCase{1.0, -30.0, -36.0}, CurveCase{1.0, -20.0, -16.5444}, CurveCase{1.0, 0.0, -12.0}));

TEST(LevelDynamics, ReturningToDepthZeroPassesTheSignalAgain)
{
    LevelDynamics dynamics(kRate, kBlock, 2);
    dynamics.base = 1.0;
    dynamics.depth.setTarget(1.0, 0.25);
    EXPECT_NEAR(settledOutputDb(dynamics, -30.0), -36.0, 0.02);
    dynamics.depth.setTarget(0.0, 0.25);
    EXPECT_NEAR(settledOutputDb(dynamics, -30.0), -30.0, 1e-9);
    EXPECT_FALSE(dynamics.active);
}

TEST(LevelDynamics, ProcessingWithAMovingWalkAllocatesNothing)
{
    LevelDynamics dynamics(kRate, kBlock, 2);
    dynamics.base = 0.2;
    dynamics.span = 0.8;
    dynamics.depth.setTarget(1.0, 0.25);
    QVLAudioBuffer<double> buffer(2, kBlock);
    fillAlternating(buffer, 0.1);
    AllocationCounter::Scope scope;
    for (int block = 0; block < 20; ++block)
        dynamics.process(buffer, kBlock);
    EXPECT_EQ(scope.allocations(), 0);
}

TEST(LevelDynamics, TheSameSeedGivesTheSameWalk)
{
    auto run = [](LevelDynamics& dynamics) {
        dynamics.reseed(1234);
        dynamics.base = 0.1;
        dynamics.span = 0.9;
        QVLAudioBuffer<double> buffer(1, kBlock);
        std::vector<double> walk;
        for (int block = 0; block < 20; ++block)
        {
            fillAlternating(buffer, 0.1);
            dynamics.process(buffer, kBlock);
            walk.push_back(dynamics.walkPosition);
        }
        return walk;
    };
    LevelDynamics first(kRate, kBlock, 1);
    LevelDynamics second(kRate, kBlock, 1);
    first.depth.setTarget(1.0, 0.25);
    second.depth.setTarget(1.0, 0.25);
    auto const a = run(first);
    EXPECT_EQ(a, run(second));
    EXPECT_NE(a.front(), a.back());
}

/** The level dynamics restated in double precision: one walk shared by the channels, a gain state per channel. */
class DynamicsReference
{
public:
    DynamicsReference(double base, double span, double depth, uint32_t seed, uint32_t channels)
        : base(base), span(span), depth(depth), random(seed), state(channels, 0.0),
          detector(kBlock, kRate, channels, {QVLFilterSpec{160.0, 0.0, 0.0, 1.0, QVLFilterTypes::hpButterworth, false}}),
          smoother(kBlock, kRate, channels, {QVLFilterSpec{1000.0, 0.0, 0.0, 2.0, QVLFilterTypes::lpButterworth, false}})
    {
    }

    /** The static curve at threshold base L; knee is set to the position between threshold and ceiling. */
    static double curve(double level, double L, double& knee)
    {
        double const a = L * L * L + 1.2;
        double const T = 15.0 * L - 40.0;
        if (level < T)
        {
            knee = 0.0;
            return T + a * (level - T);
        }
        if (level >= -12.0)
        {
            knee = 1.0;
            return -12.0;
        }
        double const g = (level - T) / (-12.0 - T);
        double const bc = 1.0 - 2.0 * a;
        double const bd = (1.0 - bc) / 2.0;
        double const be = (-3.0 - bc) / 2.0;
        knee = g;
        return ((be * g + (bc + 2.0)) * g + bd) * g * (-12.0 - T) + T;
    }

    void process(QVLAudioBuffer<double>& x, uint32_t n)
    {
        uint32_t const channels = x.numChannels;
        std::vector<std::vector<double>> level(channels, std::vector<double>(n));
        for (uint32_t c = 0; c < channels; ++c)
        {
            std::copy_n(x.channels[c], n, level[c].begin());
            detector.process(level[c].data(), c, n);
            for (double& v : level[c])
                v = 20.0 * std::log10(std::max(std::fabs(v), 1.0000000000000012e-6));
        }
        std::vector<std::vector<double>> gain(channels, std::vector<double>(n));
        for (uint32_t i = 0; i < n; ++i)
        {
            walk = std::clamp(walk + random.uniform(-100.0 / kRate, 100.0 / kRate), 0.0, 1.0);
            double const L = std::clamp(walk * span, 0.0, 1.0) + base;
            double unused = 0.0;
            double const makeup = std::clamp(-20.0 - curve(-20.0, L, unused), 0.0, 12.0);
            for (uint32_t c = 0; c < channels; ++c)
            {
                double knee = 0.0;
                double const db = std::max(curve(level[c][i], L, knee) - level[c][i], -15.0) + 0.5 * makeup;
                double const target = std::pow(10.0, db / 20.0);
                double const tau = state[c] < target ? 0.049 * knee + 0.001 : 0.015 - 0.011 * knee;
                state[c] = target + (state[c] - target) * std::exp(-3.912023005428145 / (tau * kRate));
                gain[c][i] = state[c] - 1.0;
            }
        }
        for (uint32_t c = 0; c < channels; ++c)
        {
            smoother.process(gain[c].data(), c, n);
            for (uint32_t i = 0; i < n; ++i)
                x.channels[c][i] *= 1.0 + depth * gain[c][i];
        }
    }

private:
    double base, span, depth;
    QVLRandom random;
    double walk = 0.0;
    std::vector<double> state;
    tapetest::ReferenceCascade detector, smoother;
};

struct DynamicsCase
{
    const char* name;
    double base;
    double span;
    double depth;
};

void PrintTo(DynamicsCase const& c, std::ostream* os)
{
    *os << c.name;
}

/** A step from silence to −6 dBFS and down to −26 dBFS, then 1 kHz sines at −50, −30, −15, −3 and +6 dBFS. */
std::vector<double> dynamicsProbe()
{
    std::vector<double> s(2400, 0.0);
    s.insert(s.end(), 4800, 0.5);
    s.insert(s.end(), 4800, 0.05);
    for (double db : {-50.0, -30.0, -15.0, -3.0, 6.0})
        for (int i = 0; i < 4800; ++i)
            s.push_back(std::pow(10.0, db / 20.0) * std::sin(2.0 * QVLMath::kPi * 1000.0 * i / kRate));
    return s;
}

class LevelDynamicsReference : public ::testing::TestWithParam<DynamicsCase>
{
};

TEST_P(LevelDynamicsReference, FollowsTheRestatedPathSampleBySample)
{
    DynamicsCase const c = GetParam();
    constexpr uint32_t seed = 2024;
    LevelDynamics dynamics(kRate, kBlock, 2);
    dynamics.reseed(seed);
    dynamics.base = c.base;
    dynamics.span = c.span;
    dynamics.depth.jumpTo(c.depth);
    DynamicsReference reference(c.base, c.span, c.depth, seed, 2);

    std::vector<double> const probe = dynamicsProbe();
    QVLAudioBuffer<double> buffer(2, kBlock);
    QVLAudioBuffer<double> expected(2, kBlock);
    tapetest::WorstDeviation deviation;
    for (size_t start = 0; start < probe.size(); start += kBlock)
    {
        auto const n = static_cast<uint32_t>(std::min<size_t>(kBlock, probe.size() - start));
        for (uint32_t i = 0; i < n; ++i)
        {
            buffer.channels[0][i] = expected.channels[0][i] = probe[start + i];
            buffer.channels[1][i] = expected.channels[1][i] = -0.25 * probe[start + i];
        }
        dynamics.process(buffer, n);
        reference.process(expected, n);
        for (uint32_t ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < n; ++i)
                deviation.note(buffer.channels[ch][i], expected.channels[ch][i], start + i);
    }
    // Both paths are double precision through the same filter designs; they
    // differ by how logarithms and powers round (a few units in the last
    // place of a gain near 1), far below 1e-12 on a signal of at most 2.
    EXPECT_LT(deviation.worst, 1e-12) << "at sample " << deviation.worstAt;
}

INSTANTIATE_TEST_SUITE_P(Settings, LevelDynamicsReference,
                         // The three machines' settings, where the threshold stays below −20 dB and the
                         // make-up is 0, and a threshold base above 1 that raises the threshold past
                         // −20 dB, where half of the make-up is added back.
                         ::testing::Values(DynamicsCase{"FerricHi", 0.15, 0.1, 0.4},
                                           DynamicsCase{"FerricLo", 0.3, 0.15, 0.6},
                                           DynamicsCase{"Toy", 0.2, 0.8, 1.0},
                                           DynamicsCase{"ThresholdAboveMinusTwenty", 1.2, 0.5, 1.0}),
                         [](::testing::TestParamInfo<DynamicsCase> const& info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace level_dynamics_test
