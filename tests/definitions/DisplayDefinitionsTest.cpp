/*
 * Checks the table of display elements against values written out by hand, so a change to the
 * table has to be repeated here. kElements holds the expected names, bounds, flags and parameter
 * links, and the record and link tests walk through it. The other tests carry their own
 * expectations for parameter lists, page geometry, colours and copying. Look-ups by key go through
 * checkedAt, which throws for a missing key.
 */
#include "dsp/core/QVLCheckedLookup.h"
#include "definitions/WMKDisplayDefinition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace display_definitions_test {

namespace
{

// Passes only if the look-up throws std::out_of_range with the expected text; an exception of
// another type escapes and fails the calling test.
void expectMissingKey(int key)
{
    try
    {
        checkedAt(displayDefinitions, key);
        ADD_FAILURE() << "no exception for element " << key;
    }
    catch (std::out_of_range const& e)
    {
        // The text has two blanks after the colon, and the comparison is exact.
        EXPECT_STREQ(e.what(), "map::at:  key not found") << key;
    }
}

// linkedParameter is empty for elements that must not have a parameter, whereas focusParameter is
// expected to be valid in every row.
struct ElementCase
{
    int index;
    const char* displayName;
    const char* identifier;
    const char* sectionName;
    std::optional<int> linkedParameter;
    WMKDisplayDefinition::Bounds bounds;
    bool metering;
    bool advancedPane;
    int slideKind;
    int page;
    int focusParameter;
};

// One row per element as the panel and the advanced pane place them.
const ElementCase kElements[] = {
    {0, "Input Meter", "InputMeter", "", 1, {0, 0, 63, 266}, true, false, 0, -1, 1},
    {1, "Output Meter", "OutputMeter", "", 11, {341, 0, 63, 266}, true, false, 0, -1, 11},
    {2, "Opto Gain Reduction", "OptoGainReduction", "", 13, {90, 266, 224, 42}, true, false, 0, -1, 13},
    {3, "Varfont Sketch", "VarfontSketch", "", std::nullopt, {0, 0, 404, 358}, false, false, 0, -1, 20},
    {4, "Sidebar", "Sidebar", "", std::nullopt, {405, 62, 60, 50}, true, false, 1, -1, 0},
    {5, "Filter Trim Line", "FilterTrimLine", "", std::nullopt, {466, 62, 360, 256}, false, true, 4, 0, 23},
    {6, "Ladder Filter", "LadderFilter", "section-LadderFilter", std::nullopt, {466, 62, 318, 256}, true, true, 4, 0,
     23},
    {7, "Filter Trim Sketch", "FilterTrimSketch", "", 31, {784, 34, 42, 284}, false, true, 4, 0, 31},
    {8, "Calibration Meter", "CalibrationMeter", "", 32, {466, 318, 260, 40}, true, true, 4, 0, 32},
    {9, "Emphasis Trim Line", "EmphasisTrimLine", "", std::nullopt, {830, 62, 360, 256}, false, true, 4, 1, 33},
    {10, "Emphasis Filter", "EmphasisFilter", "section-EmphasisFilter", std::nullopt, {830, 62, 318, 256}, true, true,
     4, 1, 33},
    {11, "Emphasis Trim Sketch", "EmphasisTrimSketch", "", 41, {1148, 34, 42, 284}, false, true, 4, 1, 41},
};

// Takes the text by value because std::erase changes the string in place.
std::string withoutBlanks(std::string text)
{
    std::erase(text, ' ');
    return text;
}

} // namespace

TEST(DisplayDefinitions, LookupByElementIndex)
{
    EXPECT_EQ(displayDefinitions.size(), 12u);
    // Also catches a record filed under a key other than its own index.
    for (int key = 0; key < 12; ++key)
        EXPECT_EQ(checkedAt(displayDefinitions, key).index, key);
    // The nearest keys outside both ends of the range 0 to 11.
    expectMissingKey(12);
    expectMissingKey(-1);
}

