/*
 * Checks the correction that bends a ladder filter's magnitude response towards that of the same
 * ladder running at a higher reference rate. The correction has a peak part and a slope part, both
 * designed while a block is processed, so the tests enable it, set the ladder and run a block
 * before they look at a design. Some tests read the designed magnitude grids directly and hold
 * them against measured ladders, while others compare the impulse spectra of compensated, plain
 * and double-rate ladders. The rest cover the first-order coefficient helper, replacing the stage,
 * skipping needless designs, the fade within a block and allocation.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/dsp/LadderTestSupport.h"
#include "tests/support/SignalMeasures.h"
#include "dsp/filters/QVLLadderFilterComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace ladder_compensation_test {

namespace
{

using namespace laddertest;
using namespace measures;

using FirstOrderCoefs = QVLLadderFilterBase::FilterComp::FirstOrderCoefs;

/** The ladder's spectrum at rest: the settings designed and faded in, then the memory cleared. */
std::vector<double> restingSpectrum(Settings const& s, double sampleRate, double referenceRate, size_t length)
{
    // A reference rate of 0 leaves the ladder uncompensated, which also serves for measuring the
    // reference ladder itself.
    auto ladder = makeLadder(s.highpass, sampleRate);
    if (referenceRate > 0.0)
        ladder->enableCompensation(referenceRate);
    jumpTo(*ladder, s);
    std::vector<std::vector<double>> silence = {std::vector<double>(ladder->blockSize, 0.0)};
    run(*ladder, silence);
    // Must come after the silent block: the designs stay in place, while the impulse below meets
    // neither a fade nor old memory.
    ladder->reset();
    // Bin k lies at k × sampleRate / length, so a ladder at twice the rate needs twice the length
    // for its bins to match.
    return magnitudeSpectrum(impulseResponse(*ladder, length));
}

// The first-order helper ------------------------------------------------------

TEST(LadderCompensation, FirstOrderCoefsNormaliseAFirstOrderRowAndRefuseASecondOrderOne)
{
    // The first-order all-pass row has a0 ≠ 1: {c − 1, −(c + 1), 0, c + 1, 1 − c, 0}.
    double const c = 3.0;
    // With c = 3 the row is {2, −4, 0, 4, −2, 0}. Dividing by a0 = 4 gives b0 = 0.5, b1 = −1 and
    // a1 = −0.5.
    FirstOrderCoefs const allPass(QVLDesignRow{c - 1.0, -(c + 1.0), 0.0, c + 1.0, 1.0 - c, 0.0});
    EXPECT_DOUBLE_EQ(allPass.b0, 0.5);
    EXPECT_DOUBLE_EQ(allPass.b1, -1.0);
    EXPECT_DOUBLE_EQ(allPass.a1, -0.5);

    // A peaking row has second-order terms, which a first-order section cannot hold.
    auto const peaking = designRow(QVLFilterTypes::peaking, 48000.0, 1000.0, 6.0, 0.7, 0.0);
    // Caught by hand so that the message can be checked as well as the exception's type.
    try
    {
        FirstOrderCoefs const refused(peaking);
        FAIL() << "a second-order row was accepted";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "FirstOrderCoefs: cannot be constructed from biquad");
    }
}

// Enabling ----------------------------------------------------------------------

TEST(LadderCompensation, TheLaddersOwnRateCreatesNothingAndASecondStageReplacesTheFirst)
{
    auto ladder = makeLadder(false, 48000.0);
    ladder->enableCompensation(48000.0);
    // At equal rates there is nothing to correct, so no stage is made.
    EXPECT_EQ(ladder->compensation, nullptr);

    // Taken before any stage exists; two calls must then add one entry, not two.
    size_t const easingsOnly = ladder->children->modules.size();
    ladder->enableCompensation(96000.0);
    ladder->enableCompensation(96000.0);
    ASSERT_NE(ladder->compensation, nullptr);
    // The replaced stage has left the registry: a reset must not reach it.
    EXPECT_EQ(ladder->children->modules.size(), easingsOnly + 1);
    ladder->reset();
}

// The design step models the ladder -----------------------------------------------

struct ModelCase
{
    std::string name;
    Settings settings;
    double sampleRate;
};

