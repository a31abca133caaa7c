// The tape machine kernels: the low cuts follow the amount (half and half at
// order 1.5, no step when the order crosses 2), amount 0 passes the signal
// (delayed by the wrapper in HQ), a block the converters refuse passes dry in
// step with the others, the bias boost, the refused modes, rounding noise
// near silence, and allocation-free processing.

#include "product/tape/AnalogTapeI.h"
#include "product/tape/AnalogTapeII.h"
#include "product/tables/ChainTables.h"
#include "tests/product/tape/TapeKernelFixture.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"
#include "dsp/filters/QVLBiquad.h"
#include "dsp/filters/QVLBiquadDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace tape_kernel_test {

namespace
{

using QVL0047AnalogTape::AnalogTapeI;
using QVL0047AnalogTape::AnalogTapeII;
using tapetest::SharedBlocks;
using tapetest::takeOver;
using measures::largestStep;
using measures::sine;

// Feeds generated signals through the two tape kernels and checks the output, or the settled state
// inside the kernel. The usual path is to build SharedBlocks, let takeOver set mode, amount, mix
// and sometimes bias, then call run, which overwrites the signal in place. A test that needs its
// input afterwards therefore keeps a copy. Loops that process a signal advance the shared blocks
// by the block's length first. Modes from 7 up go to AnalogTapeII and lower ones to AnalogTapeI,
// except where the refused modes are tested.
constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

/**
    Runs a kernel over a whole signal, block by block, with the tape's noise
    steps in between. The up-converter refuses block number `refused`, as one
    longer than it was prepared for.
*/
template <typename Kernel>
void run(Kernel& kernel, SharedBlocks& blocks, std::vector<std::vector<double>>& signal,
         std::optional<size_t> refused = std::nullopt)
{
    // Needs at least one channel, and each channel as long as the first, because signal[0] alone
    // sets the length.
    uint32_t const channels = static_cast<uint32_t>(signal.size());
    QVLAudioBuffer<double> buffer(channels, kBlock);
    for (size_t start = 0; start < signal[0].size(); start += kBlock)
    {
        // The last block may be short: 24000 samples make 93 blocks of 256 and one of 192.
        auto const n = static_cast<uint32_t>(std::min<size_t>(kBlock, signal[0].size() - start));
        for (uint32_t c = 0; c < channels; ++c)
            std::copy_n(signal[c].begin() + start, n, buffer.channels[c]);
        blocks.advance(n);
        // An empty optional compares unequal to any number, so by default no block is refused.
        if (refused == start / kBlock)
        {
            // Lowering the converter's limit to one below n makes this block too long for it. The
            // limit is put back straight after the call, or the following blocks would be refused
            // as well. This path goes through kernel.oversampler, so it is for kernels built with
            // oversampling on.
            auto& up = kernel.oversampler->converters.upConverter;
            uint32_t const takes = up.maxSourceLength;
            up.maxSourceLength = n - 1;
            kernel.process(buffer, n, blocks.shared);
            up.maxSourceLength = takes;
        }
        else
            kernel.process(buffer, n, blocks.shared);
        for (uint32_t c = 0; c < channels; ++c)
            std::copy_n(buffer.channels[c], n, signal[c].begin() + start);
    }
}

/** The impulse response of a Butterworth high-pass of a whole order, designed and run independently. */
std::vector<double> butterworthImpulse(double hz, double order, size_t length)
{
    // The filter is prepared for the whole length because the impulse is processed in a single
    // call.
    QVLBiquad<double> filter(QVLAudioConfig{static_cast<uint32_t>(length), kRate, nullptr}, 2, false);
    QVLFilterSpec const spec{hz, 0.0, 0.0, order, QVLFilterTypes::hpButterworth, false};
    filter.setFilterSpecs(&spec, 1);
    std::vector<double> h(length, 0.0);
    // A lone 1.0 in silence turns the buffer, filtered in place, into the impulse response itself.
    h[0] = 1.0;
    filter.process(h.data(), static_cast<unsigned int>(length));
    return h;
}

/** The settled low cut's impulse response (its state cleared first). */
std::vector<double> lowCutImpulse(QVLVSButterworth<double>& lowCut, size_t length)
{
    // The low cut has just been filtering a sine. Without clearing both banks, the tail of that
    // sine would add to the measured response.
    for (auto* bank : {lowCut.bankA.get(), lowCut.bankB.get()})
        for (auto& channel : bank->channels)
            channel->reset();
    std::vector<double> h(length, 0.0);
    h[0] = 1.0;
    lowCut.processChannel(h.data(), 0, static_cast<unsigned int>(length));
    return h;
}

struct LowCutCase
{
    // Picks the kernel: true runs AnalogTapeII with its three low cuts, false runs AnalogTapeI
    // with its two.
    bool eightTrack;
    int mode;
    float amount; // gives a low-cut order of 1.5
    double lowCutHz;
};

class KernelLowCut : public ::testing::TestWithParam<LowCutCase>
{
};

TEST_P(KernelLowCut, OrderOneAndAHalfBlendsBothOrdersHalfAndHalf)
{
    LowCutCase const c = GetParam();
    SharedBlocks blocks(kBlock, kRate, 1);
    // One second of signal, run only so that the kernel takes its parameters up and its low cuts
    // settle. The output is not looked at.
    std::vector<std::vector<double>> signal{sine(100.0, 0.1, kRate, 48000)};
    std::vector<QVLVSButterworth<double>*> lowCuts;
    // Both kernels live outside the branches because lowCuts keeps pointers into the one that is
    // built, and these must stay valid until the end of the test.
    std::optional<AnalogTapeI> tapeI;
    std::optional<AnalogTapeII> tapeII;
    if (c.eightTrack)
    {
        tapeII.emplace(blocks.config, false);
        takeOver(*tapeII, c.mode, c.amount, 1.0f);
        run(*tapeII, blocks, signal);
        lowCuts = {&tapeII->mInputLowCut, &tapeII->mOutputLowCutA, &tapeII->mOutputLowCutB};
    }
    else
    {
        tapeI.emplace(blocks.config, false);
        takeOver(*tapeI, c.mode, c.amount, 1.0f);
        run(*tapeI, blocks, signal);
        lowCuts = {&tapeI->mDryLowCut, &tapeI->mWetLowCut};
    }

    auto const first = butterworthImpulse(c.lowCutHz, 1.0, kBlock);
    auto const second = butterworthImpulse(c.lowCutHz, 2.0, kBlock);
    for (auto* lowCut : lowCuts)
    {
        auto const h = lowCutImpulse(*lowCut, kBlock);
        // Order 1.5 lies midway between 1 and 2, so each whole order counts for half. The check is
        // on the impulse response, so it covers the blend at all frequencies at once.
        for (size_t i = 0; i < kBlock; ++i)
            ASSERT_NEAR(h[i], 0.5 * first[i] + 0.5 * second[i], 1e-12) << "sample " << i;
    }
}

// In mode 0 the order is 4 at full amount, so amount 0.375 gives 0.375 · 4 = 1.5.
INSTANTIATE_TEST_SUITE_P(Kernels, KernelLowCut,
                         ::testing::Values(LowCutCase{false, 0, 0.375f, 18.0}, LowCutCase{false, 6, 0.75f, 75.0},
                                           LowCutCase{true, 7, 0.75f, 11.5}, LowCutCase{true, 9, 0.75f, 17.0}));

TEST(KernelLowCut, AnAmountSweepAcrossOrderTwoLeavesNoStep)
{
    // Mode 0's low cut has order 4 at full amount: amounts 0.475 … 0.525 move it from 1.9 to 2.1.
    auto runSweep = [](float from, float to) {
        // Each sweep gets fresh shared blocks and a fresh kernel, so the steady and the swept run
        // differ in nothing but the amounts.
        SharedBlocks blocks(kBlock, kRate, 1);
        AnalogTapeI kernel(blocks.config, false);
        takeOver(kernel, 0, from, 1.0f);
        auto const input = sine(40.0, 0.5, kRate, 96000);
        std::vector<double> output(input.size());
        QVLAudioBuffer<double> buffer(1, kBlock);
        size_t const blocksCount = input.size() / kBlock;
        for (size_t b = 0; b < blocksCount; ++b)
        {
            // The sweep runs through the second half.
            double const t = std::clamp((static_cast<double>(b) / blocksCount - 0.5) * 2.0, 0.0, 1.0);
            // Of the 375 blocks, 0 to 187 hold the start amount. The last has t = 2 · (374/375 −
            // 0.5) ≈ 0.995, so a sweep from 0.475 to 0.525 ends near 0.5247. Amount 0.5, where the
            // order is 2, is crossed between blocks 281 and 282.
            kernel.setParameter(0, static_cast<float>(from + (to - from) * t));
            std::copy_n(input.begin() + b * kBlock, kBlock, buffer.channels[0]);
            blocks.advance(kBlock);
            kernel.process(buffer, kBlock, blocks.shared);
            std::copy_n(buffer.channels[0], kBlock, output.begin() + b * kBlock);
        }
        // Leaves out the first second, in which the kernel starts up. The sweep begins at sample
        // 48128, so all of it is measured.
        return largestStep(std::span<double const>(output).subspan(48000));
    };
    // The sine itself moves from sample to sample, so a step can only be judged against a run held
    // at 0.5, the middle of the sweep. The swept run may exceed that run's largest step by a
    // quarter.
    double const steady = runSweep(0.5f, 0.5f);
    double const swept = runSweep(0.475f, 0.525f);
    EXPECT_GT(steady, 0.0);
    EXPECT_LT(swept, steady * 1.25);
}

struct NullCase
{
    int mode;
    bool oversample;
};

class KernelAmountZero : public ::testing::TestWithParam<NullCase>
{
};

TEST_P(KernelAmountZero, PassesTheSignalDelayedByTheWrapperOnly)
{
    NullCase const c = GetParam();
    SharedBlocks blocks(kBlock, kRate, 2);
    std::vector<std::vector<double>> signal{sine(440.0, 0.5, kRate, 24000), sine(1000.0, 0.25, kRate, 24000)};
    // Copied because run replaces the signal with the kernel's output.
    auto const input = signal;
    uint32_t latency = 0;
    if (c.mode >= 7)
    {
        AnalogTapeII kernel(blocks.config, c.oversample);
        takeOver(kernel, c.mode, 0.0f, 1.0f);
        // Read here because the kernel is gone by the time the output is compared.
        latency = kernel.latency();
        run(kernel, blocks, signal);
    }
    else
    {
        AnalogTapeI kernel(blocks.config, c.oversample);
        takeOver(kernel, c.mode, 0.0f, 1.0f);
        latency = kernel.latency();
        run(kernel, blocks, signal);
    }
    // Only the oversampling wrapper may delay the signal; without it the latency has to be exactly
    // 0.
    EXPECT_EQ(latency > 0, c.oversample);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < signal[ch].size(); ++i)
        {
            // The first samples, before the delayed input arrives, must be silent. The condition
            // also keeps the unsigned difference i - latency from wrapping around.
            double const expected = i >= latency ? input[ch][i - latency] : 0.0;
            ASSERT_NEAR(signal[ch][i], expected, 1e-6) << "channel " << ch << " sample " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Modes, KernelAmountZero,
                         ::testing::Values(NullCase{0, false}, NullCase{3, false}, NullCase{6, false},
                                           NullCase{7, false}, NullCase{9, false}, NullCase{1, true},
                                           NullCase{5, true}, NullCase{8, true}));

struct RefusalCase
{
    int mode;
    float amount;
};

class KernelRefusedBlock : public ::testing::TestWithParam<RefusalCase>
{
protected:
    // Block 120 starts at sample 30720, which is 0.64 s into the signal.
    static constexpr size_t kRefused = 120; // well after every ramp of the take-over has settled