TEST(DisplayDefinitions, RecordsMatchThePanelLayout)
{
    for (auto const& c : kElements)
    {
        SCOPED_TRACE(c.index);
        auto const& d = checkedAt(displayDefinitions, c.index);
        EXPECT_STREQ(d.displayName, c.displayName);
        EXPECT_STREQ(d.identifier, c.identifier);
        // Ties the two names together: "Opto Gain Reduction" has to go with "OptoGainReduction".
        EXPECT_EQ(std::string(d.identifier), withoutBlanks(d.displayName));
        EXPECT_STREQ(d.sectionName, c.sectionName);
        EXPECT_EQ(d.bounds.x, c.bounds.x);
        EXPECT_EQ(d.bounds.y, c.bounds.y);
        EXPECT_EQ(d.bounds.width, c.bounds.width);
        EXPECT_EQ(d.bounds.height, c.bounds.height);
        EXPECT_EQ(d.metering, c.metering);
        EXPECT_EQ(d.advancedPane, c.advancedPane);
        EXPECT_EQ(d.slideKind, c.slideKind);
        EXPECT_EQ(d.page, c.page);
        // ASSERT leaves the test before get() can run on an invalid value; the rows after it then
        // go unchecked.
        ASSERT_TRUE(d.focusParameter.isValid());
        EXPECT_EQ(d.focusParameter.get(), c.focusParameter);
        EXPECT_TRUE(d.namedIndexLists.empty());
        // Element 3 is left out because it carries the title outlines, which the copy test
        // compares.
        if (c.index != 3)
        {
            EXPECT_TRUE(d.text.empty());
        }
    }
}

TEST(DisplayDefinitions, OnlyMetersAndTrimSketchesAreLinkedToAParameter)
{
    // The rows with a link are 0, 1, 2, 7, 8 and 11; the other six must refuse to hand out a
    // parameter.
    for (auto const& c : kElements)
    {
        SCOPED_TRACE(c.index);
        auto const& d = checkedAt(displayDefinitions, c.index);
        EXPECT_EQ(d.hasParameter(), c.linkedParameter.has_value());
        if (c.linkedParameter)
        {
            EXPECT_EQ(d.parameterIndex.get(), *c.linkedParameter);
        }
        else
        {
            try
            {
                // Has to throw; getting past this call is the failure.
                d.parameterIndex.get();
                ADD_FAILURE() << "an unlinked element's parameter was readable";
            }
            catch (std::runtime_error const& e)
            {
                EXPECT_STREQ(e.what(), "QVLChecked: value not valid");
            }
        }
    }
}

TEST(DisplayDefinitions, ResponseDisplaysDriveTheirBandParameters)
{
    for (auto const& d : displayDefinitions)
    {
        // The order counts, since vectors compare element by element: 26 must come before 24. The
        // list for element 10 is this one with 10 added to each entry.
        if (d.first == 6)
            EXPECT_EQ(d.second.parameters, (std::vector<int>{26, 24, 25, 27, 28, 29, 30}));
        else if (d.first == 10)
            EXPECT_EQ(d.second.parameters, (std::vector<int>{36, 34, 35, 37, 38, 39, 40}));
        else
            EXPECT_TRUE(d.second.parameters.empty()) << d.first;
    }
}

TEST(DisplayDefinitions, EmphasisPageMirrorsTheFilterPageOutsideTheOpenWindow)
{
    constexpr float kOpenWindowWidth = 826;
    // Pairs 5, 6 and 7 with 9, 10 and 11; element 8 has no partner on the other page.
    for (int filter = 5; filter <= 7; ++filter)
    {
        auto const& f = checkedAt(displayDefinitions, filter);
        auto const& e = checkedAt(displayDefinitions, filter + 4);
        SCOPED_TRACE(filter);
        // The shift turns 466 into 830 and 784 into 1148.
        EXPECT_EQ(e.bounds.x, f.bounds.x + 364);
        EXPECT_EQ(e.bounds.y, f.bounds.y);
        EXPECT_EQ(e.bounds.width, f.bounds.width);
        EXPECT_EQ(e.bounds.height, f.bounds.height);
        // The emphasis page must start beyond the window's edge, while the filter page may end
        // right on it: 466 + 360 and 784 + 42 both give 826.
        EXPECT_GT(e.bounds.x, kOpenWindowWidth);
        EXPECT_LE(f.bounds.x + f.bounds.width, kOpenWindowWidth);
        EXPECT_EQ(f.page, 0);
        EXPECT_EQ(e.page, 1);
    }
}

