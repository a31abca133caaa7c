// The partitioned convolution engine and its direct-form companion, measured
// against double-precision direct convolution.

#include "tests/support/AllocationCounter.h"
#include "tests/dsp/ConvolutionReference.h"
#include "tests/support/SignalMeasures.h"

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/fir/QVLFAMEQConvolver.h"
#include "dsp/fir/QVLFAMEQDirectFIR.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace partitioned_convolution_test {

namespace
{

using convtest::Signal;
using measures::uniformNoise;

// Three channels: the engine accumulates a pair together and the last one alone.
constexpr uint32_t kChannels = 3;
// The kernel is cut into partitions of this many taps. It is also the largest call runEngine can
// place in its buffers.
constexpr uint32_t kGrid = 128;
// This is 20·log10(2^−24), about −144.494 dB, the level relative to the largest tap at which a
// partition counts as silent.
constexpr float kThresholdDb = -144.49440002441406f;
// Channel 2 is channel 0 delayed and scaled, so its reference costs nothing.
constexpr std::size_t kDelay2 = 77;
// Halving is exact in float for ordinary values, so channel 2 is a true scaled copy of channel 0
// and its derived reference adds no rounding error.
constexpr double kScale2 = -0.5;
// Float rounding of the transforms and sums stays far below this share of the
// largest possible output; a lost or misplaced block of taps is far above it.
constexpr double kRelativeTolerance = 2e-7;

/** Gaussian taps decaying to e^−3, with partition 5 silent so that skipping shows. */
Signal decayingKernel(uint32_t L)
{
    // Seeding with the length gives the same kernel for the same L on each run.
    std::mt19937 generator(L);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    Signal h(L);
    for (uint32_t k = 0; k < L; ++k)
        h[k] = gauss(generator) * std::exp(-3.0f * static_cast<float>(k) / static_cast<float>(L));
    // Silences taps 640 to 767, so L must be at least 768. The tests use 1024 or more.
    std::fill(h.begin() + 5 * kGrid, h.begin() + 6 * kGrid, 0.0f);
    return h;
}

// bound is the sum of the absolute taps, the most an output sample can reach while no input sample
// exceeds 1 in size. Tolerances are scaled by it.
struct Case
{
    Signal kernel;
    std::vector<Signal> inputs;
    std::vector<std::vector<double>> expected;
    double bound = 0.0;
};

/** Kernel, inputs reaching every partition, and references; built once per length. */
Case const& caseFor(uint32_t L)
{
    static std::map<uint32_t, Case> cache;
    // std::map does not move its elements when others are added, so references returned earlier
    // stay valid after a new length is inserted.
    auto [it, added] = cache.try_emplace(L);
    Case& c = it->second;
    if (!added)
        return c;
    // The extra 1024 samples let input reach the last partition and be heard: 4096 taps run over
    // 5120 samples.
    std::size_t const length = L + 1024;
    c.kernel = decayingKernel(L);
    c.bound = convtest::absSum(c.kernel.data(), L);
    c.inputs = {uniformNoise<float>(length, 1), uniformNoise<float>(length, 2), Signal(length, 0.0f)};
    // The first 77 samples stay zero from the construction above. Starting at kDelay2 also keeps t
    // − kDelay2 from wrapping below zero.
    for (std::size_t t = kDelay2; t < length; ++t)
        c.inputs[2][t] = static_cast<float>(kScale2) * c.inputs[0][t - kDelay2];
    c.expected = {convtest::convolve(c.inputs[0], c.kernel.data(), L), convtest::convolve(c.inputs[1], c.kernel.data(), L),
                  std::vector<double>(length, 0.0)};
    // Convolution is linear and time-invariant, so delaying and scaling the input does the same to
    // the output. This saves a third slow direct convolution.
    for (std::size_t t = kDelay2; t < length; ++t)
        c.expected[2][t] = kScale2 * c.expected[0][t - kDelay2];
    return c;
}

/**
    Runs the engine over whole signals in calls of the pattern's sizes, taken
    in turn. Each call's samples sit at offset 128 − n of separate input and
    output buffers, so offsets vary and nothing relies on in-place use.
*/
std::vector<Signal> runEngine(QVLFAMEQConvolver& engine, std::vector<Signal> const& inputs, std::vector<uint32_t> const& pattern)
{
    // The inputs must share the length of inputs[0], and the pattern sizes must lie between 1 and
    // 128. A size of 0 would never advance the position, and a larger one would wrap the offset.
    auto const channels = static_cast<uint32_t>(inputs.size());
    std::size_t const length = inputs[0].size();
    QVLAudioBuffer<float> in(channels, 2 * kGrid);
    QVLAudioBuffer<float> out(channels, 2 * kGrid);
    std::vector<Signal> outputs(channels, Signal(length));
    std::size_t position = 0;
    for (std::size_t call = 0; position < length; ++call)
    {
        // The last call is cut to the samples that remain, so it may be shorter than the pattern
        // says.
        auto const n = static_cast<uint32_t>(std::min<std::size_t>(pattern[call % pattern.size()], length - position));
        // A call of 7 samples sits at offset 121 and a call of 128 at offset 0.
        uint32_t const offset = kGrid - n;
        for (uint32_t c = 0; c < channels; ++c)
            std::copy_n(inputs[c].begin() + position, n, in.channels[c] + offset);
        engine.process(in, out, n, offset);
        for (uint32_t c = 0; c < channels; ++c)
            std::copy_n(out.channels[c] + offset, n, outputs[c].begin() + position);
        position += n;
    }
    return outputs;
}

// The name also becomes part of the generated test name, so it may hold only characters GoogleTest
// accepts there.
struct Pattern
{
    std::string name;
    std::vector<uint32_t> sizes;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages instead of
// dumping the object's bytes.
void PrintTo(Pattern const& pattern, std::ostream* os)
{
    *os << "blocks " << pattern.name;
}

// Whole grid blocks after direct-head calls rebuild the head overlap; 128s off
// the grid complete a block in mid-call.
Pattern const kChanging{"changing", {128, 128, 64, 64, 128, 1, 7, 120, 128, 128, 100, 128, 28, 128, 33, 5, 90, 128}};

class PartitionedConvolution : public ::testing::TestWithParam<std::tuple<uint32_t, Pattern>>
{
};

TEST_P(PartitionedConvolution, EqualsDirectConvolutionInDouble)
{
    auto const& [L, pattern] = GetParam();
    Case const& c = caseFor(L);
    QVLFAMEQConvolver engine(kChannels, L);
    engine.loadKernel(c.kernel.data(), L, kThresholdDb);

    auto const outputs = runEngine(engine, c.inputs, pattern.sizes);
    for (uint32_t ch = 0; ch < kChannels; ++ch)
        EXPECT_LE(convtest::largestError(outputs[ch], c.expected[ch]), kRelativeTolerance * c.bound) << "channel " << ch;
    // The engine stores partitions in reverse order. With 4096 taps there are 32, so the silent
    // partition 5 sits at index 26. Its neighbour, partition 4, must stay active, which shows that
    // skipping hits only the silent one.
    EXPECT_FALSE(engine.partitions[engine.numPartitions - 1 - 5].active);
    EXPECT_TRUE(engine.partitions[engine.numPartitions - 1 - 4].active);
}

// Two lengths and five patterns make ten tests. In kChanging the run 100, 128, 28 starts its
// 128-sample call 100 samples into a grid block, which is completed 28 samples into that call.
INSTANTIATE_TEST_SUITE_P(HostBlocks, PartitionedConvolution,
                         ::testing::Combine(::testing::Values(4096u, 8192u),
                                            ::testing::Values(Pattern{"1", {1}}, Pattern{"7", {7}}, Pattern{"64", {64}},
                                                              Pattern{"128", {128}}, kChanging)),
                         [](auto const& info) {
                             return "taps" + std::to_string(std::get<0>(info.param)) + "_blocks" + std::get<1>(info.param).name;
                         });

// Partitions are skipped when their magnitude sum does not exceed 2^−24 of the
// largest tap; the output stays the convolution with the taps as given.
TEST(PartitionedConvolutionKernel, SkipsPartitionsAtOrBelowTheThreshold)
{
    constexpr uint32_t L = 1024; // 8 partitions
    struct Row
    {
        char const* name;
        float tailTap;            // one tap in partition 3 relative to the largest tap
        std::vector<bool> active; // by partition j
    };
    // The tail partition holds a single tap, so its magnitude sum is that tap alone. The two rows
    // lie a factor of two below and above the 2^−24 limit.
    Row const rows[] = {
        {"head only", 0.0f, {true, true, false, false, false, false, false, false}},
        {"tail tap below", std::ldexp(1.0f, -25), {true, true, false, false, false, false, false, false}},
        {"tail tap above", std::ldexp(1.0f, -23), {true, true, false, true, false, false, false, false}},
    };
    for (Row const& row : rows)
    {
        SCOPED_TRACE(row.name);
        Signal h = decayingKernel(L);
        std::fill(h.begin() + 2 * kGrid, h.end(), 0.0f);
        // This is the largest signed tap. The factor of two in the rows leaves room for a negative
        // tap of somewhat larger size.
        float const largest = *std::max_element(h.begin(), h.end());
        // Tap 401, inside partition 3.
        h[3 * kGrid + 17] = row.tailTap * largest;

        QVLFAMEQConvolver engine(1, L);
        engine.loadKernel(h.data(), L, kThresholdDb);
        for (uint32_t j = 0; j < 8; ++j)
            EXPECT_EQ(engine.partitions[7 - j].active, row.active[j]) << "partition " << j;

        Signal const x = uniformNoise<float>(3 * L, 3);
        auto const y = runEngine(engine, {x}, kChanging.sizes);
        // The reference keeps the tail tap even in the row where the engine skips it. A tap of
        // 2^−25, about 3e-8 of the largest, stays within the 2e-7 tolerance.
        auto const expected = convtest::convolve(x, h.data(), L);
        EXPECT_LE(convtest::largestError(y[0], expected), kRelativeTolerance * convtest::absSum(h.data(), L));
    }
}

TEST(PartitionedConvolutionKernel, UnitImpulseIsExactOnTheDirectHeadAndRoundedOnTheTransformHead)
{
    constexpr uint32_t L = 1024;
    Signal h(L, 0.0f);
    h[0] = 1.0f;
    Signal const x = uniformNoise<float>(4 * L, 4);

    QVLFAMEQConvolver direct(1, L);
    direct.loadKernel(h.data(), L, kThresholdDb);
    // Calls of 7 samples take the direct head, where multiplying by 1 and adding zeros loses
    // nothing, so exact equality is required.
    auto const y7 = runEngine(direct, {x}, {7});
    EXPECT_EQ(y7[0], x);

    QVLFAMEQConvolver transformed(1, L);
    transformed.loadKernel(h.data(), L, kThresholdDb);
    // Whole grid blocks take the transform head, whose rounding calls for a tolerance.
    auto const y128 = runEngine(transformed, {x}, {128});
    for (std::size_t t = 0; t < x.size(); ++t)
        ASSERT_NEAR(y128[0][t], x[t], 1e-6f) << "sample " << t;
}

TEST(PartitionedConvolutionKernel, ResetLeavesExactSilence)
{
    constexpr uint32_t L = 1024;
    Signal const h = decayingKernel(L);
    for (auto const& pattern : {Pattern{"7", {7}}, Pattern{"128", {128}}, kChanging})
    {
        SCOPED_TRACE(pattern.name);
        QVLFAMEQConvolver engine(2, L);
        engine.loadKernel(h.data(), L, kThresholdDb);
        // The output is dropped; the call only fills the engine with history. 1500 is 11 × 128 +
        // 92, so the reset comes in the middle of a grid block for all three patterns.
        runEngine(engine, {uniformNoise<float>(1500, 5), uniformNoise<float>(1500, 6)}, pattern.sizes);
        engine.reset();
        // The silence lasts three kernel lengths, long enough for history left in any partition to
        // reach the output.
        auto const y = runEngine(engine, {Signal(3 * L, 0.0f), Signal(3 * L, 0.0f)}, pattern.sizes);
        for (auto const& channel : y)
            EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](float v) { return v == 0.0f; }));
    }
}

