// The gliding one-section filter: its settled response against the analytic
// response of its own design rows, the glide rates heard on the output, the
// coefficient interpolation between designs, the frequency limits, the
// order split of the two-stage mode, reset during a glide, and that nothing
// on the audio path allocates.

#include "dsp/filters/QVLBiquadS.h"

#include "tests/support/AllocationCounter.h"
#include "tests/dsp/FilterResponseSupport.h"
#include "tests/support/SignalMeasures.h"

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadDesign.h"
#include "dsp/filters/QVLFilterType.h"
#include "dsp/core/QVLResetter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace fractional_biquad_test {

namespace
{

using namespace QVLFilterTypes;
using measures::uniformNoise;
using Signals = std::vector<std::vector<double>>;

// The run lengths, glide times and sample counts in the tests below are worked out for this rate.
constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
// The highest frequency the filter is expected to design at, here 23760 Hz; a setting above it
// keeps its request but gets this design.
constexpr double kLimit = 0.495 * kRate;

// One set of arguments for setFilter(), also used by designRows() so that the filter and the
// expected response start from the same numbers.
struct Setting
{
    QVLFilterType type;
    double frequency;
    double gainDb;
    double q;
};

/** A filter with its own registry and a view buffer to run signals through it. */
struct Harness
{
    // The view is built from a channel count alone, because run() points its channels at the
    // signals. An interval of n gives groups of n + 1 samples per design, so 0 designs for single
    // samples.
    explicit Harness(uint32_t channels, uint32_t blockSize = kBlock, uint32_t interval = 0)
        : filter(QVLAudioConfigM{blockSize, kRate, registry, channels}), view(channels)
    {
        filter.updateInterval = interval;
    }

    void set(Setting const& s) { filter.setFilter(s.type, s.frequency, s.gainDb, s.q); }

    /** Runs every channel through process() in place, in blocks of the filter's block size. */
    void run(Signals& signals)
    {
        // The first signal sets the length, so there must be at least one signal and the others
        // must not be shorter. The last block may be partial: 1000 samples in blocks of 64 make 15
        // full blocks and one of 40.
        size_t const n = signals[0].size();
        for (size_t start = 0; start < n; start += filter.blockSize)
        {
            auto const count = static_cast<unsigned int>(std::min<size_t>(filter.blockSize, n - start));
            // The pointers refer straight into the signals, so process() overwrites them in place;
            // they are set anew for each block.
            for (size_t c = 0; c < signals.size(); ++c)
                view.channels[c] = signals[c].data() + start;
            filter.process(view, count);
        }
    }

    // Takes the signal by value, so the caller's copy stays as it was and can be fed to a second
    // filter. Meant for a harness with one channel.
    std::vector<double> runMono(std::vector<double> signal)
    {
        Signals s{std::move(signal)};
        run(s);
        return s[0];
    }

    /** Feeds silence until the settings have settled; false if they never do. */
    bool settle()
    {
        // The bound keeps a filter that never comes to rest from hanging the test. At 256 samples
        // per block, 2000 blocks are about 10.7 seconds, far longer than the glides used here. A
        // filter already at rest gets no block at all.
        for (int block = 0; block < 2000 && filter.active; ++block)
        {
            Signals silence(filter.numChannels, std::vector<double>(filter.blockSize, 0.0));
            run(silence);
        }
        return !filter.active;
    }

