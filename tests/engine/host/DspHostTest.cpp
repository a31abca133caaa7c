/*
 * Runs a QVLPublicDSP around test engines whose latency and gain the test sets, so the right
 * output can be worked out from the input. The options object is shared with the engine factory,
 * which lets a test count live engines or break a running one. Signals go through runHost in
 * blocks, and its callback gets a block's offset, which is where parameters change in mid-signal.
 * The checks cover the reported latency, the master fade, the input gain ramp, independence from
 * block length and recovery from values that are not finite.
 */
#include "tests/engine/host/TestEngine.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace dsp_host_test {

namespace
{

struct LatencyCase
{
    double sampleRate;
    uint32_t hqFactor;
    bool hq;
    uint32_t hqLatency;
    bool sanitize;
};

TEST(DspHost, RateChoosesTheHqFactorAndLatencyMatchesTheImpulse)
{
    // 48000.0 and 48000.5 lie on either side of the step in the factor, 2 for the first and 1 for
    // the second.
    for (auto tc : {LatencyCase{44100.0, 2, false, 0, false}, LatencyCase{48000.0, 2, true, 8, false},
                    LatencyCase{44100.0, 2, true, 7, true}, LatencyCase{48000.5, 1, true, 6, false},
                    LatencyCase{96000.0, 1, true, 6, false}})
    {
        SCOPED_TRACE(testing::Message() << tc.sampleRate << " hq " << tc.hq << " latency " << tc.hqLatency);
        auto options = std::make_shared<TestEngineOptions>();
        options->hostRateLatency = 10;
        options->hqLatency = tc.hqLatency;
        options->sanitize = tc.sanitize;
        QVLPublicDSP host(testConfig(tc.sampleRate), tc.hq, testEngineFactory(options));
        EXPECT_EQ(host.hqFactor(), tc.hqFactor);
        EXPECT_EQ(host.isHqActive(), tc.hq);
        auto const& active = host.activeEngine();
        EXPECT_EQ(active.sampleRate, tc.sampleRate * (tc.hq ? tc.hqFactor : 1));

        // The up converter's latency counts samples at the engine's rate, hence the division; the
        // down converter's is already in host samples.
        double const converters = host.converters().up.getLatency() / tc.hqFactor + host.converters().down.getLatency();
        if (tc.hqFactor == 1)
        {
            EXPECT_EQ(converters, 0.0);
        }
        EXPECT_EQ(host.resamplerLatency(), converters);
        // With sanitize the engine's latency is padded to a multiple of the factor: 7 at factor 2
        // becomes 7 + 1 = 8, which is 4 host samples before the converters are added. With HQ off
        // the converters are out of the path and the 10 set above stands alone.
        uint32_t const own = tc.hq ? tc.hqLatency + (tc.sanitize ? tc.hqLatency % tc.hqFactor : 0) : 10;
        auto const expected = tc.hq ? static_cast<uint32_t>(own / static_cast<double>(tc.hqFactor) + converters) : own;
        EXPECT_EQ(host.getLatencySamples(), expected);

        Signal impulse(2, 2048);
        // The peak has to move from 100 to 100 plus the reported latency, which ties the reported
        // number to the real delay.
        impulse.data[0][100] = impulse.data[1][100] = 1.0f;
        auto out = runHost(host, impulse, 2, 64);
        EXPECT_EQ(measures::peakIndex(out.data[0]), 100 + expected);
    }
}

TEST(DspHost, ConstructionErrorLeavesNothingRunning)
{
    // On Linux this directory has one entry per thread of the process.
    auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator{});
    };
    auto const before = threads();
    auto options = std::make_shared<TestEngineOptions>();
    try
    {
        QVLPublicDSP host(testConfig(7999.0), false, testEngineFactory(options));
        FAIL() << "built at 7999 Hz";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "QVLSRC: source Sr is out of bounds");
    }
    // The options outlive the failed host, so they can still tell whether an engine it built was
    // left behind.
    EXPECT_EQ(options->alive.load(), 0);
    EXPECT_EQ(threads(), before);
}

