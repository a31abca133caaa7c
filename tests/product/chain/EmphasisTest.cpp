// The emphasis section: pre- then de-emphasis cancels to a flat response, the
// tilt's equaliser responses refresh together and at a bounded rate and end on
// the setting, the parameter keys, and the allocation-free block path.

#include "tests/support/AllocationCounter.h"
#include "tests/product/chain/StageTestSupport.h"
#include "tests/support/SignalMeasures.h"

#include "product/chain/QVL0047Emphasis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace emphasis_test {

namespace
{

using namespace stagetest;
using namespace measures;

/** The section's parameter writes as the product DSP makes them. */
struct Setting
{
    const char* name;
    double tilt;
    double lowHz, lowGain, lowWeight;
    double highHz, highGain, highWeight;
    double trimGain;
};

// Keys and the trim take separate routes: the seven filter values go through setParameter, while
// the linear trim gain, where 1.0 means no change, goes through setTrim. Nothing here waits for
// smoothing, so callers must run blocks before they measure.
void apply(QVL0047Emphasis& emphasis, Setting const& s)
{
    emphasis.setParameter(QVL0047Emphasis::tilt, s.tilt);
    emphasis.setParameter(QVL0047Emphasis::lowFrequency, s.lowHz);
    emphasis.setParameter(QVL0047Emphasis::lowGain, s.lowGain);
    emphasis.setParameter(QVL0047Emphasis::lowWeight, s.lowWeight);
    emphasis.setParameter(QVL0047Emphasis::highFrequency, s.highHz);
    emphasis.setParameter(QVL0047Emphasis::highGain, s.highGain);
    emphasis.setParameter(QVL0047Emphasis::highWeight, s.highWeight);
    emphasis.setTrim(s.trimGain);
}

/** The chain's calls with nothing between the two halves. */
void roundTrip(QVL0047Emphasis& emphasis, QVLAudioBuffer<double>& b, uint32_t n)
{
    // The order mirrors itself: the trim goes on after the pre stage and comes off after the post
    // stage. Without the last call a trim of 2.5 would leave the result about 7.96 dB too loud,
    // far outside the 0.05 dB tolerance used below.
    emphasis.processPre(b, n);
    emphasis.applyTrim(b, n);
    emphasis.processPost(b, n);
    emphasis.removeTrim(b, n);
}

TEST(EmphasisRoundTrip, PreThenDeEmphasisIsFlatFromTwentyHertzOnceSettled)
{
    // The first setting is the baseline, the next two isolate the tilt in both directions, and the
    // last two add bands with gains and weights of mixed sign plus trims on either side of 1.
    for (Setting const& s : {
             Setting{"everything off", 0.0, 1000.0, 0.0, 0.0, 1000.0, 0.0, 0.0, 1.0},
             Setting{"full positive tilt", 18.0, 1000.0, 0.0, 0.0, 1000.0, 0.0, 0.0, 1.0},
             Setting{"full negative tilt", -18.0, 1000.0, 0.0, 0.0, 1000.0, 0.0, 0.0, 1.0},
             Setting{"bands and trim", 6.0, 150.0, 12.0, 0.5, 6000.0, -9.0, -0.7, 2.5},
             Setting{"everything at once", -18.0, 80.0, -18.0, 1.0, 12000.0, 18.0, 1.0, 0.3},
         })
    {
        for (double rate : {44100.0, 48000.0, 96000.0})
        {
            // A fresh section per setting and rate keeps smoothers and filter memory of one case
            // out of the next.
            QVL0047Emphasis emphasis(makeConfig(rate, 512));
            apply(emphasis, s);
            // Passing the rate as a sample count gives one second of settling at each rate. The
            // 32768 samples of response cover nearly seven periods of 20 Hz even at 96 kHz, where
            // one period is 4800 samples, so the lowest probe is still resolved.
            auto const ir = impulseResponseAfter(static_cast<std::size_t>(rate), 32768, 2, 512,
                                                 [&](QVLAudioBuffer<double>& b, uint32_t n) { roundTrip(emphasis, b, n); });
            for (double f : logFrequencies(20.0, 20000.0, 60))
                ASSERT_NEAR(magnitudeDb(ir, f, rate), 0.0, 0.05) << s.name << " at " << f << " Hz, " << rate << " Hz";
        }
    }
}

TEST(EmphasisRoundTrip, WithEverythingOffThePreStageAloneLeavesTheSignal)
{
    QVL0047Emphasis emphasis(makeConfig(48000.0, 256));
    // The band frequencies differ from the 1000 Hz start value on purpose of the check: with zero
    // gain and weight they must have no effect.
    apply(emphasis, Setting{"off", 0.0, 700.0, 0.0, 0.0, 3000.0, 0.0, 0.0, 1.0});
    auto const input = sine(440.0, 0.7, 48000.0, 48000);
    auto const output = run(input, 2, 256, [&](QVLAudioBuffer<double>& b, uint32_t n) {
        emphasis.processPre(b, n);
        emphasis.applyTrim(b, n);
        QVLAudioBuffer<double> scratch(2, 256); // the post stage still runs, on other data
        emphasis.processPost(scratch, n);
    });
    // Input and output are compared at the same index, so added delay fails as well as a level
    // change. One sample of lag on this sine is an error of up to about 0.04, against a tolerance
    // of 1e-9.
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(output[i], input[i], 1e-9) << "sample " << i;
}

/** Watches the two equalisers' responses block by block. */
struct RefreshLog
{
    // Start offsets of the blocks after which a response differed from the previous look, so times
    // are only as fine as the block size.
    std::vector<std::size_t> preChanges;
    std::vector<std::size_t> deChanges;
    // Copies of the responses as last seen, empty until the first call of note().
    std::vector<double> pre;
    std::vector<double> de;

