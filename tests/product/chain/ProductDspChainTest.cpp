/*
 * Runs the whole engine on sines at a host rate of 48 kHz and checks it from two sides: by
 * comparing output with input sample by sample, and by reading the values that parameters have set
 * inside the stages. The signal tests mostly set parameters, let the rig settle until smoothing is
 * over, run a sine and bound the largest deviation. That comparison shifts nothing, so it also
 * requires a chain without delay. The drive and precision tests cover transitions too, as their
 * comparison begins at the first sample after the parameters change.
 */
#include "tests/product/chain/EngineTestSupport.h"

#include "product/tables/ChainTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace product_dsp_chain_test {

namespace P = QVL0047ParameterIndex;

namespace
{

constexpr double kRate = 48000.0;

/** Runs `seconds` of a 441 Hz sine after the rig has settled; returns input and output. */
std::pair<EngineSignal, EngineSignal> runSine(EngineRig& rig, uint32_t inputs, uint32_t outputs, double seconds = 0.25)
{
    rig.settle(1.0, inputs);
    auto input = engineSine(inputs, static_cast<size_t>(seconds * rig.engine->sampleRate), rig.engine->sampleRate);
    auto output = rig.run(input, outputs);
    return {std::move(input), std::move(output)};
}

// The largest deviation over every channel and sample, divided by the gain so that one tolerance
// fits all gains: at -24 dB (0.063) a limit of 2e-6 allows 1.3e-7 at the output, at 24 dB (15.8)
// it allows 3.2e-5. The gain must not be 0, and expected needs at least the channels and samples
// of actual, as it is read by actual's indices.
float relativeError(EngineSignal const& expected, EngineSignal const& actual, float gain)
{
    float worst = 0.0f;
    for (size_t c = 0; c < actual.data.size(); ++c)
        for (size_t i = 0; i < actual.length(); ++i)
            worst = std::max(worst, std::abs(actual.data[c][i] - gain * expected.data[c][i]));
    return worst / gain;
}

} // namespace

struct IdentityCase
{
    float drive;
    float calibration;
    float order;
};

class AllStagesOff : public ::testing::TestWithParam<IdentityCase>
{
};

// With every stage off the drive, the calibration and the tape's gain staging
// must all cancel: the chain is a straight wire.
TEST_P(AllStagesOff, OutputEqualsInputOnceSmoothingSettles)
{
    auto const c = GetParam();
    EngineRig rig(engineConfig(kRate));
    rig.allStagesOff();
    rig.set(P::drive, c.drive);
    rig.set(P::calibrationTrim, c.calibration);
    rig.set(P::tubeTapeOrder, c.order);
    auto const [input, output] = runSine(rig, 2, 2);
    EXPECT_LT(relativeError(input, output, 1.0f), 2e-6f);
}

INSTANTIATE_TEST_SUITE_P(DriveCalibrationAndOrder, AllStagesOff,
                         ::testing::Values(IdentityCase{0.0f, -6.0f, 0.0f}, IdentityCase{100.0f, -6.0f, 0.0f},
                                           IdentityCase{-100.0f, 18.0f, 0.0f}, IdentityCase{55.0f, -18.0f, 1.0f},
                                           IdentityCase{100.0f, 0.0f, 1.0f}, IdentityCase{-40.0f, 9.5f, 1.0f}));

// The drive's compensation glides over exactly the drive's own ramp, so a
// drive move does not change the level of a chain whose stages are off.
TEST(ProductDspDrive, DriveMoveIsCompensatedWhileItRamps)
{
    EngineRig rig(engineConfig(kRate));
    rig.allStagesOff();
    rig.settle(1.0);
    auto input = engineSine(2, static_cast<size_t>(0.4 * kRate), kRate);
    // The drive jumps before the first block of a settled rig and the comparison starts at sample
    // 0, so the ramp itself is measured. A compensation faster or slower than the drive would show
    // as a level error.
    auto const output = rig.run(input, 2, [&](size_t offset) {
        if (offset == 0)
            rig.set(P::drive, 100.0f);
    });
    // Full drive is 24 dB. Without this check a drive that never moved would pass the comparison
    // too.
    EXPECT_TRUE(rig.engine->mDriveGain.target == 24.0);
    EXPECT_LT(relativeError(input, output, 1.0f), 1e-5f);
}

