// The sound of voicings 0 to 7 through the whole stage, sample by sample, against
// a plain double-precision restatement written from the voicings' own tables:
// the amount arithmetic (drive e, level compensation c, shaped level t with its
// 1 / o, wet share w, the bias boost), the equaliser response scaled by mix and
// wet share, and the per-sample path: equaliser, drive, bias offset and scale,
// pre-emphasis, level-dependent gains, both curves, DC compensation,
// de-emphasis, shaped level, the sum with the driven input, low cut, boost and
// level compensation. Optionally with the curves oversampled.
//
// Building blocks that are checked on their own are reused as they are: the
// FIR equaliser (fed the restated response), the biquad sections (designed
// from the restated filter table) and, with HQ, the converter pair. Everything
// the tube stage itself decides is restated here.

#include "product/tables/ChainTables.h"
#include "product/tube/TubeCurves.h"
#include "product/tube/TubeSignal.h"
#include "tests/product/tube/TubeTestSupport.h"

#include "dsp/filters/QVLBiquad.h"
#include "dsp/fir/QVLFAMEQ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tube_voicing_path_reference_test {

namespace
{

using namespace tubetest;
using QVL0047AnalogTube::TubeMode;
namespace ft = QVLFilterTypes;

// ---- the voicings, restated -------------------------------------------------

struct Filters
{
    std::vector<QVLFilterSpec> sections;
};

QVLFilterSpec shelf(QVLFilterType type, double hz, double db, double q)
{
    return QVLFilterSpec{hz, db, q, 0.0, type, false};
}
QVLFilterSpec peak(double hz, double db, double q)
{
    return QVLFilterSpec{hz, db, q, 0.0, ft::peaking, false};
}
QVLFilterSpec trim(double db)
{
    return QVLFilterSpec{0.0, db, 0.0, 0.0, ft::gain, false};
}
QVLFilterSpec highPass(double hz, double order)
{
    return QVLFilterSpec{hz, 0.0, 0.0, order, ft::hpButterworth, false};
}

struct VoicingConstants
{
    std::vector<QVLFilterSpec> pre, de, lowCut;
    int curveA, curveB; // -1: none
    int preTable, postTable, evenTable;
    double evenOffsetDb, biasScale, low, high;
    double o, k1, k2, hDb;
    bool el34; // h = hDb (0.25 g + 0.75) instead of hDb g
    int response;
};

std::vector<QVLFilterSpec> const kBright{shelf(ft::highShelf, 3000.0, 5.5, 0.6), shelf(ft::lowShelf, 58.0, -5.5, 1.4),
                                         trim(-1.25)};
std::vector<QVLFilterSpec> const k6L6Pre{peak(900.0, -6.5, 0.15), peak(400.0, 3.5, 0.65),
                                         shelf(ft::lowShelf, 68.0, 2.5, 2.0)};
std::vector<QVLFilterSpec> const k6L6De{peak(900.0, 6.5, 0.15), peak(400.0, -3.5, 0.65),
                                        shelf(ft::lowShelf, 68.0, -2.5, 2.0)};

VoicingConstants constantsOf(uint32_t voicing)
{
    double const minus3Db = 0.707945784384138;
    double const minus15Db = 0.17782794100389232;
    switch (voicing)
    {
    case 0:
        return {{shelf(ft::lowShelf, 46.0, 3.0, 0.7071067811865476), trim(-1.6)}, {}, {highPass(3.0, 1.0)},
                1, 6, 6, 7, 8, 0.0, 1.0, -1.0, 1.0,
                1.0026863033213806, -0.0911409482359886, -0.4697152972221375, 12.96898947580245, false, 1};
    case 1:
        return {{shelf(ft::lowShelf, 125.0, -12.0, 0.5), trim(-3.0)},
                {shelf(ft::lowShelf, 125.0, 12.0, 0.5), peak(500.0, -6.0, 0.25)}, {highPass(3.0, 1.0)},
                0, 5, 3, 4, 5, 0.0, 1.0, 1.0, -1.0,
                0.9907984749713605, -0.2740871012210846, -2.9853696823120117, 21.671114414579375, false, 1};
    case 2:
        return {kBright, {}, {highPass(2.7, 1.0)}, 0, 5, 3, 4, 5, 0.0, 1.0, 1.0, -1.0,
                0.9907984749713605, -0.3593439757823944, -2.951075315475464, 21.671114414579375, false, 0};
    case 3:
        return {{peak(900.0, -6.5, 0.15), peak(400.0, 3.5, 0.65), shelf(ft::lowShelf, 100.0, -6.0, 0.5)},
                {peak(900.0, 6.5, 0.15), peak(400.0, -3.5, 0.65), shelf(ft::lowShelf, 100.0, 6.0, 0.5)},
                {highPass(10.0, 2.0)}, 2, 7, 0, 1, 2, 6.0, minus3Db, 0.0, -1.0,
                1.19, 0.2189092636108398, 0.5372600555419922, 6.492264457891471, false, 2};
    case 4:
        return {k6L6Pre, k6L6De, {highPass(21.0, 4.0)}, 2, 7, 0, 1, 2, 0.0, minus3Db, 0.0, 1.0,
                1.19, 0.2897884249687195, 0.6429663300514221, 6.08635347151709, false, 2};
    case 5:
        return {k6L6Pre, k6L6De, {highPass(21.0, 4.0)}, 2, 7, 0, 1, 2, 12.0, minus3Db, 0.0, 1.0,
                1.19, 0.2943887710571289, 0.7422493100166321, 7.1095262350592785, false, 2};
    case 6:
        return {kBright, {}, {highPass(2.7, 1.0)}, 3, -1, -1, -1, -1, 0.0, minus15Db, 0.0, 1.0,
                1.19, 0.711815595626831, 1.0299910306930542, 21.4503, true, 3};
    default:
        return {kBright, {}, {highPass(2.7, 1.0)}, 4, 8, -1, -1, -1, 0.0, minus15Db, -1.0, 1.0,
                0.99, 0.1205910593271255, 0.178808718919754, 18.740000000000002, true, 3};
    }
}

/** What the amount, mix and bias make of a voicing. */
struct Levels
{
    double driveGain;     // 10^(e / 20)
    double levelCompGain; // 10^(c / 20)
    double shaped;        // t
    double wet;           // w
    double boost;         // the bias boost, 3 dB at full bias and wet share
    double offset;        // the bias offset in front of the scale
};

Levels levelsOf(VoicingConstants const& v, double amount, double mix, double bias)
{
    double const a = mix == 0.0 ? 0.0 : amount;
    double const d = std::max(a, 1.0) - 1.0;
    double const e = 3.0 * d;
    double const w = std::min(a, 1.0);
    double const g = std::sqrt(std::max(a - 1.0, 0.0));
    double const comp = v.k1 * w + v.k2 * d;
    double const h = v.el34 ? v.hDb * (0.25 * g + 0.75) : v.hDb * g;
    double const t = (1.0 / v.o) * std::pow(10.0, h / 20.0) * mix * w;
    double const c = comp * mix - e;
    return {std::pow(10.0, e / 20.0), std::pow(10.0, c / 20.0), t, w,
            std::pow(1.412537544622754, std::min(w, 1.0) * bias * bias), v.low + (v.high - v.low) * bias};
}

/** The equaliser's response in dB at the bins of an n-point kernel: the voicing's table scaled by mix x wet. */
std::vector<double> responseOf(VoicingConstants const& v, double scale, uint32_t kernelLength, double fs)
{
    auto const& table = tubeResponses()[static_cast<std::size_t>(v.response)];
    std::vector<double> db(kernelLength / 2);
    for (uint32_t k = 0; k < kernelLength / 2; ++k)
    {
        double const hz = static_cast<double>(k) * fs / static_cast<double>(kernelLength);
        double const position = std::clamp(hz * 8192.0 / 48000.0, 0.0, 8190.0);
        auto const j = std::min(static_cast<std::size_t>(position), std::size_t{8189});
        double const r = position - static_cast<double>(j);
        db[k] = (table[j] + r * (table[j + 1] - table[j])) * scale;
    }
    return db;
}

// ---- the restated stage -----------------------------------------------------

struct Case
{
    char const* name;
    uint32_t voicing;
    float amount;
    float mix;
    float bias;
    bool hq;
};

void PrintTo(Case const& c, std::ostream* os)
{
    *os << c.name;
}

constexpr uint32_t kChannels = 2;
constexpr uint32_t kKernel = 4096; // the equaliser's kernel at 48 kHz

/** The stage's voicing path restated, channel by channel, block by block (its converters need blocks). */
class Reference
{
public:
    Reference(Case const& c, double dcA, double dcB)
        : v(constantsOf(c.voicing)),
          levels(levelsOf(v, c.amount, c.mix, static_cast<double>(c.bias))),
          config(stagetest::makeConfig(kRate, kBlock, kChannels)),
          curveA(tubeCurves[static_cast<std::size_t>(v.curveA)]),
          curveB(v.curveB < 0 ? nullptr : tubeCurves[static_cast<std::size_t>(v.curveB)]),
          dcA(dcA),
          dcB(curveB ? dcB : 0.0),
          in(2 * kChannels, kBlock),
          out(2 * kChannels, kBlock)
    {
        equaliser.prepare(config, kKernel, false, 1.0);
        auto const db = responseOf(v, static_cast<double>(c.mix) * levels.wet, kKernel, kRate);
        equaliser.setResponse(db.data());
        for (uint32_t i = 0; i < kChannels; ++i)
        {
            pre.push_back(referenceBiquad(v.pre));
            de.push_back(referenceBiquad(v.de));
            lowCut.push_back(referenceBiquad(v.lowCut));
            dynamics.emplace_back(kRate);
        }
        if (c.hq)
        {
            converters = std::make_unique<QVL0056DSP::SatOversampling<float>>(kBlock, kRate, 2 * kChannels, kChannels);
            up = QVLAudioBuffer<float>(2 * kChannels, converters->maxHighRateBlock());
            floatA.assign(curveA, curveA + 8191);
            if (curveB)
                floatB.assign(curveB, curveB + 8191);
            delayed = std::make_unique<ReferenceDelay>(kChannels, converters->latency());
        }
    }