    /**
        The same signal through two kernels, one of which meets a block its
        converters refuse: that block leaves as the input behind the latency
        (its first `latency` samples are still the previous block's dry path),
        and after it the two kernels come back together, so neither the dry
        nor the saturated path has slipped against the other.
    */
    template <typename Kernel>
    void check(RefusalCase const& c)
    {
        // Each kernel has its own shared blocks, so both see the same sequence of advances and the
        // refusal in one cannot reach the other.
        SharedBlocks blocks(kBlock, kRate, 2), referenceBlocks(kBlock, kRate, 2);
        Kernel kernel(blocks.config, true), reference(referenceBlocks.config, true);
        takeOver(kernel, c.mode, c.amount, 1.0f);
        takeOver(reference, c.mode, c.amount, 1.0f);
        std::vector<std::vector<double>> const input{sine(440.0, 0.5, kRate, 96000), sine(1000.0, 0.25, kRate, 96000)};
        auto output = input;
        auto expected = input;
        run(kernel, blocks, output, kRefused);
        run(reference, referenceBlocks, expected);

        uint32_t const latency = kernel.latency();
        ASSERT_GT(latency, 0u);
        size_t const refusedStart = kRefused * kBlock;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            double saturation = 0.0;
            // Starts behind the latency, where the block's own input begins to come out. The
            // latency has to be shorter than a block: otherwise this loop is empty, saturation
            // stays 0 and the check below fails.
            for (size_t i = refusedStart + latency; i < refusedStart + kBlock; ++i)
            {
                // Compared for exact equality, since a dry sample is only delayed and no
                // arithmetic may touch it.
                ASSERT_EQ(output[ch][i], input[ch][i - latency]) << "channel " << ch << " sample " << i;
                // Measures how far the reference is from dry in the same block. If it were dry
                // too, the exact match above would not show that the refusal took effect.
                saturation = std::max(saturation, std::fabs(expected[ch][i] - input[ch][i - latency]));
            }
            EXPECT_GT(saturation, 1e-3) << "the reference block is not dry";
            // The comparison resumes half a second after the refused block, at sample 30720 + 256
            // + 24000 = 54976, and runs to the end. A path that had slipped by even one sample
            // would still be off there.
            for (size_t i = refusedStart + kBlock + kSettle; i < output[ch].size(); ++i)
                ASSERT_NEAR(output[ch][i], expected[ch][i], kAfterwards) << "channel " << ch << " sample " << i;
        }
    }

