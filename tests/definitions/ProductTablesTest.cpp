/*
 * Pins the product's constant tables to literal values and checks the links between them. Tables
 * that describe the same thing twice, such as the focus order and the parameter records, or the
 * language order and the menu, are compared in both directions or rebuilt from one another. Panel
 * rectangles are checked by their shared edges and the buttons by the bar that holds them. The
 * filter band tables are compared with the state of a default-made band, where an unset control id
 * must report itself invalid and throw when read. A deliberate change to a table therefore usually
 * needs a matching change here.
 */
#include "definitions/ProductTables.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "definitions/WMKParameterDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>

namespace product_tables_test {

namespace
{

// Works on its own copy, so the table passed in keeps its order. Comparing the result with range()
// shows that a list is a permutation, without gaps or repeats.
std::vector<int> sorted(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

// Both ends are included: range(4, 11) holds eight values. The last must not lie more than one
// below the first, or the size would be negative before its conversion to size_t.
std::vector<int> range(int first, int last)
{
    std::vector<int> values(static_cast<size_t>(last - first + 1));
    std::iota(values.begin(), values.end(), first);
    return values;
}

// Touching the edge counts as inside, so a button may fill its bar exactly.
bool inside(WMKButtonLayout const& b, WMKDisplayDefinition::Bounds const& r)
{
    return b.x >= r.x && b.y >= r.y && b.x + b.width <= r.x + r.width && b.y + b.height <= r.y + r.height;
}

} // namespace

TEST(ProductTables, IdentityAndAddresses)
{
    EXPECT_EQ(productCode, "VN3X");
    EXPECT_EQ(productName, "Varn");
    EXPECT_EQ(productVersion, "3.15.0");
    EXPECT_EQ(productNumber, "0047");
    EXPECT_EQ(defaultPresetUuid, "96c79f01-3e46-4cae-b5b6-cebc571b86d1");
    EXPECT_EQ(productPageAddress.rfind("https://", 0), 0u) << productPageAddress;
    // The manual's address ends in the first two parts of the version, and the translation pack's
    // path below contains the full version and the product number. A new version number therefore
    // touches several of these constants.
    EXPECT_EQ(manualAddress, productPageAddress + "/manual/3.15");
    EXPECT_EQ(textFontPath, ".assets/.textv.1");
    EXPECT_EQ(secondTextFontPath, ".assets/.text2v.1");
    EXPECT_EQ(translationPackPath, "v3.15.0/0047_i18n.gz");
    EXPECT_EQ(productAliases, (std::vector<std::string>{"varn-wow", "varn"}));
}

TEST(ProductTables, AlternateDisplayNamesShrinkToOneLetter)
{
    ASSERT_EQ(alternateDisplayNames.size(), 8u);
    EXPECT_EQ(alternateDisplayNames.front(), "Qvl Varn 3");
    EXPECT_EQ(alternateDisplayNames.back(), "V");
    // Compares each name with the one before it, hence the start at 1. Neighbours of equal length
    // are allowed; only a longer name after a shorter one fails.
    for (size_t i = 1; i < alternateDisplayNames.size(); ++i)
        EXPECT_LE(alternateDisplayNames[i].size(), alternateDisplayNames[i - 1].size()) << i;
}

TEST(ProductTables, ChannelCountByLayout)
{
    EXPECT_EQ(channelCountByLayout.size(), 26u);
    // Advances once per entry, whatever key was found, so a single gap makes every later key fail
    // as well. With 26 entries from -1 the last key is 24.
    int expectedKey = -1;
    for (auto const& [key, count] : channelCountByLayout)
        EXPECT_EQ(key, expectedKey++) << "layout indices run from -1 to 24 without gaps";

    // The layout number is not a channel count: layout 12 has 7 channels and layout 21 has 13.
    // Layout -1 maps to -1 instead of being refused.
    const std::pair<int, int> spots[] = {{-1, -1}, {0, 1}, {1, 2}, {3, 4}, {4, 4}, {7, 8}, {8, 10},
                                         {9, 6},   {12, 7}, {13, 9}, {15, 13}, {16, 8}, {21, 13}, {24, 16}};
    for (auto const& [layout, channels] : spots)
        EXPECT_EQ(checkedAt(channelCountByLayout, layout), channels) << layout;

    // 25 is the first key past the table. The lookup must throw and not insert or return a
    // default, and the message is matched exactly, including the two blanks after the colon.
    try
    {
        checkedAt(channelCountByLayout, 25);
        ADD_FAILURE() << "layout 25 was found";
    }
    catch (std::out_of_range const& e)
    {
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

TEST(ProductTables, MenuOffersAllLanguagesButRightToLeftAndPseudoOnes)
{
    EXPECT_EQ(sorted(languageOrder), range(0, 12));
    EXPECT_EQ(languageOrder.front(), 0);

    std::set<int> const offered(menuLanguages.begin(), menuLanguages.end());
    // A set drops repeats, so equal sizes show that the menu lists no language twice.
    EXPECT_EQ(offered.size(), menuLanguages.size());
    std::vector<int> omitted;
    for (int language : languageOrder)
        if (!offered.contains(language))
            omitted.push_back(language);
    // "ar", "he", "zxx" and "none"
    EXPECT_EQ(sorted(omitted), (std::vector<int>{7, 10, 11, 12}));

    // The menu keeps the order of the preference's list.
    std::vector<int> inPreferenceOrder;
    // Rebuilds the menu by filtering the full order. The comparison fails if the menu is ordered
    // differently, and also if it offers a language the full order lacks, since that one would
    // never be collected.
    for (int language : languageOrder)
        if (offered.contains(language))
            inPreferenceOrder.push_back(language);
    EXPECT_EQ(inPreferenceOrder, menuLanguages);
}

TEST(ProductTables, FocusOrderVisitsEveryParameterOnce)
{
    ASSERT_EQ(parameterFocusOrder.size(), 48u);
    EXPECT_EQ(sorted(parameterFocusOrder), range(0, 47));
    EXPECT_EQ(parameterFocusOrder[21], 0) << "Master On/Off";
    EXPECT_EQ(parameterFocusOrder[33], 46);
    EXPECT_EQ(parameterFocusOrder.front(), 1);
    EXPECT_EQ(parameterFocusOrder.back(), 47);
    for (int position = 0; position < 48; ++position)
    {
        // Follows the table from position to parameter and checks that the parameter's own record
        // names the same position.
        auto const parameter = static_cast<size_t>(parameterFocusOrder[static_cast<size_t>(position)]);
        EXPECT_EQ(parameterDefinitions[parameter].focusOrder, position) << "parameter " << parameter;
    }
}

TEST(ProductTables, PanelRegionsTileTheWindow)
{
    // Closed: main panel and sidebar, 466 wide; open: plus the advanced pane, 826.
    EXPECT_EQ(sidebarBounds.x, mainPanelBounds.x + mainPanelBounds.width);
    EXPECT_EQ(advancedPaneBounds.x, sidebarBounds.x + sidebarBounds.width);
    // These two edges make the pane 826 - 466 = 360 wide.
    EXPECT_EQ(advancedPaneBounds.x, 466);
    EXPECT_EQ(advancedPaneBounds.x + advancedPaneBounds.width, 826);
    EXPECT_EQ(sidebarBounds.height, 410);
    EXPECT_EQ(advancedPaneBounds.height, 410);

    EXPECT_EQ(sketchBounds.width, mainPanelBounds.width);
    EXPECT_EQ(sketchBounds.height, mainPanelBounds.height);
    // Panel, toolbar and lower toolbar are stacked without gaps and end at 410, the height of the
    // sidebar and the advanced pane. Making one of them taller means shrinking another.
    EXPECT_EQ(toolbarBounds.y, mainPanelBounds.y + mainPanelBounds.height);
    EXPECT_EQ(lowerToolbarBounds.y, toolbarBounds.y + toolbarBounds.height);
    EXPECT_EQ(lowerToolbarBounds.y + lowerToolbarBounds.height, 410);
    EXPECT_EQ(toolbarBounds.width, 404);
    EXPECT_EQ(lowerToolbarBounds.width, 404);

    // The footer continues the toolbar's row under the advanced pane: same top and height, but the
    // pane's left edge and width.
    EXPECT_EQ(advancedFooterBounds.x, advancedPaneBounds.x);
    EXPECT_EQ(advancedFooterBounds.y, toolbarBounds.y);
    EXPECT_EQ(advancedFooterBounds.width, advancedPaneBounds.width);
    EXPECT_EQ(advancedFooterBounds.height, toolbarBounds.height);
}

TEST(ProductTables, ButtonsSitInTheirBars)
{
    // Groups the ids by bar in the order the table is walked. The lists below are compared
    // unsorted, so that walk must yield ascending ids.
    std::map<int, std::vector<int>> idsByBar;
    for (auto const& [key, layout] : buttonLayouts)
    {
        EXPECT_EQ(layout.buttonId, key);
        idsByBar[layout.bar].push_back(key);
    }
    EXPECT_EQ(idsByBar[0], (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(idsByBar[1], range(4, 11));
    EXPECT_EQ(idsByBar[2], range(12, 19));
    // Subscripting the map above would add an empty entry for a missing bar, but the list
    // comparison would already have failed; this check rules out a fourth bar.
    EXPECT_EQ(idsByBar.size(), 3u);

    // The bar number is the index: 0 is the sidebar, 1 the toolbar and 2 the lower toolbar. A new
    // bar needs its region added here.
    WMKDisplayDefinition::Bounds const regionOfBar[] = {sidebarBounds, toolbarBounds, lowerToolbarBounds};
    for (auto const& [key, layout] : buttonLayouts)
        EXPECT_TRUE(inside(layout, regionOfBar[layout.bar])) << "button " << key;

    // Popup menus: task button 2 below itself, the toolbar buttons at their corner.
    auto const& task = checkedAt(buttonLayouts, 2);
    // The conversion to int drops any fraction, so these checks fix the whole-number position and
    // not the exact one.
    EXPECT_EQ(static_cast<int>(task.x), 408);
    EXPECT_EQ(static_cast<int>(task.y + task.height), 408);
    auto const& toolbar = checkedAt(buttonLayouts, 15);
    EXPECT_EQ(static_cast<int>(toolbar.x), 162);
    EXPECT_EQ(static_cast<int>(toolbar.y), 388);
    EXPECT_EQ(checkedAt(buttonLayouts, 3).size, 62);
    EXPECT_EQ(checkedAt(buttonLayouts, 2).size, 46);
}

TEST(ProductTables, HostMeterParameters)
{
    ASSERT_EQ(hostMeterParameters.size(), 1u);
    EXPECT_STREQ(hostMeterParameters[0].name, "Gain Reduction");
    EXPECT_EQ(hostMeterParameters[0].meterId, 2);
}

TEST(FilterBandTables, DefaultBandHasNoControls)
{
    // The same name, fixed frequency and unset vertical range are expected of the real bands in
    // the next test, so changing a default here affects those as well.
    QVLFilterBand const band;
    EXPECT_EQ(band.id, -1);
    EXPECT_EQ(band.name, "Band");
    for (auto const* id : {&band.frequencyId, &band.resonanceId, &band.lowSlopeId, &band.highSlopeId, &band.extraId})
        EXPECT_FALSE(id->isValid());
    EXPECT_EQ(band.fixedFrequency, 24000.0f);
    EXPECT_FALSE(band.verticalRange.isValid());
}

TEST(FilterBandTables, BandsOfBothDisplays)
{
    struct BandCase
    {
        const std::vector<QVLFilterBand>* table;
        size_t position;
        int id;
        std::optional<int> controls[5]; // frequency, resonance, low slope, high slope, extra
    };
    // The two displays are parallel: each emphasis id is the matching filter id plus 10, as with
    // 24 and 34. The first band of each has a low slope and the second a high slope, never both,
    // and no band sets the extra control. An empty optional means that the id must be unset.
    const BandCase cases[] = {
        {&filterBands, 0, 0, {24, 25, 26, std::nullopt, std::nullopt}},
        {&filterBands, 1, 1, {27, 28, std::nullopt, 29, std::nullopt}},
        {&emphasisBands, 0, 0, {34, 35, 36, std::nullopt, std::nullopt}},
        {&emphasisBands, 1, 1, {37, 38, std::nullopt, 39, std::nullopt}},
    };
    EXPECT_EQ(filterBands.size(), 2u);
    EXPECT_EQ(emphasisBands.size(), 2u);
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.table == &filterBands ? "filter" : "emphasis") << " band " << c.position);
        ASSERT_LT(c.position, c.table->size());
        auto const& band = (*c.table)[c.position];
        EXPECT_EQ(band.id, c.id);
        EXPECT_EQ(band.name, "Band");
        EXPECT_EQ(band.fixedFrequency, 24000.0f);
        EXPECT_FALSE(band.verticalRange.isValid());
        // The order must match that of the controls array in BandCase, because both are read with
        // the same index.
        QVLChecked<int> const* ids[] = {&band.frequencyId, &band.resonanceId, &band.lowSlopeId, &band.highSlopeId,
                                        &band.extraId};
        for (int kind = 0; kind < 5; ++kind)
        {
            // Checked before reading, because an unset id throws when read; that refusal is itself
            // tested in the other branch.
            EXPECT_EQ(ids[kind]->isValid(), c.controls[kind].has_value()) << "kind " << kind;
            if (c.controls[kind])
                EXPECT_EQ(ids[kind]->get(), *c.controls[kind]) << "kind " << kind;
            else
                EXPECT_THROW(ids[kind]->get(), std::runtime_error) << "kind " << kind;
        }
    }
}

TEST(FilterBandTables, SpectrumColourRamp)
{
    ASSERT_EQ(spectrumColourRamp.size(), 1u);
    // Three parallel lists of 16 entries, where one index gives one colour, so a stop has to be
    // added to or removed from all three. Hue starts at 420 and falls through 360 without
    // wrapping; a table reduced to below 360 would fail the exact comparison.
    auto const& [hue, saturation, lightness] = spectrumColourRamp[0];
    EXPECT_EQ(hue, (std::vector<float>{420.0f, 420.0f, 407.449f, 394.592f, 381.122f, 360.353f, 333.46f, 300.0f,
                                       266.54f, 240.31f, 225.0f, 210.0f, 194.69f, 185.08f, 178.94f, 180.0f}));
    EXPECT_EQ(saturation, (std::vector<float>{0.801f, 0.79f, 0.79f, 0.79f, 0.79f, 0.794f, 0.743f, 0.72f, 0.743f,
                                              0.79f, 0.79f, 0.79f, 0.79f, 0.765f, 0.904f, 1.0f}));
    EXPECT_EQ(lightness, (std::vector<float>{0.684f, 0.514f, 0.514f, 0.514f, 0.514f, 0.58f, 0.412f, 0.308f, 0.412f,
                                             0.514f, 0.514f, 0.514f, 0.514f, 0.516f, 0.51f, 0.5f}));
}

} // namespace product_tables_test
