// The gain and harmonic-distortion blocks the saturators share: gain-track
// ratios and their silence floor, the bias offset and its +3 dB boost, the
// harmonic companion's curve and high-pass, and the gain computer's
// threshold, timing, channel link and soft clip.

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"
#include "product/tape/QVL0047AmountGain.h"
#include "product/tape/QVL0047GainComputer.h"
#include "product/tape/QVL0047GainTrack.h"
#include "product/tape/QVL0056THD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace gain_blocks_test {

namespace
{

// These tests drive the processors block by block at 48 kHz and check their buffers against
// closed-form values, or against an earlier run where state is the subject. Amount gain, companion
// and gain computer carry state from call to call, so the order of calls inside a test is part of
// what it checks. The helpers settledLevel, settle, processed and runLevels bring that state to a
// known point first. In the amount gain tests computeBoost comes before process for the same
// block. Exact comparisons mark values that must be hit without rounding error; tolerances cover
// easing, filtering and powers.
constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;

// ---- QVL0047GainTrack ---------------------------------------------------------

TEST(GainTrack, FloorIsTwoFloatStepsAboveOneMillionth)
{
    float const nearest = 1e-6f;
    EXPECT_EQ(QVL0047GainTrack::kMagnitudeFloor, std::nextafter(std::nextafter(nearest, 1.0f), 1.0f));
}

TEST(GainTrack, MultipliesTheMagnitudeRatioIntoTheChannel)
{
    struct Case
    {
        double processed;
        double reference;
        float expected;
    };
    // Both magnitudes are raised to the floor before dividing. So 1e-9 over 1e-8 gives 1 instead
    // of 0.1, and 0 over 2e-6 gives about 1.0000002e-6 / 2e-6 = 0.5000001.
    std::vector<Case> const cases{
        {0.5, 1.0, 0.5f},     // plain ratio
        {-0.5, 0.25, 2.0f},   // magnitudes, not signs
        {0.0, 0.0, 1.0f},     // silence on both sides: unchanged
        {1e-9, 1e-8, 1.0f},   // both below the floor
        {0.0, 2e-6, 0.5000001f}, // only the processed side floored
    };
    QVL0047GainTrack track(kBlock, 2);
    std::vector<double> processed, reference;
    for (auto const& c : cases)
    {
        processed.push_back(c.processed);
        reference.push_back(c.reference);
    }
    uint32_t const n = static_cast<uint32_t>(cases.size());
    // A start value of 2 tells multiplying from overwriting: the 0.5 ratio must leave 1.0 in the
    // channel, not 0.5.
    std::fill_n(track.gains.channels[1], n, 2.0f);
    track.accumulateRatio(processed.data(), reference.data(), n, 1);
    for (uint32_t i = 0; i < n; ++i)
    {
        EXPECT_NEAR(track.gains.channels[1][i], 2.0f * cases[i].expected, 1e-6f) << i;
        EXPECT_EQ(track.gains.channels[0][i], 0.0f) << "other channel untouched";
    }
}

// ---- QVL0047AmountGain ----------------------------------------------------------

/** A level easing settled at value, as the saturator's wet amount would be. */
std::unique_ptr<QVLEasingFloat<double>> settledLevel(double value)
{
    auto level = std::make_unique<QVLEasingFloat<double>>(QVLAudioConfig{kBlock, kRate, nullptr});
    level->jumpTo(value);
    level->process(kBlock);
    return level;
}

// Runs 200 blocks, 51200 samples or a little over a second, so that both the amount's easing and
// the quarter-second fade have ended. The offset piles up in scratch, which is thrown away.
void settle(QVL0047AmountGain& gain, QVLEasingFloat<double> const& level)
{
    std::vector<double> scratch(kBlock, 0.0);
    for (int b = 0; b < 200; ++b)
    {
        gain.computeBoost(level, kBlock);
        gain.process(scratch.data(), kBlock);
    }
}

TEST(AmountGain, SettledBoostIsPlusThreeDecibelsAtFullBiasAndUnityWithout)
{
    struct Case
    {
        double bias;
        double level;
        double boost;
        double offset;
    };
    // The boost is 10^(3 · bias² · level / 20) with the level capped at 1, so level 3 gives the
    // same 10^0.15 = 1.4125 as level 1. Level 0 removes the boost but not the offset, which
    // depends on the bias alone.
    for (auto c : {Case{1.0, 1.0, 1.412537544622754, 1.0}, Case{0.0, 1.0, 1.0, 0.0},
                   Case{1.0, 3.0, 1.412537544622754, 1.0}, Case{1.0, 0.0, 1.0, 1.0}})
    {
        SCOPED_TRACE(testing::Message() << "bias " << c.bias << ", level " << c.level);
        QVL0047AmountGain gain(kBlock, kRate);
        auto const levelOwner = settledLevel(c.level);
        auto const& level = *levelOwner;
        gain.amount.setTarget(c.bias, 0.25);
        settle(gain, level);

        double const* boost = gain.computeBoost(level, kBlock);
        EXPECT_FALSE(gain.boostIsPerSample);
        EXPECT_EQ(boost[0], c.boost);

        std::vector<double> signal(kBlock, 0.125);
        gain.process(signal.data(), kBlock);
        // The test values 0.125, 1.125 and the offsets are exact in binary, so a settled offset
        // can be compared for equality at both ends of the block.
        EXPECT_EQ(signal[0], 0.125 + c.offset);
        EXPECT_EQ(signal[kBlock - 1], 0.125 + c.offset);
    }
}

TEST(AmountGain, OwnerSetLowAndHighBoundTheOffset)
{
    QVL0047AmountGain gain(kBlock, kRate);
    gain.low = -0.25;
    gain.high = 0.75;
    auto const levelOwner = settledLevel(1.0);
    auto const& level = *levelOwner;
    gain.amount.setTarget(0.5, 0.25);
    settle(gain, level);
    gain.computeBoost(level, kBlock);
    std::vector<double> signal(kBlock, 0.0);
    gain.process(signal.data(), kBlock);
    // The amount moves the offset linearly from low to high: −0.25 + 0.5 · (0.75 + 0.25) = 0.25.
    // The input is zero, so the sample is the offset itself.
    EXPECT_DOUBLE_EQ(signal[7], 0.25);
}

TEST(AmountGain, WhileMovingTheBoostAndOffsetFollowEverySample)
{
    QVL0047AmountGain gain(kBlock, kRate);
    auto const levelOwner = settledLevel(0.5);
    auto const& level = *levelOwner;
    gain.amount.setTarget(1.0, 0.25);

    // Right after construction the offset is still fading in from 0.
    double const* boost = gain.computeBoost(level, kBlock);
    ASSERT_TRUE(gain.boostIsPerSample);
    for (uint32_t i = 0; i < kBlock; i += 37)
    {
        // The effective amount is the eased amount times the fade, and the boost's decibels go
        // with its square. At af = 0.5 and level 0.5 that is 3 · 0.25 · 0.5 = 0.375 dB, a factor
        // of about 1.044.
        double const af = gain.amount.block[i] * gain.fade.block[i];
        EXPECT_NEAR(boost[i], std::pow(10.0, 3.0 * af * af * 0.5 / 20.0), 1e-12) << i;
    }
    std::vector<double> signal(kBlock, 0.0);
    gain.process(signal.data(), kBlock);
    for (uint32_t i = 0; i < kBlock; i += 37)
        EXPECT_NEAR(signal[i], gain.amount.block[i] * gain.fade.block[i], 1e-15) << i;
    EXPECT_LT(signal[0], signal[kBlock - 1]);
}

TEST(AmountGain, FadeReachesFullOffsetAfterAQuarterSecondAndRestarts)
{
    QVL0047AmountGain gain(kBlock, kRate);
    auto const levelOwner = settledLevel(1.0);
    auto const& level = *levelOwner;
    // Jumping leaves the fade as the only thing that moves, so the offset read below is the fade's
    // own value.
    gain.amount.jumpTo(1.0);
    std::vector<double> signal(kBlock);
    auto const offsetAfter = [&](uint32_t samples) {
        double last = 0.0;
        // Whole blocks are run, so the count rounds up, and the fade goes on from where the
        // previous call stopped. 9600 samples become 38 blocks (9728), still short of the 12000 in
        // a quarter second; 4800 more become 19 blocks, 14592 in total, which is past it.
        for (uint32_t done = 0; done < samples; done += kBlock)
        {
            std::fill(signal.begin(), signal.end(), 0.0);
            gain.computeBoost(level, kBlock);
            gain.process(signal.data(), kBlock);
            last = signal[kBlock - 1];
        }
        return last;
    };
    EXPECT_LT(offsetAfter(static_cast<uint32_t>(0.2 * kRate)), 1.0);
    EXPECT_EQ(offsetAfter(static_cast<uint32_t>(0.1 * kRate)), 1.0);

    gain.restartFade();
    // A straight ramp would already stand at 256 / 12000 = 0.021 after one block, so this bound
    // also requires a gentle start.
    EXPECT_LT(offsetAfter(kBlock), 0.01);
}

// ---- QVL0056DSP::THD --------------------------------------------------------------

TEST(HarmonicCompanion, SilenceGivesSilenceAndDcDecaysThroughTheHighPass)
{
    QVL0056DSP::THD thd(kBlock, 2, kRate);
    std::vector<double> const zeros(kBlock, 0.0);
    thd.process(zeros.data(), 0, kBlock);
    for (uint32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(thd.output.channels[0][i], 0.0f);

    std::vector<double> const dc(kBlock, 1.0);
    float first = 0.0f;
    for (int b = 0; b < 200; ++b) // about a second
    {
        thd.process(dc.data(), 1, kBlock);
        if (b == 0)
            first = thd.output.channels[1][0];
    }
    EXPECT_NEAR(first, 0.25118864f, 1e-3f); // the high-pass's first output is just below the step
    EXPECT_LT(thd.output.channels[1][kBlock - 1], 1e-3f);
}

TEST(HarmonicCompanion, CompressesTheRectifiedSignalAboveTheHighPass)
{
    QVL0056DSP::THD thd(kBlock, 1, kRate);
    // 40 blocks are about 0.2 s, enough for the high-pass's start-up transient to die away before
    // the last block is measured.
    constexpr uint32_t blocks = 40;
    std::vector<double> const x = measures::sine(1000.0, 0.5, kRate, kBlock * blocks);
    for (uint32_t b = 0; b < blocks; ++b)
        thd.process(x.data() + b * kBlock, 0, kBlock);
    // A 20 Hz high-pass leaves 1 kHz at full level: the crests give the curve at 0.5.
    float const* y = thd.output.channels[0];
    EXPECT_NEAR(*std::max_element(y, y + kBlock), 0.25118864 * std::pow(0.5, 0.70710677), 1e-4);
    // This holds because the high-pass comes before the rectifier. Filtering after it would take
    // the mean away and push the troughs below zero.
    EXPECT_GE(*std::min_element(y, y + kBlock), 0.0f);
}

/** One block of x through channel 0; returns the companion's output. */
std::vector<float> processed(QVL0056DSP::THD& thd, std::vector<double> const& x)
{
    thd.process(x.data(), 0, kBlock);
    // Returns a copy, since the next process call overwrites the output buffer. Pointers don't
    // convert to float, so the braces select the iterator-range constructor and not a two-element
    // list.
    return {thd.output.channels[0], thd.output.channels[0] + kBlock};
}

TEST(HarmonicCompanion, ResetClearsStateSoARunRepeats)
{
    QVL0056DSP::THD thd(kBlock, 1, kRate);
    std::vector<double> const x = measures::sine(50.0, 0.8, kRate, kBlock);
    std::vector<float> const first = processed(thd, x);
    processed(thd, x);

    thd.reset();
    // Reset clears the output buffer as well as the filter state.
    EXPECT_EQ(thd.output.channels[0][5], 0.0f);
    EXPECT_EQ(processed(thd, x), first);
}

// Only the drive meter reads the companion: unwanted it leaves its output
// alone, and wanted again it starts as after a reset, not from a state that
// stood still while the signal went on.
TEST(HarmonicCompanion, UnwantedItSkipsBlocksAndWantedAgainItStartsClean)
{
    QVL0056DSP::THD thd(kBlock, 1, kRate);
    std::vector<double> const x = measures::sine(50.0, 0.8, kRate, kBlock);
    std::vector<float> const first = processed(thd, x);
    std::vector<float> const second = processed(thd, x);
    ASSERT_NE(first, second) << "the high-pass carries state from block to block";

    thd.setWanted(false);
    // The different input must not show: the buffer still holds the block written before the
    // companion was switched off.
    EXPECT_EQ(processed(thd, measures::sine(1000.0, 0.3, kRate, kBlock)), second);
    thd.setWanted(true);
    EXPECT_EQ(processed(thd, x), first);
}

// ---- QVL0047GainComputer ------------------------------------------------------------

/** Runs constant levels per channel for `samples` and returns the last gain of each channel. */
std::vector<double> runLevels(QVL0047GainComputer& computer, std::vector<double> const& levels, uint32_t samples)
{
    std::vector<double> last(levels.size());
    for (uint32_t done = 0; done < samples; done += kBlock)
    {
        // The last block may be shorter, so a run ends on the exact sample the timing test asks
        // for.
        uint32_t const n = std::min(kBlock, samples - done);
        // The levels buffer is both input and output: process replaces the levels with gains, so
        // they must be written again before the next block.
        for (uint32_t c = 0; c < levels.size(); ++c)
            std::fill_n(computer.levels.channels[c], n, levels[c]);
        computer.process(n);
        for (uint32_t c = 0; c < levels.size(); ++c)
            last[c] = computer.levels.channels[c][n - 1];
    }
    return last;
}

TEST(GainComputer, AtThresholdNothingAboveItTheRatio)
{
    QVL0047GainComputer computer(kBlock, 1, kRate);
    computer.threshold = 1.659586907437561;
    EXPECT_EQ(runLevels(computer, {computer.threshold}, kBlock * 4)[0], 1.0);
    EXPECT_EQ(runLevels(computer, {0.0}, kBlock)[0], 1.0);
    // Above the threshold the settled gain is threshold / level, here 1/4. One second is ample for
    // the attack to finish.
    EXPECT_NEAR(runLevels(computer, {4.0 * computer.threshold}, 48000)[0], 0.25, 1e-6);
}

TEST(GainComputer, AttackAndReleaseCoverNinetyEightPercentInTheirTimeConstants)
{
    struct Case
    {
        double level;    // after a settled start at gain 1 (or 0.5 for the release)
        double from;
        double target;
        double tau;
    };
    double const ln2sq = std::log(0.5) * std::log(0.5);
    // The attack shortens as the gain reduction grows: for a gain of 0.5, ln² is 0.48, giving
    // 0.013 / 10.06 + 0.00025 = 1.54 ms or 74 samples. The release takes a fixed 0.2975 s, 14280
    // samples.
    std::vector<Case> const cases{
        {2.0, 1.0, 0.5, 0.013 / (1.0 + 18.861169701161398 * ln2sq) + 0.00025},
        {0.5, 0.5, 1.0, 0.295 + 0.0025},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.level);
        QVL0047GainComputer computer(kBlock, 1, kRate);
        // The threshold is 1 here, so a level of 2 held for two seconds settles the gain at 0.5. A
        // new computer already starts at gain 1.
        if (c.from != 1.0)
            runLevels(computer, {1.0 / c.from}, 96000);
        ASSERT_NEAR(computer.gainState[0], c.from, 1e-6);
        auto const samples = static_cast<uint32_t>(std::lround(c.tau * kRate));
        double const gain = runLevels(computer, {c.level}, samples)[0];
        // This is the share of the way still to go. An attack that has reached 0.51 on its way
        // from 1 to 0.5 gives 0.01 / 0.5 = 0.02.
        EXPECT_NEAR((gain - c.target) / (c.from - c.target), 0.02, 0.002);
    }
}

TEST(GainComputer, LinkedChannelsShareTheLouderChannelsGain)
{
    QVL0047GainComputer computer(kBlock, 2, kRate);
    computer.link = true;
    auto const gains = runLevels(computer, {1.5, 3.0}, kBlock * 3);
    EXPECT_EQ(gains[0], gains[1]);
    EXPECT_EQ(computer.gainState[0], computer.gainState[1]);
    // On its own, level 1.5 could never bring the gain below 1 / 1.5 = 0.667, so a value under 0.6
    // must come from the louder channel.
    EXPECT_LT(gains[0], 0.6);

    QVL0047GainComputer unlinked(kBlock, 2, kRate);
    auto const separate = runLevels(unlinked, {1.5, 3.0}, kBlock * 3);
    EXPECT_EQ(separate[1], gains[1]);
    EXPECT_GT(separate[0], separate[1]);
}

TEST(GainComputer, SoftClipBlendsTheArctangentLevelIn)
{
    double const scale = 6.606934480075964;
    double const level = 4.0 * scale;
    for (double blend : {0.0, 0.5, 1.0})
    {
        SCOPED_TRACE(blend);
        QVL0047GainComputer computer(kBlock, 1, kRate);
        computer.softClipScale = scale;
        computer.softClipBlend = blend;
        double const clipped = scale * std::atan(level / scale);
        // The clipped level replaces the true one in the gain formula, so more blend means less
        // reduction. The level is 26.43 and clips to 8.76; half blend sees 17.59 and gives a gain
        // of 0.057.
        double const seen = level + blend * (clipped - level);
        EXPECT_NEAR(runLevels(computer, {level}, 48000)[0], 1.0 / seen, 1e-6);
    }
}

TEST(GainBlocks, SteadyStateProcessingAllocatesNothing)
{
    QVL0047GainTrack track(kBlock, 1);
    QVL0047AmountGain bias(kBlock, kRate);
    QVL0056DSP::THD thd(kBlock, 1, kRate);
    QVL0047GainComputer computer(kBlock, 2, kRate);
    computer.link = true;
    computer.softClipBlend = 0.5;
    auto const levelOwner = settledLevel(1.0);
    auto const& level = *levelOwner;
    std::vector<double> x = measures::sine(440.0, 0.9, kRate, kBlock), y(kBlock, 0.1);

    // Counting starts after construction and settling, so buffers set up there don't count.
    AllocationCounter::Scope scope;
    for (int b = 0; b < 3; ++b)
    {
        // A new target for each block (0, 0.5, 1) keeps the amount moving, so the per-sample boost
        // path is covered too.
        bias.amount.setTarget(0.5 * b, 0.25);
        bias.computeBoost(level, kBlock);
        bias.process(y.data(), kBlock);
        track.accumulateRatio(y.data(), x.data(), kBlock, 0);
        thd.process(x.data(), 0, kBlock);
        std::fill_n(computer.levels.channels[0], kBlock, 2.0);
        computer.process(kBlock);
    }
    thd.reset();
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace gain_blocks_test
