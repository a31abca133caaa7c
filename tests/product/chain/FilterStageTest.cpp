// The filter stage: the tilt equaliser's measured magnitude against its
// computed curve, the symmetry and flatness of the tilt curve, the kernel
// length per rate, the ladder sections and trim on the output, and the
// allocation-free block path.

#include "tests/support/AllocationCounter.h"
#include "tests/product/chain/StageTestSupport.h"
#include "tests/support/SignalMeasures.h"

#include "product/chain/QVL0047FilterStage.h"
#include "product/chain/QVL0047ResponseEQ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace filter_stage_test {

namespace
{

using namespace stagetest;
using namespace measures;

// Engine rate of the tests that do not vary it; the HQ pass-through case runs the stage at twice
// this.
constexpr double kRate = 48000.0;

/** The sections as the product sets them with "Filter On/Off" off: no cut, no resonance. */
void setNeutralSections(QVL0047FilterStage& stage)
{
    // Both frequencies lie well inside the audible band, so it is the zero slopes that disable the
    // cuts. Tilt and trim are left alone: callers set the tilt themselves, and those that do not
    // call setTrim rely on its start value.
    stage.setHighCutFrequency(4000.0);
    stage.setLowCutFrequency(125.0);
    stage.setHighCutResonance(0.0);
    stage.setLowCutResonance(0.0);
    stage.setHighCutSlope(0.0);
    stage.setLowCutSlope(0.0);
}

// The parameter is the tilt in decibels.
class FilterStageTilt : public ::testing::TestWithParam<double>
{
};

TEST_P(FilterStageTilt, MeasuredMagnitudeIsTheTiltCurvePlusItsLoudnessTrim)
{
    double const tiltDb = GetParam();
    auto config = makeConfig(kRate, 256);
    QVL0047FilterStage stage(config, false);
    setNeutralSections(stage);
    stage.setTilt(tiltDb);

    auto const ir = impulseResponseAfter(24000, 16384, 2, 256,
                                         [&](QVLAudioBuffer<double>& b, uint32_t n) { stage.process(b, n); });

    // The expected curve on the equaliser's own grid, computed apart from the stage.
    QVL0047ResponseEQ reference(config, 4096, 1.0);
    // This member form fills reference.response and returns the loudness trim apart from it, which
    // is why the two are added in the comparison below.
    double const trim = reference.computeTilt(tiltDb);
    // 48000 / 4096 gives 11.71875 Hz between points. Probing at multiples of it hits the grid
    // exactly, so the expected curve needs no interpolation.
    double const binWidth = kRate / reference.kernelLength;
    // The outer loop walks octaves and the inner one takes about eight points from each: from i =
    // 64 it steps by 8. Below i = 8 the division gives 0, and the max with 1 keeps the inner loop
    // advancing. Starting at 1 skips DC and lets the doubling work.
    for (uint32_t i = 1; i < reference.pointCount; i *= 2)
        for (uint32_t j = i; j < std::min(2 * i, reference.pointCount); j += std::max(1u, i / 8))
        {
            double const f = j * binWidth;
            // With this spacing the lowest point tested is j = 5 at 58.6 Hz, and the highest is j
            // = 1664 at 19500 Hz.
            if (f < 50.0 || f > 20000.0)
                continue;
            EXPECT_NEAR(magnitudeDb(ir, f, kRate), reference.response[j] + trim, 0.1) << "at " << f << " Hz";
        }
}

INSTANTIATE_TEST_SUITE_P(FilterStageTilts, FilterStageTilt, ::testing::Values(-18.0, -6.0, -1.5, 3.0, 12.0, 18.0));

TEST(FilterStageTiltCurve, OppositeTiltsAreExactNegativesAndZeroIsFlat)
{
    auto config = makeConfig(kRate);
    QVL0047ResponseEQ eq(config, 4096, 1.0);
    std::vector<double> up(eq.pointCount), down(eq.pointCount), scratch(eq.pointCount);
    for (double t : {0.5, 3.0, 6.0, 12.0, 18.0, 36.0})
    {
        // Both calls may share scratch because the curves land in separate arrays.
        double const trimUp =
            QVL0047ResponseEQ::computeTilt(eq.grid.data(), eq.weighting.data(), scratch.data(), up.data(), eq.pointCount, t);
        double const trimDown = QVL0047ResponseEQ::computeTilt(eq.grid.data(), eq.weighting.data(), scratch.data(),
                                                               down.data(), eq.pointCount, -t);
        // Equality is exact rather than approximate: a curve and its opposite must sum to zero at
        // each point, with no rounding left over.
        for (uint32_t i = 0; i < eq.pointCount; ++i)
            ASSERT_EQ(up[i], -down[i]) << "tilt " << t << " point " << i;
        // A positive tilt lifts the highs, so the trim lowers the level.
        EXPECT_GT(up[eq.pointCount - 1], up[1]) << "tilt " << t;
        // Point 1 stands for the lows in the check above, as point 0 is DC.
        EXPECT_LT(trimUp, 0.0) << "tilt " << t;
        EXPECT_GT(trimDown, 0.0) << "tilt " << t;
    }

    // The member form overwrites eq.response, which the loop below reads; a zero tilt must give
    // exact zeros for both trim and curve.
    double const trimFlat = eq.computeTilt(0.0);
    EXPECT_EQ(trimFlat, 0.0);
    for (uint32_t i = 0; i < eq.pointCount; ++i)
        ASSERT_EQ(eq.response[i], 0.0);
}

TEST(FilterStageTiltCurve, ZeroTiltAndNeutralSectionsPassTheSignalUnchanged)
{
    for (bool hq : {false, true})
    {
        // HQ doubles the engine rate along with setting the flag, so the longer kernel is covered
        // too. The sine is still generated for kRate, which does not matter because it only has to
        // come out unchanged.
        QVL0047FilterStage stage(makeConfig(hq ? 2 * kRate : kRate, 128), hq);
        setNeutralSections(stage);
        stage.setTilt(0.0);
        auto const input = sine(997.0, 0.5, kRate, 20000);
        auto const output = run(input, 2, 128, [&](QVLAudioBuffer<double>& b, uint32_t n) { stage.process(b, n); });
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(output[i], input[i], 1e-9) << "hq " << hq << " sample " << i;
    }
}

TEST(FilterStageKernel, LengthFollowsTheEngineRate)
{
    struct Case
    {
        double engineRate;
        bool hq;
        uint32_t length;
    };
    // Without HQ the length doubles with the rate, keeping the spacing at 11.72 Hz for both 48000
    // / 4096 and 96000 / 8192. With HQ at 96 kHz it is 16384, twice the plain length at that rate,
    // which halves the spacing to 5.86 Hz.
    for (Case const& c : {Case{44100.0, false, 4096}, Case{48000.0, false, 4096}, Case{88200.0, false, 8192},
                         Case{96000.0, false, 8192}, Case{192000.0, false, 16384}, Case{96000.0, true, 16384},
                         Case{88200.0, true, 16384}})
    {
        QVL0047FilterStage stage(makeConfig(c.engineRate, 64), c.hq);
        EXPECT_EQ(stage.tiltEqualiser->kernelLength, c.length) << c.engineRate << " hq " << c.hq;
        // A kernel of 4096 has 2048 response points, and grid[1] is the distance between
        // neighbours because the grid starts at DC.
        EXPECT_EQ(stage.tiltEqualiser->pointCount, c.length / 2);
        EXPECT_DOUBLE_EQ(stage.tiltEqualiser->grid[1], c.engineRate / c.length);
    }
}

TEST(FilterStageSections, CutsAndTrimShapeTheOutput)
{
    struct Case
    {
        const char* name;
        // A slope of 0 disables a cut and -1.0 is the steep setting; trimGain is linear.
        double lowCutHz, lowSlope, highCutHz, highSlope, trimGain;
        double probeHz;
        // The -200 dB bound is just a floor for the removed bands; the real demand is at least 60
        // dB of attenuation. Doubling the gain is 6.02 dB, hence the window from 5.9 to 6.1.
        double minDb, maxDb;
    };
    for (Case const& c : {
             Case{"steep high cut removes the highs", 20.0, 0.0, 1000.0, -1.0, 1.0, 8000.0, -200.0, -60.0},
             Case{"steep high cut keeps the lows", 20.0, 0.0, 1000.0, -1.0, 1.0, 100.0, -0.5, 0.5},
             Case{"steep low cut removes the lows", 1000.0, -1.0, 20000.0, 0.0, 1.0, 100.0, -200.0, -60.0},
             Case{"steep low cut keeps the highs", 1000.0, -1.0, 20000.0, 0.0, 1.0, 8000.0, -0.5, 0.5},
             Case{"trim doubles the level", 20.0, 0.0, 20000.0, 0.0, 2.0, 1000.0, 5.9, 6.1},
         })
    {
        QVL0047FilterStage stage(makeConfig(kRate, 256), false);
        // The cut that is not being probed sits at the edge of the band with slope 0, so a result
        // can be put down to the other one.
        stage.setLowCutFrequency(c.lowCutHz);
        stage.setLowCutSlope(c.lowSlope);
        stage.setHighCutFrequency(c.highCutHz);
        stage.setHighCutSlope(c.highSlope);
        stage.setLowCutResonance(0.0);
        stage.setHighCutResonance(0.0);
        stage.setTilt(0.0);
        stage.setTrim(c.trimGain);
        // The 48000 samples are one second at this rate, giving the moved cuts and the trim time
        // to settle before the response is taken.
        auto const ir = impulseResponseAfter(48000, 16384, 2, 256,
                                             [&](QVLAudioBuffer<double>& b, uint32_t n) { stage.process(b, n); });
        double const db = magnitudeDb(ir, c.probeHz, kRate);
        EXPECT_GE(db, c.minDb) << c.name;
        EXPECT_LE(db, c.maxDb) << c.name;
    }
}

TEST(FilterStageRealTime, BlocksAllocateNothingWhileEverythingMoves)
{
    QVL0047FilterStage stage(makeConfig(kRate, 256), false);
    setNeutralSections(stage);
    QVLAudioBuffer<double> buffer(2, 256);
    auto block = [&](int i) {
        // Filled anew for each block because process() works in place; the running index keeps the
        // sine continuous.
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t s = 0; s < 256; ++s)
                buffer.channels[c][s] = std::sin(0.01 * (s + 256.0 * i));
        stage.process(buffer, 256);
    };
    // Warm-up outside the counted scope, so that only steady running is measured.
    for (int i = 0; i < 20; ++i)
        block(i);

    AllocationCounter::Scope scope;
    for (int i = 0; i < 200; ++i)
    {
        // New targets arrive every 2560 samples, about 53 ms. By the last change at i = 190 the
        // tilt has gone from -12 to 7, the high cut from 2000 to 3900 Hz and the trim from 1.0 to
        // 2.9.
        if (i % 10 == 0)
        {
            stage.setTilt(-12.0 + 0.1 * i);
            stage.setHighCutFrequency(2000.0 + 10.0 * i);
            stage.setLowCutResonance(0.1 * i);
            // This resonance and the slope below stay constant, so setting a value again without
            // changing it is covered as well.
            stage.setHighCutResonance(20.0);
            stage.setLowCutSlope(-0.5);
            stage.setTrim(1.0 + 0.01 * i);
        }
        block(i);
    }
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace filter_stage_test
