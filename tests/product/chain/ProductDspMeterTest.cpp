#include "tests/product/chain/EngineTestSupport.h"

#include "engine/handover/SharedMeterTypes.h"

#include <gtest/gtest.h>

#include <map>

namespace product_dsp_meter_test {

namespace P = QVL0047ParameterIndex;
using SharedMeterTypes::DataArray;
using SharedMeterTypes::QVLAudioBufferMeter;

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr uint32_t kCalibrationId = 8;

/** What a drain handed to the consumers: channel 0 of each record, by meter id. */
using Deliveries = std::map<uint32_t, std::vector<std::vector<float>>>;

/** An engine whose meter transport has consumers for the given ids (test thread plays both sides). */
struct MeterRig
{
    MeterRig() : rig(engineConfig(kRate, 2, 2, kBlock)) {}

    void attach(std::initializer_list<uint32_t> ids)
    {
        auto& transport = *rig.engine->meterMessaging;
        for (uint32_t id : ids)
        {
            auto record = [this, id](MeterData const& data) {
                if (auto const* block = dynamic_cast<QVLAudioBufferMeter<float> const*>(&data))
                    delivered[id].emplace_back(block->buffer->channels[0], block->buffer->channels[0] + block->numSamples);
                else if (auto const* array = dynamic_cast<DataArray<float> const*>(&data))
                    delivered[id].emplace_back(array->values.get(), array->values.get() + array->count);
            };
            if (id == kCalibrationId)
                transport.addDataArrayConsumer(id, record, 2);
            else
                transport.addAudioBufferConsumer(id, record, 2, kBlock);
        }
        transport.open();
    }

    /** One block of input through the engine; returns channel 0 of the output. */
    std::vector<float> block(EngineSignal& input)
    {
        EngineSignal output(2, input.length());
        auto in = input.view();
        auto out = output.view();
        rig.processBlock(in, out, static_cast<uint32_t>(input.length()));
        return output.data[0];
    }

    Deliveries drain()
    {
        delivered.clear();
        rig.engine->meterMessaging->dispatchPending();
        return delivered;
    }

    EngineRig rig;
    Deliveries delivered;
};

std::vector<float> channel0(QVLAudioBuffer<float> const& buffer, uint32_t n)
{
    return {buffer.channels[0], buffer.channels[0] + n};
}

} // namespace

// Each meter id carries its designed content: the input before the chain, the
// output for the level meter and both analysers, the compressor's gain
// reduction, and the VU source that "VU Meter Mode" picks.
TEST(ProductDspMeters, EachIdCarriesItsContent)
{
    MeterRig m;
    m.rig.set(P::optoAmount, 100.0f);
    m.rig.set(P::drive, 60.0f);
    m.rig.settle(0.5);
    m.attach({0, 1, 2, 4, 6, 8, 10});
    auto input = engineSine(2, kBlock, kRate, 441.0, 0.8f);

    for (float vuMode : {0.0f, 1.0f, 2.0f})
    {
        m.rig.set(P::vuMeterMode, vuMode);
        auto const output = m.block(input);
        auto const d = m.drain();
        auto const& engine = *m.rig.engine;
        for (uint32_t id : {0u, 1u, 2u, 4u, 6u, 8u, 10u})
            ASSERT_EQ(d.count(id), 1u) << "id " << id << ", VU mode " << vuMode;
        EXPECT_EQ(d.at(0)[0], input.data[0]);
        EXPECT_EQ(d.at(1)[0], output);
        EXPECT_EQ(d.at(6)[0], output);
        EXPECT_EQ(d.at(10)[0], output);
        EXPECT_EQ(d.at(2)[0], channel0(engine.mOptoGainTrack.gains, kBlock));
        EXPECT_LT(*std::min_element(d.at(2)[0].begin(), d.at(2)[0].end()), 1.0f);
        std::vector<float> const expectedVu = vuMode == 0.0f   ? channel0(engine.mDriveMeter, kBlock)
                                              : vuMode == 1.0f ? channel0(engine.mVuGainTrack.gains, kBlock)
                                                               : output;
        EXPECT_EQ(d.at(4)[0], expectedVu) << "VU mode " << vuMode;
        ASSERT_EQ(d.at(8)[0].size(), 2u);
        EXPECT_EQ(d.at(8)[0][1], static_cast<float>(kBlock));
    }
}

TEST(ProductDspMeters, DriveMeterHoldsTheSaturatorsHarmonicContent)
{
    MeterRig m;
    m.rig.set(P::drive, 60.0f);
    m.rig.settle(0.2);
    auto input = engineSine(2, kBlock, kRate, 441.0, 0.8f);
    m.block(input);
    auto const& engine = *m.rig.engine;
    auto const untouched = channel0(engine.mDriveMeter, kBlock);
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](float x) { return x == 0.0f; }))
        << "no consumer: the sum is not even computed";

    m.attach({4});
    m.block(input);
    auto const& tape = engine.mTape.harmonics();
    auto const& tube = engine.mTube.harmonics();
    for (uint32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(engine.mDriveMeter.channels[0][i], tape.channels[0][i] + tube.channels[0][i]) << i;
    auto const d = m.drain();
    ASSERT_EQ(d.count(4), 1u);
    EXPECT_GT(*std::max_element(d.at(4)[0].begin(), d.at(4)[0].end()), 0.0f);
}

