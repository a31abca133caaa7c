// The optical compressor/limiter: the limit it settles at, the make-up and its
// exponent by mode, attack and release times, channel link, the gain handed
// back in the SAT position, the drive correction, the inactive stage, restarts
// without dropouts in HQ, and the allocation-free block path.

#include "tests/support/AllocationCounter.h"
#include "tests/product/chain/StageTestSupport.h"
#include "tests/support/SignalMeasures.h"

#include "product/tape/QVL0047GainTrack.h"
#include "product/chain/QVL0047Opto.h"
#include "dsp/buffers/QVLDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace opto_test {

namespace
{

using namespace stagetest;
using namespace measures;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
// This is -0.1 dB as a factor: 10^(-0.1/20) = 0.98855. The limit test expects the settled output
// at this level, and the timing test divides it by the detected level to get the gain that the
// stage should head for.
constexpr double kThreshold = 0.9885530946569389;
constexpr double kLimitExponent = 0.3374625311957465;
constexpr double kCompExponent = 0.4729189342922634;

/** The stage's rate: HQ stages are built at twice kRate. */
double stageRate(bool hq)
{
    return hq ? 2.0 * kRate : kRate;
}

/** The stage as the product DSP sets it with "Drive" 0 and "Master Mix" 100 %. */
std::unique_ptr<QVL0047Opto> makeOpto(bool hq, double mode, double amount, uint32_t saturatorLatency = 0)
{
    auto opto = std::make_unique<QVL0047Opto>(makeConfig(stageRate(hq), kBlock), hq, saturatorLatency);
    opto->setMode(mode);
    opto->setAmount(amount);
    opto->setMix(1.0);
    opto->setDriveCompensation(0.0, 0.0);
    return opto;
}

/** Half a second of silence, so that the easings have reached the settings. */
void warmUp(QVL0047Opto& opto, bool hq)
{
    QVLAudioBuffer<double> silence(opto.channelCount(), kBlock);
    double const rate = stageRate(hq);
    for (std::size_t done = 0; done < static_cast<std::size_t>(0.5 * rate); done += kBlock)
        opto.process(silence, nullptr, nullptr, kBlock, false);
}

auto processWith(QVL0047Opto& opto, bool gainOnly = false)
{
    return [&opto, gainOnly](QVLAudioBuffer<double>& b, uint32_t n) { opto.process(b, nullptr, nullptr, n, gainOnly); };
}

// Starts with the positive half and flips the sign every period / 2 samples: with a period of 96,
// samples 0 to 47 are positive and 48 to 95 negative. The period must be at least 2, or the
// integer division gives a zero divisor.
std::vector<double> square(double amplitude, std::size_t period, std::size_t length)
{
    std::vector<double> x(length);
    for (std::size_t i = 0; i < length; ++i)
        x[i] = (i / (period / 2)) % 2 == 0 ? amplitude : -amplitude;
    return x;
}

TEST(OptoLimit, SquareWaveAboveTheThresholdSettlesAtMinusZeroPointOneDecibel)
{
    for (double amplitude : {1.2, 2.0, 8.0})
    {
        // Only the sign of a square wave changes, so its magnitude is a steady level and the
        // settled gain is threshold / amplitude: about 0.824 for 1.2 and 0.124 for 8.0. The check
        // starts at sample 40000, after 0.83 s of settling.
        auto opto = makeOpto(false, QVL0047Opto::limiter, 1.0);
        auto const output = run(square(amplitude, 96, 48000), 2, kBlock, processWith(*opto));
        for (std::size_t i = 40000; i < output.size(); ++i)
            ASSERT_NEAR(std::abs(output[i]), kThreshold, 1e-5) << "amplitude " << amplitude << " sample " << i;
    }
}

TEST(OptoMakeup, AmountAboveFullGivesNineDecibelsOfMakeupLessTheModeExponent)
{
    struct Case
    {
        double mode;
        double exponent;
        double expectedDb;
    };
    for (Case const& c : {Case{QVL0047Opto::limiter, kLimitExponent, 5.963}, Case{QVL0047Opto::compressor, kCompExponent, 4.744}})
    {
        // Amount 1.5 is split: the part up to 1 becomes the full compression amount, and the
        // excess of 0.5 becomes make-up, 9 dB or a factor of 2.818.
        auto opto = makeOpto(false, c.mode, 1.5);
        EXPECT_NEAR(opto->makeupTarget(), std::pow(10.0, 9.0 / 20.0), 1e-12);
        EXPECT_EQ(opto->settings().amountTarget, 1.0);

        // At 0.01 the sine stays far below the threshold, so no gain reduction mixes with the
        // make-up. The RMS window of 4800 samples holds 50 whole periods of 96 samples and begins
        // after 0.4 s of settling.
        auto const input = sine(500.0, 0.01, kRate, 24000);
        auto const output = run(input, 2, kBlock, processWith(*opto));
        double const gainDb = rmsDb(output, 19200, 24000) - rmsDb(input, 19200, 24000);
        EXPECT_NEAR(gainDb, 9.0 * (1.0 - c.exponent), 1e-6) << c.mode;
        EXPECT_NEAR(gainDb, c.expectedDb, 0.0005) << c.mode;
    }
}

TEST(OptoTiming, AttackAndReleaseFollowTheDepthDependentTimes)
{
    struct Case
    {
        double mode;
        double attackTime, attackOffset, releaseTime, releaseOffset;
        bool softClip;
    };
    constexpr double softClipScale = 3.9355007545577756;
    for (Case const& c : {Case{QVL0047Opto::limiter, 0.013, 0.00025, 0.295, 0.0025, false},
                          Case{QVL0047Opto::compressor, 0.065, 0.005, 0.59, 0.005, true}})
    {
        auto opto = makeOpto(false, c.mode, 1.0);
        std::size_t const quiet = 4800, loud = 24000, after = 48000;
        double const low = 0.5, high = 4.0;
        // Steps between constant levels, so that output / input is the gain itself at each sample.
        // The low level 0.5 lies under the threshold and asks for a gain of 1; the high level 4.0
        // forces a deep reduction.
        std::vector<double> input(quiet + loud + after, low);
        std::fill(input.begin() + quiet, input.begin() + quiet + loud, high);
        auto const output = run(input, 2, kBlock, processWith(*opto));

        // The compressor mode measures the level through an arctangent curve, the limiter
        // directly. For 4.0 that gives 3.123 against 4.0, and so target gains of 0.317 and 0.247.
        double const level = c.softClip ? softClipScale * std::atan(high / softClipScale) : high;
        double const target = kThreshold / level;
        double const depth = std::log(target);
        // Deeper reduction attacks faster. For the limiter the depth is ln(0.2471) = -1.398, which
        // cuts 13 ms to 0.343 ms; with the offset the attack is 0.593 ms, or 28.5 samples.
        double const attack = c.attackTime / (1.0 + 18.861169701161398 * depth * depth) + c.attackOffset;
        double const release = c.releaseTime + c.releaseOffset; // the target 1 has depth 0
        // The constant is ln(50), so one attack or release time leaves 2 % of the distance to the
        // target. For the limiter's 28.5 samples the attack factor per sample is 0.872.
        double const attackStep = std::exp(-3.912023005428145 / (attack * kRate));
        double const releaseStep = std::exp(-3.912023005428145 / (release * kRate));

        double expected = 1.0;
        for (std::size_t i = quiet; i < quiet + loud; ++i)
        {
            // The gain moves before it is applied, so the first loud sample already shows a step:
            // for the limiter from 1 to 0.247 + 0.753 * 0.872 = 0.903.
            expected = target + (expected - target) * attackStep;
            ASSERT_NEAR(output[i] / input[i], expected, 2e-6) << c.mode << " attack sample " << i - quiet;
        }
        // The release model starts from the measured gain and not from the attack model's last
        // value, so the attack's tolerance does not carry over.
        double const reached = output[quiet + loud - 1] / high;
        expected = reached;
        for (std::size_t i = quiet + loud; i < input.size(); ++i)
        {
            expected = 1.0 + (expected - 1.0) * releaseStep;
            ASSERT_NEAR(output[i] / input[i], expected, 2e-6) << c.mode << " release sample " << i - quiet - loud;
        }
    }
}

TEST(OptoLink, ALoudChannelSetsTheGainOfBoth)
{
    for (bool hq : {false, true})
    {
        auto opto = makeOpto(hq, QVL0047Opto::compressor, 1.0);
        std::size_t const length = 48000;
        // Alone, the second channel at 0.1 would get a gain of 1; the first at 3.0 is measured as
        // about 2.56 and asks for 0.386. With constant levels the HQ delay does not disturb the
        // division that recovers the gain.
        std::vector<std::vector<double>> input{std::vector<double>(length, 3.0), std::vector<double>(length, 0.1)};
        auto const output = runChannels(input, kBlock, processWith(*opto));
        std::size_t const from = 24000;
        double const gain = output[0][length - 1] / 3.0;
        EXPECT_LT(gain, 0.5) << "hq " << hq;
        for (std::size_t i = from; i < length; ++i)
            ASSERT_NEAR(output[0][i] / 3.0, output[1][i] / 0.1, 1e-12) << "hq " << hq << " sample " << i;
    }
}

TEST(OptoSaturatorPosition, DividingByTheHandedBackGainAfterTheSaturatorsRestoresTheSignal)
{
    struct Case
    {
        bool hq;
        uint32_t saturatorLatency;
    };
    // The latencies cover none, one shorter than a block and one longer than a block (300 against
    // 256), where the gain handed back must come from an earlier block.
    for (Case const& c : {Case{false, 0}, Case{true, 0}, Case{true, 37}, Case{true, 300}})
    {
        double const rate = stageRate(c.hq);
        auto opto = makeOpto(c.hq, QVL0047Opto::limiter, 1.5, c.saturatorLatency);
        warmUp(*opto, c.hq);
        QVL0047GainTrack vu(kBlock, 2), meter(kBlock, 2);
        vu.enabled = meter.enabled = true;
        // The saturators stand in as a pure delay of their latency.
        QVLDelay<double> saturators;
        saturators.prepare(2, kBlock, c.saturatorLatency);

        double smallestReturned = 1e9;
        float smallestMetered = 1e9f;
        float largestVu = 0.0f;
        auto const input = sine(1000.0, 1.5, rate, 48000);
        auto const output = run(input, 2, kBlock, [&](QVLAudioBuffer<double>& b, uint32_t n) {
            // Both tracks are set back to 1 before every block, so that no value carries over from
            // the last one. The make-up of 9 dB would lift vu above 1 if the stage wrote it there.
            for (auto* track : {&vu, &meter})
                for (uint32_t ch = 0; ch < 2; ++ch)
                    std::fill_n(track->gains.channels[ch], n, 1.0f);
            opto->process(b, &vu, &meter, n, true);
            saturators.write(b, n);
            saturators.read(c.saturatorLatency, b, n);
            ASSERT_TRUE(opto->isActive());
            for (uint32_t ch = 0; ch < 2; ++ch)
                for (uint32_t i = 0; i < n; ++i)
                {
                    b.channels[ch][i] /= opto->appliedGain().channels[ch][i];
                    smallestReturned = std::min(smallestReturned, opto->appliedGain().channels[ch][i]);
                    smallestMetered = std::min(smallestMetered, meter.gains.channels[ch][i]);
                    largestVu = std::max(largestVu, vu.gains.channels[ch][i]);
                }
        });

        std::size_t const delay = opto->latency() + c.saturatorLatency;
        EXPECT_EQ(opto->latency() == 0, !c.hq);
        for (std::size_t i = delay; i < output.size(); ++i)
            ASSERT_NEAR(output[i], input[i - delay], 1e-9) << "hq " << c.hq << " sample " << i;
        for (std::size_t i = 0; i < delay; ++i)
            ASSERT_NEAR(output[i], 0.0, 1e-9);
        // The make-up is in the returned gain; the limiting is too, and only
        // the compressor's own meter saw it.
        EXPECT_LT(smallestReturned, 0.8 * std::pow(10.0, 9.0 / 20.0));
        EXPECT_LT(smallestMetered, 0.8f);
        EXPECT_EQ(largestVu, 1.0f);
    }
}

TEST(OptoDriveCorrection, CorrectionFollowsTheDriveCompensationAndItsTiming)
{
    struct Case
    {
        double mode;
        double amount;
        double g;
        double milliseconds;
        bool glide; // a change other than "Drive": 0.15 s
    };
    for (Case const& c : {Case{QVL0047Opto::limiter, 1.0, 12.0, 40.0, false},
                          Case{QVL0047Opto::compressor, 1.0, 12.0, 100.0, false},
                          Case{QVL0047Opto::compressor, 1.8, 6.0, 0.0, false},
                          Case{QVL0047Opto::limiter, 1.4, -6.0, 60.0, false},
                          Case{QVL0047Opto::compressor, 1.3, 9.0, 150.0, true}})
    {
        auto opto = makeOpto(false, c.mode, c.amount);
        QVLAudioBuffer<double> buffer(2, 48);
        for (int i = 0; i < 100; ++i)
            opto->process(buffer, nullptr, nullptr, 48, false);
        if (c.glide)
            opto->glideDriveCompensation(c.g);
        else
            opto->setDriveCompensation(c.g, c.milliseconds);

        // The base b depends on the mode and the excess amount for positive compensation, and on
        // the excess amount alone otherwise. Limiter, amount 1, 12 dB: j = 0, p = 1, b = 0.2613, d
        // = 10^(-0.4432) = 0.360, and the correction is 1.666. Limiter, amount 1.4, -6 dB: b =
        // 0.9, p = 1.4, d = 1.099, and the correction is 0.954.
        double const flag = c.mode == static_cast<double>(QVL0047Opto::compressor) ? 1.0 : 0.0;
        double const j = std::max(c.amount - 1.0, 0.0), p = std::max(c.amount, 1.0);
        double const l0 = flag * 0.6514621824026108 + 0.213961735367775;
        double const l1 = flag * 0.22122696042060846 + 0.2613073289394379;
        double const b = c.g > 0.0 ? j * (l0 - l1) + l1 : 1.0 - 0.25 * j;
        double const d = std::pow(10.0, c.g * (std::pow(b, p) - 1.0) / 20.0);
        double const expected = std::sqrt(1.0 / d);

        auto const rampSamples = static_cast<std::size_t>(std::ceil(c.milliseconds * 0.001 * kRate));
        std::size_t done = 0;
        // The ramp must not end early: 40 ms is 1920 samples or 40 blocks, and only after the last
        // of them may the glide be over. With 0 ms the loop does not run.
        while (done + 48 <= rampSamples)
        {
            opto->process(buffer, nullptr, nullptr, 48, false);
            done += 48;
            EXPECT_TRUE(opto->isDriveGliding() || done == rampSamples) << "ended early at " << done;
        }
        for (int i = 0; i < 3; ++i)
            opto->process(buffer, nullptr, nullptr, 48, false);
        EXPECT_FALSE(opto->isDriveGliding());
        EXPECT_NEAR(opto->driveCorrection()[0], expected, 1e-12) << c.mode << " " << c.amount << " " << c.g;
    }
}

TEST(OptoInactive, NoAmountOrNoMixLeavesTheSignalAloneApartFromTheDelay)
{
    struct Case
    {
        bool hq;
        double amount;
        double mix;
    };
    for (Case const& c : {Case{false, 0.0, 1.0}, Case{true, 0.0, 1.0}, Case{false, 1.0, 0.0}, Case{true, 1.3, 0.0}})
    {
        auto opto = makeOpto(c.hq, QVL0047Opto::limiter, c.amount);
        opto->setMix(c.mix);
        warmUp(*opto, c.hq);
        double const rate = stageRate(c.hq);
        auto const input = sine(300.0, 3.0, rate, 30000);
        auto const output = run(input, 2, kBlock, processWith(*opto));
        std::size_t const delay = opto->latency();
        EXPECT_FALSE(opto->isActive());
        // The comparison has no tolerance: an idle stage must pass samples on unchanged. In HQ it
        // must also keep its delay, so that switching it off does not shift the signal in time.
        for (std::size_t i = 0; i < output.size(); ++i)
            ASSERT_EQ(output[i], i < delay ? 0.0 : input[i - delay]) << "hq " << c.hq << " sample " << i;
    }
}

TEST(OptoRestart, StartingAgainInHqNeverDividesByZero)
{
    struct Case
    {
        const char* name;
        bool resetWhileRunning; // else the stage starts from inactive
        bool gainOnly;
    };
    for (Case const& c : {Case{"activated", false, false}, Case{"activated in SAT", false, true},
                          Case{"reset", true, false}, Case{"reset in SAT", true, true}})
    {
        constexpr uint32_t saturatorLatency = 64;
        constexpr double hiss = 1e-4;
        auto opto = makeOpto(true, QVL0047Opto::compressor, c.resetWhileRunning ? 0.7 : 0.0, saturatorLatency);
        // The saturators stand in as their delay plus a little hiss, which
        // the division after them must not blow up.
        QVLDelay<double> saturators;
        saturators.prepare(2, kBlock, saturatorLatency);
        // Must be a multiple of the block size, as the callback compares it with the start of a
        // block: 94 * 256 = 24064. With 24000 the event would never happen.
        std::size_t const eventAt = 24064;
        auto const input = sine(200.0, 0.05, 2.0 * kRate, 72000);
        std::size_t done = 0;
        auto const output = run(input, 2, kBlock, [&](QVLAudioBuffer<double>& b, uint32_t n) {
            if (done == eventAt && c.resetWhileRunning)
                opto->reset();
            else if (done == eventAt)
                opto->setAmount(0.7); // quiet enough to stay below the threshold
            done += n;
            opto->process(b, nullptr, nullptr, n, c.gainOnly);
            if (!c.gainOnly)
                return;
            saturators.write(b, n);
            saturators.read(saturatorLatency, b, n);
            // For an inactive stage the divisor is 1 instead of the held gain. The hiss goes
            // through the division too and leaves an error of hiss / gain: a gain under about 0.05
            // would lift 1e-4 beyond the 2e-3 tolerance below.
            auto const& held = opto->appliedGain();
            for (uint32_t ch = 0; ch < 2; ++ch)
                for (uint32_t i = 0; i < n; ++i)
                    b.channels[ch][i] = (b.channels[ch][i] + hiss) / (opto->isActive() ? held.channels[ch][i] : 1.0);
        });

        std::size_t const delay = opto->latency() + (c.gainOnly ? saturatorLatency : 0);
        // A reset empties the delays: that much silence is expected.
        std::size_t const gap = c.resetWhileRunning ? delay : 0;
        for (std::size_t i = eventAt; i < output.size(); ++i)
        {
            ASSERT_LT(std::abs(output[i]), 0.06) << c.name << " sample " << i;
            if (i >= eventAt + gap)
            {
                ASSERT_NEAR(output[i], input[i - delay], 2e-3) << c.name << " sample " << i;
            }
        }
    }
}

TEST(OptoReset, AResetStageRepeatsItsOutput)
{
    for (bool hq : {false, true})
    {
        auto opto = makeOpto(hq, QVL0047Opto::compressor, 1.2);
        warmUp(*opto, hq);
        // Both runs must start from a reset stage; without this call the first would start from
        // the warm-up's state. The square wave lies above the threshold, so the gain moves during
        // the run.
        opto->reset();
        auto const input = square(2.5, 200, 20000);
        auto const first = run(input, 2, kBlock, processWith(*opto));
        opto->reset();
        auto const second = run(input, 2, kBlock, processWith(*opto));
        for (std::size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(first[i], second[i]) << "hq " << hq << " sample " << i;
    }
}

TEST(OptoRealTime, BlocksAllocateNothingWhileSettingsChange)
{
    for (bool hq : {false, true})
    {
        auto opto = makeOpto(hq, QVL0047Opto::compressor, 1.0, 10);
        QVL0047GainTrack vu(kBlock, 2), meter(kBlock, 2);
        vu.enabled = meter.enabled = true;
        QVLAudioBuffer<double> buffer(2, kBlock);
        auto block = [&](int i, bool gainOnly) {
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t s = 0; s < kBlock; ++s)
                    buffer.channels[c][s] = 2.0 * std::sin(0.05 * (s + kBlock * i));
            opto->process(buffer, &vu, &meter, kBlock, gainOnly);
        };
        // Ten blocks run before counting starts, so that whatever the first blocks set up is not
        // counted. The buffer and the tracks also exist by then.
        for (int i = 0; i < 10; ++i)
            block(i, false);

        AllocationCounter::Scope scope;
        for (int i = 0; i < 400; ++i)
        {
            switch (i % 100)
            {
                case 10: opto->setAmount(0.5 + 0.01 * i); break;
                case 20: opto->setMix(0.3); break;
                // Alternates the mode: 1 at blocks 30 and 230, 0 at 130 and 330.
                case 30: opto->setMode(i % 200 == 30 ? 1.0 : 0.0); break;
                case 40: opto->setDriveCompensation(3.0, 20.0); break;
                case 50: opto->glideDriveCompensation(-3.0); break;
                // Amount 0 holds for 30 blocks, until block 90 of each hundred asks for full
                // amount and mix again; the reset follows five blocks after that.
                case 60: opto->setAmount(0.0); break;
                case 90: opto->setMix(1.0); opto->setAmount(1.0); break;
                case 95: opto->reset(); break;
                default: break;
            }
            block(i, i % 3 == 0);
        }
        EXPECT_EQ(scope.allocations(), 0) << "hq " << hq;
    }
}

} // namespace

} // namespace opto_test