class CompensationModel : public ::testing::TestWithParam<ModelCase>
{
};

// The two corrections' actual sides, times the make-up gain, must be the
// response of the ladder itself, and their reference sides that of the same
// ladder at the reference rate.
TEST_P(CompensationModel, BothSidesHoldTheLaddersMagnitudeAtTheirRates)
{
    auto const& p = GetParam();
    // Index 0 is the ladder's own rate and matches the actual sides, index 1 the reference rate
    // and the reference sides.
    double const rates[2] = {p.sampleRate, 2.0 * p.sampleRate};
    auto ladder = makeLadder(p.settings.highpass, p.sampleRate);
    ladder->enableCompensation(rates[1]);
    jumpTo(*ladder, p.settings);
    std::vector<std::vector<double>> silence = {std::vector<double>(ladder->blockSize, 0.0)};
    // One block must be processed before the grids read below hold a design for these settings.
    run(*ladder, silence);

    auto& comp = *ladder->compensation;
    // Resonance above 18 dB is taken back by the excess: 24 dB gives 10^(−6/20), about 0.501, and
    // 18 dB or less gives 1.
    double const makeup = std::pow(10.0, -std::max(p.settings.resonance - 18.0, 0.0) / 20.0);
    for (int side = 0; side < 2; ++side)
    {
        constexpr size_t n = 16384;
        auto plain = makeLadder(p.settings.highpass, rates[side]);
        jumpTo(*plain, p.settings);
        // Twice the length at twice the rate keeps the bin spacing at sampleRate / n, so one index
        // formula serves both sides.
        auto const measured = magnitudeSpectrum(impulseResponse(*plain, side == 0 ? n : 2 * n));

        auto const& peak = side == 0 ? comp.peakComp.actual : comp.peakComp.reference;
        auto const& slope = side == 0 ? comp.slopeComp.actual : comp.slopeComp.reference;
        unsigned int const points = comp.slopeComp.numPoints;
        // Starts at 1 and so leaves out the grid point at 0 Hz.
        for (unsigned int k = 1; k < points; ++k)
        {
            // Grid point k lies at k × fs / (2 × points), bin k × n / (2 × points) of either spectrum.
            double const model = makeup * peak.magnitude[k] * slope.magnitude[k];
            // The division is exact for all k only if n is a multiple of 2 × points; otherwise the
            // bin would lie slightly below the grid point.
            double const ladderMagnitude = measured[k * n / (2 * points)];
            // The actual sides are floored at −80 dB.
            if (toDb(ladderMagnitude) < -70.0 || toDb(slope.magnitude[k]) < -75.0 || toDb(peak.magnitude[k]) < -75.0)
                continue;
            ASSERT_NEAR(toDb(model), toDb(ladderMagnitude), 0.01) << (side == 0 ? "actual" : "reference")
                                                                  << " side, grid point " << k;
        }
    }
}

// The braces give high-pass or low-pass, cutoff, resonance and slope. By the order formula below,
// a slope of −1 means (25 − 1) / 3 = 8. The resonances of 20 and 24 bring in the make-up gain.
INSTANTIATE_TEST_SUITE_P(
    Settings, CompensationModel,
    ::testing::Values(
        // Order 2.5: (25^(−s) − 1) / 3 = 2.5.
        ModelCase{"LowPassOrderTwoAndAHalf", {false, 5000.0, 0.0, -0.66484146236344524}, 44100.0},
        ModelCase{"LowPassResonantEightPoles", {false, 9000.0, 24.0, -1.0}, 48000.0},
        ModelCase{"LowPassShelf", {false, 2500.0, -12.0, 0.6}, 44100.0},
        ModelCase{"HighPassFractional", {true, 3000.0, 20.0, -0.3}, 48000.0},
        ModelCase{"HighPassShelf", {true, 12000.0, 6.0, 1.0}, 44100.0}),
    [](auto const& info) { return info.param.name; });

// Against the ladder at twice the rate --------------------------------------------

struct ReferenceCase
{
    std::string name;
    Settings settings;
    double toleranceDb; // largest distance of the compensated ladder from the reference
};