// The saturators compute their harmonics only for a shown drive meter; the
// audio is the same bit for bit whether it is shown, hidden or shown midway.
TEST(ProductDspMeters, TheDriveMeterChangesNoOutputBit)
{
    auto const render = [](int showFromBlock, std::vector<float>& harmonicsPeak) {
        EngineRig rig(engineConfig(kRate, 2, 2, kBlock));
        rig.set(P::drive, 60.0f);
        rig.set(P::tubeNoise, 20.0f);
        auto input = engineSine(2, kBlock * 24, kRate, 441.0, 0.8f);
        return rig.run(input, 2, [&](size_t offset) {
            auto const& engine = *rig.engine;
            float peak = 0.0f;
            for (auto const* harmonics : {&engine.mTape.harmonics(), &engine.mTube.harmonics()})
                peak = std::max(peak, *std::max_element(harmonics->channels[0], harmonics->channels[0] + kBlock));
            if (offset > 0)
                harmonicsPeak.push_back(peak); // of the block before
            if (offset == static_cast<size_t>(showFromBlock) * kBlock)
                rig.showDriveMeter();
        });
    };
    std::vector<float> shownPeaks;
    std::vector<float> midwayPeaks;
    std::vector<float> hiddenPeaks;
    auto const shown = render(0, shownPeaks);
    auto const midway = render(12, midwayPeaks);
    auto const hidden = render(-1, hiddenPeaks);
    EXPECT_TRUE(shown.data == hidden.data);
    EXPECT_TRUE(shown.data == midway.data);
    EXPECT_GT(shownPeaks[3], 0.0f);
    EXPECT_EQ(*std::max_element(hiddenPeaks.begin(), hiddenPeaks.end()), 0.0f) << "not computed while hidden";
    EXPECT_EQ(midwayPeaks[10], 0.0f);
    EXPECT_GT(midwayPeaks[20], 0.0f);
}

struct CalibrationCase
{
    float peak;
    float reading;
};

class CalibrationReading : public ::testing::TestWithParam<CalibrationCase>
{
};

TEST_P(CalibrationReading, IsTheInputPeakBelowTheCalibrationLevel)
{
    auto const c = GetParam();
    MeterRig m;
    m.attach({kCalibrationId});
    EngineSignal input(2, 100);
    input.data[1][50] = -c.peak; // the peak of any channel counts, by magnitude
    m.block(input);
    auto const d = m.drain();
    ASSERT_EQ(d.count(kCalibrationId), 1u);
    EXPECT_NEAR(d.at(kCalibrationId)[0][0], c.reading, 1e-4f);
    EXPECT_EQ(d.at(kCalibrationId)[0][1], 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Peaks, CalibrationReading,
                         ::testing::Values(CalibrationCase{0.0f, 18.0f}, CalibrationCase{0.01f, 18.0f},
                                           CalibrationCase{0.25f, 0.0411998f}, CalibrationCase{1.0f, -12.0f},
                                           CalibrationCase{2.0f, -18.0f}));

// A ring that the editor does not drain fills up: later blocks are dropped,
// and the overflow makes the next drain hand over only the newest record kept.
TEST(ProductDspMeters, FullRingDropsTheNewBlocksAndFlagsTheOverflow)
{
    MeterRig m;
    m.rig.allStagesOff();
    m.rig.settle(0.5);
    m.attach({1});
    for (int b = 1; b <= 60; ++b)
    {
        EngineSignal input(2, kBlock);
        for (auto& channel : input.data)
            std::fill(channel.begin(), channel.end(), 0.01f * static_cast<float>(b));
        m.block(input);
    }
    auto const d = m.drain();
    ASSERT_EQ(d.count(1), 1u);
    ASSERT_EQ(d.at(1).size(), 1u);
    EXPECT_NEAR(d.at(1)[0][0], 0.45f, 1e-6f) << "the 45th block fills the ring's 45 usable records";
}

struct GainReductionCase
{
    int32_t wrapper;
    float optoPosition;
};

class HostGainReduction : public ::testing::TestWithParam<GainReductionCase>
{
};

// Only the AAX wrapper reads the compressor's reduction for the host's own
// meter: 1 − the smallest gain of the block, and 0 in SAT, where the gain is
// taken back after the saturators.
TEST_P(HostGainReduction, IsWrittenOnlyForTheAaxWrapper)
{
    auto const c = GetParam();
    EngineRig rig(engineConfig(kRate, 2, 2, kBlock, c.wrapper));
    rig.set(P::optoAmount, 100.0f);
    rig.set(P::optoPosition, c.optoPosition);
    rig.set(P::drive, 80.0f);
    rig.settle(0.2);
    rig.engine->hostMeterValues[0] = 0.125f;
    auto input = engineSine(2, kBlock, kRate, 441.0, 0.9f);
    rig.run(input, 2);

    auto const& gains = rig.engine->mOptoGainTrack.gains;
    float smallest = 1.0f;
    for (uint32_t ch = 0; ch < gains.numChannels; ++ch)
        smallest = std::min(smallest, *std::min_element(gains.channels[ch], gains.channels[ch] + kBlock));
    float const value = rig.engine->hostMeterValues[0];
    if (c.wrapper != 5)
        EXPECT_EQ(value, 0.125f);
    else if (c.optoPosition == 3.0f)
        EXPECT_EQ(value, 0.0f);
    else
    {
        EXPECT_GT(value, 0.0f);
        EXPECT_EQ(value, 1.0f - std::clamp(smallest, 0.0f, 1.0f));
    }
}

INSTANTIATE_TEST_SUITE_P(Wrappers, HostGainReduction,
                         ::testing::Values(GainReductionCase{5, 0.0f}, GainReductionCase{5, 2.0f},
                                           GainReductionCase{5, 3.0f}, GainReductionCase{2, 2.0f},
                                           GainReductionCase{8, 0.0f}, GainReductionCase{0, 3.0f}));

} // namespace product_dsp_meter_test