    // Samples left after the refused block for the two kernels to converge again.
    static constexpr size_t kSettle = 24000;
    static constexpr double kAfterwards = 1e-6;
};

TEST_P(KernelRefusedBlock, PassesDryBehindTheLatencyAndStaysInStepAfterwards)
{
    RefusalCase const c = GetParam();
    if (c.mode >= 7)
        check<AnalogTapeII>(c);
    else
        check<AnalogTapeI>(c);
}

INSTANTIATE_TEST_SUITE_P(Modes, KernelRefusedBlock,
                         ::testing::Values(RefusalCase{0, 1.0f}, RefusalCase{4, 1.8f}, RefusalCase{8, 1.5f}));

// With amount and mix at 1 the boost is 1.412537544622754 to the power of bias squared: about 3 dB
// at bias 1, and exactly 1 at bias 0.
struct BoostCase
{
    float bias;
    double boost;
};

class KernelBias : public ::testing::TestWithParam<BoostCase>
{
};

TEST_P(KernelBias, SettledBoostAtFullAmountAndMix)
{
    BoostCase const c = GetParam();
    SharedBlocks blocks(kBlock, kRate, 1);
    AnalogTapeI kernel(blocks.config, false);
    takeOver(kernel, 2, 1.0f, 1.0f, c.bias);
    std::vector<std::vector<double>> signal{sine(200.0, 0.1, kRate, 24000)};
    run(kernel, blocks, signal);
    // The boost must have come to rest as one value for the block; during a ramp, entry 0 would be
    // just one point of it.
    EXPECT_FALSE(kernel.mBias.boostIsPerSample);
    EXPECT_DOUBLE_EQ(kernel.mBias.boost[0], c.boost);
}

