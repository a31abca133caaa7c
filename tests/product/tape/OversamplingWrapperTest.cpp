// The saturators' oversampling wrapper: the factor it picks for each host
// rate, dry and processed paths that stay sample-aligned, silence after a
// reset, the mono spread into a two-channel converter pair, skipped oversized
// blocks, the blocks the converters accept, the processed path back in step
// after a refused block, and allocation-free running.

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"
#include "product/tape/QVL0056SatOversampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace oversampling_wrapper_test {

namespace
{

using Wrapper = QVL0056DSP::SatOversampling<float>;

/** An owner that saturates nothing: wet = down(up(x)), dry = the wrapper's delayed x. */
class IdentityOwner
{
public:
    IdentityOwner(uint32_t block, double rate, uint32_t channels)
        : wrapper(block, rate, channels, channels), high(channels, wrapper.maxHighRateBlock())
    {
    }

    /** Runs one block of x through both paths; returns the processed signal, leaves the dry one in dry. */
    void run(QVLAudioBuffer<double> const& x, QVLAudioBuffer<double>& wet, QVLAudioBuffer<double>& dry, uint32_t n)
    {
        Wrapper::toFloat(x, high, n);
        uint32_t const m = wrapper.upsample(high, n);
        ASSERT_EQ(m, wrapper.factor * n);
        ASSERT_EQ(wrapper.downsample(high, m), n);
        Wrapper::toDouble(high, wet, n);
        dry.copyFrom(x, n);
        wrapper.delayDry(dry, n);
    }

    Wrapper wrapper;
    QVLAudioBuffer<float> high;
};

/** Feeds blocks of a signal through an owner and collects channel `channel` of both outputs. */
struct Trace
{
    std::vector<double> wet;
    std::vector<double> dry;
};

Trace runSignal(IdentityOwner& owner, std::vector<double> const& signal, uint32_t block, uint32_t channel)
{
    uint32_t const channels = owner.high.numChannels;
    QVLAudioBuffer<double> x(channels, block), wet(channels, block), dry(channels, block);
    Trace trace;
    for (size_t start = 0; start < signal.size(); start += block)
    {
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < block; ++i)
                x.channels[c][i] = signal[start + i];
        owner.run(x, wet, dry, block);
        trace.wet.insert(trace.wet.end(), wet.channels[channel], wet.channels[channel] + block);
        trace.dry.insert(trace.dry.end(), dry.channels[channel], dry.channels[channel] + block);
    }
    return trace;
}

TEST(OversamplingWrapper, FactorBringsTheInternalRateNear705600)
{
    struct Case
    {
        double rate;
        uint32_t factor;
    };
    for (auto c : {Case{22050, 32}, Case{44100, 16}, Case{48000, 16}, Case{88200, 8}, Case{96000, 8},
                   Case{176400, 4}, Case{192000, 4}, Case{352800, 2}, Case{384000, 2}, Case{705600, 1},
                   Case{768000, 1}})
        EXPECT_EQ(Wrapper::factorFor(c.rate), c.factor) << c.rate;
}

TEST(OversamplingWrapper, ImpulseThroughDryAndWetPathsCoincides)
{
    constexpr uint32_t block = 64;
    constexpr uint32_t impulseAt = 21;
    for (double rate : {44100.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        IdentityOwner owner(block, rate, 2);
        uint32_t const latency = owner.wrapper.latency();
        ASSERT_GT(latency, 0u);
        ASSERT_EQ(latency, owner.wrapper.converters.latency);

        std::vector<double> impulse(block * 6, 0.0);
        impulse[impulseAt] = 1.0;
        Trace const trace = runSignal(owner, impulse, block, 1);

        EXPECT_EQ(measures::peakIndex(trace.dry), impulseAt + latency);
        EXPECT_EQ(trace.dry[impulseAt + latency], 1.0);
        long const centre = impulseAt + latency;
        EXPECT_EQ(static_cast<long>(measures::peakIndex(trace.wet)), centre);
        // The converters band-limit the impulse, but symmetrically about the same sample.
        for (long i = 1; i <= 8; ++i)
            EXPECT_NEAR(trace.wet[centre - i], trace.wet[centre + i], 1e-4) << i;
    }
}

TEST(OversamplingWrapper, AfterResetTheFirstLatencySamplesOfTheDryPathAreSilent)
{
    constexpr uint32_t block = 32;
    IdentityOwner owner(block, 48000.0, 2);
    uint32_t const latency = owner.wrapper.latency();
    std::vector<double> const loud(block * 4, 0.5);
    runSignal(owner, loud, block, 0);

    owner.wrapper.reset();
    Trace const trace = runSignal(owner, loud, block, 0);
    for (uint32_t i = 0; i < latency; ++i)
        ASSERT_EQ(trace.dry[i], 0.0) << i;
    EXPECT_EQ(trace.dry[latency], 0.5);
    // The converters were primed with 0 as well: the wet path starts from silence.
    EXPECT_NEAR(trace.wet[0], 0.0, 1e-6);
}

TEST(OversamplingWrapper, MonoSourceFeedsEveryConverterChannel)
{
    constexpr uint32_t block = 16;
    QVLAudioBuffer<double> mono(1, block);
    QVLAudioBuffer<float> stereo(2, block);
    for (uint32_t i = 0; i < block; ++i)
        mono.channels[0][i] = 0.25 * i;
    Wrapper::toFloat(mono, stereo, block);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < block; ++i)
            ASSERT_EQ(stereo.channels[c][i], static_cast<float>(0.25 * i)) << c << ", " << i;

    QVLAudioBuffer<double> back(1, block);
    Wrapper::toDouble(stereo, back, block);
    EXPECT_EQ(back.channels[0][block - 1], 0.25 * (block - 1));
}

