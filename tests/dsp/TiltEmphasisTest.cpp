// The emphasis pair: pre then post nulls, the settled curves against the
// ladder's own fitted shape, going idle when flat, easing in after a reset
// while idle, the sections it builds, a missing band, and that nothing on
// the audio path allocates.

#include "dsp/filters/QVLTiltEmphasis.h"

#include "tests/support/AllocationCounter.h"
#include "tests/dsp/FilterResponseSupport.h"
#include "tests/support/SignalMeasures.h"

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadDesign.h"
#include "dsp/filters/QVLFilterType.h"
#include "dsp/filters/QVLLadderDesign.h"
#include "dsp/core/QVLResetter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tilt_emphasis_test {

namespace
{

using namespace QVLFilterTypes;
using measures::rms;
using measures::toDb;
using measures::uniformNoise;
using Signals = std::vector<std::vector<double>>;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;

struct Tilt
{
    // Must match the mirror the Harness was built with: the pair takes it at construction, and
    // Harness::set does not pass it on.
    bool highpass;
    double frequency;
    double tiltDb;
    // Signed scale for the shelf: expectedRows gives it 24 dB per unit, so 0.5 means 12 dB. It
    // also feeds the resonance of the ladder shape, so the peak depends on it too.
    double weight;
};

/** An emphasis pair with its own registry and a view buffer to run signals through it. */
struct Harness
{
    explicit Harness(bool highpass, uint32_t channels = 2, double rate = kRate)
        : emphasis(QVLAudioConfigM{kBlock, rate, registry, channels}, highpass), view(channels)
    {
    }

    // Forwards everything but t.highpass, which the constructor has already fixed.
    void set(Tilt const& t) { emphasis.setTilt(t.frequency, t.tiltDb, t.weight); }

    /** Runs the signals in place, block by block, through processPre, then `between`, then processPost. */
    template <typename Between>
    void run(Signals& signals, Between between, bool pre = true, bool post = true)
    {
        // The first channel sets the length for all, so channels must be equally long and no more
        // numerous than the view's.
        size_t const n = signals[0].size();
        for (size_t start = 0; start < n; start += kBlock)
        {
            // The last block may be short: 60000 samples make 234 full blocks and one of 96.
            auto const count = static_cast<unsigned int>(std::min<size_t>(kBlock, n - start));
            // The view points straight into the caller's vectors, so processing overwrites them.
            // They must not be resized while a run is under way.
            for (size_t c = 0; c < signals.size(); ++c)
                view.channels[c] = signals[c].data() + start;
            if (pre)
                emphasis.processPre(view, count);
            // At this point the signals hold the output of pre that post has not yet undone, the
            // only moment a callback can capture it.
            between(start, count);
            if (post)
                emphasis.processPost(view, count);
        }
    }

    void run(Signals& signals, bool pre = true, bool post = true)
    {
        run(signals, [](size_t, unsigned int) {}, pre, post);
    }

    // A section counts as settled once its active flag is down. Both sides of each band are
    // checked, since pre and post hold separate sections.
    bool sectionsSettled() const
    {
        for (auto const& [key, band] : emphasis.bands)
            if (band.pre->active || band.post->active)
                return false;
        return true;
    }

    /** Feeds silence through both calls until every section has settled; false if they never do. */
    bool settle()
    {
        // The cap of 2000 blocks, about 10.7 s at 48 kHz, turns a glide that never ends into a
        // false result instead of a hang. If nothing is active on entry, no block is run at all.
        for (int block = 0; block < 2000 && !sectionsSettled(); ++block)
        {
            Signals silence(view.numChannels, std::vector<double>(kBlock, 0.0));
            run(silence);
        }
        return sectionsSettled();
    }

