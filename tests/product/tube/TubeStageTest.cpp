/*
 * Feeds a tube stage tones or silence block by block and measures fades on voicing and amount
 * changes, pass-through when off, hiss, level-dependent gains, the preamp's dry term and memory
 * allocation. A typical test builds a rig, lets it settle, changes a setting, then measures
 * channel 0 or an inner part reached through TubeTestAccess. Changes take effect gradually, so the
 * order of set, run and measure matters, and so does the time skipped before measuring.
 * Parameterised cases pair settings with the result they must give.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/product/tube/TubeTestSupport.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tube_stage_test {

namespace
{

using namespace tubetest;
using namespace measures;

// Whole samples at kRate, rounded down: ms(1) is 48 and ms(50) is 2400. It does not fit a rig
// built with another rate.
constexpr std::size_t ms(double milliseconds)
{
    return static_cast<std::size_t>(milliseconds * kRate / 1000.0);
}

/** RMS in dB of y over a window of 2 ms centred on sample `at`. */
double levelAround(std::vector<double> const& y, std::size_t at)
{
    // The subtraction is unsigned, so `at` must be at least 48. The 96 samples span two periods of
    // the 1 kHz tone, so its phase hardly affects the level.
    return rmsDb(y, at - ms(1), at + ms(1));
}

/** Runs of consecutive 1 ms windows more than 60 dB below `referenceDb`. */
int countDips(std::vector<double> const& y, std::size_t from, std::size_t to, double referenceDb)
{
    int dips = 0;
    bool inDip = false;
    // Only the step from sounding to silent adds a dip, so a long silence counts once. Windows lie
    // on a fixed grid, so silence that fills no whole window can be missed.
    for (std::size_t i = from; i + ms(1) <= to; i += ms(1))
    {
        bool const silent = rmsDb(y, i, i + ms(1)) < referenceDb - 60.0;
        if (silent && !inDip)
            ++dips;
        inDip = silent;
    }
    return dips;
}

/** A quiet 1 kHz tone (the curves stay nearly linear) in a settled stage of the given voicing. */
struct SwitchRig : TubeRig
{
    explicit SwitchRig(TubeMode mode)
    {
        tube.setMode(mode);
        run(tone(ms(500)));
    }

    std::vector<double> tone(std::size_t length)
    {
        std::vector<double> x(length);
        for (std::size_t i = 0; i < length; ++i, ++phase)
            x[i] = 0.05 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(phase) / kRate);
        return x;
    }

    // Samples made so far, so that successive calls to tone() join without a jump. Setting it back
    // replays the same samples.
    std::size_t phase = 0;
};

struct SwitchCase
{
    TubeMode from;
    TubeMode to;
};

class TubeVoicingSwitch : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(TubeVoicingSwitch, FadesOutFor50MsSwitchesAtSilenceAndFadesInFor50Ms)
{
    SwitchRig rig(GetParam().from);
    double const before = rmsDb(rig.run(rig.tone(ms(20))), 0, ms(20));

    rig.tube.setMode(GetParam().to);
    auto const y = rig.run(rig.tone(ms(600)));
    double const after = rmsDb(y, ms(500), ms(600));

    // The gain is applied to the stage's input and output, so half-way through a fade it shows as -6 dB.
    EXPECT_NEAR(levelAround(y, ms(25)) - before, -6.0, 1.5);
    // Only an exact 0.0 counts, so a fade that stops just above zero fails: the search then gives
    // y.size(), far from the expected 2400.
    auto const firstSilent = static_cast<std::size_t>(std::find(y.begin(), y.end(), 0.0) - y.begin());
    EXPECT_NEAR(static_cast<double>(firstSilent), static_cast<double>(ms(50)), 2.0);
    EXPECT_EQ(rig.tube.soundingMode(), GetParam().to);

    // The fade-in starts at the next block boundary.
    std::size_t const swap = (firstSilent / kBlock + 1) * kBlock;
    // With silence at sample 2400, 2400 / 256 gives 9, so the swap falls at 10 x 256 = 2560 and
    // the middle of the fade-in at 3760. The fade-in is held against the new voicing's level, not
    // the old one's.
    EXPECT_NEAR(levelAround(y, swap + ms(25)) - after, -6.0, 1.5);
    EXPECT_NEAR(levelAround(y, swap + ms(60)) - after, 0.0, 0.3);
    EXPECT_EQ(countDips(y, 0, y.size(), before), 1);
}

