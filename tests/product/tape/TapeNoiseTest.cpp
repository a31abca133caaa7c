// The tape's noise block: hum harmonics at 60, 50 and 59.8 Hz measured on the
// output, the half-second glide of the mains frequency against the immediate
// change at a mode change, the settled hiss and modulation-noise gains
// against their formulas, the modulation noise of every machine sample by
// sample against its formula (coloured noise times coloured programme at the
// model's trim), hiss off at noise 0 or mix 0, the refused missing keys, and
// allocation-free take-over and processing.

#include "tests/product/tape/TapeKernelFixture.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"
#include "product/tables/ChainTables.h"
#include "vector/QVLMathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace tape_noise_test {

namespace
{

using QVL0047AnalogTape::TapeNoise;
using tapetest::SharedBlocks;
using measures::amplitudeAt;

constexpr uint32_t kBlock = 480;
constexpr double kRate = 48000.0;

/** The noise block alone, driven the way the tape drives it. */
struct NoiseRig
{
    explicit NoiseRig(uint32_t channels = 1) : blocks(kBlock, kRate, channels), noise(*blocks.shared.noise) {}

    void set(int key, float value) { blocks.parameters[key].write(value); }

    /** Hiss and hum at 0 dB from a machine's model at a mains frequency. */
    void start(QVLTapeModeModel const& model, float mainsHz)
    {
        set(1, 0.0f);
        set(5, mainsHz);
        noise.takeOverMode(&model);
    }

    /** Runs `samples` samples (a whole number of blocks) over silence; returns channel 0. */
    std::vector<double> run(size_t samples)
    {
        QVLAudioBuffer<double> buffer(blocks.config.numChannels, kBlock);
        std::vector<double> out;
        out.reserve(samples);
        for (size_t done = 0; done < samples; done += kBlock)
        {
            for (auto* channel : buffer.channels)
                std::fill_n(channel, kBlock, 0.0);
            blocks.advance(kBlock);
            noise.process(buffer, kBlock);
            out.insert(out.end(), buffer.channels[0], buffer.channels[0] + kBlock);
        }
        return out;
    }

