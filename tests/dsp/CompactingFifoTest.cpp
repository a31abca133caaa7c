#include "dsp/buffers/QVLCompactingFifo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace compacting_fifo_test {

namespace
{

constexpr uint32_t kChannels = 2;

/** The held samples of channel c, read contiguously from readIndex the way readers do. */
std::vector<float> held(QVLCompactingFifo<float> const& fifo, uint32_t c)
{
    float const* start = fifo.channels[c].data() + fifo.readIndex;
    return std::vector<float>(start, start + fifo.fill);
}

/** A FIFO beside a plain model of what it should hold; every sample written is unique. */
struct Checked
{
    explicit Checked(uint32_t capacity) : fifo(kChannels, capacity) {}

    void write(uint32_t n)
    {
        std::vector<float> left(n), right(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            left[i] = next;
            right[i] = -next;
            next += 1.0f;
        }
        float const* source[kChannels] = {left.data(), right.data()};
        bool const fits = n <= fifo.capacity - fifo.fill;
        ASSERT_EQ(fifo.write(source, 0, n), fits) << "write of " << n;
        if (!fits)
            return;
        for (uint32_t i = 0; i < n; ++i)
        {
            model[0].push_back(left[i]);
            model[1].push_back(right[i]);
        }
    }

    void consume(uint32_t n)
    {
        fifo.consume(n);
        for (auto& channel : model)
            for (uint32_t i = 0; i < n && !channel.empty(); ++i)
                channel.pop_front();
    }

    void expectHeld()
    {
        for (uint32_t c = 0; c < kChannels; ++c)
            ASSERT_EQ(held(fifo, c), std::vector<float>(model[c].begin(), model[c].end())) << "channel " << c;
        // The place just past the held run exists for a reader's sentinel.
        ASSERT_LT(fifo.readIndex + fifo.fill, fifo.channels[0].size());
    }

    QVLCompactingFifo<float> fifo;
    std::deque<float> model[kChannels];
    float next = 1.0f;
};

} // namespace

// Blocks of the shapes the converters use (a large block, most of it consumed,
// a short history kept) and random ones, through many compactions: the held
// samples stay in order, contiguous, and a write that does not fit changes nothing.
TEST(CompactingFifo, HoldsWhatWasWrittenThroughEveryCompaction)
{
    struct Case
    {
        char const* name;
        uint32_t capacity;
        uint32_t history;
        uint32_t block;
    };
    for (Case const& c : {Case {"down-converter", 8 + 129 + 64, 129, 64}, Case {"up-converter", 17 + 64 + 8, 17, 64},
                          Case {"whole capacity", 32, 0, 32}})
    {
        SCOPED_TRACE(c.name);
        Checked checked(c.capacity);
        checked.write(c.history);
        for (int round = 0; round < 40; ++round)
        {
            checked.write(c.block);
            checked.expectHeld();
            checked.consume(checked.fifo.fill - c.history);
            checked.expectHeld();
        }
    }

    std::mt19937 random(5);
    Checked checked(50);
    for (int step = 0; step < 2000; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        if (random() % 2 == 0)
            checked.write(static_cast<uint32_t>(random() % 60)); // past the free space now and then
        else
            checked.consume(static_cast<uint32_t>(random() % 60));
        checked.expectHeld();
    }
}

TEST(CompactingFifo, ClearEmptiesAndWriteValueFills)
{
    QVLCompactingFifo<double> fifo(kChannels, 10);
    EXPECT_TRUE(fifo.writeValue(0.25, 4));
    EXPECT_FALSE(fifo.writeValue(1.0, 7));
    EXPECT_EQ(fifo.fill, 4u);
    fifo.clear();
    EXPECT_EQ(fifo.fill, 0u);
    EXPECT_EQ(fifo.freeSpace(), 10u);
    EXPECT_TRUE(fifo.writeValue(-2.0, 10));
    for (uint32_t c = 0; c < kChannels; ++c)
        EXPECT_EQ(std::vector<double>(fifo.channels[c].data() + fifo.readIndex, fifo.channels[c].data() + fifo.fill),
                  std::vector<double>(10, -2.0));
}

} // namespace compacting_fifo_test
