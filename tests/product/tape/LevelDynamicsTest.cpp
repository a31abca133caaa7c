// The level dynamics with a frozen walk: untouched at depth 0, the static
// curve (expansion below the threshold, cubic knee, −12 dB ceiling, at most
// 15 dB of reduction) at depth 1, and allocation-free processing.

#include "product/tape/LevelDynamics.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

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

} // namespace

} // namespace level_dynamics_test
