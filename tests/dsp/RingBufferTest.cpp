/*
 * Checks the circular buffer by writing counting samples, consuming some, and comparing indices,
 * fill and contents with values worked out by hand. Samples go in through write or writeValue and
 * come back through held, which reads straight on from readIndex without wrapping. That works
 * because a channel stores a second copy of the ring one capacity further on, which expectMirrored
 * compares. A plain ring refuses a write that lacks space, while a sliding ring starts full of
 * zeros and drops its oldest samples to make room.
 */
#include "dsp/buffers/QVLCircularBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace ring_buffer_test {

namespace
{

/** Two source channels whose samples count up from a start value; channel 1 is channel 0 plus 1000. */
struct Source
{
    Source(uint32_t n, double start)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            left.push_back(start + i);
            right.push_back(start + i + 1000.0);
        }
    }
    double const* table[2] = {nullptr, nullptr};
    // Fills the table on the call, not in the constructor, so a copied Source still points at its
    // own vectors. The table lives inside the Source and must not outlive it.
    double const* const* channels()
    {
        table[0] = left.data();
        table[1] = right.data();
        return table;
    }
    std::vector<double> left, right;
};

/** Element i and i + capacity agree at every held ring position. */
template <typename T>
void expectMirrored(QVLCircularBuffer<T> const& ring)
{
    for (uint32_t c = 0; c < ring.numChannels; ++c)
        for (uint32_t k = 0; k < ring.fill; ++k)
        {
            // With readIndex 5, fill 6 and capacity 8, k = 3 wraps to position 0. An empty ring
            // skips the loop, so a capacity of 0 never reaches the modulo.
            uint32_t const position = (ring.readIndex + k) % ring.capacity;
            EXPECT_EQ(ring.channels[c][position], ring.channels[c][position + ring.capacity]) << "channel " << c << " position " << position;
        }
}

/** The held samples of channel c, read contiguously from readIndex the way readers do. */
template <typename T>
std::vector<T> held(QVLCircularBuffer<T> const& ring, uint32_t c)
{
    // With readIndex 4, fill 6 and capacity 8 this reads elements 4 to 9, the last two from the
    // mirror.
    T const* start = ring.channels[c].data() + ring.readIndex;
    return std::vector<T>(start, start + ring.fill);
}

template <typename T, typename Value, typename Count>
concept CanWriteValue = requires(QVLCircularBuffer<T>& ring, Value value, Count count) { ring.writeValue(value, count); };

std::vector<double> countingUp(double start, uint32_t n)
{
    std::vector<double> values;
    for (uint32_t i = 0; i < n; ++i)
        values.push_back(start + i);
    return values;
}

} // namespace

TEST(RingBuffer, NonSlidingRingRefusesShortSpaceAndWrapsIntoTheMirror)
{
    QVLCircularBuffer<double> ring(2, 8, false);
    EXPECT_EQ(ring.fill, 0u);
    EXPECT_EQ(ring.freeSpace(), 8u);

    Source first(5, 0.0), second(5, 10.0);
    EXPECT_TRUE(ring.write(first.channels(), 0, 5));
    // Five samples do not fit in three free places. The write is refused whole, leaving fill and
    // writeIndex as they were.
    EXPECT_FALSE(ring.write(second.channels(), 0, 5));
    EXPECT_EQ(ring.fill, 5u);
    EXPECT_EQ(ring.freeSpace(), 3u);
    EXPECT_EQ(ring.writeIndex, 5u);

    ring.consume(4);
    EXPECT_EQ(ring.readIndex, 4u);
    // One sample is still held, so seven places are free. The five new samples take positions 5,
    // 6, 7, 0 and 1, which leaves writeIndex at (5 + 5) mod 8 = 2.
    EXPECT_TRUE(ring.write(second.channels(), 0, 5));
    EXPECT_EQ(ring.writeIndex, 2u);
    EXPECT_EQ(ring.lastWriteStart, 5u);
    EXPECT_EQ(ring.fill, 6u);

    std::vector<double> expected = {4.0, 10.0, 11.0, 12.0, 13.0, 14.0};
    EXPECT_EQ(held(ring, 0), expected);
    for (auto& v : expected)
        v += 1000.0;
    EXPECT_EQ(held(ring, 1), expected);
    expectMirrored(ring);
}