    SharedBlocks blocks;
    TapeNoise& noise;
};

/** A machine's hiss and hum model with the hiss shaped to nothing, so that only the hum sounds. */
QVLTapeModeModel humOnly(int mode)
{
    QVLTapeModeModel model = *tapeModeStages()[static_cast<size_t>(mode)].noiseModel;
    model.noiseCoefficients = {0.0, 0.0, 0.0, 0.0};
    return model;
}

struct HumCase
{
    int mode;
    float mainsHz;
    size_t window; // whole periods of the mains frequency
};

class TapeHumLevels : public ::testing::TestWithParam<HumCase>
{
};

TEST_P(TapeHumLevels, HarmonicsKeepTheModelsLevelsRelativeToTheFundamental)
{
    HumCase const c = GetParam();
    QVLTapeModeModel const model = humOnly(c.mode);
    NoiseRig rig;
    rig.start(model, c.mainsHz);

    size_t const settle = 24000;
    auto const out = rig.run(settle + c.window);
    double const fundamental = amplitudeAt(out, settle, c.window, c.mainsHz, kRate);
    ASSERT_GT(fundamental, 0.0);
    double const fundamentalDb = model.humHarmonics.front().levelDb;
    for (auto const& h : model.humHarmonics)
    {
        double const level = amplitudeAt(out, settle, c.window, c.mainsHz * h.harmonic, kRate);
        EXPECT_NEAR(20.0 * std::log10(level / fundamental), h.levelDb - fundamentalDb, 0.1)
            << "harmonic " << h.harmonic;
    }
}

INSTANTIATE_TEST_SUITE_P(MainsFrequencies, TapeHumLevels,
                         ::testing::Values(HumCase{7, 60.0f, 48000}, HumCase{4, 50.0f, 48000},
                                           HumCase{6, 59.8f, 240000}));

/** A model whose hum is one sine at 0 dB. */
QVLTapeModeModel pureHum()
{
    QVLTapeModeModel model = humOnly(0);
    model.humHarmonics = {{1, 0.0}};
    return model;
}

/** Mean frequency from the first to the last rising zero crossing in [from, to) seconds. */
double frequencyBetween(std::vector<double> const& s, double from, double to)
{
    auto const begin = static_cast<size_t>(from * kRate);
    auto const end = static_cast<size_t>(to * kRate);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
        if (s[i - 1] < 0.0 && s[i] >= 0.0)
        {
            double const t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return (crossings - 1) * kRate / (last - first);
}

TEST(TapeHumFrequency, GlidesOverHalfASecondOnAMainsChange)
{
    QVLTapeModeModel const model = pureHum();
    NoiseRig rig;
    rig.start(model, 60.0f);
    auto const before = rig.run(24000);
    EXPECT_NEAR(frequencyBetween(before, 0.1, 0.5), 60.0, 0.01);

    rig.set(5, 50.0f);
    auto const after = rig.run(48000);
    double const early = frequencyBetween(after, 0.0, 0.2);
    EXPECT_GT(early, 51.0);
    EXPECT_LT(early, 59.5);
    EXPECT_GT(frequencyBetween(after, 0.40, 0.48), 50.05);
    EXPECT_NEAR(frequencyBetween(after, 0.52, 1.0), 50.0, 0.01);
}

TEST(TapeHumFrequency, AModeChangeSetsTheFrequencyAtOnce)
{
    QVLTapeModeModel const model = pureHum();
    NoiseRig rig;
    rig.start(model, 60.0f);
    rig.run(24000);

    rig.set(5, 50.0f);
    rig.noise.takeOverMode(&model);
    auto const after = rig.run(9600);
    EXPECT_NEAR(frequencyBetween(after, 0.0, 0.2), 50.0, 0.01);
}

struct HissOffCase
{
    float noiseDb;
    float mix;
};

class TapeHissOff : public ::testing::TestWithParam<HissOffCase>
{
};

TEST_P(TapeHissOff, NothingReachesTheProgrammeOnceTheGainHasFallen)
{
    HissOffCase const c = GetParam();
    NoiseRig rig(2);
    rig.set(1, -20.0f);
    rig.noise.takeOverMode(tapeModeStages()[2].noiseModel);
    auto const on = rig.run(9600);
    EXPECT_NE(on.back(), 0.0);

    rig.set(1, c.noiseDb);
    rig.set(4, c.mix);
    auto const off = rig.run(48000);
    for (size_t i = 36000; i < off.size(); ++i)
        ASSERT_EQ(off[i], 0.0) << "sample " << i;
    EXPECT_FALSE(rig.noise.mActive);
    EXPECT_FALSE(rig.noise.mProducedOutput);
}

INSTANTIATE_TEST_SUITE_P(Settings, TapeHissOff,
                         ::testing::Values(HissOffCase{-std::numeric_limits<float>::infinity(), 1.0f},
                                           HissOffCase{0.0f, 0.0f}));

TEST(TapeModulationNoise, FollowsTheProgrammeAndIsSilentForSilence)
{
    NoiseRig rig(2);
    rig.set(1, -10.0f);
    rig.noise.takeOverMode(tapeModeStages()[3].noiseModel);
    QVLAudioBuffer<double> programme(2, kBlock);
    auto& output = rig.noise.mOutput;
    for (int block = 0; block < 10; ++block)
    {
        rig.blocks.advance(kBlock);
        rig.noise.mNoise.processModulation(programme, output, kBlock);
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < kBlock; ++i)
                ASSERT_EQ(output.channels[c][i], 0.0);
    }

    for (uint32_t i = 0; i < kBlock; ++i)
        programme.channels[0][i] = programme.channels[1][i] = 0.5 * std::sin(0.1 * i);
    rig.noise.mNoise.processModulation(programme, output, kBlock);
    double peak = 0.0;
    for (uint32_t i = 0; i < kBlock; ++i)
        peak = std::max(peak, std::fabs(output.channels[1][i]));
    EXPECT_GT(peak, 0.0);
}

struct NoiseGainCase
{
    float noiseDb;
    float amount;
    float mix;
};

class TapeNoiseGains : public ::testing::TestWithParam<NoiseGainCase>
{
};

/**
    The settled hiss gain is the noise level as a gain, scaled by the amount
    (at most 100 %) and the mix; the modulation-noise gain is the square root
    of the level raised by 24 dB (at most unity) times amount and mix. The
    block multiplies amount and mix in single precision, so the two paths agree
    to a few float steps (relative 1e-6), far closer than any change of a term.
*/
TEST_P(TapeNoiseGains, SettleAtTheLevelScaledByAmountAndMix)
{
    NoiseGainCase const c = GetParam();
    NoiseRig rig(2);
    rig.set(0, c.amount);
    rig.set(1, c.noiseDb);
    rig.set(4, c.mix);
    rig.noise.takeOverMode(tapeModeStages()[2].noiseModel);
    rig.run(96000);

    double hiss = 0.0;
    double modulation = 0.0;
    double const level = std::pow(10.0, static_cast<double>(c.noiseDb) / 20.0);
    double const hissWeight = std::min(static_cast<double>(c.amount), 1.0) * c.mix;
    if (hissWeight != 0.0)
    {
        hiss = level * hissWeight;
        double const raised = std::min(std::pow(10.0, (static_cast<double>(c.noiseDb) + 24.0) / 20.0), 1.0);
        modulation = std::sqrt(raised * static_cast<double>(c.amount) * c.mix);
    }
    EXPECT_NEAR(rig.noise.mHissGain.output, hiss, 1e-6 * hiss);
    EXPECT_NEAR(rig.noise.mModulationGain.output, modulation, 1e-6 * modulation);
    EXPECT_EQ(rig.noise.mActive, hiss != 0.0);
}

INSTANTIATE_TEST_SUITE_P(Settings, TapeNoiseGains,
                         ::testing::Values(NoiseGainCase{-40.0f, 0.5f, 1.0f}, NoiseGainCase{-30.0f, 2.0f, 0.5f},
                                           NoiseGainCase{-20.0f, 1.5f, 0.8f}, NoiseGainCase{-60.0f, 1.0f, 0.3f},
                                           NoiseGainCase{6.0f, 0.7f, 0.9f}, NoiseGainCase{-10.0f, 0.0f, 1.0f},
                                           NoiseGainCase{-std::numeric_limits<float>::infinity(), 1.0f, 1.0f}));

/**
    The modulation noise restated: white noise from a generator seeded alike,
    through the model's first two noise colouring filters, times the programme
    through its first two programme colouring filters, times 10^(trim / 20).
*/
TEST(TapeModulationNoise, IsColouredNoiseTimesColouredProgrammeAtTheModelsTrim)
{
    constexpr uint32_t seed = 77;
    for (int mode = 0; mode <= 10; ++mode)
    {
        QVLTapeModeModel const* model = tapeModeStages()[static_cast<size_t>(mode)].noiseModel;
        auto const firstTwo = [](std::vector<QVLFilterSpec> const& specs) {
            return std::vector<QVLFilterSpec>(specs.begin(), specs.begin() + std::min<size_t>(specs.size(), 2));
        };
        std::vector<QVLFilterSpec> const noiseColour = model ? firstTwo(model->noiseFiltersA)
                                                             : std::vector<QVLFilterSpec>{};
        std::vector<QVLFilterSpec> const programmeColour = model ? firstTwo(model->noiseFiltersB)
                                                                 : std::vector<QVLFilterSpec>{};
        double const trim = model ? std::pow(10.0, model->noiseTrimDb / 20.0) : 0.0;

        NoiseRig rig(2);
        rig.noise.takeOverMode(model);
        rig.noise.reseed(seed);
        QVLNoiseSource source(kBlock, true);
        source.reseed(static_cast<int>(seed));
        tapetest::ReferenceCascade colourA(kBlock, kRate, 2, noiseColour);
        tapetest::ReferenceCascade colourB(kBlock, kRate, 2, programmeColour);

        QVLAudioBuffer<double> programme(2, kBlock);
        QVLAudioBuffer<double> noise(2, kBlock);
        tapetest::WorstDeviation deviation;
        double peak = 0.0;
        size_t const settled = 72000; // the level's ramp is over
        for (size_t start = 0; start < 96000; start += kBlock)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                double const t = static_cast<double>(start + i);
                programme.channels[0][i] = 0.5 * std::sin(2.0 * QVLMath::kPi * 440.0 * t / kRate);
                programme.channels[1][i] = (start / 4800) % 2 == 0 ? 0.8 : -0.1;
            }
            rig.noise.mNoise.processModulation(programme, rig.noise.mOutput, kBlock);
            source.process(noise, kBlock, false);
            for (uint32_t c = 0; c < 2; ++c)
            {
                colourA.process(noise.channels[c], c, kBlock);
                colourB.process(programme.channels[c], c, kBlock);
                if (start < settled)
                    continue;
                for (uint32_t i = 0; i < kBlock; ++i)
                {
                    double const expected = noise.channels[c][i] * programme.channels[c][i] * trim;
                    deviation.note(rig.noise.mOutput.channels[c][i], expected, start + i);
                    peak = std::max(peak, std::fabs(expected));
                }
            }
        }
        EXPECT_NEAR(rig.noise.mNoise.level.output, trim, 1e-12 * trim) << "mode " << mode;
        // The same filters and noise; the level alone is computed two ways
        // (a few units in the last place of a product of at most a few units).
        EXPECT_LE(deviation.worst, 1e-13) << "mode " << mode << " at sample " << deviation.worstAt;
        EXPECT_EQ(peak > 0.0, model != nullptr) << "mode " << mode;
    }
}

