// The composite biquad filter: the correction it measures out (impulse
// response through a DFT) against the weighted, limited ratio of the two
// responses it is given; its zero-latency pass-through, its fade from one
// correction to the next, reset, trimming, and that processing, designing
// and resetting allocate nothing.

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"

#include "dsp/filters/QVLBiquadComp.h"
#include "dsp/filters/QVLBiquadResponse.h"
#include "dsp/core/QVLResetter.h"
#include "vector/QVLMathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace composite_biquad_test {

namespace
{

using Comp = QVLBiquadComp<double>;
using Signal = std::vector<double>;
using measures::uniformNoise;
using DbCurve = std::function<double(double)>;

// Upper limit for one process() call in these tests: the module and the buffer in run() are both
// sized with it.
constexpr uint32_t kBlock = 64;
using QVLMath::kPi;

/** A module with its own registry, and helpers that drive it block by block. */
struct Rig
{
    // Must stay declared before comp: members are built in declaration order, and the constructor
    // hands this pointer to comp.
    std::shared_ptr<QVLResetter> registry = std::make_shared<QVLResetter>();
    Comp comp;

    // A reference rate of 0 or less selects twice the module's rate, so Rig(48000.0) compares
    // against 96000 Hz.
    explicit Rig(double rate, uint32_t channels = 1, double referenceRate = 0.0)
        : comp(QVLAudioConfigM{kBlock, rate, registry, channels}, referenceRate > 0.0 ? referenceRate : 2.0 * rate)
    {
    }

    // The grid divides 0 Hz up to half the rate into numPoints steps: with 64 points at 48000 Hz a
    // step is 375 Hz, so k = 32 is 12000 Hz.
    double gridHz(uint32_t k) const { return k * comp.sampleRate / (2.0 * comp.numPoints); }

    /** Loads actual = 1 and reference = 10^(dB/20) at every grid point and designs. */
    void designDifference(DbCurve const& db)
    {
        for (uint32_t k = 0; k < comp.numPoints; ++k)
        {
            // With the actual side at 1, the ratio of the two sides is the reference alone, so the
            // curve passed in is the difference in dB before weighting and limiting.
            comp.actual.magnitude[k] = 1.0;
            comp.reference.magnitude[k] = std::pow(10.0, db(gridHz(k)) / 20.0);
        }
        comp.design(comp.actual.magnitude.data(), comp.reference.magnitude.data());
    }

    /** Runs every channel through process() in blocks of at most `block` samples. */
    std::vector<Signal> run(std::vector<Signal> channels, uint32_t block = kBlock)
    {
        auto const count = static_cast<uint32_t>(channels.size());
        auto const length = static_cast<uint32_t>(channels[0].size());
        // Holds kBlock samples per channel, so `block` must lie between 1 and kBlock: a larger one
        // would copy past the buffer, and 0 would never advance the loop. The channels must be as
        // long as the first, whose length drives the loop.
        QVLAudioBuffer<double> buffer(count, kBlock);
        for (uint32_t start = 0; start < length; start += block)
        {
            // The last block may be short: 300 samples in blocks of 64 run as four full blocks and
            // one of 44.
            uint32_t const n = std::min(block, length - start);
            for (uint32_t c = 0; c < count; ++c)
                std::copy_n(channels[c].begin() + start, n, buffer.channels[c]);
            comp.process(buffer, n);
            for (uint32_t c = 0; c < count; ++c)
                std::copy_n(buffer.channels[c], n, channels[c].begin() + start);
        }
        return channels;
    }

    Signal run(Signal mono) { return run(std::vector<Signal>{std::move(mono)})[0]; }

    /** Processes silence until no fade runs (at most a second of it). */
    void settle()
    {
        // A pending design is picked up only by processing, so both flags keep the loop going. The
        // bound of 1000 blocks stops a fade that never ends from hanging the test.
        for (int i = 0; i < 1000 && (comp.crossfading || comp.designPending); ++i)
            run(Signal(kBlock, 0.0));
        // A failed ASSERT leaves settle() alone, not the test that called it, so the caller still
        // runs on.
        ASSERT_FALSE(comp.crossfading);
        ASSERT_FALSE(comp.designPending);
    }