// Pairs that share their equaliser response, so only the fades change the level.
INSTANTIATE_TEST_SUITE_P(SameResponse, TubeVoicingSwitch,
                         ::testing::Values(SwitchCase{TubeMode::power6L6Lo, TubeMode::power6L6Med},
                                           SwitchCase{TubeMode::line5751Lo, TubeMode::line5751Med}));

TEST(TubeVoicingSwitch, ARequestBackToTheSoundingVoicingDuringAFadeEndsThereAfterOneMoreCycle)
{
    SwitchRig rig(TubeMode::line5751Lo);
    double const before = rmsDb(rig.run(rig.tone(ms(20))), 0, ms(20));

    rig.tube.setMode(TubeMode::power6L6Hi);
    auto y = rig.run(rig.tone(ms(20)));
    // Comes 20 ms into the 50 ms fade-out, while the first voicing is still the one sounding.
    rig.tube.setMode(TubeMode::line5751Lo);
    auto const rest = rig.run(rig.tone(ms(580)));
    // Joined into one 600 ms signal, so a dip that crosses the two runs counts once and times
    // count from the first request.
    y.insert(y.end(), rest.begin(), rest.end());

    EXPECT_EQ(rig.tube.soundingMode(), TubeMode::line5751Lo);
    EXPECT_EQ(rig.tube.requestedMode(), TubeMode::line5751Lo);
    // Out, in, and once more out and in for the request that came during the first fade.
    EXPECT_EQ(countDips(y, 0, y.size(), before), 2);
    EXPECT_NEAR(rmsDb(y, ms(500), ms(600)), before, 0.3);
}

struct OnOffCase
{
    float amountBefore;
    double fadeMs;
};

class TubeOnOff : public ::testing::TestWithParam<OnOffCase>
{
};

TEST_P(TubeOnOff, CrossfadesToTheDrySignalOverTheLongerOf250MsAndTheDriveRamp)
{
    SwitchRig rig(TubeMode::line5751Lo);
    rig.tube.setAmount(GetParam().amountBefore);
    rig.run(rig.tone(ms(600)));

    rig.tube.setAmount(0.0f);
    // tone() moves the phase on, so it is set back to feed the stage the very samples kept in x.
    // Without HQ there is no latency, so y and x line up index by index.
    std::size_t const start = rig.phase;
    auto const x = rig.tone(ms(600));
    rig.phase = start;
    auto const y = rig.run(rig.tone(ms(600)));

    std::size_t lastDifferent = 0;
    for (std::size_t i = 0; i < y.size(); ++i)
        if (std::abs(y[i] - x[i]) > 1e-9)
            lastDifferent = i;
    // For 250 ms the last difference must lie above 11520 and at most at 12256 samples; for 300
    // ms, above 13920 and at most at 14656.
    double const fade = static_cast<double>(ms(GetParam().fadeMs));
    EXPECT_GT(static_cast<double>(lastDifferent), fade - static_cast<double>(ms(10)));
    EXPECT_LE(static_cast<double>(lastDifferent), fade + kBlock);
}

// Amount 200 % drives by 3 dB, whose ramp back to 0 dB takes 300 ms.
INSTANTIATE_TEST_SUITE_P(Amounts, TubeOnOff, ::testing::Values(OnOffCase{1.0f, 250.0}, OnOffCase{2.0f, 300.0}));

// In each case amount or mix is 0, and either one alone must turn the stage off.
struct PassCase
{
    TubeMode mode;
    bool hq;
    float amount;
    float mix;
};

class TubePassThrough : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(TubePassThrough, AStageTurnedOffPassesItsInputUnchangedBehindItsLatency)
{
    auto const p = GetParam();
    TubeRig rig(p.hq);
    rig.tube.setMode(p.mode);
    // Hiss is on, so the exact comparison below also shows that none of it gets through once the
    // stage is off.
    rig.tube.setNoiseDb(0.0f);
    auto const x = sine(997.0, 0.5, kRate, ms(1500));
    std::vector<double> const warm(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(ms(500)));
    rig.run(warm);

    // Set after the warm-up, so the stage has to move from its starting settings to off while
    // running.
    rig.tube.setAmount(p.amount);
    rig.tube.setMix(p.mix);
    auto const y = rig.run(x);

