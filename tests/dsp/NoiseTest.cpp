/*
 * Checks a noise source and its random generator against independent references, mostly by exact
 * equality rather than tolerance. std::mt19937 supplies the expected random words, and a scalar
 * model built on it replays the noise algorithm one sample at a time. The model and the source
 * must start from the same seed and then see the same sequence of blocks, lengths and reseeds,
 * because both carry a table and a counter from one call to the next. The remaining tests cover
 * value distribution, silence, counter wrapping and empty blocks.
 */
#include "dsp/noise/QVLNoiseSource.h"
#include "dsp/noise/QVLRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace noise_test {

namespace
{

/** The standard library's MT19937 is the reference generator. */
double referenceUniform(std::mt19937& generator, double a, double b)
{
    // The two draws stand in separate statements because the order of evaluation inside one
    // expression is not fixed. x1 is the low word and x2 the high word, so x2 = 2147483648 with x1
    // = 0 gives a fraction of 0.5. The largest pair rounds up to 1.0 in double, so b itself can be
    // returned.
    uint32_t const x1 = generator();
    uint32_t const x2 = generator();
    return a + ((static_cast<double>(x2) * 4294967296.0 + static_cast<double>(x1)) * 0x1p-64) * (b - a);
}

/** The noise algorithm written out one sample at a time. */
class ScalarNoiseModel
{
public:
    // The triangular mode needs two table values per frame, so 64 frames take a table of 128
    // entries. maxFrames must be at least 1, because process writes one table entry even when
    // asked for no frames.
    ScalarNoiseModel(uint32_t maxFrames, bool triangularNoise)
        : blockSize(maxFrames), triangular(triangularNoise), valuesPerFrame(triangularNoise ? 2 : 1),
          table(valuesPerFrame * maxFrames), scratch(valuesPerFrame * maxFrames)
    {
        // The tests compare model and source before reseeding them, so this seed has to equal the
        // one the source starts with.
        reseed(33333);
    }

    void reseed(int seed)
    {
        // A negative seed wraps modulo 2^32: −12345 becomes 4294954951.
        generator.seed(static_cast<uint32_t>(seed));
        for (auto& t : table)
            t = referenceUniform(generator, 0.0, 2147483647.0);
        // Reseeding refills the table and restarts the counter, but leaves level as it is.
        counter = 0;
    }

    void process(std::vector<std::vector<double>>& channels, uint32_t frames, bool add)
    {
        for (auto& channel : channels)
        {
            // The counter moves before it is used, so the first channel after a reseed replaces
            // entry 1 and not entry 0, unless the table has a single entry. This happens once per
            // channel, and for zero frames too.
            counter = counter + 1;
            if (counter >= valuesPerFrame * blockSize)
                counter = 0;
            table[counter] = referenceUniform(generator, 0.0, 2147483647.0);
            uint32_t const L = valuesPerFrame * frames;
            // Advances the used part of the table by one congruential step modulo 2147483647, done
            // in floating point: multiply and add, scale by the reciprocal of the modulus, keep
            // the fraction, scale back. The results stay in the table, so the next channel
            // continues from them. Reordering or merging these operations changes the rounding and
            // breaks the bit-exact comparison.
            for (uint32_t k = 0; k < L; ++k)
            {
                double t = table[k];
                t = t * 2147483629.0 + 2147483587.0;
                t = t * 4.656612875245797e-10;
                t = t - std::trunc(t);
                t = t * 2147483647.0;
                table[k] = t;
            }
            // Entries lie between 0 and 2147483647, so the subtraction centres them on zero. The
            // gain below then brings them to about ±1 at level 1.
            for (uint32_t k = 0; k < L; ++k)
                scratch[k] = table[k] - 1073741823.0;
            double g = level * 9.313225754828403e-10;
            if (triangular)
            {
                g = g * 0.5;
                // Folding pairs in place works because frame i reads entries 2i and 2i + 1, which
                // no earlier frame has overwritten: frame 1 reads 2 and 3 and writes 1. The halved
                // gain keeps the sum of two values within about ±1.
                for (uint32_t i = 0; i < frames; ++i)
                    scratch[i] = scratch[2 * i] + scratch[2 * i + 1];
            }
            for (uint32_t i = 0; i < frames; ++i)
                channel[i] = add ? scratch[i] * g + channel[i] : scratch[i] * g;
        }
    }