class OutputGain : public ::testing::TestWithParam<float>
{
};

TEST_P(OutputGain, IsExactInDecibels)
{
    float const dB = GetParam();
    EngineRig rig(engineConfig(kRate));
    rig.allStagesOff();
    rig.set(P::outputGain, dB);
    auto const [input, output] = runSine(rig, 2, 2);
    auto const gain = static_cast<float>(std::pow(10.0, dB / 20.0));
    EXPECT_LT(relativeError(input, output, gain), 2e-6f) << dB << " dB";
}

INSTANTIATE_TEST_SUITE_P(Levels, OutputGain, ::testing::Values(-24.0f, -6.5f, 0.0f, 3.0f, 24.0f));

class MasterMixZero : public ::testing::TestWithParam<float>
{
};

// At mix 0 every stage hands back its dry signal and a pre-mix output gain
// scales to 0 dB, whatever the stages are set to.
TEST_P(MasterMixZero, WithPreMixOutputGainIsTransparent)
{
    EngineRig rig(engineConfig(kRate));
    rig.set(P::optoPosition, GetParam());
    rig.set(P::masterMix, 0.0f);
    rig.set(P::outputGain, 12.0f);
    rig.set(P::outputGainPosition, 1.0f);
    rig.set(P::drive, 60.0f);
    rig.set(P::optoAmount, 150.0f);
    rig.set(P::tubeAmount, 180.0f);
    rig.set(P::tapeAmount, 150.0f);
    rig.set(P::filterTilt, 6.0f);
    rig.set(P::filterResonanceLow, 12.0f);
    rig.set(P::emphasisTilt, -6.0f);
    rig.set(P::emphasisTrim, 6.0f);
    auto const [input, output] = runSine(rig, 2, 2);
    EXPECT_LT(relativeError(input, output, 1.0f), 1e-5f) << "opto position " << GetParam();
}

// Position 3 is absent: there the opto's mix stays at 1 whatever the master mix, as the intake
// test below checks.
INSTANTIATE_TEST_SUITE_P(OptoPositions, MasterMixZero, ::testing::Values(0.0f, 1.0f, 2.0f));

TEST(ProductDspChannels, MonoInputReachesBothChannelsOfAStereoEngine)
{
    EngineRig rig(engineConfig(kRate, 1, 2));
    rig.allStagesOff();
    rig.set(P::outputGain, -6.0f);
    auto const [input, output] = runSine(rig, 1, 2);
    ASSERT_EQ(output.data.size(), 2u);
    auto const gain = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    // relativeError would read input channel 1 here, which a mono input does not have, so both
    // outputs are compared with channel 0 directly.
    for (auto const& channel : output.data)
        for (size_t i = 0; i < channel.size(); ++i)
            ASSERT_NEAR(channel[i], gain * input.data[0][i], 1e-6f) << i;
}