    uint32_t const latency = rig.tube.latency();
    EXPECT_EQ(latency > 0, p.hq);
    // The first second leaves room for the fade to dry. After it the values must be exactly equal,
    // so a gain left even slightly off 1 would fail.
    for (std::size_t i = ms(1000); i < y.size(); ++i)
        ASSERT_EQ(y[i], x[i - latency]) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, TubePassThrough,
                         ::testing::Values(PassCase{TubeMode::line5751Lo, false, 1.0f, 0.0f},
                                           PassCase{TubeMode::line5751Lo, true, 1.0f, 0.0f},
                                           PassCase{TubeMode::power6L6Hi, false, 0.0f, 1.0f},
                                           PassCase{TubeMode::preamp12AX7, true, 2.0f, 0.0f},
                                           PassCase{TubeMode::preamp12AX7, false, 0.0f, 1.0f}));

struct RefusalCase
{
    TubeMode mode;
    float amount;
};

class TubeRefusedBlock : public ::testing::TestWithParam<RefusalCase>
{
};

// The same tone through two HQ stages, one of which meets a block its up-converter refuses
// as longer than it was prepared for: that block leaves as the input behind the latency (its
// first `latency` samples are still the previous block's), and after it the two stages come
// back together, so neither the dry nor the shaped path has slipped against the other.
TEST_P(TubeRefusedBlock, PassesDryBehindTheLatencyAndStaysInStepAfterwards)
{
    auto const p = GetParam();
    TubeRig rig(true);
    TubeRig reference(true);
    for (TubeRig* r : {&rig, &reference})
    {
        r->tube.setMode(p.mode);
        r->tube.setAmount(p.amount);
        r->settle(0.5);
    }
    auto const x = sine(997.0, 0.5, kRate, ms(1500));
    constexpr std::size_t refused = 40;
    std::size_t block = 0;
    auto& up = TubeTestAccess::oversampling(rig.tube).converters.upConverter;
    auto const y = stagetest::run(x, 2, kBlock, [&](QVLAudioBuffer<double>& buffer, uint32_t n) {
        // Read before the limit is lowered, so that it can be put back right after the block. Only
        // block 40, counted from 0, meets a limit one below its length.
        uint32_t const takes = up.maxSourceLength;
        if (block++ == refused)
            up.maxSourceLength = n - 1;
        rig.processBlock(buffer, n);
        up.maxSourceLength = takes;
    });
    auto const expected = reference.run(x);

    uint32_t const latency = rig.tube.latency();
    ASSERT_GT(latency, 0u);
    std::size_t const start = refused * kBlock;
    double shaped = 0.0;
    // Block 40 covers samples 10240 to 10495. The latency must be under 256: otherwise this loop
    // is empty, `shaped` stays 0 and the check after it fails.
    for (std::size_t i = start + latency; i < start + kBlock; ++i)
    {
        ASSERT_EQ(y[i], x[i - latency]) << i;
        shaped = std::max(shaped, std::fabs(expected[i] - x[i - latency]));
    }
    EXPECT_GT(shaped, 1e-3) << "the reference block is not dry";
    // From sample 34496 on the outputs must agree to 1e-6. A slip of one sample would show
    // clearly, since this tone changes by up to about 0.065 per sample.
    for (std::size_t i = start + kBlock + ms(500); i < y.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], 1e-6) << i;
}

INSTANTIATE_TEST_SUITE_P(Voicings, TubeRefusedBlock,
                         ::testing::Values(RefusalCase{TubeMode::line5751Hi, 1.0f},
                                           RefusalCase{TubeMode::power6L6Hi, 1.8f},
                                           RefusalCase{TubeMode::preamp12AX7, 1.5f}));

TEST(TubeHiss, StaysWithinItsBoundAtEveryRate)
{
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        TubeRig rig(false, rate, 2);
        // Amplitude that grows with the square root of the rate keeps the noise power per hertz
        // the same: the bound is 0.000749 at 48 kHz and 0.001059 at 96 kHz.
        double const bound = 0.0010592539329081774 * std::sqrt(rate / 96000.0);
        QVLAudioBuffer<double> noise(2, kBlock);
        double peak = 0.0;
        for (int block = 0; block < 400; ++block)
        {
            TubeTestAccess::hiss(rig.tube).process(noise, kBlock, false);
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < kBlock; ++i)
                    peak = std::max(peak, std::abs(noise.channels[c][i]));
        }
        EXPECT_LE(peak, bound);
        // The largest of 204800 samples must come within 10 % of the bound, so hiss that is too
        // quiet fails as well.
        EXPECT_GT(peak, 0.9 * bound);
    }
}

