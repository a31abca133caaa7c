// The two-track and cassette kernel's sound, sample by sample, against a plain
// double-precision restatement of its per-sample arithmetic: amount below, at
// and above 100 % up to full drive, mix, bias offset and boost, pre and post
// curve gains, the limiter, the mode's output gain and the drive compensation
// with its exponent base.
//
// The machine equaliser (a long FIR), the mode's machine filters and the two
// low cuts are linear stages around the saturation that the restatement does
// not repeat: the fixture switches them to pass-through once the kernel has
// taken its parameters, and lets their crossfades settle in silence before the
// measured signal starts. Level dynamics stay at depth 0 and the noise block is
// silent. Not covered here: the level dynamics, the machine equaliser's and
// filters' responses, the low cuts' orders and the easings' ramps.

#include "product/tape/AnalogTapeI.h"
#include "product/tables/ChainTables.h"
#include "product/tape/TapeFilterBanks.h"
#include "tests/product/tape/TapeKernelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tape_kernel_reference_test {

namespace
{

using QVL0047AnalogTape::AnalogTapeI;
using tapetest::probeSignal;
using tapetest::runBlock;
using tapetest::SharedBlocks;
using tapetest::silence;
using Case = tapetest::KernelCase;

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

/** Plain double-precision restatement of the kernel with its linear stages at pass-through. */
class Reference
{
public:
    Reference(Case const& c, uint32_t channels)
        : curve(*tapeModeStages().at(static_cast<size_t>(c.mode)).transferCurve),
          gainState(channels, 1.0)
    {
        auto const& stage = tapeModeStages().at(static_cast<size_t>(c.mode));
        double const a = c.amount;
        double const m = c.mix;
        if (a >= 1.0)
        {
            double const steep = 1.7034609349399998 * a - 0.7034609349399998;
            double const d = steep * 1.6645330220413117 - 1.6645330220413117;
            drive = std::pow(10.0, (a - 1.0) * 11.835466977964996 / 20.0);
            pre = std::pow(10.0, -d / 20.0);
            post = std::pow(10.0, d / 20.0);
            wet = m;
        }
        else
        {
            drive = 1.0;
            pre = 1.0;
            post = a;
            wet = a * m;
        }
        offset = c.bias;
        boost = std::pow(1.412537544622754, std::min(wet, 1.0) * offset * offset);
        outputGain = std::pow(std::pow(10.0, stage.gainDb / 20.0), wet);
        compensation = std::pow(drive, std::pow(stage.driveExponentBase, m));
    }

    double lookUp(double input) const
    {
        double const q = 1024.0 * input + 2048.0;
        if (q < 0.0)
            return curve[0] + q * (curve[1] - curve[0]);
        if (q > 4096.0)
            return curve[4096] + (q - 4096.0) * (curve[4096] - curve[4095]);
        auto const i = std::min(static_cast<size_t>(q), size_t{4095});
        double const t = q - static_cast<double>(i);
        return curve[i] + t * (curve[i + 1] - curve[i]);
    }

    /** The limiter's gain for one level, carrying the channel's state. */
    double limiterGain(double level, uint32_t channel)
    {
        constexpr double threshold = 1.659586907437561;
        double& c = gainState[channel];
        double const e = level > threshold ? threshold / level : 1.0;
        double const d = e - c;
        double tau = 0.0;
        if (d < -1e-6)
            tau = 0.013 / (1.0 + 18.861169701161398 * std::log(e) * std::log(e)) + 0.00025;
        else if (d > 1e-6)
            tau = 0.295 / (1.0 + 8.382742089405065 * std::log(e) * std::log(e)) + 0.0025;
        else
            return c;
        double const k = std::exp(-3.912023005428145 / (tau * kRate));
        c = e + (c - e) * k;
        return c;
    }

    double process(double in, uint32_t channel)
    {
        double const x = in * drive;
        double const s = pre * x + offset;
        double const y = post * (lookUp(s) - lookUp(offset)) + x;
        double const g = limiterGain(std::fabs(y), channel);
        double const w = wet * (g * y - x);
        return (x + w) * boost * outputGain / compensation;
    }