TEST(PartitionedConvolutionKernel, ProcessResetAndLoadAllocateNothing)
{
    constexpr uint32_t L = 4096;
    Signal const h = decayingKernel(L);
    QVLFAMEQConvolver engine(2, L);
    QVLAudioBuffer<float> buffer(2, kGrid);
    for (uint32_t c = 0; c < 2; ++c)
        std::fill_n(buffer.channels[c], kGrid, 0.25f);

    // Counting starts after the engine, kernel and buffer exist, since building them may allocate.
    AllocationCounter::Scope scope;
    engine.loadKernel(h.data(), L, kThresholdDb);
    // Four rounds of the 18 calls process 6144 samples, more than the 4096 taps, so the engine's
    // history wraps. The buffer is both input and output; its values are not checked.
    for (int round = 0; round < 4; ++round)
        for (uint32_t n : kChanging.sizes)
            engine.process(buffer, buffer, n, 0);
    engine.reset();
    engine.loadKernel(h.data(), L, kThresholdDb);
    engine.process(buffer, buffer, kGrid, 0);
    EXPECT_EQ(scope.allocations(), 0);
}

// ------------------------------------------------------------ direct form

TEST(DirectFir, EqualsDirectConvolutionAcrossBlocksInPlace)
{
    constexpr uint32_t K = 37;
    constexpr uint32_t maxBlock = 50;
    Signal const h = uniformNoise<float>(K, 7);
    QVLFAMEQDirectFIR fir(2, maxBlock, K);
    // The taps go in with h[0] first, written straight into the filter's kernel.
    std::copy(h.begin(), h.end(), fir.kernel->taps.data());

    std::vector<Signal> const x = {uniformNoise<float>(600, 8), uniformNoise<float>(600, 9)};
    std::vector<Signal> y(2, Signal(600));
    QVLAudioBuffer<float> buffer(2, maxBlock);
    // Apart from the 50s, these blocks are shorter than the 37 taps, so some outputs need history
    // from several earlier calls.
    std::vector<uint32_t> const pattern = {50, 1, 13, 50, 7, 36};
    for (std::size_t position = 0, call = 0; position < 600; ++call)
    {
        auto const n = static_cast<uint32_t>(std::min<std::size_t>(pattern[call % pattern.size()], 600 - position));
        for (uint32_t c = 0; c < 2; ++c)
            std::copy_n(x[c].begin() + position, n, buffer.channels[c]);
        // Input and output are the same buffer, so the filter must have kept its history before
        // overwriting the samples.
        fir.process(buffer, buffer, n);
        for (uint32_t c = 0; c < 2; ++c)
            std::copy_n(buffer.channels[c], n, y[c].begin() + position);
        position += n;
    }
    for (uint32_t c = 0; c < 2; ++c)
        EXPECT_LE(convtest::largestError(y[c], convtest::convolve(x[c], h.data(), K)), 1e-6 * convtest::absSum(h.data(), K));
}

TEST(DirectFir, OneInputChannelFeedsEveryChannel)
{
    constexpr uint32_t K = 5;
    QVLFAMEQDirectFIR fir(2, 16, K);
    // The taps are not symmetric, so reading them in reverse order would fail the comparison.
    float const taps[K] = {0.5f, -0.25f, 0.0f, 0.0f, 2.0f};
    std::copy_n(taps, K, fir.kernel->taps.data());
    QVLAudioBuffer<float> mono(1, 16);
    QVLAudioBuffer<float> out(2, 16);
    // The expected values count on the other 15 samples of a new buffer being zero.
    mono.channels[0][0] = 1.0f;
    fir.process(mono, out, 16);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t t = 0; t < 16; ++t)
            EXPECT_EQ(out.channels[c][t], t < K ? taps[t] : 0.0f) << "channel " << c << " sample " << t;
}

} // namespace

} // namespace partitioned_convolution_test