struct MasterCase
{
    int32_t inputs;
    bool hq;
};

class MasterOff : public testing::TestWithParam<MasterCase>
{
};

// After the fade the output is the input delayed by the active latency, nulling below -120 dBFS.
TEST_P(MasterOff, GivesTheDelayedInputAfterTheFadeAndBack)
{
    auto const tc = GetParam();
    double const rate = 48000.0;
    auto options = std::make_shared<TestEngineOptions>();
    options->hostRateLatency = 12;
    options->hqLatency = 20;
    // Half gain sets the processed signal apart from the dry one, so dryError can tell which of
    // them is heard.
    options->gain = 0.5f;
    QVLPublicDSP host(testConfig(rate, tc.inputs, 2), tc.hq, testEngineFactory(options));
    uint32_t const latency = host.getLatencySamples();
    // Both change points must be multiples of the block length, or the callback would never see
    // them as an offset. The fade lasts 2400 samples, so master goes off at 1280 and the output is
    // dry well before it comes back on at 6400.
    size_t const offAt = 64 * 20;
    size_t const onAt = 64 * 100;
    size_t const fade = static_cast<size_t>(std::ceil(rate / 20.0));
    auto input = sineSignal(static_cast<uint32_t>(tc.inputs), 64 * 180, rate);
    auto out = runHost(host, input, 2, 64, [&](size_t offset) {
        if (offset == offAt)
            host.setParameter(0, 0.0f, false);
        if (offset == onAt)
            host.setParameter(0, 1.0f, false);
    });

    // Largest distance between the output and the delayed input over a range. The range must begin
    // at or after the latency, or the unsigned index wraps; the earliest used is 1280 + 1200 =
    // 2480. A mono input is compared with both output channels.
    auto dryError = [&](size_t begin, size_t end) {
        float e = 0.0f;
        for (uint32_t c = 0; c < 2; ++c)
        {
            auto const& in = input.data[tc.inputs == 1 ? 0 : c];
            for (size_t i = begin; i < end; ++i)
                e = std::max(e, std::abs(out.data[c][i] - in[i - latency]));
        }
        return e;
    };
    EXPECT_LT(dryError(offAt + fade + 128, onAt), 1e-6f);
    EXPECT_GT(dryError(offAt + fade / 2, offAt + fade / 2 + 64), 1e-2f) << "still fading half way";
    EXPECT_GT(dryError(onAt + fade + 128, input.length()), 0.1f) << "processed again";
    // Neither fade may step more than 1% further between samples than the input itself does, so a
    // click at a change would show.
    EXPECT_LT(largestStep(out, offAt - 64, input.length()), largestStep(input, 0, input.length()) * 1.01f);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MasterOff,
                         testing::Values(MasterCase{2, false}, MasterCase{1, false}, MasterCase{2, true},
                                         MasterCase{1, true}));

TEST(DspHost, MasterRequestsDuringAFadeWait)
{
    double const rate = 48000.0;
    auto options = std::make_shared<TestEngineOptions>();
    options->gain = 0.5f;
    struct Case
    {
        std::vector<float> values; // set 10 ms apart from block 10 on
        float dryAfterFirstFade;   // expected ratio output / input after the first fade
        float finalRatio;
    };
    // The requests fall at 640, 1088 and 1536, all inside the first fade, which ends at 640 + 2400
    // = 3040. That fade must still reach fully dry; only then does the last value count, so 0, 1
    // ends at the gain of 0.5 and 0, 1, 0 stays dry.
    for (auto const& tc : {Case{{0.0f, 1.0f}, 1.0f, 0.5f}, Case{{0.0f, 1.0f, 0.0f}, 1.0f, 1.0f}})
    {
        QVLPublicDSP host(testConfig(rate, 1, 1), false, testEngineFactory(options));
        Signal input(1, 48000);
        // With a constant input, output divided by input is the gain itself, whatever the latency.
        std::fill(input.data[0].begin(), input.data[0].end(), 0.25f);
        size_t const start = 640;
        auto out = runHost(host, input, 1, 64, [&](size_t offset) {
            for (size_t k = 0; k < tc.values.size(); ++k)
                if (offset == start + k * 448)
                    host.setParameter(0, tc.values[k], false);
        });
        size_t const fade = 2400;
        EXPECT_FLOAT_EQ(out.data[0][start + fade + 100] / 0.25f, tc.dryAfterFirstFade) << tc.values.size();
        EXPECT_FLOAT_EQ(out.data[0].back() / 0.25f, tc.finalRatio) << tc.values.size();
        // Dry and processed levels differ by 0.25 * 0.5 = 0.125, and a linear fade would cover
        // that in 2400 equal steps. The factor 1.6 leaves room for a curve that is steeper in
        // places.
        EXPECT_LT(largestStep(out, 0, input.length()), 0.25f * 0.5f * 20.0f / 48000.0f * 1.6f) << "no jump";
    }
}

