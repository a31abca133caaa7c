// The parameter definitions and the DSP descriptors checked against each
// other: positions, focus order, ranges and grids, step counts, choice label
// and flag counts, dependency unions and the scale-label geometry; and the
// reader's refusal of an index past the table.

#include "definitions/ProductTables.h"
#include "definitions/QVLDspParameterDescriptor.h"
#include "definitions/WMKParameterDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace parameter_definitions_test {

namespace
{

// Flattens the per-value lists into one set. The value keys are dropped, a number marked under
// several values counts once, and an empty map gives an empty set, which then matches an empty
// list.
std::set<int32_t> unionOf(std::map<float, std::vector<int32_t>> const& byValue)
{
    std::set<int32_t> all;
    for (auto const& [value, list] : byValue)
        all.insert(list.begin(), list.end());
    return all;
}

// Drops order and repeats so that lists compare by content alone. Comparing its size with that of
// the source list shows whether the list held a duplicate.
std::set<int32_t> asSet(std::vector<int32_t> const& list)
{
    return {list.begin(), list.end()};
}

TEST(ParameterDefinitions, RecordsAreConsistentWithTheirPositionsAndWithEachOther)
{
    ASSERT_EQ(parameterDefinitions.size(), 48u);
    ASSERT_EQ(parameterFocusOrder.size(), 48u);

    // One counter per focus position. The final comparison with 48 ones proves the positions are a
    // permutation: a position used twice would leave a 2 there and a 0 elsewhere.
    std::vector<int> seenFocus(48, 0);
    for (std::size_t i = 0; i < 48; ++i)
    {
        SCOPED_TRACE("parameter " + std::to_string(i));
        auto const& d = parameterDefinitions[i];

        EXPECT_EQ(d.index, static_cast<int32_t>(i));
        // These two checks must stop the test, because the value becomes a vector index just below
        // and a negative one would turn into a huge unsigned number.
        ASSERT_GE(d.focusOrder, 0);
        ASSERT_LT(d.focusOrder, 48);
        ++seenFocus[static_cast<std::size_t>(d.focusOrder)];
        // The order table and the focusOrder field are inverses of each other, so moving a control
        // means changing both.
        EXPECT_EQ(parameterFocusOrder[static_cast<std::size_t>(d.focusOrder)], d.index);

        // The value grid counts `steps` values from min to max.
        auto const fine = static_cast<double>(d.stepFine.numerator) / d.stepFine.denominator;
        // Both ends count, hence the added one: a range of -18 to 18 in tenths gives 36 / 0.1 + 1
        // = 361. Rounding absorbs the error of a step such as 1/10, which has no exact binary
        // form.
        EXPECT_DOUBLE_EQ(d.steps, std::round((d.maxValue - d.minValue) / fine) + 1.0);
        EXPECT_GE(d.defaultValue, d.minValue);
        EXPECT_LE(d.defaultValue, d.maxValue);

        // No record of this product links, offsets or skips the value animation.
        EXPECT_EQ(d.linkGroup, (WMKParameterDefinition::LinkGroup{0, 0, 0}));
        EXPECT_TRUE(d.languageOffsets.empty());
        EXPECT_FALSE(d.noValueAnimation);

        ASSERT_EQ(d.valueTextStyles.size(), 1u);
        EXPECT_EQ(d.valueTextStyles[0].textMap, (std::map<std::string, int32_t>{{"", 0}}));

        // Frequencies alone are logarithmic and carry snap values.
        bool const frequency = d.valueStyle == ValueStyle::hertz;
        EXPECT_EQ(d.scaleKind, frequency ? 1 : 0);
        EXPECT_EQ(d.snapValues.size(), frequency ? 31u : 0u);

        // The number of short labels decides which rules apply. Without any, the record must carry
        // no choice data at all, and the rest of the loop body is skipped.
        auto const labels = d.shortLabels.size();
        if (labels == 0)
        {
            EXPECT_TRUE(d.longLabels.empty());
            EXPECT_TRUE(d.hiddenChoices.empty());
            EXPECT_TRUE(d.choiceAreas.empty());
            EXPECT_NE(d.valueStyle, ValueStyle::choice);
            continue;
        }
        EXPECT_TRUE(d.valueStyle == ValueStyle::choice || d.valueStyle == ValueStyle::onOff);
        // Each grid value has exactly one label, so adding a choice also means raising the range
        // and the step count.
        EXPECT_EQ(static_cast<float>(labels), d.steps);
        EXPECT_EQ(d.choiceAreas.size(), labels);

        // Offered choices come first and each has a long label; hidden ones have none.
        std::size_t offered = labels;
        // An empty flag list means that every choice is offered, so the count stays at the number
        // of labels.
        if (!d.hiddenChoices.empty())
        {
            ASSERT_EQ(d.hiddenChoices.size(), labels);
            // The first raised flag marks the end of the offered choices. If none is raised, find
            // returns the end, the count equals the number of labels and the loop below does not
            // run.
            offered = static_cast<std::size_t>(std::find(d.hiddenChoices.begin(), d.hiddenChoices.end(), true) -
                                               d.hiddenChoices.begin());
            // From the first hidden choice on, all must be hidden, so an offered choice cannot
            // follow a reserved one. Reserved labels count from one: with 9 offered, choice 12 is
            // "Reserved 4" (12 - 9 + 1).
            for (std::size_t c = offered; c < labels; ++c)
            {
                EXPECT_TRUE(d.hiddenChoices[c]);
                EXPECT_EQ(std::string(d.shortLabels[c]), "Reserved " + std::to_string(c - offered + 1));
            }
        }
        EXPECT_EQ(d.longLabels.size(), offered);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: each long label begins with the parameter's name, a colon and a blank.
        for (std::size_t c = 0; c < offered; ++c)
            EXPECT_EQ(std::string(d.longLabels[c]).rfind(std::string(d.name) + ": ", 0), 0u) << d.longLabels[c];
    }
    EXPECT_EQ(seenFocus, std::vector<int>(48, 1));

    // Hidden choices exist only on the two mode menus: Tube Mode offers 9, Tape Mode 10.
    auto offered = [](std::size_t i) {
        auto const& flags = parameterDefinitions[i].hiddenChoices;
        // Counts lowered flags, so a record with an empty flag list would give 0 here although the
        // loop above treats all its choices as offered.
        return std::count(flags.begin(), flags.end(), false);
    };
    EXPECT_EQ(offered(3), 9);
    EXPECT_EQ(offered(8), 10);
}

TEST(ParameterDefinitions, DescriptorsAgreeWithTheDefinitions)
{
    for (std::size_t i = 0; i < 48; ++i)
    {
        SCOPED_TRACE("parameter " + std::to_string(i));
        auto const& d = parameterDefinitions[i];
        auto const& q = dspParameterDescriptors[i];

        EXPECT_EQ(q.index, i);
        EXPECT_EQ(q.minValue, d.minValue);
        EXPECT_EQ(q.maxValue, d.maxValue);
        EXPECT_EQ(q.defaultValue, d.defaultValue);
        // Compares numerator and denominator separately, so 1/10 and 2/20 would count as
        // different. Widening to 64 bits lets the two fraction types be compared directly.
        auto const same = [](QVLDspParameterDescriptor::Fraction a, WMKParameterDefinition::Fraction b) {
            return static_cast<int64_t>(a.numerator) == b.numerator &&
                   static_cast<int64_t>(a.denominator) == b.denominator;
        };
        EXPECT_TRUE(same(q.stepFine, d.stepFine));
        EXPECT_TRUE(same(q.stepCoarse, d.stepCoarse));
        EXPECT_TRUE(same(q.stepNormal, d.stepNormal));
        ASSERT_FALSE(d.dspIds.empty());
        EXPECT_STREQ(q.shortId, d.dspIds[0]);
        EXPECT_EQ(q.logSteps, d.scaleKind == 1);
        EXPECT_EQ(q.logScale, d.scaleKind == 1);
        EXPECT_EQ(q.finerBelowTen, d.auxFlag); // only "Master Mix" has both
        EXPECT_FALSE(q.linearStepsOnly);
        EXPECT_EQ(q.rangeDivisor, -1.0f);
    }
}

TEST(ParameterDefinitions, DependantsAreTheUnionOfWhatEachValueMarks)
{
    for (std::size_t i = 0; i < 48; ++i)
    {
        SCOPED_TRACE("parameter " + std::to_string(i));
        auto const& d = parameterDefinitions[i];
        EXPECT_EQ(asSet(d.dependants), unionOf(d.inactiveWhen));
        // The set comparison above hides repeats; equal sizes show that the list names each
        // dependant once.
        EXPECT_EQ(d.dependants.size(), asSet(d.dependants).size());
        EXPECT_EQ(asSet(d.dependentElements), unionOf(d.elementsInactiveWhen));
        EXPECT_FALSE(asSet(d.dependants).contains(d.index));
        for (auto const& [value, marks] : d.inactiveWhen)
        {
            EXPECT_GE(value, d.minValue);
            EXPECT_LE(value, d.maxValue);
        }
        // Only the level sources of a stage switch decide together (with "Master On/Off" overriding).
        if (d.followsInactivity == 1)
            EXPECT_EQ(d.followExceptions, std::vector<int32_t>{0});
        else
            EXPECT_TRUE(d.followExceptions.empty());
    }
    // 47 distinct dependants, with the parameter itself ruled out in the loop, match the 48
    // parameters less one.
    EXPECT_EQ(asSet(parameterDefinitions[0].dependants).size(), 47u);
}

TEST(ParameterDefinitions, ScaleLabelSpansSitOverTheirValuesOnTheTrack)
{
    int slidersWithLabels = 0;
    for (std::size_t i = 0; i < 48; ++i)
    {
        auto const& d = parameterDefinitions[i];
        if (d.scaleLabels.empty())
            continue;
        // Counted so that the test cannot pass merely because the label lists are empty.
        ++slidersWithLabels;
        EXPECT_EQ(d.controlKind, ControlKind::slider) << i;
        for (auto const& label : d.scaleLabels)
        {
            SCOPED_TRACE("parameter " + std::to_string(i) + " label " + std::to_string(label.value));
            // The position is linear in the value. On a vertical track it is inverted, putting the
            // maximum at the smallest y: with origin 100 and height 200, a value at three quarters
            // is centred at 100 + 0.25 * 200 = 150, and its span runs from 142 to 158.
            double const t = (static_cast<double>(label.value) - d.minValue) / (d.maxValue - d.minValue);
            double const centre = d.horizontal ? d.trackOrigin.x + t * d.trackSize.width
                                               : d.trackOrigin.y + (1.0 - t) * d.trackSize.height;
            EXPECT_FLOAT_EQ(label.start, static_cast<float>(centre - 8.0));
            EXPECT_FLOAT_EQ(label.end, static_cast<float>(centre + 8.0));
        }
    }
    EXPECT_EQ(slidersWithLabels, 15);
}

TEST(ParameterDefinitions, ReaderRefusesAnIndexPastTheTable)
{
    // The first index past the end, one far past it, and the largest size_t, which is what a
    // converted -1 becomes.
    for (std::size_t index : {std::size_t{48}, std::size_t{1000}, static_cast<std::size_t>(-1)})
    {
        // Caught by hand because the message is compared too, which EXPECT_THROW does not do.
        try
        {
            (void) parameterDefinitions.at(index);
            ADD_FAILURE() << "at(" << index << ") did not throw";
        }
        catch (std::out_of_range const& e)
        {
            EXPECT_STREQ(e.what(), "array::at");
        }
        // The subscript operator must check its index as well, unlike that of a plain std::array.
        EXPECT_THROW((void) parameterDefinitions[index], std::out_of_range);
    }
    EXPECT_EQ(parameterDefinitions.at(47).index, 47);
}

} // namespace

} // namespace parameter_definitions_test