TEST(ProductDspPrecision, FloatAndDoublePathsAgree)
{
    EngineRig single(engineConfig(kRate));
    EngineRig twin(engineConfig(kRate));
    // Both rigs get the same settings and neither is settled, so the two paths must also agree
    // from the very first block.
    for (auto* rig : {&single, &twin})
    {
        rig->set(P::drive, 40.0f);
        rig->set(P::optoAmount, 80.0f);
        rig->set(P::filterTilt, 3.0f);
        rig->set(P::emphasisTilt, 4.0f);
    }
    auto input = engineSine(2, static_cast<size_t>(0.5 * kRate), kRate, 441.0, 0.5f);
    auto const output = single.run(input, 2);

    uint32_t const block = twin.block;
    std::vector<std::vector<double>> wide(2, std::vector<double>(block));
    float worst = 0.0f;
    for (size_t offset = 0; offset < input.length(); offset += block)
    {
        auto const n = static_cast<uint32_t>(std::min<size_t>(block, input.length() - offset));
        QVLAudioBuffer<double> buffer(2u);
        for (uint32_t c = 0; c < 2; ++c)
        {
            std::copy_n(input.data[c].begin() + static_cast<std::ptrdiff_t>(offset), n, wide[c].begin());
            buffer.channels[c] = wide[c].data();
        }
        // Works in place: the channel pointers lead to wide, which is input and output at once, so
        // each block copies fresh input over the last result. The call goes past the rig, so the
        // block is ended by hand.
        twin.engine->process64(&buffer, &buffer, nullptr, n, false);
        twin.engine->endBlock();
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < n; ++i)
                worst = std::max(worst, std::abs(static_cast<float>(wide[c][i]) - output.data[c][offset + i]));
    }
    EXPECT_LT(worst, 1e-5f);
}

struct RemapCase
{
    float choice;
    float tubeMode;
    float tapeMode;
};

class ChoiceRemap : public ::testing::TestWithParam<RemapCase>
{
};

// The choice lists show two tube voicings and three eight-track machines in
// another order than the stages number them; reserved choices fall back to 0.
TEST_P(ChoiceRemap, ReachesTheStagesRecords)
{
    auto const c = GetParam();
    EngineRig rig(engineConfig(kRate));
    rig.set(P::tubeMode, c.choice);
    rig.set(P::tapeMode, c.choice);
    rig.settle(0.01);
    using Tape = QVL0047AnalogTape::Tape;
    EXPECT_EQ(rig.engine->mTube.parameter(QVL0047AnalogTube::Tube::kMode), c.tubeMode);
    EXPECT_EQ(rig.engine->mTape.parameter(Tape::modeKey), c.tapeMode);
}

// One number is set for both lists, so each row checks two mappings. Choice 6 must reach tube mode
// 7 and choice 7 tube mode 6; on the tape side 7 reaches 9 and 9 reaches 7. Choice 9 falls back to
// 0 for the tube only, 10 and 31 for both.
INSTANTIATE_TEST_SUITE_P(Choices, ChoiceRemap,
                         ::testing::Values(RemapCase{0, 0, 0}, RemapCase{1, 1, 1}, RemapCase{5, 5, 5},
                                           RemapCase{6, 7, 6}, RemapCase{7, 6, 9}, RemapCase{8, 8, 8},
                                           RemapCase{9, 0, 7}, RemapCase{10, 0, 0}, RemapCase{31, 0, 0}));

TEST(ProductDspIntake, MainsFrequencyFollowsTheChoiceOrTheTapeMode)
{
    using Tape = QVL0047AnalogTape::Tape;
    struct Case
    {
        float power;
        float tapeChoice;
        int tapeMode;
    };
    for (Case c : {Case{1, 1, 1}, Case{2, 1, 1}, Case{0, 0, 0}, Case{0, 3, 3}, Case{0, 7, 9}, Case{0, 8, 8}})
    {
        EngineRig rig(engineConfig(kRate));
        rig.set(P::acPowerFrequency, c.power);
        rig.set(P::tapeMode, c.tapeChoice);
        rig.settle(0.01);
        // The table is indexed by the stage's mode number, not by the choice: choice 7 looks up
        // entry 9. A mode without a noise model counts as 60 Hz.
        auto const* model = tapeModeStages()[static_cast<size_t>(c.tapeMode)].noiseModel;
        float const automatic = model != nullptr ? static_cast<float>(model->mainsHz) : 60.0f;
        float const expected = c.power == 2 ? 50.0f : c.power == 1 ? 60.0f : automatic;
        EXPECT_EQ(rig.engine->mTape.parameter(Tape::mainsKey), expected)
            << "power " << c.power << ", tape choice " << c.tapeChoice;
    }
}

