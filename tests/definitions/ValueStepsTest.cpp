// The controls' value mapping: steps at three granularities, quantisation
// with its clamping before the grid, the coarse snap list and the nudge
// step, over the product's parameters and over synthetic descriptors for the
// step rules that no product parameter takes.

#include "definitions/DefinitionTables.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/WMKParameterDefinition.h"
#include "tests/support/ScopedDefinitionTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace value_steps_test {

namespace
{

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

constexpr StepGranularity kFine = StepGranularity::fine;
constexpr StepGranularity kStandard = StepGranularity::standard;
constexpr StepGranularity kCoarse = StepGranularity::coarse;
// The last entry is built from a bare number, so loops over this list also cover a mode value that
// was not given by name.
constexpr StepGranularity kModes[] = {kFine, kStandard, kCoarse, StepGranularity{7}};

// Indices into the parameter tables. The tests treat 0 to 47 as valid and 48 as the first index
// past the end. The synthetic descriptors further down are installed in the slot of kDrive.
constexpr uint32_t kDrive = 1;
constexpr uint32_t kTubeAmount = 2;
constexpr uint32_t kOutputGain = 11;
constexpr uint32_t kMix = 15;
constexpr uint32_t kVuMode = 21;
constexpr uint32_t kFilterTilt = 23;
constexpr uint32_t kFreqLow = 24;

// Prints the fraction unreduced, so a failure message can tell 10/10 from 1/1.
std::string describe(StepFraction f)
{
    return std::to_string(f.numerator) + "/" + std::to_string(f.denominator);
}

TEST(ValueSteps, ConvertsBetweenPlainAndNormalised)
{
    EXPECT_NEAR(parameterToNormalised(kFreqLow, 20.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(parameterToNormalised(kFreqLow, 20000.0f), 1.0f, 1e-6f);
    // The frequency scale is logarithmic, so the middle is the geometric mean of the bounds: the
    // square root of 20 * 20000 is about 632.46. The linear drive range of -100 to 100 puts plain
    // 0 at exactly 0.5 instead.
    EXPECT_NEAR(parameterFromNormalised(kFreqLow, 0.5f), 632.46f, 0.01f);
    EXPECT_EQ(parameterToNormalised(kDrive, 0.0f), 0.5f);
    EXPECT_EQ(parameterFromNormalised(kDrive, 1.0f), 100.0f);
    EXPECT_EQ(parameterFromNormalised(kVuMode, 1.0f), 2.0f);
    for (float x : {0.0f, 0.5f, 1.0f, 123.0f})
    {
        // Index 48 answers 0 in both directions rather than throwing, unlike
        // quantiseNormalisedValue, which refuses it.
        EXPECT_EQ(parameterToNormalised(48, x), 0.0f);
        EXPECT_EQ(parameterFromNormalised(48, x), 0.0f);
    }
}

// The step is a plain number here, not a fraction, so these cases check the size of a step and not
// how its numerator and denominator are written.
struct StepCase
{
    uint32_t index;
    StepGranularity mode;
    float plain;
    float step;
};

// The output gain has a separate step for each mode, and the mode value -3 is expected to give the
// same 0.5 as standard. The frequency and mix rows sit on both sides of the values where the grid
// changes.
TEST(ValueSteps, StepsOfTheProductParameters)
{
    StepCase const cases[] = {
        {kOutputGain, kFine, 0.0f, 0.1f},
        {kOutputGain, kStandard, 0.0f, 0.5f},
        {kOutputGain, kCoarse, 0.0f, 3.0f},
        {kOutputGain, StepGranularity{-3}, 0.0f, 0.5f},
        {kFilterTilt, kCoarse, 0.0f, 1.5f},
        // Decades of the frequencies in every mode.
        {kFreqLow, kFine, 999.0f, 1.0f},
        {kFreqLow, kStandard, 1000.0f, 10.0f},
        {kFreqLow, kCoarse, 10000.0f, 100.0f},
        // Tenths below ten for the mix in every mode.
        {kMix, kFine, 9.9f, 0.1f},
        {kMix, kCoarse, 9.9f, 1.0f},
        {kMix, kCoarse, 10.0f, 10.0f},
    };
    for (auto const& c : cases)
    {
        auto const f = parameterStepFraction(c.index, c.mode, c.plain);
        // Tenths have no exact float form, so the quotient is compared within a few units in the
        // last place.
        EXPECT_FLOAT_EQ(static_cast<float>(f.numerator) / static_cast<float>(f.denominator), c.step)
            << "parameter " << c.index << " mode " << static_cast<int>(c.mode) << " at " << c.plain << ": "
            << describe(f);
    }
}

// Also used by the test of out-of-range values, which ignores the mode stored here and runs each
// row in all of kModes.
struct QuantiseCase
{
    uint32_t index;
    StepGranularity mode;
    float plain;
    float quantised;
};

// Halves go away from zero. With a step of 10, 1125 is 112.5 steps and becomes 113, so 1130; with
// a step of 3, -4.5 is -1.5 steps and becomes -2, so -6, while -4.4 still ends on -3.
TEST(ValueSteps, QuantisesOntoTheGridOfTheMode)
{
    QuantiseCase const cases[] = {
        {kFreqLow, kStandard, 1234.5f, 1230.0f},
        {kFreqLow, kFine, 19995.0f, 20000.0f},
        {kFreqLow, kCoarse, 1125.0f, 1130.0f},
        {kMix, kFine, 5.55f, 5.6f},
        {kMix, kCoarse, 57.0f, 60.0f},
        {kMix, kCoarse, 5.4f, 5.0f},
        {kOutputGain, kStandard, 1.3f, 1.5f},
        {kOutputGain, kCoarse, -4.4f, -3.0f},
        {kOutputGain, kCoarse, -4.5f, -6.0f},
    };
    for (auto const& c : cases)
        EXPECT_EQ(quantiseParameterValue(c.index, c.mode, c.plain), c.quantised)
            << "parameter " << c.index << " mode " << static_cast<int>(c.mode) << " at " << c.plain;
}

// Values beyond the 32-bit range of the step count, infinities and NaN end on a bound in every mode.
TEST(ValueSteps, ValuesBeyondTheRangeEndOnItsBoundsInEveryMode)
{
    // NaN is expected on the lower bound, which is why the drive row gives -100. The upper bound
    // of 100 has to come out exactly for 1e10 as well as for infinity.
    QuantiseCase const cases[] = {
        {kDrive, kFine, 1e10f, 100.0f},     {kDrive, kFine, kInf, 100.0f},    {kDrive, kFine, -1e10f, -100.0f},
        {kDrive, kFine, kNaN, -100.0f},     {kFreqLow, kFine, -5.0f, 20.0f},  {kDrive, kFine, 99999999999.0f, 100.0f},
        {kTubeAmount, kFine, -kInf, 0.0f},
    };
    for (auto mode : kModes)
        for (auto const& c : cases)
        {
            float const got = quantiseParameterValue(c.index, mode, c.plain);
            EXPECT_EQ(got, c.quantised) << "parameter " << c.index << " mode " << static_cast<int>(mode) << " at "
                                        << c.plain;
            // A negative zero compares equal to 0, so the check above cannot see it. The row with
            // minus infinity ends on the bound 0, where the sign matters.
            EXPECT_FALSE(std::signbit(got) && got == 0.0f);
        }
}

// The second check feeds the snapped value back in: a value already on the grid must stay where it
// is, or repeated edits would drift. NaN can be compared with EXPECT_EQ here only because both
// functions turn it into a number.
TEST(ValueSteps, FineQuantisationIsTheParameterSnap)
{
    for (uint32_t i = 0; i < 48; ++i)
        for (float x : {-1e9f, -17.25f, -0.04f, 0.0f, 0.26f, 1.5f, 9.95f, 63.5f, 1234.5f, 19995.0f, kNaN})
        {
            float const snapped = snapParameterValue(i, x);
            EXPECT_EQ(quantiseParameterValue(i, kFine, x), snapped) << "parameter " << i << " at " << x;
            EXPECT_EQ(quantiseParameterValue(i, kFine, snapped), snapped) << "parameter " << i << " at " << x;
        }
}

// 1125 lies midway between 1000 and 1250 and is expected on 1250. That agrees with the coarse grid
// acting before the list: the grid gives 1130, which is 120 away from 1250 and 130 away from 1000.
TEST(ValueSteps, CoarseNormalisedValuesSnapToThirdOctaves)
{
    struct Case
    {
        float hertz;
        float snapped;
    };
    Case const cases[] = {
        {1234.0f, 1250.0f}, {45.0f, 40.0f}, {1125.0f, 1250.0f}, {19000.0f, 20000.0f}, {20.0f, 20.0f},
    };
    // The expected value goes through the same conversion as the input, so both sides can be
    // compared exactly although the scale is logarithmic.
    for (auto const& c : cases)
        EXPECT_EQ(quantiseNormalisedValue(kFreqLow, kCoarse, parameterToNormalised(kFreqLow, c.hertz)),
                  parameterToNormalised(kFreqLow, c.snapped))
            << c.hertz << " Hz";
    // Standard mode keeps the grid value; parameters without a list keep theirs in coarse mode.
    EXPECT_EQ(quantiseNormalisedValue(kFreqLow, kStandard, parameterToNormalised(kFreqLow, 1234.0f)),
              parameterToNormalised(kFreqLow, 1230.0f));
    // No snap list applies to the drive, so the coarse grid alone decides: 37 goes to 40.
    EXPECT_EQ(quantiseNormalisedValue(kDrive, kCoarse, parameterToNormalised(kDrive, 37.0f)),
              parameterToNormalised(kDrive, 40.0f));
    // A zero comes back positive.
    float const zero = quantiseNormalisedValue(kVuMode, kFine, -0.0f);
    EXPECT_EQ(zero, 0.0f);
    EXPECT_FALSE(std::signbit(zero));
}

// An unknown index must throw in every mode, the unnamed one included, instead of answering 0 as
// the plain conversions do.
TEST(ValueSteps, QuantisingANormalisedValueRefusesIndex48First)
{
    for (auto mode : kModes)
    {
        try
        {
            quantiseNormalisedValue(48, mode, 0.5f);
            ADD_FAILURE() << "no exception in mode " << static_cast<int>(mode);
        }
        catch (std::out_of_range const& e)
        {
            // The exact text is part of what is checked, so an exception of the same type with
            // another message fails too.
            EXPECT_STREQ(e.what(), "array::at");
        }
    }
}

// The step depends on the direction where two grids meet. Down from 1000 it is 1, since 999
// belongs to the finer grid, and a step of 10 would skip 991 to 999; up from 1000 it is 10. The
// output gain row expects a tenth, the fine step of that parameter, not its standard half.
TEST(ValueSteps, NudgeStepsNeverJumpOverAGridChange)
{
    struct Case
    {
        uint32_t index;
        bool up;
        float plain;
        StepFraction step;
    };
    Case const cases[] = {
        {kFreqLow, false, 1000.0f, {1, 1}},  {kFreqLow, true, 1000.0f, {10, 1}},
        {kFreqLow, false, 10000.0f, {10, 1}}, {kFreqLow, true, 20000.0f, {100, 1}},
        {kFreqLow, true, 999.0f, {1, 1}},    {kFreqLow, true, 9990.0f, {10, 1}},
        {kMix, false, 10.0f, {1, 10}},       {kMix, true, 9.9f, {1, 10}},
        {kMix, true, 10.0f, {1, 1}},         {kOutputGain, false, -24.0f, {1, 10}},
    };
    for (auto const& c : cases)
    {
        auto const got = parameterNudge(c.index, c.up, c.plain);
        EXPECT_EQ(got, c.step) << "parameter " << c.index << (c.up ? " up" : " down") << " from " << c.plain
                               << ": " << describe(got);
    }
}

// A descriptor with whole-unit steps, none of the step rules and the range -100 to 100.
QVLDspParameterDescriptor plainDescriptor()
{
    // The values are matched to the descriptor's fields by position, so reordering those fields
    // changes the meaning of this line.
    return QVLDspParameterDescriptor{kDrive, -100.0f, 100.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false,
                                     -1.0f, "syn", false, {false, false}};
}

// The rule text only labels failures; the descriptor itself decides which rule applies.
struct SyntheticCase
{
    char const* rule;
    QVLDspParameterDescriptor descriptor;
    StepGranularity mode;
    float plain;
    StepFraction step;
};

// Takes a plain function pointer, which a lambda converts to only while it captures nothing. Each
// call edits a new copy, so the descriptors below do not affect one another.
QVLDspParameterDescriptor with(void (*edit)(QVLDspParameterDescriptor&))
{
    auto d = plainDescriptor();
    edit(d);
    return d;
}

// Expected steps keep the unreduced form in which the rules produce them: a fine step of 1/10
// raised by the decade rule at 1234 is written 10/10.
TEST(ValueSteps, StepRulesOfSyntheticDescriptors)
{
    auto const decades = with([](auto& d) { d.logSteps = true; d.stepFine = {1, 10}; });
    auto const decadesFineCoarse = with([](auto& d) { d.logSteps = true; });
    auto const decadesButFine = with([](auto& d) { d.linearStepsOnly = true; });
    auto const decadesButFineTen = with([](auto& d) { d.linearStepsOnly = true; d.finerBelowTen = true; });
    // With both flags set the decade rule decides: the standard step at 5 stays 1, where
    // finerBelowTen alone would give a tenth.
    auto const decadesTen = with([](auto& d) { d.logSteps = true; d.finerBelowTen = true; });
    auto const belowTen = with([](auto& d) { d.finerBelowTen = true; d.stepCoarse = {10, 1}; });
    auto const belowOne = with([](auto& d) { d.logScale = true; d.stepFine = {1, 10}; });
    // This spare flag is expected to behave like logScale does in belowOne.
    auto const belowOneB = with([](auto& d) { d.spareFlags[1] = true; d.stepFine = {1, 10}; });
    auto const belowOneNotFiner = with([](auto& d) { d.logScale = true; });
    // The step equals one but is written 2/2, so the cases can tell a step handed through
    // untouched from a computed power, which appears as 1/1 at 1. The exponent is the rounded
    // base-two logarithm: 5 gives 2.32 and so 4, 6 gives 2.58 and so 8, 0.3 gives -1.74 and so
    // 1/4.
    auto const powers = with([](auto& d) { d.spareFlags[0] = true; d.stepNormal = {2, 2}; });
    // A step of 3/2 is not one, so the power rule must leave it alone.
    auto const powersNotWhole = with([](auto& d) { d.spareFlags[0] = true; d.stepNormal = {3, 2}; });
    // With both flags set the standard step at 5 stays 1, although the power rule alone would make
    // it 4.
    auto const belowOneAndPowers = with([](auto& d) { d.logScale = true; d.spareFlags[0] = true; d.stepFine = {1, 10}; });

    SyntheticCase const cases[] = {
        // Decades: a coarse step above |x| becomes a tenth unless finer than the fine step.
        {"decades", decades, kCoarse, 0.5f, {1, 10}},
        {"decades", decades, kCoarse, -0.5f, {1, 10}},
        {"decades", decadesFineCoarse, kCoarse, 0.5f, {1, 1}},
        {"decades", decades, kCoarse, 1234.0f, {10, 1}},
        {"decades", decades, kStandard, 12345.0f, {100, 1}},
        {"decades", decades, kFine, 1234.0f, {10, 10}},
        {"decades", decades, kStandard, -5000.0f, {1, 1}},
        {"decades", decadesTen, kStandard, 5.0f, {1, 1}},
        // Decades but fine: the fine grid keeps its step; tenths below ten only with finerBelowTen.
        {"decades but fine", decadesButFine, kFine, 5000.0f, {1, 1}},
        {"decades but fine", decadesButFine, kStandard, 5000.0f, {10, 1}},
        {"decades but fine", decadesButFine, kStandard, 5.0f, {1, 1}},
        {"decades but fine", decadesButFineTen, kFine, 5.0f, {1, 10}},
        {"decades but fine", decadesButFineTen, kStandard, -5.0f, {1, 10}},
        {"decades but fine", decadesButFineTen, kStandard, 50.0f, {1, 1}},
        // Finer below ten in every mode.
        {"below ten", belowTen, kCoarse, 5.0f, {10, 10}},
        {"below ten", belowTen, kCoarse, -9.5f, {10, 10}},
        {"below ten", belowTen, kCoarse, 10.0f, {10, 1}},
        {"below ten", belowTen, kFine, 5.0f, {1, 10}},
        // Finer below one: standard and coarse only, never finer than the fine step.
        {"below one", belowOne, kStandard, 0.5f, {1, 10}},
        {"below one", belowOne, kCoarse, -0.5f, {1, 10}},
        {"below one", belowOne, kStandard, 1.0f, {1, 1}},
        {"below one", belowOne, kFine, 0.5f, {1, 10}},
        {"below one", belowOneB, kStandard, 0.5f, {1, 10}},
        {"below one", belowOneNotFiner, kStandard, 0.5f, {1, 1}},
        {"below one", belowOneAndPowers, kStandard, 5.0f, {1, 1}},
        // Powers of two for a step of exactly one.
        {"powers", powers, kStandard, 5.0f, {4, 1}},
        {"powers", powers, kStandard, 6.0f, {8, 1}},
        {"powers", powers, kStandard, 1.0f, {1, 1}},
        {"powers", powers, kStandard, 0.3f, {1, 4}},
        {"powers", powers, kCoarse, 5.0f, {4, 1}},
        {"powers", powers, kFine, 5.0f, {1, 1}},
        {"powers", powers, kStandard, 0.0f, {2, 2}},
        {"powers", powers, kStandard, -4.0f, {2, 2}},
        {"powers", powers, kStandard, kNaN, {2, 2}},
        {"powers", powers, kStandard, kInf, {2, 2}},
        // The power is held within +-30, so the step still fits the 32-bit fraction.
        {"powers", powers, kStandard, 1e12f, {1 << 30, 1}},
        {"powers", powers, kStandard, 1e-12f, {1, 1 << 30}},
        {"powers", powersNotWhole, kStandard, 5.0f, {3, 2}},
    };
    for (auto const& c : cases)
    {
        // Created anew for each case, so the descriptor of one row is gone before the next row
        // installs its own.
        ScopedDefinitionTables tables;
        tables.descriptor(kDrive) = c.descriptor;
        auto const got = parameterStepFraction(kDrive, c.mode, c.plain);
        EXPECT_EQ(got, c.step) << c.rule << ", mode " << static_cast<int>(c.mode) << " at " << c.plain << ": "
                               << describe(got);
    }
}

// Ten millionths below 10 and millionths above: down from 10 the neighbour lies
// on the finer grid, but neither its step nor the walk back moves a float near
// 10, so the walk has to end on its own.
TEST(ValueSteps, ANudgeWhoseWalkBackCannotMoveEnds)
{
    ScopedDefinitionTables tables;
    // Floats just below 10 are about 0.00000095 apart, so taking 0.0000001 from 10 rounds straight
    // back to 10. That is the situation in which a loop waiting for the value to change would
    // never finish.
    tables.descriptor(kDrive) = with([](auto& d) { d.finerBelowTen = true; d.stepFine = {1, 1000000}; });
    // The nudge runs in a child process, so an endless walk costs only that process. A kill by the
    // alarm signal is not an exit with code 0 and fails the test, as does a wrong step through
    // exit code 1.
    EXPECT_EXIT(
        {
            alarm(10); // a walk that never ends is killed
            auto const step = parameterNudge(kDrive, false, 10.0f);
            std::exit(step == StepFraction{1, 10000000} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A divisor of 2 turns -100 to 100 into -50 to 50, so 80 ends on 50 and NaN on -50. Divisors of
// 0.5 and -1 leave the range as it is: 150 still ends on 100. The last two rows give the bounds in
// reverse order and expect the same clamping as for the ordered range.
TEST(ValueSteps, RangeDivisorNarrowsTheQuantisedRange)
{
    struct Case
    {
        float minValue;
        float maxValue;
        float divisor;
        float plain;
        float quantised;
    };
    Case const cases[] = {
        {-100.0f, 100.0f, 2.0f, 80.0f, 50.0f},  {-100.0f, 100.0f, 2.0f, -80.0f, -50.0f},
        {-100.0f, 100.0f, 2.0f, 25.4f, 25.0f},  {-100.0f, 100.0f, 2.0f, 1e10f, 50.0f},
        {-100.0f, 100.0f, 2.0f, kNaN, -50.0f},  {-100.0f, 100.0f, 0.5f, 150.0f, 100.0f},
        {0.0f, 100.0f, 4.0f, 60.0f, 25.0f},     {0.0f, 100.0f, -1.0f, 60.0f, 60.0f},
        {100.0f, -100.0f, -1.0f, 150.0f, 100.0f}, {100.0f, -100.0f, -1.0f, -7.4f, -7.0f},
    };
    for (auto const& c : cases)
    {
        ScopedDefinitionTables tables;
        auto& d = tables.descriptor(kDrive);
        // The whole record is assigned before the fields are edited, since the other order would
        // overwrite the edits. The reference keeps pointing at the installed slot, so the edits
        // reach the quantisation.
        d = plainDescriptor();
        d.minValue = c.minValue;
        d.maxValue = c.maxValue;
        d.rangeDivisor = c.divisor;
        for (auto mode : {kFine, kStandard})
            EXPECT_EQ(quantiseParameterValue(kDrive, mode, c.plain), c.quantised)
                << c.minValue << " to " << c.maxValue << " / " << c.divisor << " at " << c.plain;
    }
}

// Nested overrides behave like a stack: the inner one starts from the tables the outer one left,
// and its end brings the outer edits back. The product values return once the outer one ends.
TEST(ValueSteps, ScopedTablesReplaceAndRestoreRecordsAndDescriptors)
{
    // Read before any override exists, so it can serve as the reference for the restored table at
    // the end.
    float const productMax = parameterDescriptor(kDrive).maxValue;
    {
        ScopedDefinitionTables outer;
        outer.definition(kDrive).snapValues = {-50.0f, 0.0f, 50.0f};
        outer.definition(kDrive).tapFactor = 2.0f;
        outer.definition(kDrive).linkGroup = {1, 2, 3};
        outer.definition(kDrive).languageOffsets = {{"fr", {1.5f, -2.0f}}};
        outer.definition(kDrive).noValueAnimation = true;
        // Read through the global table rather than through the override object, which shows that
        // the edits are visible to ordinary readers.
        auto const copy = parameterDefinitions[kDrive];
        EXPECT_EQ(copy.tapFactor, 2.0f);
        EXPECT_EQ(copy.linkGroup, (WMKParameterDefinition::LinkGroup{1, 2, 3}));
        ASSERT_EQ(copy.languageOffsets.count("fr"), 1u);
        EXPECT_EQ(copy.languageOffsets.at("fr").y, -2.0f);
        EXPECT_TRUE(copy.noValueAnimation);
        // The snap list installed above takes effect: 30 is 20 away from 50 and 30 away from 0.
        EXPECT_EQ(quantiseNormalisedValue(kDrive, kCoarse, parameterToNormalised(kDrive, 30.0f)),
                  parameterToNormalised(kDrive, 50.0f));
        {
            ScopedDefinitionTables inner;
            // The outer edit shows up here, so a nested override does not start again from the
            // product tables.
            EXPECT_EQ(inner.definition(kDrive).tapFactor, 2.0f);
            inner.descriptor(kDrive).maxValue = 10.0f;
            EXPECT_EQ(quantiseParameterValue(kDrive, kFine, 30.0f), 10.0f);
        }
        // The lowered maximum of 10 is gone with the inner scope, so 30 is within the range again.
        EXPECT_EQ(quantiseParameterValue(kDrive, kFine, 30.0f), 30.0f);
        EXPECT_THROW(outer.definition(48), std::out_of_range);
    }
    EXPECT_EQ(parameterDefinitions[kDrive].tapFactor, 0.0f);
    EXPECT_FALSE(parameterDefinitions[kDrive].noValueAnimation);
    EXPECT_TRUE(parameterDefinitions[kDrive].snapValues.empty());
    EXPECT_EQ(parameterDescriptor(kDrive).maxValue, productMax);
    // Null pointers show that no override stays installed, which equal values alone would not
    // prove.
    EXPECT_EQ(DefinitionTableOverride::installedDefinitions(), nullptr);
    EXPECT_EQ(DefinitionTableOverride::installedDescriptors(), nullptr);
}

} // namespace

} // namespace value_steps_test