TEST(TapeNoiseModel, WithoutAModelNothingButSilenceIsAdded)
{
    NoiseRig rig(2);
    rig.set(1, 0.0f);
    rig.noise.takeOverMode(tapeModeStages()[0].noiseModel);
    rig.run(4800);
    rig.noise.takeOverMode(nullptr);
    EXPECT_FALSE(rig.noise.mHum->enabled);
    EXPECT_EQ(rig.noise.mModelLevel, 1.0);

    auto const out = rig.run(4800);
    EXPECT_TRUE(rig.noise.mActive);
    for (double x : out)
        ASSERT_EQ(x, 0.0);
    for (double c : rig.noise.mNoise.shapeCoefficients)
        EXPECT_EQ(c, 0.0);
}

TEST(TapeNoiseKeys, AMissingKeyIsRefusedWithTheMapsText)
{
    for (int key : {0, 1, 4, 5})
    {
        NoiseRig rig;
        rig.blocks.parameters.erase(key);
        auto const call = [&] {
            rig.noise.updateLevels();
            rig.noise.updateMainsFrequency();
        };
        try
        {
            call();
            ADD_FAILURE() << "key " << key << " was not refused";
        }
        catch (std::out_of_range const& e)
        {
            EXPECT_STREQ(e.what(), "map::at:  key not found") << "key " << key;
        }
    }
}

TEST(TapeNoiseAllocation, TakeOverAndProcessingAllocateNothing)
{
    NoiseRig rig(2);
    rig.set(1, -10.0f);
    rig.noise.takeOverMode(tapeModeStages()[0].noiseModel);
    QVLAudioBuffer<double> programme(2, kBlock);
    AllocationCounter::Scope scope;
    for (int mode : {0, 4, 6, 9, 10, 3})
    {
        rig.noise.takeOverMode(tapeModeStages()[static_cast<size_t>(mode)].noiseModel);
        for (int block = 0; block < 5; ++block)
        {
            rig.blocks.advance(kBlock);
            rig.noise.mNoise.processModulation(programme, rig.noise.mOutput, kBlock);
            rig.noise.process(programme, kBlock);
        }
    }
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace tape_noise_test