TEST(ProductDspIntake, OptoAmountAboveFullAddsMakeUpAndSatKeepsTheMixAtOne)
{
    EngineRig rig(engineConfig(kRate));
    rig.set(P::optoAmount, 150.0f);
    rig.set(P::optoPosition, 3.0f);
    rig.set(P::masterMix, 40.0f);
    // Amount 150 % splits into 1 and 9 dB of make-up, and position 3 must ignore the master mix of
    // 40 %. The second half reverses both: 80 % gives 0.8 without make-up, and position 1 follows
    // the mix with 0.4.
    rig.settle(0.01);
    auto const& opto = rig.engine->mOpto;
    EXPECT_DOUBLE_EQ(opto.settings().amountTarget, 1.0);
    EXPECT_NEAR(opto.makeupTarget(), std::pow(10.0, 9.0 / 20.0), 1e-12);
    EXPECT_DOUBLE_EQ(opto.settings().mixTarget, 1.0);

    rig.set(P::optoAmount, 80.0f);
    rig.set(P::optoPosition, 1.0f);
    rig.settle(0.01);
    EXPECT_NEAR(opto.settings().amountTarget, 0.8, 1e-7);
    EXPECT_DOUBLE_EQ(opto.makeupTarget(), 1.0);
    EXPECT_NEAR(opto.settings().mixTarget, 0.4, 1e-7);
}

// The host resets an engine between renders: the second render after a
// reset, stages, hiss and the drive meter's source included, equals the first.
TEST(ProductDspReset, ARenderAfterAResetRepeatsItsOutputAndHarmonics)
{
    struct Render
    {
        std::vector<float> output;
        std::vector<float> harmonics;
    };
    EngineRig rig(engineConfig(kRate));
    rig.showDriveMeter(); // the saturators compute their harmonics only for a shown meter
    rig.set(P::drive, 30.0f);
    rig.set(P::tapeMode, 2.0f); // a machine whose level dynamics do not wander, so nothing outlives the reset
    rig.set(P::tubeNoise, 20.0f);
    rig.set(P::tapeNoise, 20.0f);
    rig.settle(1.0);
    // Another programme first, so that state a reset left alone would differ between the two renders.
    auto warmUp = engineSine(2, static_cast<size_t>(0.5 * kRate), kRate, 97.0, 0.6f);
    rig.run(warmUp, 2);

    // Resets, then renders 0.25 s and collects channel 0. The harmonics are copied after each
    // block, since they are read from the start of the stages' buffers for the n samples just
    // processed; the tape's values come first and then the tube's, in the same order in both
    // renders.
    auto const render = [&rig] {
        rig.engine->reset();
        auto input = engineSine(2, static_cast<size_t>(0.25 * kRate), kRate);
        EngineSignal output(2, input.length());
        Render r;
        auto const& engine = *rig.engine;
        for (size_t offset = 0; offset < input.length(); offset += rig.block)
        {
            auto const n = static_cast<uint32_t>(std::min<size_t>(rig.block, input.length() - offset));
            auto in = input.view(offset);
            auto out = output.view(offset);
            rig.processBlock(in, out, n);
            for (auto const* harmonics : {&engine.mTape.harmonics(), &engine.mTube.harmonics()})
                r.harmonics.insert(r.harmonics.end(), harmonics->channels[0], harmonics->channels[0] + n);
        }
        r.output = output.data[0];
        return r;
    };
    // The first reset has to clear what the other programme left, the second what the first render
    // left, so equal results mean that neither history shows.
    Render const first = render();
    Render const second = render();
    EXPECT_TRUE(first.output == second.output);
    EXPECT_TRUE(first.harmonics == second.harmonics);
    // Two all-zero harmonics tracks would also be equal, so at least one value must be above 0.
    EXPECT_GT(*std::max_element(first.harmonics.begin(), first.harmonics.end()), 0.0f) << "the saturators worked";
}

} // namespace product_dsp_chain_test