    /** The bias alone through curve A (scaled by its gains) and curve B, once settled: what the stage takes off. */
    std::pair<double, double> settledCompensation()
    {
        auto side = referenceBiquad(v.pre);
        ReferenceDynamics level(kRate);
        double const b = levels.offset * v.biasScale;
        double sided = 0.0;
        std::vector<double> block(kBlock);
        for (int k = 0; k < 200; ++k) // 1 s of the constant offset
        {
            std::fill(block.begin(), block.end(), b);
            side->process(block.data(), kBlock);
            for (double s : block)
                level.follow(s);
            sided = block.back();
        }
        double const l = level.state;
        double const a = ReferenceDynamics::gain(v.postTable, 0.0, l)
                         * curveAt(curveA, ReferenceDynamics::gain(v.preTable, 0.0, l) * sided);
        double const e = curveB ? ReferenceDynamics::gain(v.evenTable, v.evenOffsetDb, l) * curveAt(curveB, b) : 0.0;
        return {a, e};
    }

    void process(QVLAudioBuffer<double>& x, uint32_t n)
    {
        equaliser.process(x, n);
        std::vector<double> y(n);
        for (uint32_t i = 0; i < kChannels; ++i)
        {
            double* s = x.channels[i];
            double* a = in.channels[i];
            double* b = in.channels[kChannels + i];
            for (uint32_t k = 0; k < n; ++k)
            {
                s[k] *= levels.driveGain;
                b[k] = s[k] + levels.offset;
                if (v.biasScale != 1.0)
                    b[k] *= v.biasScale;
                a[k] = b[k];
            }
            pre[i]->process(a, n);
            for (uint32_t k = 0; k < n; ++k)
            {
                level[i][k] = dynamics[i].follow(a[k]);
                a[k] *= ReferenceDynamics::gain(v.preTable, 0.0, level[i][k]);
            }
        }
        shape(x, n);
        for (uint32_t i = 0; i < kChannels; ++i)
        {
            // The gains belong to the base-rate curve inputs, whichever way the curves ran.
            for (uint32_t k = 0; k < n; ++k)
                y[k] = out.channels[i][k] * ReferenceDynamics::gain(v.postTable, 0.0, level[i][k]) - dcA;
            de[i]->process(y.data(), n);
            for (uint32_t k = 0; k < n; ++k)
            {
                if (curveB)
                    y[k] += out.channels[kChannels + i][k]
                                * ReferenceDynamics::gain(v.evenTable, v.evenOffsetDb, level[i][k])
                            - dcB;
                x.channels[i][k] += y[k] * levels.shaped;
            }
            lowCut[i]->process(x.channels[i], n);
            for (uint32_t k = 0; k < n; ++k)
                x.channels[i][k] = x.channels[i][k] * levels.boost * levels.levelCompGain;
        }
    }

private:
    /** Both curves, at the base rate in double or through the converters in single precision. */
    void shape(QVLAudioBuffer<double>& x, uint32_t n)
    {
        if (!converters)
        {
            for (uint32_t i = 0; i < kChannels; ++i)
                for (uint32_t k = 0; k < n; ++k)
                {
                    out.channels[i][k] = curveAt(curveA, in.channels[i][k]);
                    out.channels[kChannels + i][k] = curveB ? curveAt(curveB, in.channels[kChannels + i][k]) : 0.0;
                }
            return;
        }
        QVL0056DSP::SatOversampling<float>::toFloat(in, up, n);
        uint32_t const m = converters->upsample(up, n);
        ASSERT_GT(m, 0u);
        for (uint32_t i = 0; i < kChannels; ++i)
            for (uint32_t k = 0; k < m; ++k)
            {
                up.channels[i][k] = curveAt(floatA.data(), up.channels[i][k]);
                up.channels[kChannels + i][k] = curveB ? curveAt(floatB.data(), up.channels[kChannels + i][k]) : 0.0f;
            }
        ASSERT_EQ(converters->downsample(up, m), n);
        QVL0056DSP::SatOversampling<float>::toDouble(up, out, n);
        // The input the shaped part is added to waits for the converters.
        delayed->process(x, n);
    }

public:
    VoicingConstants v;
    Levels levels;

private:
    QVLAudioConfigM config;
    double const* curveA;
    double const* curveB;
    double dcA, dcB;
    QVLFAMEQ<float, double> equaliser;
    std::vector<std::unique_ptr<QVLBiquad<double>>> pre, de, lowCut;
    std::vector<ReferenceDynamics> dynamics;
    std::vector<std::vector<double>> level = std::vector<std::vector<double>>(kChannels, std::vector<double>(kBlock));
    QVLAudioBuffer<double> in, out;
    std::unique_ptr<QVL0056DSP::SatOversampling<float>> converters;
    QVLAudioBuffer<float> up{0};
    std::vector<float> floatA, floatB;
    std::unique_ptr<ReferenceDelay> delayed;
};

class TubeVoicingPathReference : public ::testing::TestWithParam<Case>
{
};

TEST_P(TubeVoicingPathReference, FollowsTheRestatedPathSampleBySample)
{
    Case const c = GetParam();
    TubeRig rig(c.hq, kRate, kChannels);
    rig.tube.setMode(static_cast<TubeMode>(c.voicing));
    rig.tube.setAmount(c.amount);
    rig.tube.setMix(c.mix);
    rig.tube.setBias(c.bias);

    std::size_t from = 0;
    std::vector<double> const x = referenceProbe(from);
    // Channel 1 carries the signal inverted at half level, so each channel keeps its own state.
    auto const y = stagetest::runChannels({x, x}, kBlock, [&](QVLAudioBuffer<double>& b, uint32_t n) {
        for (uint32_t k = 0; k < n; ++k)
            b.channels[1][k] *= -0.5;
        rig.processBlock(b, n);
    });

    // The compensation froze during the silence; it must be the bias alone through the
    // restated path, within the 1e-6 per sample of a block at which it freezes.
    auto const& bias = TubeTestAccess::bias(rig.tube);
    ASSERT_FALSE(bias.dirty);
    Reference reference(c, bias.lastDcA, bias.lastDcB);
    auto const [dcA, dcB] = reference.settledCompensation();
    EXPECT_NEAR(bias.lastDcA, dcA, 1e-6 * kBlock);
    EXPECT_NEAR(bias.lastDcB, dcB, 1e-6 * kBlock);

    auto const expected = stagetest::runChannels({x, x}, kBlock, [&](QVLAudioBuffer<double>& b, uint32_t n) {
        for (uint32_t k = 0; k < n; ++k)
            b.channels[1][k] *= -0.5;
        reference.process(b, n);
    });

    // Base rate: double on both sides, the equaliser and filters the same code on the same
    // input; the gains' exponentials and logarithms differ in the last places, which the
    // curves' slopes, the gains (up to +26 dB) and the low cut's recursion carry to a few
    // 1e-12 at most. HQ: the curves run in single precision on both sides from inputs rounded
    // alike, so what remains is a float rounding (6e-8) of curve outputs of a few units,
    // times the shaped level: a few 1e-7. A dropped or changed term moves the output by
    // 1e-3 and more (1 / o alone is 0.27 % to 19 % of the shaped part).
    double const tolerance = c.hq ? 2e-6 : 1e-10;
    Worst const worst = worstDifference(y, expected, from);
    EXPECT_LT(worst.difference, tolerance) << "at sample " << worst.at << ", stage " << y[0][worst.at]
                                           << ", reference " << expected[0][worst.at];

    // The stage must change the driven input far beyond the tolerance, or the comparison says little.
    double shapedPeak = 0.0;
    for (std::size_t k = from; k < x.size(); ++k)
        shapedPeak = std::max(shapedPeak, std::fabs(y[0][k] - x[k] * reference.levels.driveGain));
    EXPECT_GT(shapedPeak, 1e3 * tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TubeVoicingPathReference,
    ::testing::Values(Case{"Line5751LoFull", 0, 1.0f, 1.0f, 0.0f, false},
                      Case{"Line5751MedHalfAmountPartMixBias", 1, 0.5f, 0.7f, 0.3f, false},
                      Case{"Line5751HiFullDriveBias", 2, 2.0f, 1.0f, 0.6f, false},
                      Case{"Power6L6LoOverdriveLowMixFullBias", 3, 1.5f, 0.4f, 1.0f, false},
                      Case{"Power6L6MedFullHalfBias", 4, 1.0f, 1.0f, 0.5f, false},
                      Case{"Power6L6HiFullDrivePartMix", 5, 2.0f, 0.8f, 0.2f, false},
                      Case{"EL34HiOverdriveBias", 6, 1.3f, 1.0f, 0.7f, false},
                      Case{"EL34LoLowAmountPartMix", 7, 0.8f, 0.6f, 0.0f, false},
                      Case{"HqLine5751LoOverdrive", 0, 1.4f, 1.0f, 0.4f, true},
                      Case{"HqPower6L6HiPartMix", 5, 1.0f, 0.6f, 0.8f, true},
                      Case{"HqEL34HiWithoutCurveB", 6, 2.0f, 1.0f, 0.3f, true}),
    [](::testing::TestParamInfo<Case> const& info) { return std::string(info.param.name); });

// ---- the amount arithmetic, on its own --------------------------------------

// Every voicing at amounts below, at and above 100 %, at full and part mix: the
// levels the stage settles on and the equaliser response it asks for, both when
// a voicing is configured and after the amount moves while it sounds.
TEST(TubeAmountArithmetic, LevelsAndResponseFollowTheVoicingConstants)
{
    struct Setting
    {
        float amount;
        float mix;
    };
    for (uint32_t voicing = 0; voicing < 8; ++voicing)
        for (auto const& s : {Setting{0.3f, 1.0f}, Setting{1.0f, 1.0f}, Setting{1.7f, 1.0f}, Setting{2.0f, 0.45f},
                              Setting{0.6f, 0.8f}})
            for (bool moved : {false, true})
            {
                TubeRig rig;
                rig.tube.setMode(static_cast<TubeMode>(voicing));
                rig.tube.setAmount(moved ? 1.2f : s.amount);
                rig.tube.setMix(moved ? 0.9f : s.mix);
                rig.settle(0.05);
                if (moved)
                {
                    rig.tube.setAmount(s.amount);
                    rig.tube.setMix(s.mix);
                    rig.run(std::vector<double>(kBlock, 0.0));
                    // The level compensation ends its ramp with the drive's, the shaped level takes 250 ms (ramp
                    // lengths are whole samples, so within a sample either way).
                    EXPECT_NEAR(QVL0047AnalogTube::remainingRampMs(TubeTestAccess::levelComp(rig.tube)),
                                QVL0047AnalogTube::remainingRampMs(TubeTestAccess::drive(rig.tube)), 1500.0 / kRate);
                    EXPECT_NEAR(QVL0047AnalogTube::remainingRampMs(TubeTestAccess::outputLevel(rig.tube)),
                                250.0 - 1000.0 * kBlock / kRate, 1500.0 / kRate);
                    rig.settle(0.5);
                }
                auto const v = constantsOf(voicing);
                Levels const l = levelsOf(v, s.amount, s.mix, 0.0);
                auto const& tube = rig.tube;
                std::string const where = "voicing " + std::to_string(voicing) + ", amount " +
                                          std::to_string(s.amount) + ", mix " + std::to_string(s.mix) +
                                          (moved ? ", moved" : ", configured");
                // The same formulas in double; only the evaluation of the powers differs.
                EXPECT_NEAR(TubeTestAccess::drive(tube).output, l.driveGain, 1e-13 * l.driveGain) << where;
                EXPECT_NEAR(TubeTestAccess::levelComp(tube).output, l.levelCompGain, 1e-13 * l.levelCompGain) << where;
                EXPECT_NEAR(TubeTestAccess::outputLevel(tube).output, l.shaped, 1e-13 * l.shaped) << where;
                EXPECT_NEAR(TubeTestAccess::wetAmount(tube).output, l.wet, 1e-15) << where;

                auto const& responseDb = TubeTestAccess::responseDb(tube);
                auto const db = responseOf(v, static_cast<double>(s.mix) * l.wet, kKernel, kRate);
                double worst = 0.0;
                for (uint32_t k = 0; k < db.size(); ++k)
                    worst = std::max(worst, std::fabs(responseDb[k] - db[k]));
                // 0.01 dB steps interpolated and scaled in double.
                EXPECT_LT(worst, 1e-12) << where;
            }
}

} // namespace

} // namespace tube_voicing_path_reference_test
