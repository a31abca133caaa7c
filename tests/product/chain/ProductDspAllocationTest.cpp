#include "tests/product/chain/EngineTestSupport.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace product_dsp_allocation_test {

namespace P = QVL0047ParameterIndex;

namespace
{

constexpr uint32_t kBlock = 128;

/** Processes blocks of a sine through preallocated buffers, so that only the engine can allocate. */
struct StreamRig
{
    explicit StreamRig(uint32_t factor) : rig(engineConfig(48000.0, 2, 2, kBlock), factor), input(2, 0), output(2, 0)
    {
        size_t const n = rig.block;
        input = engineSine(2, n, rig.engine->sampleRate, 441.0, 0.7f);
        output = EngineSignal(2, n);
        in = std::make_unique<QVLAudioBuffer<float>>(input.view());
        out = std::make_unique<QVLAudioBuffer<float>>(output.view());
        rig.set(P::optoAmount, 120.0f);
        rig.set(P::tubeNoise, 30.0f);
        rig.set(P::tapeNoise, 30.0f);
        rig.set(P::filterTilt, 3.0f);
        rig.set(P::emphasisTilt, 3.0f);
    }

    void blocks(int count, std::function<void(int)> const& beforeBlock = {})
    {
        for (int b = 0; b < count; ++b)
        {
            if (beforeBlock)
                beforeBlock(b);
            rig.processBlock(*in, *out, rig.block);
        }
    }

    EngineRig rig;
    EngineSignal input;
    EngineSignal output;
    std::unique_ptr<QVLAudioBuffer<float>> in;
    std::unique_ptr<QVLAudioBuffer<float>> out;
};

/** Moves every continuous parameter the engine reads a little each block. */
void moveParameters(EngineRig& rig, int b)
{
    float const t = static_cast<float>(b % 40) / 40.0f;
    rig.set(P::drive, -50.0f + 100.0f * t);
    rig.set(P::tubeAmount, 50.0f + 100.0f * t);
    rig.set(P::tapeAmount, 150.0f - 100.0f * t);
    rig.set(P::tubeBias, 100.0f * t);
    rig.set(P::tapeBias, 100.0f * t);
    rig.set(P::optoAmount, 200.0f * t);
    rig.set(P::masterMix, 50.0f + 50.0f * t);
    rig.set(P::outputGain, -6.0f + 12.0f * t);
    rig.set(P::calibrationTrim, -12.0f + 6.0f * t);
    rig.set(P::filterTilt, -6.0f + 12.0f * t);
    rig.set(P::filterFreqLow, 40.0f + 200.0f * t);
    rig.set(P::filterFreqHigh, 15000.0f - 5000.0f * t);
    rig.set(P::filterResonanceHigh, 6.0f * t);
    rig.set(P::filterSlopeLow, -50.0f * t);
    rig.set(P::filterTrim, 3.0f * t);
    rig.set(P::emphasisTilt, 6.0f * t);
    rig.set(P::emphasisFreqHigh, 3000.0f + 2000.0f * t);
    rig.set(P::emphasisResonanceLow, 6.0f * t);
    rig.set(P::emphasisSlopeHigh, 50.0f * t);
    rig.set(P::emphasisTrim, -3.0f * t);
    rig.set(P::tubeNoise, 50.0f * t);
    rig.set(P::tapeNoise, 50.0f * t);
}

} // namespace

class ProductDspAllocation : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(ProductDspAllocation, SteadyProcessingAllocatesNothing)
{
    StreamRig s(GetParam());
    s.blocks(200);
    AllocationCounter::Scope scope;
    s.blocks(100);
    EXPECT_EQ(scope.allocations(), 0);
}

TEST_P(ProductDspAllocation, MovingParametersAllocatesNothing)
{
    StreamRig s(GetParam());
    s.blocks(200);
    AllocationCounter::Scope scope;
    s.blocks(200, [&](int b) { moveParameters(s.rig, b); });
    EXPECT_EQ(scope.allocations(), 0);
}

// Switches fade out, reconfigure at silence and fade back in, all on the audio thread.
TEST_P(ProductDspAllocation, SwitchingOrderAndModesAllocatesNothing)
{
    StreamRig s(GetParam());
    // Without a design thread the eight-track machine is built where a mode
    // first asks for it: a reset with such a mode builds it before the count.
    s.rig.set(P::tapeMode, 7.0f);
    s.rig.engine->reset();
    s.blocks(200);
    AllocationCounter::Scope scope;
    s.blocks(600, [&](int b) {
        if (b % 60 != 0)
            return;
        float const step = static_cast<float>(b / 60);
        s.rig.set(P::tubeTapeOrder, static_cast<float>(b / 60 % 2));
        s.rig.set(P::optoPosition, static_cast<float>(b / 60 % 4));
        s.rig.set(P::filterPosition, static_cast<float>(b / 60 % 3));
        s.rig.set(P::tubeMode, step);
        s.rig.set(P::tapeMode, step);
        s.rig.set(P::optoMode, static_cast<float>(b / 60 % 2));
        s.rig.set(P::vuMeterMode, static_cast<float>(b / 60 % 3));
        s.rig.set(P::acPowerFrequency, static_cast<float>(b / 60 % 3));
    });
    EXPECT_EQ(scope.allocations(), 0);
}

// The DSP host resets the engine on the audio thread when its output is not finite.
TEST_P(ProductDspAllocation, ResetBetweenBlocksAllocatesNothing)
{
    StreamRig s(GetParam());
    s.blocks(200);
    AllocationCounter::Scope scope;
    s.blocks(100, [&](int b) {
        if (b % 20 == 0)
            s.rig.engine->reset();
    });
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(scope.deallocations(), 0);
}

INSTANTIATE_TEST_SUITE_P(HostRateAndHq, ProductDspAllocation, ::testing::Values(0u, 2u));

} // namespace product_dsp_allocation_test