    std::array<double, 4097> const& curve;
    std::vector<double> gainState;
    double drive = 1.0, pre = 1.0, post = 1.0, wet = 0.0, offset = 0.0, boost = 1.0, outputGain = 1.0,
           compensation = 1.0;
};

class TapeKernelReference : public ::testing::TestWithParam<Case>
{
};

TEST_P(TapeKernelReference, FollowsTheRestatedArithmeticSampleBySample)
{
    Case const c = GetParam();
    constexpr uint32_t channels = 2;
    SharedBlocks blocks(kBlock, kRate, channels);
    AnalogTapeI kernel(blocks.config, false);
    tapetest::takeOver(kernel, c.mode, c.amount, c.mix, c.bias);

    QVLAudioBuffer<double> buffer(channels, kBlock);
    tapetest::start(kernel, blocks, buffer, c);

    // The linear stages around the saturation become pass-through; half a
    // second of silence lets their crossfades and the bias fade-in settle.
    tapetest::flattenEqualiser(kernel);
    QVL0047AnalogTape::setPassThrough(kernel.mMachineFilters);
    kernel.mDryLowCut.setFrequencyAndOrder(0.0, 0.0);
    kernel.mWetLowCut.setFrequencyAndOrder(0.0, 0.0);
    tapetest::runSilence(kernel, blocks, buffer, 100);

    Reference reference(c, channels);
    // The settled gains: at 100 % drive, pre and post gains rest at 1 and the wet share at the mix.
    EXPECT_NEAR(kernel.mDrive.output, reference.drive, 1e-12);
    EXPECT_NEAR(kernel.mPreGain.output, reference.pre, 1e-12);
    EXPECT_NEAR(kernel.mPostGain.output, reference.post, 1e-12);
    EXPECT_NEAR(kernel.mWetAmount.output, reference.wet, 1e-12);

    auto const deviation = tapetest::compareBlocks(kernel, blocks, probeSignal(kRate),
                                                   [&](QVLAudioBuffer<double>& expected, uint32_t n) {
                                                       for (uint32_t ch = 0; ch < channels; ++ch)
                                                           for (uint32_t i = 0; i < n; ++i)
                                                               expected.channels[ch][i] = reference.process(
                                                                   expected.channels[ch][i], ch);
                                                   });
    // Both paths run in double precision; they differ only in how the powers
    // and exponentials are evaluated (a few units in the last place, carried
    // through the limiter's recursion), far below any change of a gain or term.
    EXPECT_LT(deviation.worst, 1e-10) << "at sample " << deviation.worstAt;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TapeKernelReference,
    ::testing::Values(Case{"HalfAmount", 0, 0.5f, 1.0f, 0.0f}, Case{"FullAmountPartMix", 0, 1.0f, 0.7f, 0.0f},
                      Case{"OverdriveWithBias", 0, 1.5f, 1.0f, 0.5f}, Case{"FullDriveFullBias", 0, 2.0f, 1.0f, 1.0f},
                      Case{"CassetteMixedOverdrive", 3, 1.3f, 0.6f, 0.3f},
                      Case{"TwoTrackLoLowAmountBias", 1, 0.3f, 0.8f, 0.7f},
                      Case{"FerricCassetteFullDrive", 4, 2.0f, 0.5f, 0.2f}),
    tapetest::caseName);

TEST(TapeKernelReferenceEdges, FullAmountRestsAtUnityGainsAndFullDriveAtTheRange)
{
    SharedBlocks blocks(kBlock, kRate, 1);
    QVLAudioBuffer<double> buffer(1, kBlock);
    for (auto const& [amount, drive] : {std::pair{1.0f, 1.0}, std::pair{2.0f, 3.9063697561391932}})
    {
        AnalogTapeI kernel(blocks.config, false);
        tapetest::takeOver(kernel, 0, amount, 0.6f);
        silence(buffer, kBlock);
        runBlock(kernel, blocks, buffer, kBlock);
        EXPECT_NEAR(kernel.mDrive.output, drive, 1e-12);
        if (amount == 1.0f)
        {
            EXPECT_EQ(kernel.mPreGain.output, 1.0);
            EXPECT_EQ(kernel.mPostGain.output, 1.0);
        }
        EXPECT_NEAR(kernel.mWetAmount.output, 0.6f, 1e-12);
    }
}

/**
    A mode change clears the machine filters and the wet low cut: two kernels
    that differ only in what they heard before the change (a loud tone
    against silence) give bit-identical output afterwards. The equaliser is
    flat and the dry low cut pass-through, the two stages that keep their
    memory across a mode change; the tone ends 0.2 s before the change, longer
    than the equaliser's kernel, while the filters cleared by the change
    would still ring.
*/
TEST(TapeKernelReferenceEdges, AModeChangeStartsTheNewModesFiltersFromSilence)
{
    auto const run = [](bool heardTone) {
        SharedBlocks blocks(kBlock, kRate, 2);
        AnalogTapeI kernel(blocks.config, false);
        QVLAudioBuffer<double> buffer(2, kBlock);
        tapetest::start(kernel, blocks, buffer, Case{"", 3, 1.3f, 0.8f, 0.3f});
        tapetest::flattenEqualiser(kernel);
        kernel.mDryLowCut.setFrequencyAndOrder(0.0, 0.0);
        tapetest::runSilence(kernel, blocks, buffer, 100);
        for (int b = 0; b < 80; ++b)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                double const tone = b < 40 && heardTone ? 0.5 * std::sin(0.13 * (b * kBlock + i)) : 0.0;
                buffer.channels[0][i] = tone;
                buffer.channels[1][i] = -tone;
            }
            runBlock(kernel, blocks, buffer, kBlock);
        }
        kernel.setParameter(2, 0.0f);
        std::vector<double> out;
        std::vector<double> const probe = probeSignal(kRate);
        for (size_t start = 0; start + kBlock <= probe.size(); start += kBlock)
        {
            std::copy_n(probe.begin() + static_cast<std::ptrdiff_t>(start), kBlock, buffer.channels[0]);
            std::copy_n(probe.begin() + static_cast<std::ptrdiff_t>(start), kBlock, buffer.channels[1]);
            runBlock(kernel, blocks, buffer, kBlock);
            out.insert(out.end(), buffer.channels[0], buffer.channels[0] + kBlock);
            out.insert(out.end(), buffer.channels[1], buffer.channels[1] + kBlock);
        }
        return out;
    };
    std::vector<double> const afterTone = run(true);
    std::vector<double> const afterSilence = run(false);
    ASSERT_EQ(afterTone.size(), afterSilence.size());
    for (size_t i = 0; i < afterTone.size(); ++i)
        ASSERT_EQ(afterTone[i], afterSilence[i]) << "sample " << i;
}

} // namespace

} // namespace tape_kernel_reference_test
