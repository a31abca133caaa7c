// The eight-track kernel's sound, sample by sample, against a plain
// double-precision restatement of its per-sample arithmetic: the input low
// cut and low shelf boost, the emphasised and lowered curve input with the
// bias offset, the gain ratio of the companded curve with its floors and
// limits, the de-emphasis of the ratio, the bias compensation, the mode's
// output gain, the exponent that grows with amount and mix, the drive
// compensation with its exponent base, the low shelf cut and both output low
// cuts. Amounts below, at and above 100 % up to full drive, mixes and biases.
//
// The linear filters are the library's own cascades, designed here from the
// corners, gains and Qs the kernel is meant to use. The machine equaliser (a
// long FIR after the saturation) is switched flat once the kernel has taken
// its parameters; its response is checked in TapeMachineResponseTest. The
// noise block is silent.

#include "product/tape/AnalogTapeII.h"
#include "product/tables/ChainTables.h"
#include "tests/product/tape/TapeKernelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tape_kernel_iireference_test {

namespace
{

using QVL0047AnalogTape::AnalogTapeII;
using tapetest::ReferenceCascade;
using tapetest::ReferenceLowCut;
using tapetest::runBlock;
using tapetest::SharedBlocks;
using tapetest::silence;
using Case = tapetest::KernelCase;

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;
constexpr uint32_t kChannels = 2;

/** −12 dB: the level of the curve input against the programme. */
constexpr double kCurveInputGain = 0.251188643150958;
/** Smallest magnitude of the ratio's numerator and denominator, and the ratio's lower limit. */
constexpr double kFloor = 1.0000000000000024e-12;

std::vector<QVLFilterSpec> emphasis(double scale, double sign)
{
    return {QVLFilterSpec{320.0 * scale, 12.0 * sign, 0.38, 0.0, QVLFilterTypes::highShelf, false},
            QVLFilterSpec{4000.0, 2.0 * sign, 0.5, 0.0, QVLFilterTypes::highShelf, false}};
}

std::vector<QVLFilterSpec> lowShelf(double gainDb)
{
    return {QVLFilterSpec{60.0, gainDb, 0.5, 0.0, QVLFilterTypes::lowShelf, false}};
}

/** The eight-track kernel restated in double precision with every setting settled. */
class Reference
{
public:
    explicit Reference(Case const& c)
        : stage(tapeModeStages().at(static_cast<size_t>(c.mode))),
          curve(*tapeModeStages().at(7).transferCurve),
          inputLowCut(kBlock, kRate, kChannels, 2, stage.lowCutHz, lowCutOrder(c)),
          outputLowCutA(kBlock, kRate, kChannels, 2, stage.lowCutHz, lowCutOrder(c)),
          outputLowCutB(kBlock, kRate, kChannels, 2, stage.lowCutHz, lowCutOrder(c)),
          shelfBoost(kBlock, kRate, kChannels, lowShelf(*stage.eightTrackLowShelfDb)),
          shelfCut(kBlock, kRate, kChannels, lowShelf(-*stage.eightTrackLowShelfDb)),
          preEmphasis(kBlock, kRate, kChannels, emphasis(*stage.eightTrackEmphasisScale, 1.0)),
          deEmphasis(kBlock, kRate, kChannels, emphasis(*stage.eightTrackEmphasisScale, -1.0))
    {
        double const a = c.amount;
        double const m = c.mix;
        exponent = a * m * 1.17;
        double const driveDb = std::max(a - 1.0, 0.0) * 11.835466977964996;
        driveCompensation = std::pow(10.0, (1.0 - std::pow(stage.driveExponentBase, m)) * driveDb / 20.0);
        outputGain = std::pow(10.0, stage.gainDb / 20.0);
        offset = c.bias * 2.0 * kCurveInputGain;
        double const h = lookUp(std::sqrt(offset));
        biasCompensation = (offset != 0.0 && h != 0.0) ? std::pow(offset / h, 1.0 / 1.17) : 1.0;
    }

    static double lowCutOrder(Case const& c)
    {
        auto const& stage = tapeModeStages().at(static_cast<size_t>(c.mode));
        return std::min(static_cast<double>(c.amount), 1.0) * c.mix * stage.lowCutOrder;
    }

    /** The curve over companded inputs −1 … +1, its ends held. */
    double lookUp(double companded) const
    {
        double const q = std::clamp(2048.0 * companded + 2048.0, 0.0, 4096.0);
        auto const i = std::min(static_cast<size_t>(q), size_t{4095});
        double const t = q - static_cast<double>(i);
        return curve[i] + t * (curve[i + 1] - curve[i]);
    }

    /** curve(sign(w)·√|w|) / w, both kept off zero with their signs, limited to [floor, 1]. */
    static double keptOffZero(double v) { return std::copysign(std::max(std::fabs(v), kFloor), v); }
    double ratio(double w) const
    {
        double const h = lookUp(std::copysign(std::sqrt(std::fabs(w)), w));
        return std::clamp(keptOffZero(h) / keptOffZero(w), kFloor, 1.0);
    }