    // Declared before emphasis because members are built in declaration order: the pair's config
    // takes this pointer, so it must already be set.
    std::shared_ptr<QVLResetter> registry = std::make_shared<QVLResetter>();
    QVLTiltEmphasis emphasis;
    QVLAudioBuffer<double> view;
};

std::vector<double> difference(std::vector<double> const& a, std::vector<double> const& b)
{
    std::vector<double> d(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}

std::string describe(Tilt const& t)
{
    return std::string(t.highpass ? "high-pass" : "low-pass") + " mirror, " + std::to_string(t.frequency) + " Hz, "
           + std::to_string(t.tiltDb) + " dB, weight " + std::to_string(t.weight);
}

// ---------------------------------------------------------------- null

TEST(TiltEmphasis, PreThenPostReturnsTheInputOnceSettled)
{
    struct Case
    {
        // Each case starts at one setting and moves to another mid-signal, so the null is measured
        // after a real glide.
        Tilt from;
        Tilt to;
    };
    for (Case const& c : {Case{{false, 500.0, 6.0, 0.0}, {false, 1000.0, 12.0, 0.5}},
                          Case{{true, 300.0, 0.0, 0.3}, {true, 200.0, -6.0, -0.5}},
                          Case{{false, 4000.0, 20.0, 0.0}, {false, 8000.0, 30.0, -0.25}},
                          Case{{true, 80.0, 3.0, 0.0}, {true, 100.0, 18.0, 1.0}}})
    {
        SCOPED_TRACE(describe(c.to));
        Harness h(c.to.highpass);
        size_t const n = 60000;
        Signals const in{uniformNoise(n, 11), uniformNoise(n, 12)};
        Signals out = in;
        Signals emphasised = in;
        size_t settledAt = 0;
        h.set(c.from);
        h.run(out, [&](size_t start, unsigned int count) {
            // Block five, at sample 1024, gets the change between its two halves: pre has already
            // run on it under the old setting, post has not.
            if (start == 4 * kBlock)
                h.set(c.to);
            // Earlier blocks are excluded because the sections could be settled on the first
            // setting. Since start is above 1024 here, 0 can serve as "not settled yet".
            if (start > 4 * kBlock && settledAt == 0 && h.sectionsSettled())
                settledAt = start;
            // Keeps a copy of the signal after pre, since post is about to overwrite it in place.
            for (size_t ch = 0; ch < out.size(); ++ch)
                std::copy_n(out[ch].begin() + static_cast<long>(start), count, emphasised[ch].begin() + static_cast<long>(start));
        });
        ASSERT_GT(settledAt, 0u) << "the sections never settled";
        size_t const from = settledAt + 7200; // the glide's transients have died away by here
        // Leaves more than 200 ms to measure, which means the sections must settle before sample
        // 43200.
        ASSERT_LT(from + 9600, n) << "too little settled signal left to measure";

        for (size_t ch = 0; ch < out.size(); ++ch)
        {
            double const level = rms(in[ch], from);
            // The residue must stay below a hundred-thousandth of the input level. The second
            // check, at a tenth, keeps a pair that does nothing from passing as a perfect null.
            EXPECT_LT(toDb(rms(difference(out[ch], in[ch]), from) / level), -100.0);
            EXPECT_GT(toDb(rms(difference(emphasised[ch], in[ch]), from) / level), -20.0)
                << "the emphasis itself must colour the signal";
        }
    }
}

// ---------------------------------------------------------------- settled curves

void PrintTo(Tilt const& t, std::ostream* os)
{
    *os << describe(t);
}

class TiltEmphasisCurve : public ::testing::TestWithParam<Tilt>
{
};

/** The peaking row times the shelf row, from the ladder's shape for the same settings. */
std::vector<QVLDesignRow> expectedRows(Tilt const& t, double sign)
{
    // Weight enters the ladder's shape with its sign flipped: 0.5 becomes -2, while -0.5 becomes
    // +2.
    auto const shape = QVLLadderDesign::resonanceShape(t.frequency, t.tiltDb, -4.0 * t.weight, t.highpass);
    // The shelf sits half an octave from the corner, above it for the high-pass mirror and below
    // it for the low-pass one.
    double const shelfHz = t.highpass ? shape.corner * std::numbers::sqrt2 : shape.corner / std::numbers::sqrt2;
    QVLDesignRows peak(1), shelf(1);
    // The sign multiplies only the gain in dB, so -1 gives the inverse curve at the same frequency
    // and Q.
    designBiquadCascade(peak, peaking, false, kRate, t.frequency, sign * shape.peakGainDb, shape.q, 0.0);
    designBiquadCascade(shelf, t.highpass ? lowShelf : highShelf, false, kRate, shelfHz, sign * 24.0 * t.weight, 0.5, 0.0);
    return {peak[0], shelf[0]};
}

TEST_P(TiltEmphasisCurve, SettledSectionsHaveTheLadderShapeAndItsInverse)
{
    Tilt const t = GetParam();
    Harness h(t.highpass, 1);
    // Settles somewhere else first, for example 1300 Hz and 14 dB before 1000 Hz and 12 dB, so the
    // tested curve is reached by moving from another one.
    h.set({t.highpass, t.frequency * 1.3, t.tiltDb + 2.0, t.weight * 0.5});
    ASSERT_TRUE(h.settle());
    h.set(t);
    ASSERT_TRUE(h.settle());

    for (bool pre : {true, false})
    {
        SCOPED_TRACE(pre ? "pre" : "post");
        // Each side is measured from a reset, so the response comes from this impulse alone.
        h.emphasis.reset();
        Signals response{std::vector<double>(8192, 0.0)};
        response[0][0] = 1.0;
        // Runs one side only; with both, the inverse curves would cancel and show nothing.
        h.run(response, pre, !pre);
        QVLDesignRows const rows = expectedRows(t, pre ? 1.0 : -1.0);
        EXPECT_TRUE(filtertest::matchesMagnitude(response[0], [&rows](double omega) {
            return std::abs(filtertest::rowsResponse(rows, 2, omega));
        }));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, TiltEmphasisCurve,
                         ::testing::Values(Tilt{false, 1000.0, 12.0, 0.0}, // peak ±12 dB, shelves flat
                                           Tilt{false, 2000.0, 6.0, 0.5},  // high shelf ±12 dB
                                           Tilt{true, 300.0, 12.0, -0.5},  // peak deepened by the sections' loss
                                           Tilt{true, 150.0, -9.0, 0.25},
                                           Tilt{false, 6000.0, -20.0, -1.0}));

TEST(TiltEmphasis, TiltIsNotLimitedToTheLaddersRange)
{
    // On a bin of the FFT, with weight 0: the peak's gain at its own frequency is the tilt.
    size_t const n = 8192;
    size_t const bin = 171;
    // Bin 171 lies at 1001.953125 Hz, so the peak can be read from a single bin without
    // interpolation.
    double const f = static_cast<double>(bin) * kRate / static_cast<double>(n);
    Harness h(false, 1);
    h.set({false, f, 30.0, 0.0});
    ASSERT_TRUE(h.settle());
    h.emphasis.reset();
    Signals response{std::vector<double>(n, 0.0)};
    response[0][0] = 1.0;
    h.run(response, true, false);
    EXPECT_NEAR(toDb(filtertest::magnitudeSpectrum(response[0])[bin]), 30.0, 0.01);
}

// ---------------------------------------------------------------- flat and idle

TEST(TiltEmphasis, FlatSettingGoesIdleAndLeavesTheSignalUntouched)
{
    Harness h(true);
    h.set({true, 1000.0, 6.0, 0.3});
    ASSERT_TRUE(h.settle());
    h.set({true, 1000.0, 0.0, 0.0});
    EXPECT_TRUE(h.emphasis.flat);

    Signals x{uniformNoise(kBlock, 21), uniformNoise(kBlock, 22)};
    // Flat is set at once, but idle needs processing to be reached. Each pass works on a fresh
    // copy, which keeps x as the untouched reference.
    for (int block = 0; block < 400 && !h.emphasis.idle; ++block)
    {
        Signals y = x;
        h.run(y);
    }
    ASSERT_TRUE(h.emphasis.idle);

    Signals y = x;
    h.run(y);
    // Exact equality, with no tolerance: an idle pair may not even round a sample.
    EXPECT_EQ(y, x);

    h.set({true, 1000.0, 6.0, 0.3});
    // Idle must end in the setter itself, before another block is processed.
    EXPECT_FALSE(h.emphasis.idle);
    y = x;
    // Pre alone, because post would undo the colouring this check looks for.
    h.run(y, true, false);
    EXPECT_NE(y, x);
}

TEST(TiltEmphasis, AfterResetWhileIdleTheNextTiltEasesInOnlyOncePostHasRun)
{
    // A sine at the peak's frequency through pre only: its level is the peak's gain.
    double const f = 1000.0;
    struct Case
    {
        bool postRunsAfterReset;
        double minDb;
        double maxDb;
    };
    // The target is 12 dB in both cases. After 10 ms an eased tilt must still be within half a dB
    // of unity, while a jump must already be at its target.
    for (Case const& c : {Case{true, -0.5, 0.5}, Case{false, 11.5, 12.5}})
    {
        SCOPED_TRACE(c.postRunsAfterReset ? "post ran: eases in" : "post did not run: jumps");
        Harness h(false, 1);
        h.set({false, f, 0.0, 0.0});
        ASSERT_TRUE(h.settle());
        ASSERT_TRUE(h.emphasis.idle);

        h.emphasis.reset();
        if (c.postRunsAfterReset)
        {
            Signals silence{std::vector<double>(kBlock, 0.0)};
            h.run(silence);
        }
        h.set({false, f, 12.0, 0.0});

        Signals x{std::vector<double>(480)};
        for (size_t i = 0; i < x[0].size(); ++i)
            x[0][i] = std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / kRate);
        h.run(x, true, false);
        // The last 48 samples are one full period of 1 kHz, so the RMS times the square root of
        // two is the sine's amplitude. The input amplitude is 1, which makes this the gain.
        double const level = toDb(std::sqrt(2.0) * rms(x[0], x[0].size() - 48));
        EXPECT_GT(level, c.minDb);
        EXPECT_LT(level, c.maxDb);
    }
}

// ---------------------------------------------------------------- construction and failures

TEST(TiltEmphasis, BuildsFourSectionsThatRedesignAboutOncePerMillisecond)
{
    struct Case
    {
        double rate;
        uint32_t interval;
    };
    // The expected interval is the rate in kHz, rounded to nearest, minus one: 44.1 gives 44, then
    // 43. The rates 2500 and 2499 straddle the rounding point, and 1400 reaches zero.
    for (Case const& c : {Case{44100.0, 43}, Case{48000.0, 47}, Case{96000.0, 95}, Case{2500.0, 2},
                          Case{2499.0, 1}, Case{1400.0, 0}})
    {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        Harness h(false, 1, c.rate);
        auto const& bands = h.emphasis.bands;
        ASSERT_EQ(bands.size(), 2u);
        std::vector<QVLResettable*> const order{bands.at(0).pre.get(), bands.at(0).post.get(), bands.at(1).pre.get(),
                                                bands.at(1).post.get()};
        // Comparing the whole list fixes the registration order, pre before post within each band,
        // and shows that nothing else registers.
        EXPECT_EQ(h.registry->modules, order);
        for (auto* section : order)
            EXPECT_EQ(static_cast<QVLBiquadS<double>*>(section)->updateInterval, c.interval);
    }
}

TEST(TiltEmphasis, MissingBandFailsWithTheMapText)
{
    Harness h(false, 1);
    h.emphasis.bands.erase(0);
    try
    {
        h.set({false, 1000.0, 6.0, 0.5});
        ADD_FAILURE() << "no exception";
    }
    catch (std::out_of_range const& e)
    {
        // The text is compared exactly, including the two spaces after the colon, so a reworded
        // message fails even when the exception type is right.
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

// ---------------------------------------------------------------- real time

TEST(TiltEmphasis, SettingProcessingAndResetAllocateNothing)
{
    Harness h(true);
    QVLAudioBuffer<double> buffer(2, kBlock);
    // Counting starts after the harness and buffer exist, so their own allocations stay out. The
    // calls below bypass Harness::run and its vectors for the same reason.
    AllocationCounter::Scope scope;
    h.emphasis.setTilt(500.0, 9.0, -0.4);
    for (int i = 0; i < 4; ++i)
    {
        h.emphasis.processPre(buffer, kBlock);
        h.emphasis.processPost(buffer, kBlock);
    }
    h.emphasis.setTilt(700.0, 0.0, 0.0);
    // Continues into the idle state so that the count covers the glide to flat as well as the
    // reset and post call made while idle.
    for (int i = 0; i < 200 && !h.emphasis.idle; ++i)
    {
        h.emphasis.processPre(buffer, kBlock);
        h.emphasis.processPost(buffer, kBlock);
    }
    h.emphasis.reset();
    h.emphasis.processPost(buffer, kBlock);
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_TRUE(h.emphasis.idle);
}

} // namespace

} // namespace tilt_emphasis_test