TEST(DisplayDefinitions, ColoursAreEightBitChannelsOverTwoFiftyFive)
{
    struct ColourCase
    {
        int index;
        int normal[3];
        int dark[3];
    };
    // Element 3 is the only one whose dark colour differs from its normal one.
    const ColourCase cases[] = {
        {0, {195, 34, 102}, {195, 34, 102}},   {1, {195, 34, 102}, {195, 34, 102}},
        {2, {128, 64, 191}, {128, 64, 191}},   {3, {228, 130, 103}, {116, 74, 62}},
        {4, {255, 255, 255}, {255, 255, 255}}, {5, {172, 57, 106}, {172, 57, 106}},
        {6, {172, 57, 106}, {172, 57, 106}},   {7, {172, 57, 106}, {172, 57, 106}},
        {8, {64, 191, 191}, {64, 191, 191}},   {9, {92, 104, 214}, {92, 104, 214}},
        {10, {92, 104, 214}, {92, 104, 214}},  {11, {92, 104, 214}, {92, 104, 214}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.index);
        auto const& d = checkedAt(displayDefinitions, c.index);
        float const normal[] = {d.colour.red, d.colour.green, d.colour.blue};
        float const dark[] = {d.darkColour.red, d.darkColour.green, d.darkColour.blue};
        for (int ch = 0; ch < 3; ++ch)
        {
            // Compared without tolerance, so the table must hold the single-precision quotient
            // itself; a rounded 0.8941 for 228 / 255 would fail.
            EXPECT_EQ(normal[ch], static_cast<float>(c.normal[ch]) / 255.0f) << ch;
            EXPECT_EQ(dark[ch], static_cast<float>(c.dark[ch]) / 255.0f) << ch;
        }
    }

    // The title's colours as its renderer reads them.
    auto const& title = checkedAt(displayDefinitions, 3);
    // These expectations are rounded to four decimals, hence the tolerance: 228 / 255 is 0.89412.
    EXPECT_NEAR(title.colour.red, 0.8941f, 1e-4f);
    EXPECT_NEAR(title.colour.green, 0.5098f, 1e-4f);
    EXPECT_NEAR(title.colour.blue, 0.4039f, 1e-4f);
    EXPECT_NEAR(title.darkColour.red, 0.4549f, 1e-4f);
    EXPECT_NEAR(title.darkColour.green, 0.2902f, 1e-4f);
    EXPECT_NEAR(title.darkColour.blue, 0.2431f, 1e-4f);
}

TEST(DisplayDefinitions, CopyIsDeepAndSharesOnlyTheStaticTexts)
{
    auto const& original = checkedAt(displayDefinitions, 6);
    WMKDisplayDefinition copy = original;
    // On C strings EXPECT_EQ compares addresses, so the same characters stored elsewhere would
    // fail.
    EXPECT_EQ(copy.displayName, original.displayName) << "static texts are copied as pointers";
    EXPECT_EQ(copy.parameters, original.parameters);

    // Changes the containers and the text in the copy. If the parameters were shared, the original
    // would now show eight of them instead of seven.
    copy.parameters.push_back(99);
    copy.namedIndexLists["extra"] = {1};
    copy.text = "changed";
    EXPECT_EQ(original.parameters.size(), 7u);
    EXPECT_TRUE(original.namedIndexLists.empty());
    EXPECT_TRUE(original.text.empty());

    auto const& title = checkedAt(displayDefinitions, 3);
    WMKDisplayDefinition titleCopy = title;
    EXPECT_EQ(titleCopy.text, title.text);
    // Equal contents at different addresses show that the copied text has a buffer of its own.
    EXPECT_NE(titleCopy.text.data(), title.text.data());
    EXPECT_EQ(title.text, titleOutlinesJson);
}

} // namespace display_definitions_test