    // Must stay declared before the filter: members are initialised in declaration order, and the
    // filter's configuration is given this pointer.
    std::shared_ptr<QVLResetter> registry = std::make_shared<QVLResetter>();
    QVLBiquadS<double> filter;
    QVLAudioBuffer<double> view;
};

// Computes the reference design without going through the filter class. The buffer starts as one
// pass-through row (b0 = a0 = 1) and is then cut to the number of rows the design returns, so this
// helper suits settings that need at most one section.
QVLDesignRows designRows(Setting const& s)
{
    QVLDesignRows rows(1, QVLDesignRow{1.0, 0.0, 0.0, 1.0, 0.0, 0.0});
    rows.resize(designBiquadCascade(rows, s.type, false, kRate, s.frequency, s.gainDb, s.q, 0.0));
    return rows;
}

// Gives the linear magnitude at one frequency, converting Hz to radians per sample: 3000 Hz
// becomes 2π × 3000 / 48000 = π/8.
double magnitudeOf(Setting const& s, double hz)
{
    QVLDesignRows const rows = designRows(s);
    return std::abs(filtertest::rowsResponse(rows, static_cast<uint32_t>(rows.size()), 2.0 * std::numbers::pi * hz / kRate));
}

// ---------------------------------------------------------------- before the first setting

TEST(FractionalBiquad, PassesEverySampleUnchangedUntilTheFirstTypeIsSet)
{
    // 1000 samples do not divide by 64, so the final partial block is covered as well; the two
    // channels carry different noise so that a mix-up between them would show.
    Harness h(2, 64);
    Signals in{uniformNoise(1000, 1), uniformNoise(1000, 2)};
    Signals out = in;
    h.run(out);
    // Compared exactly, without a tolerance: the pass-through must not even add rounding.
    EXPECT_EQ(out, in);
    EXPECT_FALSE(h.filter.active);

    // A new frequency for the pass-through type glides, still in two-stage mode, and still changes nothing.
    h.set({passthrough, 500.0, 3.0, 2.0});
    // The type is the one the filter already has, so this is no type change and the new values
    // glide instead of jumping.
    EXPECT_TRUE(h.filter.active);
    out = in;
    h.run(out);
    EXPECT_EQ(out, in);
    EXPECT_TRUE(h.filter.twoStage);
}

// ---------------------------------------------------------------- settled response

struct ResponseCase
{
    // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
    // letters and digits.
    std::string name;
    Setting setting;
    double designedFrequency; // the frequency the filter must end up designing at
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the
// parameter's raw bytes.
void PrintTo(ResponseCase const& c, std::ostream* os)
{
    *os << c.name;
}

class FractionalBiquadResponse : public ::testing::TestWithParam<ResponseCase>
{
};

/** Impulse on channel 0 and a half-size, inverted impulse on channel 1. */
Signals impulses(size_t n)
{
    Signals x(2, std::vector<double>(n, 0.0));
    x[0][0] = 1.0;
    // The different scale tells the channels apart: its magnitude must be half that of channel 0,
    // which fails if the two share filter memory.
    x[1][0] = -0.5;
    return x;
}

// Reaches each setting both by a jump and by a glide, with and without coefficient interpolation,
// and expects the same final response from all four ways.
TEST_P(FractionalBiquadResponse, SettledResponseMatchesItsDesignRows)
{
    ResponseCase const& c = GetParam();
    Setting designed = c.setting;
    // Differs from the requested frequency only in the low-pass case, where 30000 Hz must come out
    // as the design for 23760 Hz.
    designed.frequency = c.designedFrequency;
    QVLDesignRows const rows = designRows(designed);
    auto const count = static_cast<uint32_t>(rows.size());
    // Builds a magnitude function of the angular frequency. It holds the rows by reference, so
    // they must outlive it, while count and scale are copied.
    auto expected = [&](double scale) {
        return [&rows, count, scale](double omega) { return scale * std::abs(filtertest::rowsResponse(rows, count, omega)); };
    };

    for (uint32_t interval : {0u, 5u})
        for (bool glided : {false, true})
        {
            SCOPED_TRACE("interval " + std::to_string(interval) + (glided ? ", glided there" : ", jumped there"));
            Harness h(2, kBlock, interval);
            if (glided)
            {
                // Same type with other values, so that the second set() glides. Peaking starts at
                // 700 Hz, 5 dB and Q 3; the low-pass starts at 21000 Hz, below the limit, and so
                // glides into it.
                Setting const start{c.setting.type, c.setting.frequency * 0.7, c.setting.gainDb - 4.0, c.setting.q + 1.0};
                h.set(start);
                // The start must be at rest first, or the glide would not begin from the intended
                // setting.
                ASSERT_TRUE(h.settle());
            }
            h.set(c.setting);
            ASSERT_TRUE(h.settle());

            // Only silence has passed through so far, so the impulse meets empty filter memory and
            // the output is the impulse response alone.
            Signals response = impulses(8192);
            h.run(response);
            EXPECT_FALSE(h.filter.active);
            EXPECT_TRUE(filtertest::matchesMagnitude(response[0], expected(1.0)));
            EXPECT_TRUE(filtertest::matchesMagnitude(response[1], expected(0.5)));
        }
}

// The braces give type, frequency, gain in dB and Q, followed by the frequency the design must
// use. The last case checks that a type which depends on order still matches its design rows when
// no order is set.
INSTANTIATE_TEST_SUITE_P(
    Types, FractionalBiquadResponse,
    ::testing::Values(ResponseCase{"Peaking", {peaking, 1000.0, 9.0, 2.0}, 1000.0},
                      ResponseCase{"LowShelf", {lowShelf, 300.0, -6.0, 0.7}, 300.0},
                      ResponseCase{"HighShelf", {highShelf, 5000.0, 12.0, 0.5}, 5000.0},
                      ResponseCase{"HighPass", {rbjHighPass, 200.0, 0.0, 0.707}, 200.0},
                      ResponseCase{"LowPassAboveTheLimit", {rbjLowPass, 30000.0, 0.0, 0.707}, kLimit},
                      ResponseCase{"BandPass", {bandPass, 2000.0, 3.0, 1.0}, 2000.0},
                      ResponseCase{"Notch", {notch, 1000.0, 0.0, 4.0}, 1000.0},
                      ResponseCase{"AllPass", {allPassFirstOrder, 1000.0, 0.0, 1.0}, 1000.0},
                      ResponseCase{"Gain", {gain, 1000.0, -6.0, 1.0}, 1000.0},
                      ResponseCase{"ButterworthOfOrderZero", {lpButterworth, 1000.0, 0.0, 1.0}, 1000.0}),
    [](auto const& info) { return info.param.name; });

// Two separate filters get the same noise. Both settings are first settings and therefore jump, so
// no glide can blur the comparison.
TEST(FractionalBiquad, FrequenciesBelowOneHertzAreDesignedAtOneHertz)
{
    Harness below(1), at(1);
    below.set({rbjHighPass, 0.2, 0.0, 0.707});
    at.set({rbjHighPass, 1.0, 0.0, 0.707});
    std::vector<double> const x = uniformNoise(4096, 3);
    // Bit-for-bit equality, which holds only if both filters use the very same coefficients.
    EXPECT_EQ(below.runMono(x), at.runMono(x));
    // The limit acts on the design, not on the stored request, which must still read 0.2.
    EXPECT_EQ(below.filter.spec.frequency, 0.2);
}

// ---------------------------------------------------------------- glides

struct GlideCase
{
    std::string name;
    Setting from;
    Setting to;
    // Follows the scale on which the value glides: frequency moves on a logarithm, so halfway from
    // 200 to 20000 Hz is 2000 Hz, while gain and Q take the plain mean.
    Setting halfway;   // the setting at half the glide time
    // The level is measured over exactly one period, so this must divide the sample rate: 3000 Hz
    // gives 16 samples, 1000 Hz gives 48 and 1500 Hz gives 32.
    double probeHz;    // a whole number of samples per period
    double seconds;    // glide time at the rate limit
};

void PrintTo(GlideCase const& c, std::ostream* os)
{
    *os << c.name;
}

class FractionalBiquadGlide : public ::testing::TestWithParam<GlideCase>
{
};

/**
    The time (samples, fractional) at which the RMS level over one probe
    period, times √2, first crosses `level` at or after sample `from`; each
    window is dated at its centre.
*/
double crossingTime(std::vector<double> const& y, size_t period, size_t from, double level)
{
    // `end` is the last sample of the window and must be at least period − 1, or the index would
    // wrap below zero. A full period of a sine with amplitude 1 has a mean square of 0.5, so the
    // result is 1.
    auto amplitudeAt = [&](size_t end) {
        double sum = 0.0;
        for (size_t k = end + 1 - period; k <= end; ++k)
            sum += y[k] * y[k];
        return std::sqrt(2.0 * sum / static_cast<double>(period));
    };
    double previous = amplitudeAt(from);
    for (size_t end = from + 1; end < y.size(); ++end)
    {
        double const current = amplitudeAt(end);
        // A product of zero or less means the level lies between the two values or on one of them.
        // The second condition keeps the interpolation from dividing by zero when the level stands
        // still.
        if ((previous - level) * (current - level) <= 0.0 && previous != current)
        {
            double const fraction = (level - previous) / (current - previous);
            // With period 16, end 100 and a fraction of 0.5, the crossing lies at 99.5 on the
            // window's end and at 99.5 − 7.5 = 92 at its centre.
            return static_cast<double>(end) - 1.0 + fraction - 0.5 * static_cast<double>(period - 1);
        }
        previous = current;
    }
    // No crossing was found. The expected times are thousands of samples, so this value fails the
    // comparison in the caller.
    return -1.0;
}

// Checks both the rate and the shape of a glide. A frequency moving linearly from 200 to 20000 Hz
// would pass 2000 Hz after about a eleventh of the time instead of half.
TEST_P(FractionalBiquadGlide, HalfwayPointComesAfterHalfTheGlideTime)
{
    GlideCase const& c = GetParam();
    Harness h(1);
    h.set(c.from);
    // 5120 samples, a whole number of blocks, so the second setting arrives on a block boundary.
    size_t const lead = 20 * kBlock; // the jump to the first setting settles
    size_t const glide = static_cast<size_t>(c.seconds * kRate);
    // One continuous sine is cut in two below, so its phase does not break where the setting
    // changes. The extra 4800 samples leave 0.1 s after the nominal end of the glide.
    std::vector<double> x = measures::sine(c.probeHz, 1.0, kRate, lead + glide + 4800);

    Signals first{std::vector<double>(x.begin(), x.begin() + lead)};
    h.run(first);
    h.set(c.to);
    // Index 0 of this part is the moment of the new setting, so crossing times count from the
    // start of the glide.
    Signals rest{std::vector<double>(x.begin() + lead, x.end())};
    h.run(rest);
    EXPECT_FALSE(h.filter.active);

    auto const period = static_cast<size_t>(std::lround(kRate / c.probeHz));
    double const level = magnitudeOf(c.halfway, c.probeHz);
    double const crossing = crossingTime(rest[0], period, period, level);
    double const expected = 0.5 * static_cast<double>(glide);
    // The tolerance is 4 ms, or 192 samples, against an expected 12000 samples for a half-second
    // glide and 6000 for the Q case.
    EXPECT_NEAR(crossing, expected, 0.004 * kRate) << "crossing at " << crossing / kRate << " s";

    // And the end of the glide holds the final setting.
    double const finalLevel = magnitudeOf(c.to, c.probeHz);
    // Uses the last full period, which lies in the tail after the glide.
    double sum = 0.0;
    for (size_t k = rest[0].size() - period; k < rest[0].size(); ++k)
        sum += rest[0][k] * rest[0][k];
    EXPECT_NEAR(measures::toDb(std::sqrt(2.0 * sum / static_cast<double>(period))),
                measures::toDb(finalLevel), 0.01);
}

// Each probe must sit where the gliding value changes the level. At its centre a peak's level is
// its gain whatever the Q, so the Q case listens at 1500 Hz beside the 1000 Hz peak. Its time
// follows from (10 − 1) / 36 = 0.25 s.
INSTANTIATE_TEST_SUITE_P(
    Rates, FractionalBiquadGlide,
    ::testing::Values(
        // ln 10000 per second on ln f: two decades in half a second.
        GlideCase{"Frequency", {rbjLowPass, 200.0, 0.0, 0.707}, {rbjLowPass, 20000.0, 0.0, 0.707},
                  {rbjLowPass, 2000.0, 0.0, 0.707}, 3000.0, 0.5},
        // 36 dB per second; at its own frequency a peak's level is its gain.
        GlideCase{"Gain", {peaking, 1000.0, 0.0, 1.0}, {peaking, 1000.0, 18.0, 1.0}, {peaking, 1000.0, 9.0, 1.0},
                  1000.0, 0.5},
        // 36 per second.
        GlideCase{"Q", {peaking, 1000.0, 12.0, 1.0}, {peaking, 1000.0, 12.0, 10.0}, {peaking, 1000.0, 12.0, 5.5},
                  1500.0, 0.25}),
    [](auto const& info) { return info.param.name; });

TEST(FractionalBiquad, BlockBoundariesDoNotChangeTheOutput)
{
    // Glides hand the filter state from the block cascades to the per-sample
    // ones and back at block boundaries; with other boundaries the output
    // must stay the same.
    std::vector<double> const x = uniformNoise(24000, 7);
    std::vector<std::vector<double>> outputs;
    // Neither size divides 3000, so the first part ends on a partial block in both runs. The
    // harness keeps interval 0, because longer groups restart with each block and would make the
    // output depend on the block size.
    for (uint32_t block : {256u, 7u})
    {
        Harness h(1, block);
        h.set({peaking, 800.0, -6.0, 2.0});
        std::vector<double> first(x.begin(), x.begin() + 3000);
        std::vector<double> y = h.runMono(first);
        // The gain has the longest way: 15 dB at 36 dB per second takes 20000 samples, which
        // leaves 1000 of the remaining 21000 at rest.
        h.set({peaking, 2500.0, 9.0, 0.7});
        std::vector<double> const second = h.runMono(std::vector<double>(x.begin() + 3000, x.end()));
        EXPECT_FALSE(h.filter.active);
        y.insert(y.end(), second.begin(), second.end());
        outputs.push_back(y);
    }
    double largest = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        largest = std::max(largest, std::abs(outputs[0][i] - outputs[1][i]));
    // Leaves room for rounding only, since the two runs may order their arithmetic differently.
    EXPECT_LT(largest, 1e-12);
}

TEST(FractionalBiquad, IdenticalSettingChangesNothing)
{
    Harness h(1);
    Setting const s{peaking, 1000.0, 6.0, 1.0};
    h.set(s);
    ASSERT_TRUE(h.settle());
    // Repeating the setting must not start a glide or wake the filter from rest.
    h.set(s);
    EXPECT_FALSE(h.filter.active);
}

// ---------------------------------------------------------------- coefficient interpolation

// With the gain type and a constant input of 1 the output is the b0 in use at each sample.

TEST(FractionalBiquad, FirstSettingArrivesAtOnceOrOverTheFirstInterval)
{
    // 6 dB as a linear factor, about 1.9953.
    double const g = std::pow(10.0, 6.0 / 20.0);
    struct Case
    {
        uint32_t interval;
        std::vector<double> expected;
    };
    // With interval 3 the first group spans four samples from the pass-through b0 of 1 to g, about
    // 1, 1.249, 1.498 and 1.746, and the next group starts on g. With interval 0 the first sample
    // already has it.
    for (Case const& c : {Case{0, {g, g, g, g, g, g}},
                          Case{3, {1.0, 1.0 + 0.25 * (g - 1.0), 1.0 + 0.5 * (g - 1.0), 1.0 + 0.75 * (g - 1.0), g, g}}})
    {
        SCOPED_TRACE("interval " + std::to_string(c.interval));
        Harness h(1, 16, c.interval);
        h.set({gain, 1000.0, 6.0, 1.0});
        std::vector<double> const y = h.runMono(std::vector<double>(16, 1.0));
        // Only the leading samples are listed; the block is 16 samples long.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(y[i], c.expected[i], 1e-15) << "sample " << i;
        EXPECT_FALSE(h.filter.active) << "at rest after the first block";
    }
}

TEST(FractionalBiquad, GlideMovesLinearlyBetweenDesignsInGroupsThatRestartWithEachBlock)
{
    uint32_t const interval = 3;
    uint32_t const block = 10; // not a multiple of the group length
    Harness h(1, block, interval);
    h.set({gain, 1000.0, 0.0, 1.0});
    ASSERT_TRUE(h.settle());
    // 6 dB at 36 dB per second takes 8000 samples, so the 200 samples run next all lie inside the
    // glide.
    h.set({gain, 1000.0, 6.0, 1.0});
    std::vector<double> const y = h.runMono(std::vector<double>(200, 1.0));
    ASSERT_TRUE(h.filter.active);

    double const span = static_cast<double>(interval + 1);
    // Leaves out the last block, because its final group would need the first sample of a block
    // that was never run.
    for (size_t blockStart = 0; blockStart + block < y.size(); blockStart += block)
        for (size_t start = blockStart; start < blockStart + block; start += interval + 1)
        {
            // Groups start at 0, 4 and 8 within a block. The third is cut short by the block's
            // end, so its target is read at sample 10, the start of the next block.
            size_t const next = std::min<size_t>(start + interval + 1, blockStart + block);
            ASSERT_GT(y[next], y[start]) << "the gain rises from group to group";
            for (size_t i = start + 1; i < next; ++i)
            {
                // The step is a quarter of the difference even in the short group: sample 9 lies
                // one quarter of the way from sample 8 to sample 10, not half.
                double const line = y[start] + static_cast<double>(i - start) / span * (y[next] - y[start]);
                EXPECT_NEAR(y[i], line, 1e-14) << "sample " << i;
            }
        }
}

// ---------------------------------------------------------------- two-stage order split

TEST(FractionalBiquad, FractionalOrderSplitsIntoEvenAndOddStages)
{
    struct Case
    {
        double order;
        double orderA;
        double orderB;
        double weightA;
    };
    // The mix of the stage orders gives the order back: 0.25 × 2 + 0.75 × 1 = 1.25, and 0.25 × 0 +
    // 0.75 × 1 = 0.75. From order 2 upwards stage A carries everything, so 3.5 also ends at order
    // 2.
    for (Case const& c : {Case{1.25, 2.0, 1.0, 0.25}, Case{0.75, 0.0, 1.0, 0.25}, Case{3.5, 2.0, 1.0, 1.0},
                          Case{2.0, 2.0, 1.0, 1.0}})
    {
        SCOPED_TRACE("order " + std::to_string(c.order));
        Harness h(1, 32);
        h.set({passthrough, 100.0, 0.0, 1.0}); // same type: stays in two-stage mode
        // The easing works on ln(order + 1), which stays finite at order 0. Jumping puts the order
        // in force for the single block run below.
        h.filter.orderEasing->jumpTo(std::log(c.order + 1.0));
        std::vector<double> const x = uniformNoise(32, 4);
        std::vector<double> const y = h.runMono(x);
        // Both weights add up to 1, so only rounding may separate output from input.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], x[i], 1e-15) << "both stages pass, so their mix does";
        EXPECT_DOUBLE_EQ(h.filter.stageA.designedSettings.order, c.orderA);
        EXPECT_DOUBLE_EQ(h.filter.stageB.designedSettings.order, c.orderB);
        EXPECT_NEAR(h.filter.stageWeight, c.weightA, 1e-12);
    }
}

TEST(FractionalBiquad, FirstTypeChangeEndsTwoStageMode)
{
    Harness h(1);
    h.set({peaking, 1000.0, 6.0, 1.0});
    EXPECT_FALSE(h.filter.twoStage);
    // Going back to the initial type is a type change too, but it must not bring the two-stage
    // mode back.
    h.set({passthrough, 1000.0, 6.0, 1.0});
    EXPECT_FALSE(h.filter.twoStage);
}

// ---------------------------------------------------------------- reset

TEST(FractionalBiquad, ResetDuringGlideClearsStateAndTheNextSettingJumps)
{
    Harness h(2);
    h.set({peaking, 1000.0, 6.0, 2.0});
    ASSERT_TRUE(h.settle());
    // The 12 dB change takes a third of a second, or 16000 samples, so the filter is still gliding
    // after the 1000 samples below.
    h.set({peaking, 3000.0, -6.0, 4.0});
    Signals x{uniformNoise(1000, 5), uniformNoise(1000, 6)};
    h.run(x);
    ASSERT_TRUE(h.filter.active);

    h.filter.reset();
    Signals silence(2, std::vector<double>(1000, 0.0));
    h.run(silence);
    // Zero input can give a nonzero output only from leftover filter memory, so exact zeros show
    // that it was cleared on both channels.
    for (auto const& channel : silence)
        EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](double v) { return v == 0.0; }));

    ASSERT_TRUE(h.settle());
    // Without this reset the same type would glide from 3000 to 500 Hz. The impulse follows the
    // new setting directly, with no settling between, so a glide would show up in the response.
    h.filter.reset();
    Setting const next{peaking, 500.0, 9.0, 1.0};
    h.set(next);
    Signals response = impulses(8192);
    h.run(response);
    EXPECT_FALSE(h.filter.active);
    QVLDesignRows const rows = designRows(next);
    EXPECT_TRUE(filtertest::matchesMagnitude(response[0], [&rows](double omega) {
        return std::abs(filtertest::rowsResponse(rows, 1, omega));
    }));
}

