// The converter pair: its latency against an impulse's measured round trip,
// block lengths kept on every call, priming through reset, failed set-ups and
// allocation-free processing.

#include "tests/support/AllocationCounter.h"
#include "dsp/resampling/QVLSRCPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace converter_pair_test {

namespace
{

/** The owner's round trip: up, (no processing at the high rate), down; counts each call's outputs. */
class RoundTrip
{
public:
    RoundTrip(QVLSRCPair& p, uint32_t channels, uint32_t block)
        : pair(p), base(channels, block), high(channels, p.upConverter.maxDestLength)
    {
    }

    /** Converts n samples of base in place and returns how many came back. */
    uint32_t run(uint32_t n)
    {
        EXPECT_TRUE(pair.upConverter.mSetupSuccess && pair.upConverter.maxSourceLength >= n);
        uint32_t upCount = 0, downCount = 0;
        pair.upConverter.processSrc(base, n, high, &upCount);
        EXPECT_TRUE(pair.downConverter.mSetupSuccess && pair.downConverter.maxSourceLength >= upCount);
        pair.downConverter.processSrc(high, upCount, base, &downCount);
        return downCount;
    }

    QVLSRCPair& pair;
    QVLAudioBuffer<float> base;
    QVLAudioBuffer<float> high;
};

struct PairCase
{
    uint32_t factor;
    double rate;
    uint32_t latency;
};

// k_up + k_down with L = 2·factor·k + 1; at 8 kHz quality 8 runs with its
// pass band held at 0.93 of Nyquist (L = 289, k = 72 each way).
TEST(ConverterPair, ImpulseComesBackExactlyTheLatencyLate)
{
    constexpr uint32_t block = 64;
    constexpr uint32_t impulseAt = 10;
    for (auto c : {PairCase {16, 44100, 24}, PairCase {2, 96000, 16}, PairCase {2, 8000, 144}, PairCase {1, 48000, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.factor << "x at " << c.rate);
        QVLSRCPair pair;
        pair.setup(block, 2, c.factor, 8, c.rate);
        EXPECT_EQ(pair.latency, c.latency);
        EXPECT_EQ(pair.upConverter.maxDestLength, c.factor * block);

        RoundTrip trip(pair, 2, block);
        std::vector<float> out;
        for (uint32_t call = 0; call < 6; ++call)
        {
            std::fill_n(trip.base.channels[0], block, 0.0f);
            std::fill_n(trip.base.channels[1], block, 0.0f);
            if (call == 0)
                trip.base.channels[1][impulseAt] = 1.0f;
            ASSERT_EQ(trip.run(block), block) << "call " << call;
            out.insert(out.end(), trip.base.channels[1], trip.base.channels[1] + block);
        }
        auto const peak = std::max_element(out.begin(), out.end()) - out.begin();
        ASSERT_EQ(peak, impulseAt + c.latency);
        // Both filters are linear phase, so the response is symmetric about a whole-sample delay.
        for (long i = 1; i <= 8; ++i)
            EXPECT_NEAR(out[static_cast<size_t>(peak - i)], out[static_cast<size_t>(peak + i)], 1e-5f) << i;
    }
}

TEST(ConverterPair, FactorOnePassesBlocksUnchanged)
{
    QVLSRCPair pair;
    pair.setup(32, 1, 1, 8, 44100);
    RoundTrip trip(pair, 1, 32);
    std::vector<float> in(32);
    for (uint32_t i = 0; i < 32; ++i)
        in[i] = trip.base.channels[0][i] = 0.01f * static_cast<float>(i) - 0.1f;
    EXPECT_EQ(trip.run(20), 20u);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), trip.base.channels[0]));
}

// The down-converter's history of ones and a kernel summing to 1 give 1 at
// once; the last product of each block takes the not yet received sample as 0,
// which the tolerance allows for.
TEST(ConverterPair, DownHistoryPrimedWithOnesOutputsOneFromTheStart)
{
    for (auto c : {PairCase {16, 44100, 24}, PairCase {2, 8000, 144}})
    {
        SCOPED_TRACE(c.factor);
        QVLSRCPair pair;
        pair.setup(64, 1, c.factor, 8, c.rate);
        QVLAudioBuffer<float> ones(1, pair.downConverter.maxSourceLength), out(1, 64);
        std::fill_n(ones.channels[0], pair.downConverter.maxSourceLength, 1.0f);

        pair.reset(0.0f, 1.0f);
        uint32_t produced = 0;
        for (uint32_t call = 0; call < 3; ++call)
        {
            pair.downConverter.processSrc(ones, 64 * c.factor, out, &produced);
            ASSERT_EQ(produced, 64u);
            for (uint32_t i = 0; i < 64; ++i)
                ASSERT_NEAR(out.channels[0][i], 1.0f, 1e-6f) << "call " << call << " output " << i;
        }

        pair.reset(0.0f, 0.0f);
        pair.downConverter.processSrc(ones, 64 * c.factor, out, &produced);
        EXPECT_LT(std::abs(out.channels[0][0]), 1e-3f);
    }
}

TEST(ConverterPair, FailedSetUpLeavesBothConvertersEmpty)
{
    QVLSRCPair pair;
    pair.setup(64, 2, 16, 8, 44100);
    try
    {
        pair.setup(64, 2, 16, 8, 7000);
        ADD_FAILURE() << "no exception";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_EQ(std::string(e.what()), "QVLSRC: source Sr is out of bounds");
    }
    EXPECT_FALSE(pair.upConverter.mSetupSuccess);
    EXPECT_FALSE(pair.downConverter.mSetupSuccess);
    EXPECT_EQ(pair.upConverter.maxSourceLength, 0u);

    pair.setup(64, 2, 2, 8, 96000);
    EXPECT_EQ(pair.latency, 16u);
}

TEST(ConverterPair, RoundTripAndResetAllocateNothing)
{
    QVLSRCPair pair;
    pair.setup(128, 2, 16, 8, 44100);
    RoundTrip trip(pair, 2, 128);

    AllocationCounter::Scope scope;
    trip.run(128);
    trip.run(7);
    pair.reset(0.0f, 1.0f);
    trip.run(128);
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace converter_pair_test