TEST(DspHost, InputGainRampLastsItsPlannedTime)
{
    struct Case
    {
        double rate;
        float from;
        float to;
    };
    for (auto tc : {Case{48000.0, 0.0f, 30.0f}, Case{44100.0, 0.0f, 30.0f}, Case{48000.0, 0.0f, 1.0f},
                    Case{48000.0, 5.0f, 6.0f}})
    {
        SCOPED_TRACE(testing::Message() << tc.rate << " " << tc.from << " -> " << tc.to);
        auto options = std::make_shared<TestEngineOptions>();
        QVLPublicDSP host(testConfig(tc.rate, 1, 1), false, testEngineFactory(options));
        host.setParameter(44, tc.from, false);
        Signal input(1, 20000);
        std::fill(input.data[0].begin(), input.data[0].end(), 0.1f);
        size_t const changeAt = 640;
        auto out = runHost(host, input, 1, 64, [&](size_t offset) {
            if (offset == changeAt)
                host.setParameter(44, tc.to, false);
        });
        double const step = std::abs(tc.to - tc.from);
        // The ramp takes 1/240 s per dB but at least 1/80 s. At 48000 Hz, 30 dB takes 6000
        // samples, while 1 dB would take 200 and is raised to 600.
        auto const planned = static_cast<size_t>(std::max(std::ceil(tc.rate / 80.0), std::ceil(step * tc.rate / 240.0)));
        float const target = 0.1f * std::pow(10.0f, tc.to / 20.0f);
        // If the target is never met this stays at the signal's end, and the upper bound below
        // fails.
        size_t reached = out.length();
        for (size_t i = changeAt; i < out.length(); ++i)
            if (std::abs(out.data[0][i] - target) <= 1e-5f * target)
            {
                reached = i;
                break;
            }
        EXPECT_LE(reached - changeAt + 1, planned);
        // The tolerance can be met shortly before the ramp ends, so a little less is accepted:
        // 5938 of 6000 samples, or 592 of 600.
        EXPECT_GE(reached - changeAt + 1, planned - planned / 100 - 2);
        for (size_t i = changeAt + planned - 1; i < out.length(); ++i)
            ASSERT_NEAR(out.data[0][i], target, 1e-6f * target) << i;
    }
}

TEST(DspHost, LongCallEqualsTheSameSignalInBlocks)
{
    for (bool hq : {false, true})
    {
        auto options = std::make_shared<TestEngineOptions>();
        options->hostRateLatency = 3;
        options->hqLatency = 9;
        options->gain = 0.7f;
        QVLPublicDSP inBlocks(testConfig(), hq, testEngineFactory(options));
        QVLPublicDSP inOneCall(testConfig(), hq, testEngineFactory(options));
        // 197 samples do not divide by 64, so the run in blocks has 5 left over. The results must
        // match exactly, not just closely.
        size_t const length = 3 * 64 + 5;
        auto input = sineSignal(2, length, 48000.0);
        for (auto* host : {&inBlocks, &inOneCall})
            host->setParameter(44, 6.0f, false);
        auto expected = runHost(inBlocks, input, 2, 64);
        auto actual = runHost(inOneCall, input, 2, length);
        EXPECT_EQ(actual.data, expected.data) << hq;
    }
}

