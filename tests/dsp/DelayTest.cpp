/*
 * Checks a multichannel delay built on a ring, in float and in double, by comparing what it
 * returns with a signal whose value at every sample index is known. DelayStream prepares the
 * delay, writes blocks and counts the samples written, so the expected output for a delay D is the
 * signal D samples before each position in the newest block. Those expected values hold for a read
 * of the same length as the last write. Tests that need another capacity, or no preparation at
 * all, build the delay directly and compare with literal values or their own input.
 */
#include "dsp/buffers/QVLDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace delay_test {

namespace
{

constexpr uint32_t kBlock = 16;
constexpr uint32_t kMaxDelay = 40;

/**
    Drives a delay block by block with a known signal per channel (channel c
    sample k is k + 1 + 1000 c), so every expected output is the signal at a
    global index, or 0 before the start.
*/
template <typename T>
class DelayStream
{
public:
    // Both buffers hold kBlock samples per channel, so a block passed to writeBlock or read here
    // may have at most 16.
    explicit DelayStream(uint32_t channels) : input(channels, kBlock), output(channels, kBlock)
    {
        delay.prepare(channels, kBlock, kMaxDelay);
    }

    /** Writes the next n samples of every channel. */
    void writeBlock(uint32_t n)
    {
        // Only the first n samples are refreshed; with a shorter block the tail of input still
        // holds older values.
        for (uint32_t c = 0; c < input.numChannels; ++c)
            for (uint32_t i = 0; i < n; ++i)
                input.channels[c][i] = signal(c, static_cast<int64_t>(written + i));
        // The assertion leaves this helper before the counters move, so a refused write does not
        // shift the expected signal. It does not end the calling test.
        ASSERT_TRUE(delay.write(input, n));
        blockStart = written;
        written += n;
    }

    // The + 1 keeps sample 0 distinct from the silence before the start, and the 1000 per channel
    // exposes swapped channels at equal indices. All values used here are small integers, exact in
    // float, so tests can compare with EXPECT_EQ.
    static T signal(uint32_t c, int64_t k) { return k < 0 ? T(0) : static_cast<T>(k + 1 + 1000 * c); }

    /** What a read of channel c gives at sample i of the newest block, D samples back. */
    T expected(uint32_t c, uint32_t i, uint32_t D) const
    {
        // Signed arithmetic lets the index go below zero: with blockStart 0, i = 3 and D = 5 it is
        // -2, which signal() turns into 0.
        return signal(c, static_cast<int64_t>(blockStart + i) - static_cast<int64_t>(D));
    }

    // NaN compares unequal to everything, itself included, so a sample that a read fails to write
    // cannot pass by holding an old correct value.
    void poisonOutput()
    {
        for (uint32_t c = 0; c < output.numChannels; ++c)
            std::fill(output.channels[c], output.channels[c] + kBlock, std::numeric_limits<T>::quiet_NaN());
    }

    QVLDelay<T> delay;
    QVLAudioBuffer<T> input, output;
    // written is the total per channel, and blockStart is the global index of the newest block's
    // first sample; they differ by that block's length.
    uint64_t written = 0, blockStart = 0;
};

// The fixture is empty because it only carries the sample type; each test makes its own delay, so
// no history passes between tests.
template <typename T>
class DelayTest : public testing::Test
{
};

using SampleTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(DelayTest, SampleTypes);

} // namespace

TYPED_TEST(DelayTest, ReadsSilenceBeforeAnyWrite)
{
    DelayStream<TypeParam> s(2);
    for (uint32_t D : {0u, 1u, 17u, kMaxDelay})
    {
        s.poisonOutput();
        s.delay.read(D, s.output, kBlock);
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < kBlock; ++i)
                EXPECT_EQ(s.output.channels[c][i], TypeParam(0)) << "delay " << D;
    }
}