TEST(RingBuffer, EveryWrapCaseKeepsTheHeldRunContiguous)
{
    struct Case
    {
        uint32_t start, n; // the ring is emptied at ring position start, then n samples are written
        uint32_t expectedLastWriteStart, expectedWriteIndex;
    };
    // Capacity 8: inside the ring, ending exactly at the end, crossing it, a
    // whole-ring write from 0 and from the middle, and an empty write.
    std::vector<Case> const cases = {
        {1, 3, 1, 4}, {5, 3, 5, 0}, {6, 5, 6, 3}, {0, 8, 0, 0}, {3, 8, 3, 3}, {7, 1, 7, 0}, {7, 0, 7, 7},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", n " << c.n);
        QVLCircularBuffer<double> ring(2, 8, false);
        // Writing and then consuming start samples moves both indices to start with nothing held.
        // The old −1 values would show up if a later read strayed from the new run.
        ASSERT_TRUE(ring.writeValue(-1.0, c.start));
        ring.consume(c.start);

        // The write begins at source sample 3, so the ring must hold values from 53, not 50.
        Source source(c.n + 3, 50.0);
        ASSERT_TRUE(ring.write(source.channels(), 3, c.n));
        EXPECT_EQ(ring.lastWriteStart, c.expectedLastWriteStart);
        // For {3, 8} writeIndex comes back to 3 and equals readIndex although the ring is full;
        // only fill tells full from empty.
        EXPECT_EQ(ring.writeIndex, c.expectedWriteIndex);
        EXPECT_EQ(ring.readIndex, c.start);
        EXPECT_EQ(held(ring, 0), countingUp(53.0, c.n));
        EXPECT_EQ(held(ring, 1), countingUp(1053.0, c.n));
        expectMirrored(ring);
    }
}

TEST(RingBuffer, SlidingRingStaysFullAndHoldsTheNewestSamples)
{
    constexpr uint32_t capacity = 16;
    QVLCircularBuffer<double> ring(2, capacity, true);
    EXPECT_EQ(ring.fill, capacity);
    EXPECT_EQ(held(ring, 0), std::vector<double>(capacity, 0.0));

    // Reference model: one old sample leaves the front for each new one at the back.
    std::deque<double> model(capacity, 0.0);
    std::mt19937 sizes(7);
    double next = 1.0;
    for (int block = 0; block < 60; ++block)
    {
        uint32_t const n = sizes() % (capacity + 1); // 0 .. capacity
        Source source(n, next);
        ASSERT_TRUE(ring.write(source.channels(), 0, n));
        for (uint32_t i = 0; i < n; ++i)
        {
            model.pop_front();
            model.push_back(next + i);
        }
        next += n;

        SCOPED_TRACE(testing::Message() << "block " << block << ", n " << n);
        EXPECT_EQ(ring.fill, capacity);
        EXPECT_EQ(ring.readIndex, ring.writeIndex);
        EXPECT_EQ(held(ring, 0), std::vector<double>(model.begin(), model.end()));
        expectMirrored(ring);
    }
}

TEST(RingBuffer, SlidingWriteLargerThanTheRingEmptiesItAndFails)
{
    QVLCircularBuffer<float> ring(1, 8, true);
    float const values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float const* channels[1] = {values};
    // Unlike the refusal in a plain ring, this one has an effect: fill drops from 8 to 0.
    EXPECT_FALSE(ring.write(channels, 0, 9));
    EXPECT_EQ(ring.fill, 0u);
    EXPECT_EQ(ring.freeSpace(), 8u);
}