    uint32_t blockSize;
    bool triangular;
    uint32_t valuesPerFrame;
    // The table is state that lasts between calls, while scratch is rewritten for the channel
    // being processed.
    std::vector<double> table, scratch;
    uint32_t counter = 0;
    double level = 1.0;
    std::mt19937 generator;
};

std::vector<std::vector<double>> channelsOf(QVLAudioBuffer<double> const& buffer, uint32_t frames)
{
    std::vector<std::vector<double>> channels;
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        channels.emplace_back(buffer.channels[c], buffer.channels[c] + frames);
    return channels;
}

// Comparing bytes is stricter than ==, since it tells −0.0 from +0.0 and accepts equal NaN
// patterns.
bool sameBits(std::vector<double> const& a, std::vector<double> const& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void fillBuffer(QVLAudioBuffer<double>& buffer, double value)
{
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        std::fill(buffer.channels[c], buffer.channels[c] + buffer.numSamples, value);
}

} // namespace

TEST(Random, OutputsTheReferenceMersenneTwisterSequence)
{
    // 5489 is the default seed of std::mt19937, so this first output can be checked as a literal
    // without relying on the library.
    QVLRandom known(5489);
    EXPECT_EQ(known.next(), 3499211612u);

    for (uint32_t seed : {5489u, 33333u, 0u, 0xffffffffu})
    {
        QVLRandom random(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) // past three regenerations of the state
            ASSERT_EQ(random.next(), reference()) << "seed " << seed << ", output " << i;
    }
}

TEST(Random, UniformJoinsTwoWordsLeastSignificantFirst)
{
    QVLRandom random(33333);
    std::mt19937 reference(33333);
    uint32_t const x1 = reference();
    uint32_t const x2 = reference();
    double const first = random.uniform(0.0, 1.0);
    // With a = 0 and b = 1 the range mapping adds no rounding, so the joined words can be compared
    // exactly.
    EXPECT_EQ(first, (static_cast<double>(x2) * 4294967296.0 + static_cast<double>(x1)) * 0x1p-64);

    // Both generators have used two words by now, so they stay in step for the rest of the loop.
    for (int i = 0; i < 100; ++i)
    {
        double const v = random.uniform(-3.0, 5.0);
        EXPECT_EQ(v, referenceUniform(reference, -3.0, 5.0));
        EXPECT_GE(v, -3.0);
        EXPECT_LE(v, 5.0);
    }
}

TEST(Random, FillDrawsInOrderAndSeedRestarts)
{
    QVLRandom random(77);
    std::vector<double> filled(50);
    random.fill(filled.data(), 50, 0.0, 10.0);

    random.seed(77);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(filled[i], random.uniform(0.0, 10.0));
}

TEST(Noise, MatchesTheScalarModelBitForBit)
{
    struct Case
    {
        bool triangular, add;
        uint32_t channels, blockSize;
    };
    // The last case steps a table of 6 entries with 5 channels, so the counter wraps inside a
    // block: it stands at 5 after the first block and at 4 after the second.
    std::vector<Case> const cases = {
        {true, false, 2, 64}, {false, false, 2, 64}, {true, true, 1, 33}, {false, true, 3, 7}, {true, false, 5, 3},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "triangular " << c.triangular << ", add " << c.add << ", channels " << c.channels
                                        << ", block " << c.blockSize);
        QVLNoiseSource source(c.blockSize, c.triangular);
        ScalarNoiseModel model(c.blockSize, c.triangular);
        QVLAudioBuffer<double> buffer(c.channels, c.blockSize);
        fillBuffer(buffer, 0.25);
        // The model starts from the same 0.25 fill. Add mode needs it as its first input, and in
        // replace mode the samples beyond the requested frames must keep it.
        auto expected = channelsOf(buffer, c.blockSize);

        std::mt19937 lengths(3);
        for (int block = 0; block < 40; ++block)
        {
            // Reseeding in mid-run shows that the table and counter restart together, here with a
            // negative seed.
            if (block == 25)
            {
                source.reseed(-12345);
                model.reseed(-12345);
            }
            // Every fourth block is full. The others take a length from 0 to the block size
            // inclusive, so empty blocks can occur too.
            uint32_t const frames = block % 4 == 0 ? c.blockSize : lengths() % (c.blockSize + 1);
            source.process(buffer, frames, c.add);
            model.process(expected, frames, c.add);
            // The whole block is compared, not only the frames asked for, so a write past the
            // requested length would show.
            auto const actual = channelsOf(buffer, c.blockSize);
            for (uint32_t ch = 0; ch < c.channels; ++ch)
                ASSERT_TRUE(sameBits(actual[ch], expected[ch])) << "block " << block << ", channel " << ch;
            ASSERT_EQ(source.getCounter(), model.counter);
        }
    }
}

TEST(Noise, SameSeedBlockSizeAndModeGiveIdenticalNoise)
{
    for (bool triangular : {false, true})
    {
        QVLNoiseSource a(48, triangular), b(48, triangular);
        a.reseed(2024);
        b.reseed(2024);
        QVLAudioBuffer<double> bufferA(2, 48), bufferB(2, 48);
        for (uint32_t frames : {48u, 17u, 0u, 48u, 5u})
        {
            a.process(bufferA, frames, false);
            b.process(bufferB, frames, false);
            // All 48 samples are compared even after short calls. The first call fills the
            // buffers, so the tails hold earlier output.
            for (uint32_t c = 0; c < 2; ++c)
                EXPECT_EQ(std::memcmp(bufferA.channels[c], bufferB.channels[c], 48 * sizeof(double)), 0);
        }
    }
}