INSTANTIATE_TEST_SUITE_P(Bias, KernelBias,
                         ::testing::Values(BoostCase{1.0f, 1.412537544622754}, BoostCase{0.0f, 1.0}));

TEST(KernelModes, RefusedModesThrow)
{
    SharedBlocks blocks(kBlock, kRate, 1);
    QVLAudioBuffer<double> buffer(1, kBlock);
    {
        AnalogTapeI kernel(blocks.config, false);
        // Stands outside the expectation because setting the mode does not throw; it is refused
        // when process takes it up.
        takeOver(kernel, 11, 1.0f, 1.0f);
        EXPECT_THROW(
            try { kernel.process(buffer, kBlock, blocks.shared); } catch (std::out_of_range const& e) {
                // The message is checked inside, then the exception is thrown on so that
                // EXPECT_THROW still sees it.
                EXPECT_STREQ(e.what(), "array::at");
                throw;
            },
            std::out_of_range);
    }
    {
        AnalogTapeII kernel(blocks.config, false);
        // Mode 3 belongs to the other kernel, and here it fails with a different exception type
        // than mode 11 does above.
        takeOver(kernel, 3, 1.0f, 1.0f);
        EXPECT_THROW(kernel.process(buffer, kBlock, blocks.shared), std::bad_optional_access);
    }
}

class KernelNearSilence : public ::testing::TestWithParam<NullCase>
{
};

