// The "12AX7" preamp voicing through the whole stage, sample by sample, against
// a plain double-precision restatement of its formulas: drive (a' / 2)^2, the
// output level's two laws, the mix, the bias offset and its boost, the split of
// the curve input into the pre-emphasised part and the high residual at -18 dB,
// the clamped curve, the DC the bias leaves, the DC blocker, the input kept at
// 1 - drive and the dry/wet mix. Optionally with the curve oversampled.
//
// The biquad sections (designed from the restated shelves and high-pass) and,
// with HQ, the converter pair are building blocks checked on their own and are
// reused as they are.

#include "product/tables/TubeCurveData.h"
#include "tests/product/tube/TubeTestSupport.h"

#include "dsp/filters/QVLBiquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tube_preamp_reference_test {

namespace
{

using namespace tubetest;
using QVL0047AnalogTube::TubeMode;

constexpr uint32_t kChannels = 2;
constexpr double kSplit = 0.12589254117941667; // -18 dB

/** The preamp curve read at x: position 1023.75 x + 4095 held to the table's 4752 points. */
template <typename T>
T preampCurveAt(T const* table, T x)
{
    T const position = x * T(1023.75) + T(4095);
    if (position < T(0))
        return table[0];
    if (position >= T(4751))
        return table[4751];
    T const whole = std::trunc(position);
    T const r = position - whole;
    auto const i = static_cast<std::size_t>(whole);
    return (T(1) - r) * table[i] + r * table[i + 1];
}

std::vector<QVLFilterSpec> const kShelves{{175.0, -12.0, 0.5, 0.0, QVLFilterTypes::lowShelf, false},
                                          {4000.0, -15.0, 0.5, 0.0, QVLFilterTypes::highShelf, false}};
std::vector<QVLFilterSpec> const kDcBlock{{10.0, 0.0, 0.0, 2.0, QVLFilterTypes::hpLinkwitzRiley, false}};

struct Case
{
    char const* name;
    float amount;
    float mix;
    float bias;
    bool hq;
};

void PrintTo(Case const& c, std::ostream* os)
{
    *os << c.name;
}

class Reference
{
public:
    explicit Reference(Case const& c)
        : mix(c.mix),
          offset(c.bias) // 0 + (1 - 0) x bias
    {
        double const a = c.mix == 0.0f ? 0.0 : static_cast<double>(c.amount);
        drive = (0.5 * a) * (0.5 * a);
        level = a <= 1.0 ? std::pow(0.8112862481693178, a)
                         : std::exp(((a - 1.0) * -2.7183691263198853 - 1.81651771068573) * 0.11512925464970228);
        boost = std::pow(1.412537544622754, std::min(drive, 1.0) * offset * offset);
        for (uint32_t i = 0; i < kChannels; ++i)
        {
            shelves.push_back(referenceBiquad(kShelves));
            dcBlock.push_back(referenceBiquad(kDcBlock));
        }
        if (c.hq)
        {
            converters = std::make_unique<QVL0056DSP::SatOversampling<float>>(kBlock, kRate, 2 * kChannels, kChannels);
            up = QVLAudioBuffer<float>(2 * kChannels, converters->maxHighRateBlock());
            floatCurve.assign(preampCurve.begin(), preampCurve.end());
            delayed = std::make_unique<ReferenceDelay>(kChannels, converters->latency());
        }
    }

    /** The offset alone through the same split and curve, once settled: the DC taken off. */
    double settledCompensation() const
    {
        auto side = referenceBiquad(kShelves);
        std::vector<double> block(kBlock);
        for (int k = 0; k < 100; ++k)
        {
            std::fill(block.begin(), block.end(), offset);
            side->process(block.data(), kBlock);
        }
        double const q = block.back();
        double const p = (offset - q) * kSplit;
        return preampCurveAt(preampCurve.data(), q) + preampCurveAt(preampCurve.data(), p) / kSplit;
    }

    void process(QVLAudioBuffer<double>& x, uint32_t n, double compensation)
    {
        for (uint32_t i = 0; i < kChannels; ++i)
        {
            double* w = curveIn.channels[i];
            double* r = curveIn.channels[kChannels + i];
            for (uint32_t k = 0; k < n; ++k)
            {
                w[k] = 2.0 * x.channels[i][k] * drive + offset;
                r[k] = w[k];
            }
            shelves[i]->process(w, n);
            for (uint32_t k = 0; k < n; ++k)
                r[k] = (r[k] - w[k]) * kSplit;
        }
        shape(x, n);
        for (uint32_t i = 0; i < kChannels; ++i)
        {
            double* w = curveIn.channels[i];
            double const* r = curveIn.channels[kChannels + i];
            for (uint32_t k = 0; k < n; ++k)
                w[k] = (w[k] + r[k] / kSplit - compensation) * boost;
            dcBlock[i]->process(w, n);
            for (uint32_t k = 0; k < n; ++k)
            {
                double const dry = x.channels[i][k];
                double const wet = (dry * (1.0 - drive) + w[k]) * level;
                x.channels[i][k] = wet * mix + dry * (1.0 - mix);
            }
        }
    }