/** Mean power of x at frequency f over Hann-windowed segments of 4096 samples. */
double averagedPower(std::vector<double> const& x, double f)
{
    constexpr std::size_t kSegment = 4096;
    std::vector<double> segment(kSegment);
    double sum = 0.0;
    int count = 0;
    // Segments overlap by half. x needs at least 4096 samples, or the count stays 0 and the result
    // is not a number. The window scales the amplitude too, so results serve for comparing
    // frequencies, not as absolute levels.
    for (std::size_t start = 0; start + kSegment <= x.size(); start += kSegment / 2, ++count)
    {
        for (std::size_t i = 0; i < kSegment; ++i)
        {
            double const w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kSegment);
            segment[i] = x[start + i] * w;
        }
        double const a = amplitudeAt(segment, 0, kSegment, f, kRate);
        sum += a * a;
    }
    return sum / count;
}

double bandPowerDb(std::vector<double> const& x, double low, double high)
{
    double sum = 0.0;
    int const points = 12;
    for (double f : stagetest::logFrequencies(low, high, points))
        sum += averagedPower(x, f);
    return 10.0 * std::log10(sum / points);
}

TEST(TubeHiss, IsColouredByA9DbLowShelfAt500Hz)
{
    TubeRig rig;
    rig.tube.setNoiseDb(0.0f);
    rig.settle(0.5);

    std::vector<double> hiss;
    QVLAudioBuffer<double> silence(2, kBlock);
    for (int block = 0; block < 1000; ++block)
    {
        // The stage writes its output into this buffer, so the silence has to be restored before
        // each block.
        for (uint32_t c = 0; c < 2; ++c)
            std::fill_n(silence.channels[c], kBlock, 0.0);
        rig.processBlock(silence, kBlock);
        double const* added = TubeTestAccess::hissBuffer(rig.tube).channels[0];
        hiss.insert(hiss.end(), added, added + kBlock);
    }

    double const high = bandPowerDb(hiss, 6000.0, 12000.0);
    EXPECT_NEAR(bandPowerDb(hiss, 30.0, 60.0) - high, 9.0, 0.6);
    EXPECT_NEAR(bandPowerDb(hiss, 450.0, 550.0) - high, 4.5, 0.8); // half the shelf's gain at its frequency
}

struct DynamicsCase
{
    TubeMode mode;
    bool unity;
};

class TubeDynamicsGains : public ::testing::TestWithParam<DynamicsCase>
{
};

TEST_P(TubeDynamicsGains, FollowTheLevelOnlyInVoicingsWithGainTables)
{
    TubeRig rig;
    rig.tube.setMode(GetParam().mode);
    rig.run(sine(440.0, 0.9, kRate, ms(300)));

    auto const& d = TubeTestAccess::dynamics(rig.tube);
    // One value other than 1.0 clears the flag. A `false` case therefore shows only that some gain
    // moved, while a `true` case covers all three gains on both channels.
    bool allUnity = true;
    for (auto const* gains : {&d.preGain, &d.postGain, &d.evenGain})
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < kBlock; ++i)
                allUnity = allUnity && gains->channels[c][i] == 1.0;
    EXPECT_EQ(allUnity, GetParam().unity);
}

INSTANTIATE_TEST_SUITE_P(Voicings, TubeDynamicsGains,
                         ::testing::Values(DynamicsCase{TubeMode::powerEL34Hi, true},
                                           DynamicsCase{TubeMode::powerEL34Lo, true},
                                           DynamicsCase{TubeMode::preamp12AX7, true},
                                           DynamicsCase{TubeMode::line5751Lo, false},
                                           DynamicsCase{TubeMode::power6L6Hi, false}));

struct PreampCase
{
    float amount;
    // The cases fit a drive of amount squared / 4: 0.0625 at 0.5, 0.25 at 1, and 1 at 2, where no
    // dry input is left. Amount 1 gives 0.8113 x 0.75 = 0.6085.
    double gain; // level x (1 - drive)
};

class TubePreampDryTerm : public ::testing::TestWithParam<PreampCase>
{
};