// Rounding noise far below the ratio's floor in front of a click (what a
// converter's transform leaves where its input was silent) is heard as the
// silence it stands for: the click comes out as it does after exact zeros.
TEST_P(KernelNearSilence, RoundingNoiseBeforeAClickActsAsSilence)
{
    NullCase const c = GetParam();
    constexpr size_t kLength = 24000;
    constexpr size_t kClick = 12000;
    auto const render = [&](double noise) {
        SharedBlocks blocks(kBlock, kRate, 1);
        AnalogTapeII kernel(blocks.config, c.oversample);
        takeOver(kernel, c.mode, 1.0f, 1.0f);
        std::vector<std::vector<double>> signal{std::vector<double>(kLength, 0.0)};
        // Alternates in sign and varies in size from 1 to 7 times the noise, for example −4 ·
        // noise at i = 3. With noise 0 each sample is zero, which gives the silent reference.
        for (size_t i = 0; i < kClick; ++i)
            signal[0][i] = (i % 2 == 0 ? noise : -noise) * static_cast<double>(i % 7 + 1);
        signal[0][kClick] = 0.5;
        run(kernel, blocks, signal);
        return signal[0];
    };
    auto const silent = render(0.0);
    double peak = 0.0;
    for (size_t i = kClick; i < kLength; ++i)
        peak = std::max(peak, std::fabs(silent[i]));
    // Without an audible click, the comparisons below would pass on two silent outputs.
    EXPECT_GT(peak, 0.1) << "the click is not heard";
    // Below the float path's table resolution, and below the double path's.
    for (double noise : {1e-25, 1e-33})
    {
        auto const noisy = render(noise);
        // Only the output from the click onwards is compared; what the noise itself leaves before
        // it is not checked.
        for (size_t i = kClick; i < kLength; ++i)
            ASSERT_NEAR(noisy[i], silent[i], 1e-6) << "noise " << noise << ", sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, KernelNearSilence,
                         ::testing::Values(NullCase{7, false}, NullCase{9, false}, NullCase{7, true},
                                           NullCase{9, true}));

class KernelAllocation : public ::testing::TestWithParam<bool>
{
};

TEST_P(KernelAllocation, ProcessingAllocatesNothing)
{
    bool const oversample = GetParam();
    SharedBlocks blocks(kBlock, kRate, 2);
    blocks.parameters[1].write(-20.0f); // hiss and hum on
    AnalogTapeI tapeI(blocks.config, oversample);
    AnalogTapeII tapeII(blocks.config, oversample);
    takeOver(tapeI, 4, 1.5f, 1.0f, 0.5f);
    takeOver(tapeII, 8, 1.5f, 1.0f, 0.5f);
    // Done before counting starts, so taking over the noise model is not part of what is measured.
    blocks.shared.noise->takeOverMode(tapeModeStages()[4].noiseModel);
    QVLAudioBuffer<double> buffer(2, kBlock);
    for (uint32_t i = 0; i < kBlock; ++i)
        buffer.channels[0][i] = buffer.channels[1][i] = 0.3 * std::sin(0.05 * i);

    // Gives the level dynamics a depth to move to, so that their processing is exercised in the
    // counted blocks too.
    blocks.shared.dynamics->depth.setTarget(1.0, 0.25);
    // Counting starts here, after the kernels, their take-over and the buffer are set up. Anything
    // added between this line and the check must not allocate either.
    AllocationCounter::Scope scope;
    for (int block = 0; block < 40; ++block)
    {
        // The amount climbs from 1.00 to 1.39 and the bias from 0 to 0.39, a new value each block,
        // so the work of taking up changed parameters is counted as well as steady processing.
        tapeI.setParameter(0, 1.0f + 0.01f * static_cast<float>(block));
        tapeII.setParameter(0, 1.0f + 0.01f * static_cast<float>(block));
        tapeI.setParameter(3, 0.01f * static_cast<float>(block));
        blocks.advance(kBlock);
        // Both kernels work on the same buffer in turn, and it is not refilled, so each block's
        // output is the next block's input.
        tapeI.process(buffer, kBlock, blocks.shared);
        tapeII.process(buffer, kBlock, blocks.shared);
    }
    EXPECT_EQ(scope.allocations(), 0);
}

// Runs without and with oversampling, so the converters are held to the same rule.
INSTANTIATE_TEST_SUITE_P(Quality, KernelAllocation, ::testing::Values(false, true));

} // namespace

} // namespace tape_kernel_test