TYPED_TEST(DelayTest, BlockReadsMatchTheSignalDelayedAcrossBlocks)
{
    // Varying block lengths move the write position through every wrap case;
    // each block is read back with delays up to the maximum, with and without
    // a base delay, per buffer and per channel.
    std::mt19937 random(11);
    for (uint32_t baseDelay : {0u, 10u})
    {
        DelayStream<TypeParam> s(2);
        s.delay.baseDelay = baseDelay;
        for (int block = 0; block < 80; ++block)
        {
            // Lengths run from 1 to 16, so the write position does not stay on multiples of
            // kBlock.
            uint32_t const n = 1 + random() % kBlock;
            s.writeBlock(n);
            // The base delay is added to the requested one, so the request is limited to keep the
            // sum within kMaxDelay: with a base of 10 it runs from 0 to 30.
            uint32_t const D0 = random() % (kMaxDelay - baseDelay + 1);
            uint32_t const D1 = random() % (kMaxDelay - baseDelay + 1);
            SCOPED_TRACE(testing::Message() << "base " << baseDelay << ", block " << block << ", n " << n << ", delays " << D0 << "/" << D1);

            s.delay.read(D0, s.output, n);
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < n; ++i)
                    ASSERT_EQ(s.output.channels[c][i], s.expected(c, i, D0 + baseDelay)) << "channel " << c << " sample " << i;

            // The vector form takes one delay per channel; unequal values show that channel 1 does
            // not follow channel 0's delay.
            s.delay.read(std::vector<uint32_t>{D0, D1}, s.output, n);
            for (uint32_t i = 0; i < n; ++i)
            {
                ASSERT_EQ(s.output.channels[0][i], s.expected(0, i, D0 + baseDelay));
                ASSERT_EQ(s.output.channels[1][i], s.expected(1, i, D1 + baseDelay));
            }
        }
    }
}

TYPED_TEST(DelayTest, DelayZeroReturnsTheBlockAndMaximumDelayTheOldestHeldSamples)
{
    DelayStream<TypeParam> s(1);
    for (int block = 0; block < 5; ++block)
        s.writeBlock(kBlock);
    s.delay.read(0, s.output, kBlock);
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_EQ(s.output.channels[0][i], s.input.channels[0][i]);

    s.delay.read(kMaxDelay, s.output, kBlock);
    // Five full blocks are 80 samples, of which the ring keeps 40 + 16 = 56, so the oldest held
    // has index 24. The newest block starts at 64, and 64 - 40 is also 24, so the longest delay
    // must begin exactly at readIndex.
    TypeParam const* oldest = s.delay.ring->channels[0].data() + s.delay.ring->readIndex;
    for (uint32_t i = 0; i < kBlock; ++i)
    {
        EXPECT_EQ(s.output.channels[0][i], oldest[i]);
        EXPECT_EQ(s.output.channels[0][i], s.expected(0, i, kMaxDelay));
    }
}

// With no delay headroom the ring holds exactly one block: a full block after
// a shorter one leaves the read position mid-ring, and the newest block must
// still be read from inside the mirrored storage.
TYPED_TEST(DelayTest, NoHeadroomReadsTheFullBlockAfterAShorterOne)
{
    QVLDelay<TypeParam> delay;
    delay.prepare(1, kBlock, 0);
    QVLAudioBuffer<TypeParam> input(1, kBlock), output(1, kBlock);
    for (uint32_t n : {5u, kBlock, 3u, kBlock, kBlock})
    {
        // The block length is part of the value, so samples left from a block of another length
        // are recognised: a block of 5 starts at 500, one of 16 at 1600.
        for (uint32_t i = 0; i < n; ++i)
            input.channels[0][i] = static_cast<TypeParam>(100 * n + i);
        ASSERT_TRUE(delay.write(input, n));
        delay.read(0, output, n);
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_EQ(output.channels[0][i], input.channels[0][i]) << "block of " << n << ", sample " << i;
    }
}

TYPED_TEST(DelayTest, ChannelZeroFormsReadLikeTheBufferForm)
{
    DelayStream<TypeParam> s(1);
    QVLArray<TypeParam> array(kBlock, true);
    std::vector<TypeParam> plain(kBlock);
    for (int block = 0; block < 4; ++block)
    {
        s.writeBlock(12);
        s.delay.read(7, s.output, 12);
        s.delay.read(7, array, 12);
        s.delay.read(7, plain.data(), 12);
        for (uint32_t i = 0; i < 12; ++i)
        {
            EXPECT_EQ(array[i], s.output.channels[0][i]);
            EXPECT_EQ(plain[i], s.output.channels[0][i]);
        }
    }
}

TYPED_TEST(DelayTest, OneChannelWriteFormFeedsTheRing)
{
    QVLDelay<TypeParam> delay;
    delay.prepare(1, 8, 8);
    QVLArray<TypeParam> input(8, TypeParam(0));
    for (uint32_t i = 0; i < 8; ++i)
        input[i] = static_cast<TypeParam>(i + 1);
    ASSERT_TRUE(delay.write(input, 8));
    std::vector<TypeParam> output(8);
    delay.read(3, output.data(), 8);
    EXPECT_EQ(output, (std::vector<TypeParam>{0, 0, 0, 1, 2, 3, 4, 5}));
}