class CompensationAccuracy : public ::testing::TestWithParam<ReferenceCase>
{
};

// Compared where the response matters: up to min(0.46 × fs, 21 kHz), where the
// reference lies above −40 dB.
TEST_P(CompensationAccuracy, CompensatedLadderFollowsTheLadderAtTwiceTheRate)
{
    auto const& p = GetParam();
    for (double rate : {44100.0, 48000.0})
    {
        constexpr size_t n = 8192;
        auto const compensated = restingSpectrum(p.settings, rate, 2.0 * rate, n);
        auto const plain = restingSpectrum(p.settings, rate, 0.0, n);
        // Double rate with double length, so reference[k] and compensated[k] stand for the same
        // frequency.
        auto const reference = restingSpectrum(p.settings, 2.0 * rate, 0.0, 2 * n);

        // At 44.1 kHz the first bound applies with 20286 Hz; at 48 kHz it would be 22080 Hz, so 21
        // kHz takes over.
        double const top = std::min(0.46 * rate, 21000.0);
        double plainWorst = 0.0;
        for (size_t k = 1; static_cast<double>(k) * rate / n <= top; ++k)
        {
            double const hz = static_cast<double>(k) * rate / n;
            double const target = toDb(reference[k]);
            // Far down in the stop band a distance in dB says little about what can be heard, so
            // these bins are not judged.
            if (target < -40.0)
                continue;
            double const compError = std::abs(toDb(compensated[k]) - target);
            double const plainError = std::abs(toDb(plain[k]) - target);
            // Remembers how far the plain ladder strays, to show after the loop that there was
            // something to correct.
            plainWorst = std::max(plainWorst, plainError);
            ASSERT_LE(compError, p.toleranceDb) << rate << " Hz rate, at " << hz << " Hz";
            if (plainError > p.toleranceDb)
            {
                ASSERT_LT(compError, plainError) << rate << " Hz rate, at " << hz << " Hz";
            }
        }
        // Otherwise the case would show nothing.
        EXPECT_GT(plainWorst, 2.0 * p.toleranceDb) << rate;
    }
}

// Each tolerance fits its own case. The plain ladder must miss the reference by more than twice
// that amount somewhere, so a looser value can fail the test too.
INSTANTIATE_TEST_SUITE_P(
    Settings, CompensationAccuracy,
    ::testing::Values(ReferenceCase{"LowPassSteep", {false, 5000.0, 0.0, -1.0}, 0.1},
                      ReferenceCase{"LowPassResonant", {false, 8000.0, 24.0, -0.5}, 1.7},
                      ReferenceCase{"LowPassResonantNearNyquist", {false, 16000.0, 24.0, -0.2}, 1.8},
                      ReferenceCase{"LowPassShelf", {false, 3000.0, 12.0, 1.0}, 0.1},
                      ReferenceCase{"LowPassDip", {false, 20000.0, -12.0, 0.0}, 0.45},
                      ReferenceCase{"LowPassDipAndSlope", {false, 10000.0, -24.0, -0.3}, 1.0},
                      ReferenceCase{"HighPassResonant", {true, 6000.0, 24.0, -0.5}, 0.4},
                      ReferenceCase{"HighPassPeak", {true, 10000.0, 24.0, 0.0}, 0.65},
                      ReferenceCase{"HighPassShelf", {true, 8000.0, 0.0, 1.0}, 0.06}),
    [](auto const& info) { return info.param.name; });

// Below about 2 % of the sample rate the correction is faded out: there the
// compensated ladder stays with the uncompensated one.
TEST(LadderCompensation, CorrectionFadesOutAtLowFrequencies)
{
    Settings const s {true, 6000.0, 24.0, -0.5}; // differs from its reference by ~0.15 dB down low
    for (double rate : {44100.0, 48000.0})
    {
        constexpr size_t n = 8192;
        auto const compensated = restingSpectrum(s, rate, 2.0 * rate, n);
        auto const plain = restingSpectrum(s, rate, 0.0, n);
        auto const reference = restingSpectrum(s, 2.0 * rate, 0.0, 2 * n);
        // Stays far below the fade: 0.5 % of the rate is 220.5 Hz at 44.1 kHz, which covers bins 1
        // to 40.
        for (size_t k = 1; static_cast<double>(k) * rate / n <= 0.005 * rate; ++k)
        {
            // The correction that would be needed to reach the reference, against the one really
            // applied in the next line.
            double const wanted = toDb(reference[k]) - toDb(plain[k]);
            double const applied = toDb(compensated[k]) - toDb(plain[k]);
            // Makes sure that there is a gap to close; with almost none, the ratio below would
            // mean nothing.
            ASSERT_GT(std::abs(wanted), 0.1);
            // With 0.15 dB wanted, less than 0.045 dB may be applied.
            ASSERT_LT(std::abs(applied), 0.3 * std::abs(wanted)) << rate << " Hz rate, bin " << k;
        }
    }
}