    /** The settled filter's impulse response, from cleared memory. */
    Signal impulseResponse(uint32_t length)
    {
        settle();
        // Comes after settle(), so the finished correction is measured, and before the impulse, so
        // that no earlier audio rings into the response.
        comp.reset();
        Signal impulse(length, 0.0);
        impulse[0] = 1.0;
        return run(impulse);
    }
};

/** y = taps ∗ x, the taps applied from the first sample on. */
Signal convolve(Signal const& x, Signal const& taps)
{
    Signal y(x.size(), 0.0);
    // Samples before x[0] count as silence. The test q <= m also keeps the unsigned index m - q
    // from wrapping.
    for (size_t m = 0; m < x.size(); ++m)
        for (size_t q = 0; q < taps.size() && q <= m; ++q)
            y[m] += taps[q] * x[m - q];
    return y;
}

/** |DFT of h over `size` points| in dB at bin k. */
double binDb(Signal const& h, uint32_t size, uint32_t k)
{
    // A plain DFT sum, with h taken as zero past its end. Callers pass size = 2 * numPoints, which
    // puts bin k exactly on gridHz(k): bin 32 of 128 at 48000 Hz is 12000 Hz.
    std::complex<double> sum = 0.0;
    for (uint32_t m = 0; m < h.size() && m < size; ++m)
        sum += h[m] * std::polar(1.0, -2.0 * kPi * k * m / size);
    return 20.0 * std::log10(std::abs(sum));
}

/** The taps engine A convolves, as the filter's own impulse response would show them. */
Signal activeTaps(Comp const& comp)
{
    // Callers first let the fade end or reset the filter, since engine A then holds the correction
    // in force. The taps are returned as a copy, so a later design cannot alter a result already
    // taken.
    auto const& kernel = *comp.engineA.kernel;
    return Signal(kernel.taps.data(), kernel.taps.data() + kernel.activeLength);
}

// ---------------------------------------------------------------- construction

struct GridCase
{
    double rate;
    uint32_t points;
    uint32_t cutoffIndex;
};

class CompositeGrid : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(CompositeGrid, SizesTheGridAndPlacesTheCutoff)
{
    GridCase const& c = GetParam();
    Rig rig(c.rate);
    Comp const& comp = rig.comp;
    EXPECT_EQ(comp.numPoints, c.points);
    EXPECT_EQ(comp.cutoffIndex, c.cutoffIndex);
    EXPECT_TRUE(comp.hasCutoff);
    // The cutoff is the first grid point above this limit. At 48000 Hz the limit is 21000 Hz:
    // point 56 lies exactly on it and still counts as below, so the cutoff is 57. At 44100 Hz 46 %
    // of the rate is smaller, 20286 Hz, and point 59 at about 20327 Hz is the first past it.
    double const limit = std::min(0.46 * c.rate, 21000.0);
    EXPECT_GT(rig.gridHz(comp.cutoffIndex), limit);
    EXPECT_LE(rig.gridHz(comp.cutoffIndex - 1), limit);
    EXPECT_EQ(comp.actual.response->sampleRate, c.rate);
    EXPECT_EQ(comp.reference.response->sampleRate, 2.0 * c.rate);
    EXPECT_EQ(comp.engineA.kernel->length, c.points);
    EXPECT_EQ(comp.window[0], 1.0);
    // A weight of zero at 0 Hz means no correction there, which is why the designed kernels are
    // later expected to sum to 1.
    EXPECT_EQ(comp.weight[0], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, CompositeGrid,
                         ::testing::Values(GridCase{44100.0, 64, 59}, GridCase{48000.0, 64, 57},
                                           GridCase{88200.0, 128, 61}, GridCase{96000.0, 128, 57}),
                         [](auto const& info) { return std::to_string(static_cast<int>(info.param.rate)); });

TEST(CompositeBiquad, PassesAudioUnchangedAndWithoutDelayBeforeAnyDesign)
{
    Rig rig(48000.0, 2);
    Signal const left = uniformNoise(500, 1), right = uniformNoise(500, 2);
    auto const out = rig.run({left, right}, 50);
    // Exact equality rules out a delay of even one sample as well as any rounding. Blocks of 50
    // also show that calls shorter than kBlock join without a seam.
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
}

// ---------------------------------------------------------------- the correction

struct CorrectionCase
{
    std::string name;
    double rate;
    // Reference over actual in dB at a frequency in Hz, before weighting, holding and limiting.
    DbCurve differenceDb;
};

class CompositeCorrection : public ::testing::TestWithParam<CorrectionCase>
{
};

/**
    The correction a design should produce at grid point k from the dB
    difference dbAt: faded out below 2 % of the rate, held from the cutoff on,
    and limited to +24 dB.
*/
double expectedCorrectionDb(Rig const& rig, std::function<double(uint32_t)> const& dbAt, uint32_t k)
{
    Comp const& comp = rig.comp;
    // From the cutoff on, the value one point below it is repeated. With the rising curve at 48000
    // Hz, point 60 takes the 4.5 dB of point 56 (21000 Hz), not the 5.25 dB of its own 22500 Hz.
    uint32_t const held = comp.hasCutoff ? std::min(k, comp.cutoffIndex - 1) : k;
    double const f = rig.gridHz(held);
    double const corner = 0.02 * comp.sampleRate;
    double const weight = f / std::sqrt(f * f + corner * corner);
    // The weight is applied before the limit, and the order shows in the result: a 30 dB
    // difference at 48000 Hz gives about 18.5 dB at 750 Hz, below the limit, while 1500 Hz reaches
    // about 25.3 dB and is cut to 24. Only boosts are limited here; cuts pass through.
    return std::min(dbAt(held) * weight, 24.0);
}

/**
    A 64-tap windowed kernel resolves the correction only coarsely at low
    frequencies: it follows within a quarter of a decibel from a tenth of the
    rate up, and below that stays between no correction and the unweighted one.
*/
void expectCorrection(Rig const& rig, Signal const& h, std::function<double(uint32_t)> const& dbAt)
{
    uint32_t const size = 2 * rig.comp.numPoints;
    // Starts at 1 because the correction at 0 Hz is zero by its weight; the caller that designs
    // from curves checks that bin itself.
    for (uint32_t k = 1; k < rig.comp.numPoints; ++k)
    {
        double const measured = binDb(h, size, k);
        double const wanted = expectedCorrectionDb(rig, dbAt, k);
        if (rig.gridHz(k) >= 0.1 * rig.comp.sampleRate)
        {
            EXPECT_NEAR(measured, wanted, 0.25) << rig.gridHz(k) << " Hz";
            continue;
        }
        // No holding is needed here: these points lie below a tenth of the rate, far under the
        // cutoff.
        double const unweighted = std::min(dbAt(k), 24.0);
        EXPECT_NEAR(measured, wanted, 2.5) << rig.gridHz(k) << " Hz";
        EXPECT_LE(std::abs(measured), std::abs(unweighted) + 0.25) << rig.gridHz(k) << " Hz";
        // Turns the sign for cuts so that one bound serves both directions: with a 9 dB cut, the
        // measured gain may rise to at most +0.25 dB.
        EXPECT_GE(unweighted < 0.0 ? -measured : measured, -0.25) << rig.gridHz(k) << " Hz";
    }
}

TEST_P(CompositeCorrection, MeasuredResponseFollowsTheWeightedDifference)
{
    CorrectionCase const& c = GetParam();
    Rig rig(c.rate);
    rig.designDifference(c.differenceDb);
    ASSERT_FALSE(rig.comp.identity);
    double kernelSum = 0.0;
    for (double v : rig.comp.newKernel)
        kernelSum += v;
    // The sum of the taps is the gain at 0 Hz. It is read from newKernel, the kernel as designed,
    // so the tolerance can be far tighter than for the trimmed response measured below.
    EXPECT_NEAR(kernelSum, 1.0, 1e-12) << "the designed kernel has unit gain at 0 Hz";

    Signal const h = rig.impulseResponse(2 * rig.comp.numPoints);
    EXPECT_NEAR(binDb(h, 2 * rig.comp.numPoints, 0), 0.0, 0.02) << "trimming leaves 0 Hz nearly untouched";
    expectCorrection(rig, h, [&](uint32_t k) { return c.differenceDb(rig.gridHz(k)); });
}

INSTANTIATE_TEST_SUITE_P(
    Curves, CompositeCorrection,
    ::testing::Values(
        CorrectionCase{"ConstantBoostFadesOutAtLowFrequencies", 48000.0, [](double) { return 6.0; }},
        CorrectionCase{"ConstantCut", 44100.0, [](double) { return -9.0; }},
        CorrectionCase{"ThirtyDecibelsAreLimitedToTwentyFour", 48000.0, [](double) { return 30.0; }},
        CorrectionCase{"RisingTopIsHeldAboveTheCutoff", 48000.0,
                       [](double f) { return f < 12000.0 ? 0.0 : (f - 12000.0) / 2000.0; }},
        CorrectionCase{"GentleBellAtTwiceTheRate", 96000.0,
                       [](double f) { return 4.0 * std::exp(-std::pow(std::log2(f / 12000.0), 2.0)); }}),
    [](auto const& info) { return info.param.name; });

TEST(CompositeBiquad, CorrectsAPeakTowardsItsResponseAtTheReferenceRate)
{
    // How an owner uses it: one design loaded into both sides.
    Rig rig(48000.0);
    Comp& comp = rig.comp;
    double const f = 12000.0, gain = 9.0, q = 2.0;
    for (auto* side : {&comp.actual, &comp.reference})
    {
        double const rate = side->response->sampleRate;
        // A peaking filter with the square root of the linear gain in a: numerator over
        // denominator gives a * a at the centre, here 9 dB. At 48000 Hz w is pi / 2 and alpha
        // 0.25; at 96000 Hz w is pi / 4 and alpha about 0.177, so each side needs its own
        // coefficients.
        double const a = std::pow(10.0, gain / 40.0), w = 2.0 * kPi * f / rate, alpha = std::sin(w) / (2.0 * q);
        side->response->rows[0] = {1 + alpha * a, -2 * std::cos(w), 1 - alpha * a, 1 + alpha / a, -2 * std::cos(w), 1 - alpha / a};
        side->response->evaluate(side->magnitude.data(), side->response->rows, 1);
    }
    // Copied before designing, because design() stores floored values in comp.actual.magnitude and
    // the expected difference must come from the responses as evaluated.
    Signal const actual(comp.actual.magnitude.begin(), comp.actual.magnitude.end());
    Signal const reference(comp.reference.magnitude.begin(), comp.reference.magnitude.end());
    comp.design(comp.actual.magnitude.data(), comp.reference.magnitude.data());

    auto const differenceDb = [&](uint32_t i) { return 20.0 * std::log10(reference[i] / actual[i]); };
    // Point 40 is 15000 Hz, on the upper slope of the 12000 Hz peak. The check makes sure there is
    // a real difference to correct before the result is measured.
    EXPECT_GT(differenceDb(40), 1.0) << "the peak is wider at the reference rate";
    expectCorrection(rig, rig.impulseResponse(2 * comp.numPoints), differenceDb);
}

TEST(CompositeBiquad, FloorsTheActualMagnitudeAtMinusEightyDecibels)
{
    Rig rig(48000.0);
    Comp& comp = rig.comp;
    Signal actual(comp.numPoints, 1.0), reference(comp.numPoints, 1.0);
    // A zero would make the ratio infinite. Raised to the floor it gives about 80 dB, which the
    // limit then brings down to 24; the tiny value next to it takes the same path, and the 1.0 at
    // point 22 must come through unaltered.
    actual[20] = 0.0;
    actual[21] = 1e-9;
    comp.design(actual.data(), reference.data());
    EXPECT_DOUBLE_EQ(comp.actual.magnitude[20], 0.00010000000000000015);
    EXPECT_DOUBLE_EQ(comp.actual.magnitude[21], 0.00010000000000000015);
    EXPECT_EQ(comp.actual.magnitude[22], 1.0);
    EXPECT_LE(*std::max_element(comp.differenceDb.begin(), comp.differenceDb.end()), 24.0);
    EXPECT_FALSE(comp.identity);
}

// ---------------------------------------------------------------- identity and fades

TEST(CompositeBiquad, DifferencesBelowAFiftiethOfADecibelLeaveTheSignalUntouched)
{
    Rig rig(48000.0);
    // Loads a real correction first. A fresh filter already passes audio through, so without this
    // step the checks below could succeed even if the flat design were never loaded.
    rig.designDifference([](double) { return 6.0; });
    rig.settle();
    ASSERT_FALSE(rig.comp.engineA.kernel->identity);

    // Equal responses (and differences under 0.05 dB) design the unit impulse.
    for (double db : {0.0, 0.049})
    {
        rig.designDifference([db](double) { return db; });
        EXPECT_TRUE(rig.comp.identity);
        // The fade must be over before the exact comparison, as a blend with the earlier 6 dB
        // kernel would still colour the output.
        rig.settle();
        Signal const x = uniformNoise(300, 3);
        EXPECT_EQ(rig.run(x), x);
    }
}

/** Fraction of the way from a to b that y lies; NaN where a and b are too close to tell. */
double fadePosition(double a, double b, double y)
{
    // With a = 0.2, b = 0.6 and y = 0.4 the position is 0.5. A tiny gap between a and b would blow
    // rounding errors up into false positions, so callers skip the NaN.
    return std::abs(b - a) < 1e-3 ? std::nan("") : (y - a) / (b - a);
}

TEST(CompositeBiquad, FadesFromTheOldCorrectionToTheNewOverATenthOfASecond)
{
    constexpr double rate = 48000.0;
    // Ten blocks of sound before the design, so the new kernel has earlier samples to look back on
    // when the fade begins.
    constexpr uint32_t preRoll = 10 * kBlock;
    // 4800 samples, or 75 blocks; the input runs 20 blocks longer to show the settled state.
    uint32_t const fade = static_cast<uint32_t>(0.1 * rate);
    Signal const x = uniformNoise(preRoll + fade + 20 * kBlock, 4);
    Rig rig(rate);
    Signal y = rig.run(Signal(x.begin(), x.begin() + preRoll));

    rig.designDifference([](double f) { return f > 3000.0 ? 9.0 : 0.0; });
    // design() only queues the kernel; the fade starts with the next process() call, at sample
    // preRoll.
    EXPECT_TRUE(rig.comp.designPending);
    Signal const rest = rig.run(Signal(x.begin() + preRoll, x.end()));
    y.insert(y.end(), rest.begin(), rest.end());
    ASSERT_FALSE(rig.comp.crossfading);

    // From the unit impulse (the input itself) to the new kernel applied to
    // the whole input, the new kernel's memory included.
    Signal const corrected = convolve(x, activeTaps(rig.comp));
    double last = 0.0;
    std::vector<double> positions;
    for (uint32_t m = preRoll; m < preRoll + fade; ++m)
    {
        double const p = fadePosition(x[m], corrected[m], y[m]);
        if (std::isnan(p))
            continue;
        // last starts at 0, so this also rejects positions before the old correction. The fade may
        // pause but not run backwards.
        EXPECT_GE(p, last - 1e-9) << m;
        EXPECT_LE(p, 1.0 + 1e-9) << m;
        last = p;
        // Keeps the first usable position from the middle of the fade on, as the exact middle
        // sample may have been skipped as NaN.
        if (m >= preRoll + fade / 2 && positions.empty())
            positions.push_back(p);
    }
    ASSERT_FALSE(positions.empty());
    EXPECT_NEAR(positions[0], 0.5, 0.05) << "half way through the fade";
    for (uint32_t m = 0; m < preRoll; ++m)
        ASSERT_EQ(y[m], x[m]) << m;
    // Starts on the last sample of the fade, which must already carry the new correction in full.
    for (uint32_t m = preRoll + fade - 1; m < x.size(); ++m)
        ASSERT_NEAR(y[m], corrected[m], 1e-12) << m;
}

TEST(CompositeBiquad, OnlyTheLatestOfTwoDesignsBeforeProcessingIsFadedIn)
{
    DbCurve const first = [](double) { return -6.0; };
    DbCurve const second = [](double f) { return f > 8000.0 ? 5.0 : 0.0; };
    Rig both(48000.0), alone(48000.0);
    both.designDifference(first);
    both.designDifference(second);
    alone.designDifference(second);
    both.settle();
    alone.settle();
    // The taps must be exactly equal, so nothing of the first design may remain in the filter that
    // received both.
    EXPECT_EQ(activeTaps(both.comp), activeTaps(alone.comp));
}

TEST(CompositeBiquad, ADesignDuringAFadeWaitsForItToEnd)
{
    Rig rig(48000.0), reference(48000.0);
    DbCurve const first = [](double) { return 4.0; };
    DbCurve const second = [](double) { return -4.0; };
    rig.designDifference(first);
    reference.designDifference(first);
    // 640 of the fade's 4800 samples, so the second design arrives while the first is still fading
    // in.
    rig.run(Signal(10 * kBlock, 0.0));
    ASSERT_TRUE(rig.comp.crossfading);

    rig.designDifference(second);
    // Stops at the block in which the fade ends. The waiting design is not taken up in that same
    // call, which lets the next lines see the first correction alone in force.
    while (rig.comp.crossfading)
        rig.run(Signal(kBlock, 0.0));
    reference.settle();
    EXPECT_EQ(activeTaps(rig.comp), activeTaps(reference.comp)) << "the running fade ends on the first design";
    EXPECT_TRUE(rig.comp.designPending);

    rig.run(Signal(kBlock, 0.0));
    EXPECT_TRUE(rig.comp.crossfading) << "the waiting design starts the next fade";
    reference.designDifference(second);
    rig.settle();
    reference.settle();
    EXPECT_EQ(activeTaps(rig.comp), activeTaps(reference.comp));
}

TEST(CompositeBiquad, ResetDuringAFadeSwitchesAtOnceAndClearsTheMemory)
{
    Rig rig(48000.0, 2);
    rig.designDifference([](double f) { return f > 2000.0 ? -8.0 : 0.0; });
    // Noise on both channels leaves samples in their memories, which would show up in the output
    // below if reset() kept them.
    rig.run({uniformNoise(5 * kBlock, 5), uniformNoise(5 * kBlock, 6)});
    ASSERT_TRUE(rig.comp.crossfading);

    rig.comp.reset();
    EXPECT_FALSE(rig.comp.crossfading);
    // The new correction must win: falling back to the old one would bring back the unit impulse.
    EXPECT_FALSE(rig.comp.engineA.kernel->identity);

    Signal impulse(3 * kBlock, 0.0);
    impulse[0] = 1.0;
    auto const out = rig.run({impulse, Signal(3 * kBlock, 0.0)});
    Signal expected = activeTaps(rig.comp);
    expected.resize(impulse.size(), 0.0);
    EXPECT_EQ(out[0], expected);
    // The silent channel must stay at exactly zero, which shows both that its noise is gone and
    // that the impulse does not leak across.
    EXPECT_EQ(out[1], Signal(3 * kBlock, 0.0));
}

TEST(CompositeBiquad, FiltersAMonoBufferThroughAStereoModuleDuringAFade)
{
    Rig stereo(48000.0, 2), mono(48000.0, 1);
    DbCurve const curve = [](double f) { return f > 5000.0 ? 6.0 : 0.0; };
    stereo.designDifference(curve);
    mono.designDifference(curve);
    Signal const x = uniformNoise(4800 + 4 * kBlock, 7);
    // The module has two channels but gets a buffer with one. The input covers the whole fade of
    // 4800 samples and four blocks after it, so both states are compared.
    EXPECT_EQ(stereo.run(x), mono.run(x));
}

// ---------------------------------------------------------------- trimming

struct TrimCase
{
    std::string name;
    Signal taps;
    bool trim;
    uint32_t activeLength;
};

class CompositeTrim : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(CompositeTrim, ConvolvesOnlyTheLeadingTaps)
{
    TrimCase const& c = GetParam();
    auto const length = static_cast<uint32_t>(c.taps.size());
    // Built directly, without a design, so the taps, flags and threshold are set by hand before
    // trimTail() reads them.
    Comp::FIRKernel kernel(length);
    std::copy(c.taps.begin(), c.taps.end(), kernel.taps.data());
    kernel.identity = false;
    kernel.trim = c.trim;
    kernel.trimThreshold = 0.0011519555381689364;
    kernel.trimTail();
    EXPECT_EQ(kernel.activeLength, c.activeLength);
    // The offset counts the dropped taps: 7 taps trimmed to 3 leave an offset of 4.
    EXPECT_EQ(kernel.offset, length - c.activeLength);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, CompositeTrim,
    ::testing::Values(TrimCase{"NegligibleTailDropped", {0.9, 0.2, -0.1, 0.001, -0.0004, 0.0002, 0.0001}, true, 3},
                      TrimCase{"TapWhereTheTailCrossesTheThresholdIsDroppedToo", {0.9, 0.2, -0.1, 0.05, 0.0, 0.0}, true, 3},
                      TrimCase{"UnitImpulseKeepsOneTap", {1.0, 0.0, 0.0, 0.0}, true, 1},
                      TrimCase{"TailNeverAboveTheThresholdKeepsOneTap", {1.0, 0.0005, 0.0003, 0.0002}, true, 1},
                      TrimCase{"UntrimmedKernelUsesEveryTap", {0.9, 0.1, 0.0, 0.0}, false, 4},
                      TrimCase{"SingleTap", {1.0}, true, 1}),
    [](auto const& info) { return info.param.name; });

TEST(CompositeBiquad, LoadsNewKernelsTrimmed)
{
    Rig rig(48000.0);
    EXPECT_TRUE(rig.comp.engineA.kernel->trim);
    rig.designDifference([](double f) { return f > 10000.0 ? 3.0 : 0.0; });
    rig.settle();
    auto const& kernel = *rig.comp.engineA.kernel;
    double tail = 0.0;
    for (uint32_t i = kernel.activeLength; i < kernel.length; ++i)
        tail += std::abs(kernel.taps[i]);
    EXPECT_LT(kernel.activeLength, kernel.length);
    EXPECT_GT(tail, 0.0011519555381689364);
    // Without the first dropped tap the tail lies under the threshold, and with it above: the cut
    // falls exactly where the sum crosses.
    EXPECT_LT(tail - std::abs(kernel.taps[kernel.activeLength]), 0.0011519555381689364);
}

// ---------------------------------------------------------------- real time

TEST(CompositeBiquad, DesignProcessAndResetAllocateNothing)
{
    Rig rig(48000.0, 2);
    QVLAudioBuffer<double> buffer(2, kBlock);
    std::vector<double> actual(rig.comp.numPoints, 1.0), reference(rig.comp.numPoints, 2.0);

    // Counting starts here, so the module, the buffer and the magnitude vectors must be created
    // above this line.
    AllocationCounter::Scope scope;
    rig.comp.design(actual.data(), reference.data());
    for (int block = 0; block < 100; ++block) // through a whole fade and past it
        rig.comp.process(buffer, kBlock);
    // Swapping the arguments turns a boost of about 6 dB into a cut, so a second fade is under way
    // when reset() is called.
    rig.comp.design(reference.data(), actual.data());
    rig.comp.process(buffer, kBlock);
    rig.comp.reset();
    rig.comp.process(buffer, 17);
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace composite_biquad_test