// After priming with ones, a block of zeros is written, so the output shows where history ends.
// With D = 5, outputs 0 to 4 are ones and the rest zeros; from D = 16 on, the whole block comes
// from the primed history.
TYPED_TEST(DelayTest, PrimeFillsTheHistoryWithTheValue)
{
    for (uint32_t D : {0u, 5u, kBlock, kMaxDelay})
    {
        DelayStream<TypeParam> s(2);
        s.delay.prime(TypeParam(1));
        for (uint32_t c = 0; c < 2; ++c)
            std::fill(s.input.channels[c], s.input.channels[c] + kBlock, TypeParam(0));
        ASSERT_TRUE(s.delay.write(s.input, kBlock));
        s.delay.read(D, s.output, kBlock);
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < kBlock; ++i)
                EXPECT_EQ(s.output.channels[c][i], i < D ? TypeParam(1) : TypeParam(0)) << "delay " << D << " sample " << i;
    }
}

TYPED_TEST(DelayTest, ClearAndPrepareReturnToSilence)
{
    DelayStream<TypeParam> s(1);
    for (int block = 0; block < 3; ++block)
        s.writeBlock(kBlock);
    s.delay.clear();
    s.delay.read(kMaxDelay, s.output, kBlock);
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_EQ(s.output.channels[0][i], TypeParam(0));

    // A fresh block is written first so that prepare has something to discard; the larger maximum
    // delay then gives a capacity of 80 + 16 = 96.
    s.writeBlock(kBlock);
    ASSERT_TRUE(s.delay.prepare(1, kBlock, 2 * kMaxDelay));
    EXPECT_EQ(s.delay.ring->capacity, 2 * kMaxDelay + kBlock);
    EXPECT_TRUE(s.delay.prepared);
    s.delay.read(2 * kMaxDelay, s.output, kBlock);
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_EQ(s.output.channels[0][i], TypeParam(0));
}

// The limit is the capacity, not the prepared block length: 4 + 4 gives 8, so a write of 8
// succeeds although blocks of 4 were announced. The source buffer holds 16, so the refused 9 is
// within its bounds.
TYPED_TEST(DelayTest, WriteFailsOnlyBeyondTheCapacity)
{
    QVLDelay<TypeParam> delay;
    delay.prepare(1, 4, 4);
    QVLAudioBuffer<TypeParam> input(1, 16);
    EXPECT_TRUE(delay.write(input, 8));
    EXPECT_FALSE(delay.write(input, 9));
}

TYPED_TEST(DelayTest, ClearAndPrimeBeforePrepareDoNothing)
{
    QVLDelay<TypeParam> delay;
    delay.clear();
    delay.prime(TypeParam(1));
    EXPECT_FALSE(delay.prepared);
    EXPECT_EQ(delay.ring, nullptr);
}

// A fractional delay lands between two samples and the older one is taken, so the distance back
// rounds up: 2.3 becomes 3, and a base of 10 plus 2.5 becomes 13. Whole delays stay exact.
TYPED_TEST(DelayTest, PerSampleReadsTruncateTowardsOlderSamples)
{
    using T = TypeParam;
    struct Case
    {
        char const* name;
        uint32_t baseDelay;
        std::vector<T> delays; // one per sample of a block of 8
        std::vector<uint32_t> samplesBack;
    };
    std::vector<Case> const cases = {
        {"zero", 0, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"half", 0, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"fractions", 0, {2.3f, 0.0f, 1.0f, 7.9f, 12.0f, 0.25f, 3.5f, 30.0f}, {3, 0, 1, 8, 12, 1, 4, 30}},
        {"with base", 10, {0, 1, 2.5f, 0, 0, 0, 0, 5}, {10, 11, 13, 10, 10, 10, 10, 15}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        DelayStream<T> s(1);
        s.delay.baseDelay = c.baseDelay;
        // Seven blocks of 8 put the newest block's start at index 48. In the "fractions" case,
        // sample 0 then reads index 48 - 3 = 45, whose value is 46, and sample 7 reads 55 - 30 =
        // 25, whose value is 26.
        for (int block = 0; block < 7; ++block) // the newest block ends up crossing the ring's end
            s.writeBlock(8);

        auto& ring = *s.delay.ring;
        // The per-sample form works on a raw pointer, so the caller supplies the read position and
        // the distance from there to the newest block. Both must be taken after the last write,
        // which moves them.
        T const* source = ring.channels[0].data() + ring.readIndex;
        std::vector<T> output(8);
        s.delay.readPerSample(source, c.delays.data(), output.data(), 8, static_cast<T>(ring.distanceToLastWrite()));
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(output[i], s.expected(0, i, c.samplesBack[i])) << "sample " << i;
    }
}

} // namespace delay_test