TEST(RingBuffer, WriteValueOfAWholeRingReplacesTheSlidingContent)
{
    QVLCircularBuffer<float> ring(2, 8, true);
    ASSERT_TRUE(ring.writeValue(3.0f, 5));
    EXPECT_EQ(held(ring, 1), (std::vector<float>{0, 0, 0, 3, 3, 3, 3, 3}));

    ASSERT_TRUE(ring.writeValue(0, 8));
    EXPECT_EQ(held(ring, 0), std::vector<float>(8, 0.0f));
    EXPECT_EQ(held(ring, 1), std::vector<float>(8, 0.0f));
    expectMirrored(ring);
}

TEST(RingBuffer, WriteValueTakesTheValueFirst)
{
    // The order of the arguments is settled at compile time, because swapped numbers could
    // otherwise convert silently.
    static_assert(CanWriteValue<float, float, uint32_t>);
    static_assert(CanWriteValue<double, int, uint32_t>);
    static_assert(!CanWriteValue<float, uint32_t, float>);
    static_assert(!CanWriteValue<double, uint32_t, double>);
}

TEST(RingBuffer, ConsumeDropsAtMostWhatIsHeld)
{
    QVLCircularBuffer<double> ring(1, 8, false);
    ASSERT_TRUE(ring.writeValue(1.0, 6));
    ring.consume(4);
    EXPECT_EQ(ring.readIndex, 4u);
    EXPECT_EQ(ring.fill, 2u);
    // Only two samples are held, so readIndex moves from 4 to 6 and stops there.
    ring.consume(100);
    EXPECT_EQ(ring.readIndex, 6u);
    EXPECT_EQ(ring.fill, 0u);
}

TEST(RingBuffer, ClearEmptiesOrRefillsWithSilence)
{
    QVLCircularBuffer<double> plain(1, 8, false);
    ASSERT_TRUE(plain.writeValue(2.0, 6));
    plain.consume(1);
    plain.clear();
    EXPECT_EQ(plain.readIndex, 0u);
    EXPECT_EQ(plain.writeIndex, 0u);
    EXPECT_EQ(plain.lastWriteStart, 0u);
    EXPECT_EQ(plain.fill, 0u);

    QVLCircularBuffer<double> sliding(2, 8, true);
    ASSERT_TRUE(sliding.writeValue(2.0, 5));
    sliding.clear();
    EXPECT_EQ(sliding.readIndex, 0u);
    EXPECT_EQ(sliding.writeIndex, 0u);
    EXPECT_EQ(sliding.fill, 8u);
    // Covers 2 · 8 elements per channel, so the mirror must be cleared too.
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(sliding.channels[c][i], 0.0);
}

TEST(RingBuffer, DistanceToLastWriteIsTheFullRingWhenTheStartsCoincide)
{
    QVLCircularBuffer<float> ring(1, 8, true);
    // The distance runs forward from readIndex to lastWriteStart. Both are 0 here, and a
    // difference of 0 counts as the whole ring.
    EXPECT_EQ(ring.distanceToLastWrite(), 8u);
    ASSERT_TRUE(ring.writeValue(1.0f, 3));
    EXPECT_EQ(ring.distanceToLastWrite(), 5u); // R = W = 3, S = 0
    ASSERT_TRUE(ring.writeValue(1.0f, 6));
    EXPECT_EQ(ring.distanceToLastWrite(), 2u); // R = W = 1, S = 3
}

TEST(RingBuffer, RingOfNoCapacityRefusesWritesWithoutFaulting)
{
    for (bool sliding : {false, true})
    {
        QVLCircularBuffer<float> ring(2, 0, sliding);
        // Writing nothing succeeds even without capacity; a single sample is refused.
        EXPECT_TRUE(ring.writeValue(1.0f, 0));
        EXPECT_FALSE(ring.writeValue(1.0f, 1));
        ring.consume(3);
        EXPECT_EQ(ring.fill, 0u);
        EXPECT_EQ(ring.readIndex, 0u);
        EXPECT_EQ(ring.writeIndex, 0u);
    }
}

} // namespace ring_buffer_test