// ---------------------------------------------------------------- real time

TEST(FractionalBiquad, SettingProcessingAndResetAllocateNothing)
{
    for (uint32_t interval : {0u, 7u})
    {
        SCOPED_TRACE("interval " + std::to_string(interval));
        Harness h(2, 64, interval);
        // The harness and this buffer are created before counting starts. The blocks go straight
        // to process(), because run() and settle() work with vectors that allocate.
        QVLAudioBuffer<double> buffer(2, 64);
        AllocationCounter::Scope scope;
        h.filter.setFilter(passthrough, 300.0, 0.0, 1.0);
        h.filter.process(buffer, 64); // two-stage, gliding
        h.filter.process(buffer, 64); // two-stage, at rest
        h.filter.setFilter(peaking, 1000.0, 6.0, 1.0);
        h.filter.process(buffer, 64); // jumped
        h.filter.setFilter(peaking, 2000.0, 3.0, 2.0);
        h.filter.process(buffer, 64); // gliding
        h.filter.reset();
        h.filter.process(buffer, 64);
        // 25600 samples, well beyond the 4000 that the 3 dB change needs at 36 dB per second.
        for (int i = 0; i < 400; ++i)
            h.filter.process(buffer, 64); // settles, then at rest
        EXPECT_EQ(scope.allocations(), 0);
        EXPECT_FALSE(h.filter.active);
    }
}

} // namespace

} // namespace fractional_biquad_test