    /** Processes n samples of every channel in place. */
    void process(QVLAudioBuffer<double>& x, uint32_t n)
    {
        std::vector<double> w(n), r(n);
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            double* xc = x.channels[c];
            inputLowCut.process(xc, c, n);
            shelfBoost.process(xc, c, n);
            std::copy_n(xc, n, w.begin());
            preEmphasis.process(w.data(), c, n);
            for (uint32_t i = 0; i < n; ++i)
                r[i] = ratio(w[i] * kCurveInputGain + offset);
            deEmphasis.process(r.data(), c, n);
            for (uint32_t i = 0; i < n; ++i)
            {
                double const shaped = std::max(r[i] * biasCompensation * outputGain, 0.0);
                double const raised = exponent > 0.0 ? std::pow(shaped, exponent) : 1.0;
                xc[i] *= raised * driveCompensation;
            }
            shelfCut.process(xc, c, n);
        }
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            outputLowCutA.process(x.channels[c], c, n);
            outputLowCutB.process(x.channels[c], c, n);
        }
    }

    QVLTapeModeStage const& stage;
    std::array<double, 4097> const& curve;
    double exponent = 0.0, driveCompensation = 1.0, outputGain = 1.0, offset = 0.0, biasCompensation = 1.0;

private:
    ReferenceLowCut inputLowCut, outputLowCutA, outputLowCutB;
    ReferenceCascade shelfBoost, shelfCut, preEmphasis, deEmphasis;
};

/** The probe, plus a sine at −120 dBFS, pulses at 1e-9 between exact zeros, and silence. */
std::vector<double> probe()
{
    std::vector<double> s = tapetest::probeSignal(kRate);
    for (int i = 0; i < 2400; ++i)
        s.push_back(1e-6 * std::sin(0.05 * i));
    for (int i = 0; i < 2400; ++i)
        s.push_back(i % 7 == 0 ? 1e-9 : 0.0);
    s.insert(s.end(), 2400, 0.0);
    for (int i = 0; i < 2400; ++i)
        s.push_back(0.3 * std::sin(0.2 * i));
    return s;
}

class TapeKernelIIReference : public ::testing::TestWithParam<Case>
{
};

TEST_P(TapeKernelIIReference, FollowsTheRestatedArithmeticSampleBySample)
{
    Case const c = GetParam();
    SharedBlocks blocks(kBlock, kRate, kChannels);
    AnalogTapeII kernel(blocks.config, false);
    QVLAudioBuffer<double> buffer(kChannels, kBlock);
    tapetest::start(kernel, blocks, buffer, c);
    tapetest::flattenEqualiser(kernel);

    // Half a second of silence settles the kernel's ramps and crossfades;
    // the reference runs the same silence through its filters.
    Reference reference(c);
    tapetest::runSilence(kernel, blocks, buffer, 100);
    for (int b = 0; b < 100; ++b)
    {
        silence(buffer, kBlock);
        reference.process(buffer, kBlock);
    }
    EXPECT_NEAR(kernel.mExponent.output, reference.exponent, 1e-12);
    EXPECT_NEAR(kernel.mDriveCompensation.output, reference.driveCompensation, 1e-12);
    EXPECT_NEAR(kernel.mBiasBlock.mCompensation.output, reference.biasCompensation, 1e-12);
    EXPECT_NEAR(kernel.mBiasBlock.mOffset.output, reference.offset, 1e-12);

    auto const deviation = tapetest::compareBlocks(
        kernel, blocks, probe(), [&](QVLAudioBuffer<double>& expected, uint32_t n) { reference.process(expected, n); });
    // Both paths run in double precision through the same filter designs;
    // they differ only in how square roots, powers and logarithms are
    // evaluated (a few units in the last place of a ratio of at most 1),
    // carried through the de-emphasis and shelves: far below 1e-10 on a
    // signal of at most 2, and far below any change of a gain or term.
    EXPECT_LT(deviation.worst, 1e-10) << "at sample " << deviation.worstAt;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TapeKernelIIReference,
    ::testing::Values(Case{"LoHalfAmount", 7, 0.5f, 1.0f, 0.0f}, Case{"MedFullAmount", 8, 1.0f, 1.0f, 0.0f},
                      Case{"HiFullAmountPartMixBias", 9, 1.0f, 0.6f, 0.5f},
                      Case{"LoOverdriveWithBias", 7, 1.5f, 1.0f, 0.3f},
                      Case{"MedFullDriveFullBias", 8, 2.0f, 1.0f, 1.0f},
                      Case{"HiFullDriveHalfMix", 9, 2.0f, 0.5f, 0.2f},
                      Case{"LoLowAmountFullBias", 7, 0.2f, 0.8f, 1.0f}),
    tapetest::caseName);

TEST(TapeKernelIIReferenceEdges, SilenceGivesAUnityRatioAndStaysSilent)
{
    // Without bias, silence puts an exact 0 into the curve: numerator and
    // denominator both sit at the floor, the ratio at 1, and the de-emphasised
    // ratio stays at 1 for the signal that follows.
    SharedBlocks blocks(kBlock, kRate, 1);
    AnalogTapeII kernel(blocks.config, false);
    QVLAudioBuffer<double> buffer(1, kBlock);
    tapetest::start(kernel, blocks, buffer, Case{"", 8, 1.0f, 1.0f});
    for (int b = 0; b < 100; ++b)
    {
        silence(buffer, kBlock);
        runBlock(kernel, blocks, buffer, kBlock);
        for (uint32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ(buffer.channels[0][i], 0.0) << "block " << b;
    }
    for (uint32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(kernel.mWet.channels[0][i], 0.0);
    for (uint32_t i = 0; i < kBlock; ++i)
        ASSERT_NEAR(kernel.mRatio.channels[0][i], kernel.mDriveCompensation.output *
                                                       std::pow(kernel.mOutputGain, kernel.mExponent.output),
                    1e-12);
}

} // namespace

} // namespace tape_kernel_iireference_test