// Designing only when needed, and fading in within the block -----------------------

TEST(LadderCompensation, NoRedesignWhileNeitherSectionChanges)
{
    auto ladder = makeLadder(false, 44100.0, 64);
    ladder->enableCompensation(88200.0);
    jumpTo(*ladder, {false, 1000.0, 0.0, 0.0});
    std::vector<std::vector<double>> block = {std::vector<double>(64, 0.0)};
    run(*ladder, block);
    auto& comp = *ladder->compensation;
    // The first block designs both sections even for neutral settings, which gives the later
    // checks a known starting point.
    ASSERT_TRUE(comp.peakSpec.isValid());
    ASSERT_TRUE(comp.slopeSpec.isValid());

    // Without resonance and slope a new cutoff changes neither section.
    ladder->reset();
    ladder->setFrequency(3000.0);
    run(*ladder, block);
    // The peak section still holds the cutoff of its last design, which shows that the move to
    // 3000 Hz caused no new one.
    EXPECT_NEAR(comp.peakSpec.get().frequency, 1000.0, 1e-9);
    EXPECT_EQ(comp.slopeSpec.get().order, 0.0);

    ladder->reset();
    ladder->setResonance(6.0);
    run(*ladder, block);
    // Resonance now makes the peak section matter, so it is designed afresh and picks up the
    // cutoff it had skipped before.
    EXPECT_NEAR(comp.peakSpec.get().frequency, 3000.0, 1e-9);
    EXPECT_GT(comp.peakSpec.get().gainDb, 0.0);
    EXPECT_EQ(comp.slopeSpec.get().order, 0.0);
}

TEST(LadderCompensation, NewCorrectionIsInPlaceByTheEndOfTheBlockThatDesignedIt)
{
    // A block of one sample is the hardest case, because the whole fade has to fit into that
    // sample.
    for (uint32_t blockSize : {1u, 64u})
    {
        auto ladder = makeLadder(false, 48000.0, blockSize);
        ladder->enableCompensation(96000.0);
        jumpTo(*ladder, {false, 12000.0, 20.0, -0.5});
        std::vector<std::vector<double>> block = {std::vector<double>(blockSize, 0.5)};
        run(*ladder, block);
        for (auto* comp : {&ladder->compensation->peakComp, &ladder->compensation->slopeComp})
        {
            EXPECT_FALSE(comp->crossfading) << blockSize;
            // A stage that was never designed would not be fading either, so the test also asks
            // that it no longer passes the signal through unchanged.
            EXPECT_FALSE(comp->identity) << blockSize;
        }
    }
}

TEST(LadderCompensation, ProcessingWithDesignsAllocatesNothing)
{
    // The ladder, its compensation and the buffer are set up before counting starts, so only the
    // calls after the scope opens are held to zero allocations.
    auto ladder = makeLadder(true, 44100.0, 128, 2);
    ladder->enableCompensation(88200.0);
    jumpTo(*ladder, {true, 2000.0, 21.0, -0.7});
    QVLAudioBuffer<double> buffer(2, 128);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 128; ++i)
            buffer.channels[c][i] = std::sin(0.2 * i + c);

    AllocationCounter::Scope scope;
    ladder->process(buffer, 128); // designs both corrections
    ladder->setSlope(0.5);
    ladder->process(buffer, 128); // designs again while moving
    ladder->addResonance(buffer, 128);
    ladder->reset();
    ladder->process(buffer, 128);
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace ladder_compensation_test