    double drive, level, mix, boost, offset;

private:
    /** The curve on both halves, in double at the base rate or in single precision oversampled. */
    void shape(QVLAudioBuffer<double>& x, uint32_t n)
    {
        if (!converters)
        {
            for (uint32_t c = 0; c < 2 * kChannels; ++c)
                for (uint32_t k = 0; k < n; ++k)
                    curveIn.channels[c][k] = preampCurveAt(preampCurve.data(), curveIn.channels[c][k]);
            return;
        }
        QVL0056DSP::SatOversampling<float>::toFloat(curveIn, up, n);
        uint32_t const m = converters->upsample(up, n);
        ASSERT_GT(m, 0u);
        for (uint32_t c = 0; c < 2 * kChannels; ++c)
            for (uint32_t k = 0; k < m; ++k)
                up.channels[c][k] = preampCurveAt(floatCurve.data(), up.channels[c][k]);
        ASSERT_EQ(converters->downsample(up, m), n);
        QVL0056DSP::SatOversampling<float>::toDouble(up, curveIn, n);
        // The input, and with it the dry signal, waits for the converters.
        delayed->process(x, n);
    }

    std::vector<std::unique_ptr<QVLBiquad<double>>> shelves, dcBlock;
    QVLAudioBuffer<double> curveIn{2 * kChannels, kBlock};
    std::unique_ptr<QVL0056DSP::SatOversampling<float>> converters;
    QVLAudioBuffer<float> up{0};
    std::vector<float> floatCurve;
    std::unique_ptr<ReferenceDelay> delayed;
};

class TubePreampReference : public ::testing::TestWithParam<Case>
{
};

TEST_P(TubePreampReference, FollowsTheRestatedFormulasSampleBySample)
{
    Case const c = GetParam();
    TubeRig rig(c.hq, kRate, kChannels);
    rig.tube.setMode(TubeMode::preamp12AX7);
    rig.tube.setAmount(c.amount);
    rig.tube.setMix(c.mix);
    rig.tube.setBias(c.bias);

    std::size_t from = 0;
    std::vector<double> const x = referenceProbe(from);
    auto const flip = [](QVLAudioBuffer<double>& b, uint32_t n) {
        for (uint32_t k = 0; k < n; ++k)
            b.channels[1][k] *= -0.5; // channel 1: inverted at half level
    };
    auto const y = stagetest::runChannels({x, x}, kBlock, [&](QVLAudioBuffer<double>& b, uint32_t n) {
        flip(b, n);
        rig.processBlock(b, n);
    });

    Reference reference(c);
    auto const& preamp = TubeTestAccess::preamp(rig.tube);
    // The settled targets: the same formulas in double, the powers evaluated differently.
    EXPECT_NEAR(preamp.drive.output, reference.drive, 1e-15);
    EXPECT_NEAR(preamp.level.output, reference.level, 1e-13);
    EXPECT_NEAR(preamp.mix.output, reference.mix, 1e-15);
    // The bias compensation froze during the silence, within the 1e-6 per sample of a
    // block at which it freezes of the offset's own settled DC.
    ASSERT_FALSE(preamp.bias.active);
    EXPECT_NEAR(preamp.bias.lastBias, reference.settledCompensation(), 1e-6 * kBlock);

    double const compensation = preamp.bias.lastBias;
    auto const expected = stagetest::runChannels({x, x}, kBlock, [&](QVLAudioBuffer<double>& b, uint32_t n) {
        flip(b, n);
        reference.process(b, n, compensation);
    });

    // Base rate: double on both sides and the same biquad code; what differs is the order
    // of a few products and the division by the split (1e-16 relative), carried through a
    // curve slope below 1 per unit and the residual's gain of 1 / 0.126: 1e-12 at most.
    // HQ: the curve runs in single precision on both sides from inputs rounded alike; a
    // float rounding (6e-8) of curve outputs below 0.6, brought up by 1 / 0.126 for the
    // residual: a few 1e-7. A changed or dropped term moves the output by 1e-3 and more.
    double const tolerance = c.hq ? 2e-6 : 1e-10;
    Worst const worst = worstDifference(y, expected, from);
    EXPECT_LT(worst.difference, tolerance) << "at sample " << worst.at << ", stage " << y[0][worst.at]
                                           << ", reference " << expected[0][worst.at];
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TubePreampReference,
    ::testing::Values(Case{"HalfAmount", 0.5f, 1.0f, 0.0f, false}, Case{"FullAmountPartMixBias", 1.0f, 0.6f, 0.5f, false},
                      Case{"OverdriveLowMixFullBias", 1.4f, 0.3f, 1.0f, false},
                      Case{"FullDriveDropsTheInput", 2.0f, 1.0f, 0.2f, false},
                      Case{"HqOverdriveBias", 1.6f, 1.0f, 0.7f, true},
                      Case{"HqHalfAmountPartMix", 0.5f, 0.5f, 0.0f, true}),
    [](::testing::TestParamInfo<Case> const& info) { return std::string(info.param.name); });

} // namespace

} // namespace tube_preamp_reference_test