TEST(OversamplingWrapper, BlockLongerThanConfiguredIsLeftUnconverted)
{
    constexpr uint32_t block = 16;
    Wrapper wrapper(block, 48000.0, 1, 1);
    QVLAudioBuffer<float> high(1, wrapper.maxHighRateBlock() + 64);
    std::fill_n(high.channels[0], block + 1, 0.75f);
    EXPECT_EQ(wrapper.upsample(high, block + 1), 0u);
    EXPECT_EQ(high.channels[0][0], 0.75f);
    EXPECT_EQ(wrapper.downsample(high, wrapper.maxHighRateBlock() + 1), 0u);
}

TEST(OversamplingWrapper, AcceptsOnlyBlocksBothConvertersAreSetUpFor)
{
    constexpr uint32_t block = 16;
    struct Case
    {
        char const* what;
        uint32_t n;
        void (*breakIt)(QVLSRCPair&);
        bool accepted;
    };
    Case const cases[] = {
        {"a whole block", block, [](QVLSRCPair&) {}, true},
        {"one sample", 1, [](QVLSRCPair&) {}, true},
        {"longer than the block", block + 1, [](QVLSRCPair&) {}, false},
        {"up-converter not set up", block, [](QVLSRCPair& p) { p.upConverter.mSetupSuccess = false; }, false},
        {"down-converter not set up", 1, [](QVLSRCPair& p) { p.downConverter.mSetupSuccess = false; }, false},
        {"down-converter too short", block,
         [](QVLSRCPair& p) { p.downConverter.maxSourceLength = p.upConverter.maxSourceLength * 16 - 1; }, false},
    };
    for (auto const& c : cases)
    {
        Wrapper wrapper(block, 48000.0, 1, 1);
        ASSERT_EQ(wrapper.factor, 16u);
        c.breakIt(wrapper.converters);
        EXPECT_EQ(wrapper.accepts(c.n), c.accepted) << c.what;
    }
}

// An owner hands a refused block to passDry: the dry path goes on without a seam, and the
// processed path treats the block as silence, so it comes back exactly `latency` behind.
TEST(OversamplingWrapper, AfterARefusedBlockTheProcessedPathResumesInStepWithTheDryOne)
{
    constexpr uint32_t block = 64;
    IdentityOwner owner(block, 48000.0, 1);
    uint32_t const latency = owner.wrapper.latency();
    ASSERT_LT(latency + 8, block);
    QVLAudioBuffer<double> x(1, block), wet(1, block), dry(1, block);
    std::fill_n(x.channels[0], block, 0.5);
    for (int b = 0; b < 8; ++b)
        owner.run(x, wet, dry, block);

    // The refused block, as an owner passes it: step down from 0.5 to 0.25 halfway.
    std::fill_n(x.channels[0] + block / 2, block / 2, 0.25);
    dry.copyFrom(x, block);
    owner.wrapper.passDry(dry, block, 0.0f, 0.0f);
    for (uint32_t i = 0; i < block; ++i)
        ASSERT_EQ(dry.channels[0][i], i < block / 2 + latency ? 0.5 : 0.25) << i;

    std::fill_n(x.channels[0], block, 0.25);
    owner.run(x, wet, dry, block);
    for (uint32_t i = 0; i < latency; ++i)
        ASSERT_EQ(dry.channels[0][i], 0.25) << i;
    // Well before `latency` the processed path is still in the silence it restarted from,
    // and well after it carries the new block.
    for (uint32_t i = 0; i + 8 < latency; ++i)
        EXPECT_NEAR(wet.channels[0][i], 0.0, 1e-3) << i;
    for (uint32_t i = latency + 8; i < block; ++i)
        EXPECT_NEAR(wet.channels[0][i], 0.25, 1e-3) << i;
}

TEST(OversamplingWrapper, RunningAndResettingAllocateNothing)
{
    constexpr uint32_t block = 128;
    IdentityOwner owner(block, 44100.0, 2);
    QVLAudioBuffer<double> x(2, block), wet(2, block), dry(2, block);
    std::fill_n(x.channels[0], block, 0.3);
    owner.run(x, wet, dry, block);

    AllocationCounter::Scope scope;
    for (int b = 0; b < 4; ++b)
        owner.run(x, wet, dry, block);
    owner.wrapper.reset();
    owner.run(x, wet, dry, block / 2);
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace oversampling_wrapper_test