TEST(Noise, TriangularStaysWithinOneAndGathersAroundZero)
{
    struct Case
    {
        bool triangular;
        double fractionBelowHalfLow, fractionBelowHalfHigh;
    };
    // |x| < 0.5 holds for 3/4 of triangular values and 1/2 of uniform ones.
    for (Case c : {Case{true, 0.72, 0.78}, Case{false, 0.47, 0.53}})
    {
        // 200 blocks of 2 channels and 256 frames give 102400 values per mode.
        QVLNoiseSource source(256, c.triangular);
        QVLAudioBuffer<double> buffer(2, 256);
        double largest = 0.0;
        long belowHalf = 0, total = 0;
        for (int block = 0; block < 200; ++block)
        {
            source.process(buffer, 256, false);
            for (uint32_t ch = 0; ch < 2; ++ch)
                for (uint32_t i = 0; i < 256; ++i)
                {
                    double const x = std::fabs(buffer.channels[ch][i]);
                    largest = std::max(largest, x);
                    belowHalf += x < 0.5;
                    ++total;
                }
        }
        SCOPED_TRACE(c.triangular ? "triangular" : "uniform");
        // The slack is needed: the largest centred value, just under 1073741824, times the gain
        // gives about 1 + 9.3e-10.
        EXPECT_LE(largest, 1.0 + 1e-9);
        // About 0.25 percent of triangular values lie beyond 0.95, some 256 of the 102400, so the
        // peak should pass this mark.
        EXPECT_GT(largest, 0.95);
        double const fraction = static_cast<double>(belowHalf) / static_cast<double>(total);
        EXPECT_GT(fraction, c.fractionBelowHalfLow);
        EXPECT_LT(fraction, c.fractionBelowHalfHigh);
    }
}

TEST(Noise, SilentSourceClearsOrLeavesTheBufferWithoutAdvancing)
{
    // The twin gets the same audible calls but none of the silent ones. Equal output at the end
    // therefore proves that silent calls leave the table and counter alone.
    QVLNoiseSource source(32, true), twin(32, true);
    QVLAudioBuffer<double> buffer(2, 32), twinBuffer(2, 32);
    source.process(buffer, 32, false);
    twin.process(twinBuffer, 32, false);

    source.setLevel(0.0);
    EXPECT_TRUE(source.isSilent());
    fillBuffer(buffer, 0.5);
    // In add mode silence contributes nothing, so the 0.5 fill must survive.
    source.process(buffer, 32, true);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 32; ++i)
            EXPECT_EQ(buffer.channels[c][i], 0.5);
    source.process(buffer, 20, false);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 32; ++i) // the buffer's full length, not just the frames asked for
            EXPECT_EQ(buffer.channels[c][i], 0.0);

    source.setLevel(1.0);
    EXPECT_FALSE(source.isSilent());
    source.process(buffer, 32, false);
    twin.process(twinBuffer, 32, false);
    for (uint32_t c = 0; c < 2; ++c)
        EXPECT_EQ(std::memcmp(buffer.channels[c], twinBuffer.channels[c], 32 * sizeof(double)), 0);

    // The level is 1 again here, so a zero scale alone is enough to make the source silent.
    source.setScale(0.0);
    EXPECT_TRUE(source.isSilent());
}

TEST(Noise, SilentSourceClearsTheFramesOfAView)
{
    QVLNoiseSource source(16, false);
    source.setLevel(0.0);
    QVLAudioBuffer<double> owner(2, 16);
    fillBuffer(owner, 0.5);
    // The view covers both channels of the owner and shares its samples, so the clearing has to
    // show up in the owner.
    QVLAudioBuffer<double> view(owner, QVLRange<uint32_t>{0, 2});
    source.process(view, 16, false);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(owner.channels[c][i], 0.0);
}

TEST(Noise, CounterVisitsEveryTablePositionAndWraps)
{
    for (bool triangular : {false, true})
    {
        QVLNoiseSource source(4, triangular);
        uint32_t const tableSize = triangular ? 8 : 4;
        QVLAudioBuffer<double> mono(1, 4);
        EXPECT_EQ(source.getCounter(), 0u);
        // Runs one block past the second wrap: with 8 entries that is 17 blocks, ending at
        // position 1.
        for (uint32_t block = 1; block <= 2 * tableSize + 1; ++block)
        {
            source.process(mono, 4, false);
            EXPECT_EQ(source.getCounter(), block % tableSize) << "block " << block;
        }
        source.reseed(9);
        EXPECT_EQ(source.getCounter(), 0u);

        // Three steps stay below both table sizes, 4 and 8, so the expected count is the same in
        // both modes.
        QVLAudioBuffer<double> stereo(3, 4); // one step per channel
        source.process(stereo, 4, false);
        EXPECT_EQ(source.getCounter(), 3u);
    }
}

TEST(Noise, SourceForEmptyBlocksMakesNothing)
{
    // A block size of 0 leaves the table without entries, so a call with zero frames must return
    // without touching the table or the buffer.
    QVLNoiseSource source(0, true);
    QVLAudioBuffer<double> buffer(1, 4);
    fillBuffer(buffer, 0.5);
    source.process(buffer, 0, false);
    EXPECT_EQ(buffer.channels[0][0], 0.5);
}

} // namespace noise_test