// The engine and the dry path both hear a NaN or an infinity as silence: the
// output is exactly that of the same input with a zero in its place.
TEST(DspHost, NonFiniteInputIsHeardAsSilenceByTheEngineAndTheDryPath)
{
    size_t const at = 64 * 60 + 17; // past the master fade
    // Builds a fresh host for each run, so two renders differ in nothing but the one sample on the
    // left channel.
    auto render = [&](bool hq, bool masterOn, float sample) {
        auto options = std::make_shared<TestEngineOptions>();
        options->hostRateLatency = 12;
        options->hqLatency = 20;
        options->gain = 0.5f;
        QVLPublicDSP host(testConfig(), hq, testEngineFactory(options));
        host.setParameter(0, masterOn ? 1.0f : 0.0f, false);
        auto input = sineSignal(2, 64 * 80, 48000.0);
        input.data[0][at] = sample;
        return runHost(host, input, 2, 64);
    };
    float const infinity = std::numeric_limits<float>::infinity();
    // The comparison is exact, and a NaN that got through would fail it too, since NaN is unequal
    // to itself.
    for (bool hq : {false, true})
        for (bool masterOn : {true, false})
            for (float value : {std::numeric_limits<float>::quiet_NaN(), infinity, -infinity})
                EXPECT_EQ(render(hq, masterOn, value).data, render(hq, masterOn, 0.0f).data)
                    << value << (hq ? ", HQ" : ", host rate") << (masterOn ? ", processed" : ", dry");
}

// An engine whose state breaks is silenced for that block and reset, with the
// converters, so the output is finite from the next block on and soon equals
// that of an engine that never broke.
TEST(DspHost, EngineThatPutsOutNaNIsSilencedAndReset)
{
    for (bool hq : {false, true})
    {
        SCOPED_TRACE(hq ? "HQ" : "host rate");
        constexpr uint32_t kBlock = 64;
        constexpr size_t kBreakBlock = 10;
        auto options = std::make_shared<TestEngineOptions>();
        options->hostRateLatency = 12;
        options->hqLatency = 20;
        QVLPublicDSP broken(testConfig(), hq, testEngineFactory(options));
        // The clean host needs options of its own, because breakState set on shared ones would
        // reach both engines.
        auto cleanOptions = std::make_shared<TestEngineOptions>();
        cleanOptions->hostRateLatency = 12;
        cleanOptions->hqLatency = 20;
        QVLPublicDSP clean(testConfig(), hq, testEngineFactory(cleanOptions));
        auto input = sineSignal(2, kBlock * 40, 48000.0);
        auto expected = runHost(clean, input, 2, kBlock);
        // Taken as a baseline just before the run, so that only resets made during it count.
        int const resetsBefore = static_cast<TestEngine&>(broken.activeEngine()).resetMarks;
        auto out = runHost(broken, input, 2, kBlock, [&](size_t offset) {
            if (offset == kBreakBlock * kBlock)
                options->breakState = true;
        });
        // Exactly one more: the blocks after the broken one must not reset the engine again.
        EXPECT_EQ(static_cast<TestEngine&>(broken.activeEngine()).resetMarks, resetsBefore + 1);
        for (uint32_t c = 0; c < 2; ++c)
        {
            auto const& o = out.data[c];
            for (size_t i = kBreakBlock * kBlock; i < (kBreakBlock + 1) * kBlock; ++i)
                ASSERT_EQ(o[i], 0.0f) << "channel " << c << " sample " << i;
            for (size_t i = (kBreakBlock + 1) * kBlock; i < o.size(); ++i)
                ASSERT_TRUE(std::isfinite(o[i])) << "channel " << c << " sample " << i;
            // A reset empties the delays, so blocks 11 to 17 may still differ from the clean run;
            // from block 18, sample 1152, the two must agree.
            for (size_t i = (kBreakBlock + 8) * kBlock; i < o.size(); ++i)
                ASSERT_NEAR(o[i], expected.data[c][i], 1e-6f) << "channel " << c << " sample " << i;
        }
    }
}

} // namespace

} // namespace dsp_host_test