    // Call once after each processed block; several refreshes within one block would be logged as
    // one.
    void note(QVL0047Emphasis const& e, std::size_t sample)
    {
        auto changed = [](std::vector<double>& last, QVLArray<double> const& now) {
            // The first call counts as a change because there is nothing to compare with, so both
            // logs begin with the first block. Later calls compare bits over the stored length,
            // which relies on the response keeping its size.
            bool const differs = last.empty() || std::memcmp(last.data(), now.data(), last.size() * sizeof(double)) != 0;
            last.assign(now.begin(), now.end());
            return differs;
        };
        if (changed(pre, e.preEqualiser->response))
            preChanges.push_back(sample);
        if (changed(de, e.deEqualiser->response))
            deChanges.push_back(sample);
    }
};

TEST(EmphasisTiltRefresh, RefreshesTogetherAtMostEveryTenthOfASecondAndEndOnTheSetting)
{
    struct Case
    {
        double rate;
        uint32_t block;
    };
    // The blocks divide the refresh interval differently: 4800 / 64 and 4410 / 441 are whole, but
    // 9600 / 1000 is not. In that last case logged gaps are multiples of 1000, so the shortest one
    // that passes is 10000.
    for (Case const& c : {Case{48000.0, 64}, Case{44100.0, 441}, Case{96000.0, 1000}})
    {
        QVL0047Emphasis emphasis(makeConfig(c.rate, c.block));
        // A tenth of a second in samples, rounded up so that the spacing cannot fall below it:
        // 4800, 4410 and 9600 for the three cases.
        auto const interval = static_cast<std::size_t>(std::ceil(c.rate / 10.0));
        EXPECT_EQ(emphasis.updateInterval, static_cast<int>(interval));

        QVLAudioBuffer<double> buffer(2, c.block);
        RefreshLog log;
        // Tilt moves at 0, 0.13 s and 0.31 s (the last one lands between
        // refreshes); then two seconds for the glide to end.
        std::size_t const total = static_cast<std::size_t>(2.5 * c.rate);
        std::vector<std::pair<std::size_t, double>> moves{
            {0, 12.0}, {static_cast<std::size_t>(0.13 * c.rate), -4.0}, {static_cast<std::size_t>(0.31 * c.rate), 7.5}};
        std::size_t next = 0;
        for (std::size_t start = 0; start < total; start += c.block)
        {
            // A move takes effect at the first block starting at or after its time. At 48 kHz with
            // blocks of 64, the move at 0.13 s (sample 6240) is set before the block at 6272. The
            // bounds test must come first, since next ends up equal to moves.size().
            while (next < moves.size() && moves[next].first <= start)
                emphasis.setParameter(QVL0047Emphasis::tilt, moves[next++].second);
            emphasis.processPre(buffer, c.block);
            emphasis.applyTrim(buffer, c.block);
            emphasis.processPost(buffer, c.block);
            emphasis.removeTrim(buffer, c.block);
            log.note(emphasis, start);
        }

        EXPECT_EQ(log.preChanges, log.deChanges) << c.rate;
        // The first entry is logged unconditionally, so three entries prove at least two real
        // refreshes. It also keeps the gap check below from passing on an empty loop.
        ASSERT_GE(log.preChanges.size(), 3u) << c.rate;
        for (std::size_t i = 1; i < log.preChanges.size(); ++i)
            EXPECT_GE(log.preChanges[i] - log.preChanges[i - 1], interval) << c.rate << " refresh " << i;

        // Settled on the last setting: the pre response is the 7.5 dB curve
        // plus its trim, the de response its exact negative.
        auto& pre = *emphasis.preEqualiser;
        std::vector<double> expected(pre.pointCount), scratch(pre.pointCount);
        // The static form writes the curve to expected and returns the trim separately, leaving
        // the equaliser's own response untouched for the comparison.
        double const trim = QVL0047ResponseEQ::computeTilt(pre.grid.data(), pre.weighting.data(), scratch.data(),
                                                           expected.data(), pre.pointCount, 7.5);
        for (uint32_t i = 0; i < pre.pointCount; ++i)
        {
            // Here the trim is already contained in the stored response, so it is added to the
            // expected curve. The de response must be the exact negative, because in decibels only
            // opposite values sum to zero and cancel.
            ASSERT_DOUBLE_EQ(pre.response[i], expected[i] + trim) << c.rate << " point " << i;
            ASSERT_EQ(emphasis.deEqualiser->response[i], -pre.response[i]) << c.rate << " point " << i;
        }
    }
}

TEST(EmphasisParameters, StartValuesAndUnknownKeys)
{
    QVL0047Emphasis emphasis(makeConfig(48000.0, 64));
    for (int key = 0; key <= 6; ++key)
    {
        // Only the two frequencies start at 1000; gains, weights and tilt start at 0. Each entry
        // is also marked as changed before any setter has run.
        bool const frequency = key == QVL0047Emphasis::lowFrequency || key == QVL0047Emphasis::highFrequency;
        EXPECT_EQ(emphasis.parameters.at(key).value, frequency ? 1000.0 : 0.0) << key;
        EXPECT_TRUE(emphasis.parameters.at(key).changed) << key;
    }
    for (int key : {-1, 7})
    {
        try
        {
            // Reaching the next line means that the key was accepted, which is a failure in
            // itself; the handler then checks the exact message, including its two spaces.
            emphasis.setParameter(key, 1.0);
            ADD_FAILURE() << "key " << key << " accepted";
        }
        catch (std::out_of_range const& e)
        {
            EXPECT_EQ(std::string(e.what()), "map::at:  key not found");
        }
    }
    // The refused keys must not have been inserted along the way, as a map's operator[] would do.
    EXPECT_EQ(emphasis.parameters.size(), 7u);
}

TEST(EmphasisRealTime, BlocksAllocateNothingWhileBandsAndTiltMove)
{
    QVL0047Emphasis emphasis(makeConfig(48000.0, 128));
    QVLAudioBuffer<double> buffer(2, 128);
    auto block = [&](int i) {
        // The sample index runs on across blocks, so the sine has no jump at block borders.
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t s = 0; s < 128; ++s)
                buffer.channels[c][s] = 0.5 * std::sin(0.03 * (s + 128.0 * i));
        roundTrip(emphasis, buffer, 128);
    };
    // These blocks run before counting starts, so allocations on first use do not count.
    for (int i = 0; i < 10; ++i)
        block(i);

    AllocationCounter::Scope scope;
    for (int i = 0; i < 800; ++i)
    {
        // Fifty blocks are 6400 samples, longer than the 4800-sample tilt refresh interval at this
        // rate. Over the loop the tilt climbs from -18 to 12, the low band from 100 to 850 Hz, and
        // the high band falls from 5000 to 4250 Hz.
        if (i % 50 == 0)
            apply(emphasis, Setting{"moving", -18.0 + 0.04 * i, 100.0 + i, 6.0, 0.3, 5000.0 - i, -6.0, -0.4, 1.5});
        block(i);
    }
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace emphasis_test