// With the oversampled curve zeroed, what remains is the input term level x (1 - drive).
TEST_P(TubePreampDryTerm, KeepsTheInputScaledByLevelAndOneMinusDrive)
{
    TubeRig rig(true);
    // This is the single-precision curve that the oversampled path reads, so the rig has to be
    // built with HQ on.
    TubeTestAccess::preamp(rig.tube).curveFloat.fill(0.0f);
    rig.tube.setMode(TubeMode::preamp12AX7);
    rig.tube.setAmount(GetParam().amount);
    auto const y = rig.run(sine(1000.0, 0.1, kRate, ms(1000)));

    // Dividing by the input amplitude 0.1 turns the reading into a gain. The 100 ms measured hold
    // 100 whole periods.
    EXPECT_NEAR(amplitudeAt(y, ms(800), ms(100), 1000.0, kRate) / 0.1, GetParam().gain, 2e-4);
}

INSTANTIATE_TEST_SUITE_P(Amounts, TubePreampDryTerm,
                         ::testing::Values(PreampCase{0.5f, 0.9007142 * (1.0 - 0.0625)},
                                           PreampCase{1.0f, 0.8112862481693178 * 0.75},
                                           PreampCase{2.0f, 0.0}));

TEST(TubePreamp, LevelFallsFrom0DbTo1Point8165DbAtUnityAndThen2Point7184DbPerUnit)
{
    using QVL0047AnalogTube::Preamp;
    EXPECT_DOUBLE_EQ(Preamp::levelFor(0.0), 1.0);
    EXPECT_NEAR(toDb(Preamp::levelFor(1.0)), -1.81651771068573, 1e-9);
    // Half a unit above 1 costs 1.3592 dB, giving -3.1757 dB. The slope is steeper above 1 than
    // the average below it.
    EXPECT_NEAR(toDb(Preamp::levelFor(1.5)), -1.81651771068573 - 0.5 * 2.7183691263198853, 1e-9);
    EXPECT_NEAR(toDb(Preamp::levelFor(2.0)), -1.81651771068573 - 2.7183691263198853, 1e-9);
}

struct AllocationCase
{
    bool hq;
    TubeMode mode;
};

class TubeAllocation : public ::testing::TestWithParam<AllocationCase>
{
};

TEST_P(TubeAllocation, ProcessingSwitchingAndResettingAllocateNothing)
{
    TubeRig rig(GetParam().hq);
    rig.tube.setNoiseDb(-20.0f);
    rig.tube.setMode(GetParam().mode);
    QVLAudioBuffer<double> buffer(2, kBlock);
    auto block = [&](int i) {
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t k = 0; k < kBlock; ++k)
                buffer.channels[c][k] = 0.3 * std::sin(0.05 * (i * kBlock + k));
        rig.processBlock(buffer, kBlock);
    };
    // These blocks run uncounted, so anything set up on first use is done before the scope opens.
    for (int i = 0; i < 50; ++i)
        block(i);

    AllocationCounter::Scope scope;
    rig.gainTrack.enabled = true;
    for (int i = 0; i < 200; ++i)
    {
        if (i == 10)
            rig.tube.setAmount(1.7f);
        if (i == 20)
            rig.tube.setBias(0.6f);
        // The changes are spaced so that each can finish while being counted: 40 blocks, about 213
        // ms, for the voicing switch, then 70 blocks, about 373 ms, for the fade to dry before the
        // reset.
        if (i == 40)
            rig.tube.setMode(TubeMode::power6L6Med);
        if (i == 80)
            rig.tube.setMix(0.0f);
        if (i == 150)
        {
            rig.tube.reset();
            rig.tube.markForReset();
            rig.tube.setMix(1.0f);
        }
        block(i);
    }
    EXPECT_EQ(scope.allocations(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, TubeAllocation,
                         ::testing::Values(AllocationCase{false, TubeMode::line5751Lo},
                                           AllocationCase{true, TubeMode::line5751Hi},
                                           AllocationCase{true, TubeMode::preamp12AX7}));

} // namespace

namespace
{

TEST(TubeConstruction, RefusesAConfigurationWithoutChannels)
{
    auto compensation = std::make_shared<QVLEasingFloat<double>>(QVLAudioConfig{tubetest::kBlock, tubetest::kRate, nullptr});
    try
    {
        tubetest::Tube tube(stagetest::makeConfig(tubetest::kRate, tubetest::kBlock, 0), 1, false, compensation);
        FAIL() << "built without channels";
    }
    catch (std::out_of_range const& e)
    {
        // This is libc++'s text for a bad index in std::vector::at. Other standard libraries word
        // it differently, so the check is tied to that one.
        EXPECT_STREQ(e.what(), "vector");
    }
}

} // namespace

} // namespace tube_stage_test
