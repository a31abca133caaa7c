// The tape-mode stages and their hiss and hum models, checked against an
// independent transcription of the machine and model tables: the scalars, the
// filter lists (types given as numbers here, by name in the models), which
// response, transfer curve, model and width shape each mode uses, the
// wow-only mode and the bounds check of the stage lookup.

#include "product/tables/ChainTables.h"
#include "definitions/QVLCheckedIndexLookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tape_mode_tables_test {

namespace
{

/** A filter section as (frequency, gain dB, q, type number). */
struct Section
{
    // Gain sections carry 0 here and in q; the comparison is exact for them too.
    double frequency;
    double gainDb;
    double q;
    QVLFilterType type;
};

// The expected values of one hiss and hum model, in the order in which the rows below list them;
// expectModel names the field each one is compared with.
struct ModelRow
{
    double noiseLevelDb;
    double mainsHz;
    // Compared entry by entry with noiseCoefficients; entries 0 and 2 are zero in all ten rows.
    double coefficients[4];
    double highPassHz;
    int highPassOrder;
    // When false, the model must hold no high-pass at all, and the frequency and order above are
    // not compared. Only model 9 is such a row.
    bool highPassOn;
    // Belongs to noiseFiltersA, and the list after it to noiseFiltersB. The order of the sections
    // within a list counts.
    std::vector<Section> first;
    std::vector<Section> second;
    double outputLevelDb;
    // Pairs of harmonic number and level in dB. Numbers may be missing, so an entry's position is
    // not its harmonic: the tenth entry of model 1 is harmonic 11.
    std::vector<std::pair<int, double>> harmonics;
};

// Written out as numbers rather than taken from the product's names, so that renumbering a filter
// type there shows up as a failure here.
constexpr QVLFilterType lowShelf = 4, highShelf = 5, peaking = 6, bandPass = 7, allPass = 8, gain = 9;

// Shared by rows 4 and 6 of the models, which differ in their other values.
const std::vector<std::pair<int, double>> feHarmonics = {
    {1, -71.74}, {2, -71.0},  {3, -77.69},  {4, -76.74},  {5, -71.68},  {6, -81.71},  {7, -84.83},
    {8, -82.67}, {9, -84.78}, {10, -81.72}, {11, -84.17}, {13, -86.72}, {16, -86.15}, {19, -88.69}};

// Indexed by model number, not by tape mode; the first column of the machine rows makes the link.
// Mode 0, for example, uses model 8 and mode 7 uses model 0.
const ModelRow models[10] = {
    {3, 60, {0, 0.000610667137, 0, 2.30065491e-06}, 9, 2, true,
     {{1500, -28, 1, highShelf}, {120, 0, 0.5, bandPass}}, {{1500, -24, 0.5, lowShelf}}, 7.5,
     {{1, -86.75}, {2, -85.19}, {3, -99.09}, {4, -97.3}, {5, -97.41}, {6, -106.84}, {7, -99.66}, {8, -101.63},
      {9, -101.97}, {10, -110.7}, {11, -104.1}, {12, -109.11}, {13, -107.34}, {14, -111.51}, {15, -104.58}}},
    {-1.5, 60, {0, 0.000867884565, 0, 1.87642235e-05}, 9, 2, true,
     {{1500, -28, 1, highShelf}, {120, 0, 0.5, bandPass}}, {{1500, -24, 0.5, lowShelf}}, 7.5,
     {{1, -88.84}, {2, -81.89}, {3, -87.4}, {4, -92.11}, {5, -95.28}, {6, -104.45}, {7, -96.83}, {8, -98.05},
      {9, -98.05}, {11, -99.58}, {12, -107.87}, {13, -102.9}, {15, -101.31}}},
    {-3, 60, {0, 0.000945436905, 0, 7.64008136e-05}, 9, 2, true,
     {{1500, -28, 1, highShelf}, {120, 0, 0.5, bandPass}}, {{2000, -20, 0.5, lowShelf}}, 6,
     {{1, -84.14}, {2, -85.19}, {3, -92.0}, {4, -95.76}, {5, -94.6}, {6, -108.01}, {7, -100.51}, {8, -100.93},
      {9, -99.96}, {10, -110.29}, {11, -101.66}, {12, -108.6}, {13, -105.65}, {14, -109.72}, {15, -103.93}}},
    {-30, 59.8, {0, 0.0600927611, 0, -0.00444037546}, 80, 1, true,
     {{60, 0, 0.707, bandPass}, {2000, -20, 0.5, highShelf}}, {{800, -20, 0.5, lowShelf}}, 15,
     {{1, -62.12}, {2, -38.73}, {4, -49.47}, {5, -35.7}, {6, -55.3}, {9, -59.09}, {12, -58.91}, {15, -62.06}}},
    {-6, 50, {0, 0.00350099388, 0, 4.48581818e-05}, 7.5, 2, true,
     {{60, 0, 0.4, bandPass}, {1000, -9, 0.5, highShelf}}, {{1800, -18, 0.5, lowShelf}}, 6, feHarmonics},
    {-2, 60, {0, 0.00213261192, 0, 0.000116675474}, 17, 2, true,
     {{60, 0, 0.4, bandPass}, {1000, -12, 0.5, highShelf}}, {{1800, -18, 0.5, lowShelf}}, 6,
     {{1, -65.36}, {2, -83.29}, {3, -75.57}, {4, -90.78}, {5, -83.39}, {6, -93.45}, {7, -93.16}, {8, -91.43},
      {9, -92.25}, {10, -96.64}, {11, -94.82}, {13, -98.04}, {14, -96.18}, {15, -98.75}}},
    {-6.2, 50, {0, 0.00350327897, 0, 4.32044166e-05}, 7.5, 2, true,
     {{70, 0, 0.25, bandPass}, {1000, -9, 0.5, highShelf}}, {{2500, -32, 0.35, lowShelf}}, 15, feHarmonics},
    {-2.4, 60, {0, 0.0027837319, 0, 0.000128880577}, 17, 2, true,
     {{70, 0, 0.25, bandPass}, {1000, -12, 0.5, highShelf}}, {{2500, -32, 0.35, lowShelf}}, 15,
     {{1, -65.37}, {2, -82.47}, {3, -75.11}, {4, -91.21}, {5, -83.76}, {6, -93.77}, {7, -93.12}, {8, -93.5},
      {9, -93.58}, {10, -97.34}, {11, -97.59}, {12, -97.49}, {13, -99.09}, {14, -99.32}, {15, -98.89}}},
    {-3.6, 60, {0, 0.00105172551, 0, 4.15626179e-05}, 12, 1, true,
     {{80, 0, 1, bandPass}, {1000, -20, 0.5, highShelf}}, {{1000, -20, 0.5, lowShelf}}, 10,
     {{1, -75.15}, {2, -98.69}, {3, -94.37}, {5, -99.43}, {6, -108.01}, {7, -109.0}, {9, -107.65}, {10, -111.53},
      {11, -111.35}}},
    {-0.9, 60, {0, 0.00070621479, 0, 0.00012432839}, 0, 0, false,
     {{30, 0, 0.8, bandPass}, {1000, -20, 0.5, highShelf}}, {{2000, 40, 0.5, highShelf}}, -13,
     {{1, -76.74}, {2, -93.42}, {3, -93.12}, {5, -97.98}, {7, -104.12}, {9, -103.6}, {11, -105.31}, {13, -98.81}}},
};

// The expected values of one tape mode. The test eachModeHoldsItsMachineValuesAndModel pairs each
// short name with the stage field it stands against.
struct MachineRow
{
    // Index into the models above, not the mode's own number.
    int model;
    double low, high;
    // Compared with levelDynamicsDepth, levelDynamicsBase and levelDynamicsSpan; they differ from
    // zero only in modes 4 to 6.
    double d1, d2, d3;
    double e1, e2;
    double f, g;
    // Set only in modes 7 to 9. The comparison is between optionals, so an empty entry demands an
    // empty field, and a stored 0.0 would fail.
    std::optional<double> h, i;
    // Counts from 1, while tapeTransferCurves counts from 0: a 5 here means the curve at index 4.
    int shaping; // T1..T5
    // Compared with machineFilters in order; empty in modes 7 to 9, where the stage must hold no
    // machine filters.
    std::vector<Section> sections;
};

// Indexed by tape mode 0 to 9. Mode 10 has no row here; wowOnlyModeIsTheDefaultStage checks it.
// The entries are positional, so a new field in MachineRow must go in at the same place in each
// row.
const MachineRow machines[10] = {
    {8, 0.6369693875312805, 0.5685331225395203, 0, 0, 0, 0.7831943651735348, 0.4021540284156799, 18, 4, {}, {}, 1,
     {{45, 7.5, 0.5, lowShelf}, {8000, 3.5, 0.5, highShelf}, {33.27501233294305, 0, 0, allPass}, {0, -1, 0, gain}}},
    {9, 0.5480371713638306, 0.5512424111366272, 0, 0, 0, 0.7119369356555523, -0.7606961727142334, 13.5, 4, {}, {},
     2,
     {{65, 10, 0.5, lowShelf}, {1000, 5, 0.5, highShelf}, {34.162378932673576, 0, 0, allPass}, {0, -4.5, 0, gain}}},
    {5, 0.6753215789794922, 0.5525211691856384, 0, 0, 0, 0.8190470757744523, 0.470485746860504, 21, 4, {}, {}, 3,
     {{90, 12.25, 0.3, lowShelf}, {30.243422255254252, 0, 0, allPass}, {0, -1.75, 0, gain}}},
    {7, 0.6063904762268066, 0.5532865524291992, 0, 0, 0, 0.7618737360858509, -0.0746071487665176, 16.25, 4, {}, {},
     4,
     {{54, 12, 1, lowShelf}, {1250, 1, 1, highShelf}, {57.043559951405136, 0, 0, allPass}, {0, -1.75, 0, gain}}},
    {4, 0.6300283074378967, 0.5341442823410034, 0.4, 0.15, 0.1, 0.9860323008334572, -0.7955238819122314, 21, 2, {},
     {}, 3, {{90, 9.25, 0.3, lowShelf}, {30.243422255254252, 0, 0, allPass}, {0, -1, 0, gain}}},
    {6, 0.5608705878257751, 0.4673679769039154, 0.6, 0.3, 0.15, 0.9441294903917672, -0.5754297971725464, 16.25, 2,
     {}, {}, 4,
     {{54, 9, 1, lowShelf}, {1250, 1, 1, highShelf}, {57.043559951405136, 0, 0, allPass}, {0, -1, 0, gain}}},
    {3, 0.4056482017040253, 0.4778530895709991, 1, 0.2, 1, 0.6632554144099106, 4.017754077911377, 75, 2, {}, {}, 4,
     {{100, 7.5, 0.5, lowShelf}, {630, -6, 0.5, peaking}, {3000, -15, 0.5, highShelf}, {0, 10.5, 0, gain}}},
    {0, 0.6301438808441162, 0.5788360834121704, 0, 0, 0, 1.0503008352212884, -0.148821160197258, 11.5, 2, 0.5, 9, 5,
     {}},
    {1, 0.6499820351600647, 0.640605628490448, 0, 0, 0, 1.0296224907169018, -0.1754175126552582, 15, 2, 1, 10.5, 5,
     {}},
    {2, 0.6825440526008606, 0.7028490304946899, 0, 0, 0, 1.012098350172283, 0.1484652906656265, 17, 2, 2, 10.5, 5,
     {}},
};

// Compares two filter lists section by section, in order and without tolerance.
void expectSections(std::vector<QVLFilterSpec> const& actual, std::vector<Section> const& expected)
{
    // Must stop here when the lengths differ, because the loop indexes both lists by the expected
    // length. It leaves only this function, so the caller goes on with its other checks.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t s = 0; s < expected.size(); ++s)
    {
        SCOPED_TRACE("section " + std::to_string(s));
        EXPECT_EQ(actual[s].frequency, expected[s].frequency);
        EXPECT_EQ(actual[s].gainDb, expected[s].gainDb);
        EXPECT_EQ(actual[s].q, expected[s].q);
        // Section has no column for the order or the invert flag: each checked filter must have
        // order 0 and must not be inverted.
        EXPECT_EQ(actual[s].order, 0.0);
        EXPECT_EQ(actual[s].type, expected[s].type);
        EXPECT_FALSE(actual[s].invert);
    }
}

// Checks one model against its row. The traces around the two filter lists tell in a failure
// message which list a section number belongs to.
void expectModel(QVLTapeModeModel const& model, ModelRow const& row)
{
    EXPECT_EQ(model.noiseLevelDb, row.noiseLevelDb);
    EXPECT_EQ(model.mainsHz, row.mainsHz);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(model.noiseCoefficients[static_cast<std::size_t>(c)], row.coefficients[c]) << "coefficient " << c;
    // Both sides must agree on whether there is a high-pass before the optional is dereferenced
    // below; a mismatch ends the function here.
    ASSERT_EQ(model.noiseHighPass.has_value(), row.highPassOn);
    if (row.highPassOn)
    {
        EXPECT_EQ(model.noiseHighPass->noiseHighPassHz, row.highPassHz);
        EXPECT_EQ(model.noiseHighPass->noiseHighPassOrder, row.highPassOrder);
    }
    {
        SCOPED_TRACE("noiseFiltersA");
        expectSections(model.noiseFiltersA, row.first);
    }
    {
        SCOPED_TRACE("noiseFiltersB");
        expectSections(model.noiseFiltersB, row.second);
    }
    // The row's outputLevelDb is the model's trim, a separate value from the noise level checked
    // first.
    EXPECT_EQ(model.noiseTrimDb, row.outputLevelDb);
    // Guards the loop below, which reads the model's list by the row's length.
    ASSERT_EQ(model.humHarmonics.size(), row.harmonics.size());
    for (std::size_t h = 0; h < row.harmonics.size(); ++h)
    {
        EXPECT_EQ(model.humHarmonics[h].harmonic, row.harmonics[h].first) << "entry " << h;
        EXPECT_EQ(model.humHarmonics[h].levelDb, row.harmonics[h].second) << "entry " << h;
    }
}

TEST(TapeModeTables, eachModeHoldsItsMachineValuesAndModel)
{
    auto const& stages = tapeModeStages();
    // Stops at the ten modes that have a machine row, although the stages hold an eleventh entry.
    for (std::size_t mode = 0; mode < 10; ++mode)
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        auto const& stage = stages[mode];
        auto const& row = machines[mode];
        // The expected numbers are written with all their digits and compared exactly, so even a
        // rounded constant in the product tables fails.
        EXPECT_EQ(stage.compensationAt100, row.low);
        EXPECT_EQ(stage.compensationAt200, row.high);
        EXPECT_EQ(stage.levelDynamicsDepth, row.d1);
        EXPECT_EQ(stage.levelDynamicsBase, row.d2);
        EXPECT_EQ(stage.levelDynamicsSpan, row.d3);
        EXPECT_EQ(stage.driveExponentBase, row.e1);
        EXPECT_EQ(stage.gainDb, row.e2);
        EXPECT_EQ(stage.lowCutHz, row.f);
        EXPECT_EQ(stage.lowCutOrder, row.g);
        // Optional against optional: both empty or both set to the same value.
        EXPECT_EQ(stage.eightTrackEmphasisScale, row.h);
        EXPECT_EQ(stage.eightTrackLowShelfDb, row.i);
        // Compares addresses, so the stage must point at the shared table of its own mode; a copy
        // with equal values would fail.
        EXPECT_EQ(stage.responseDb, &tapeModeResponses()[mode]);
        // The row's number counts from 1, hence the subtraction: mode 0 has 1 and must point at
        // curve 0, mode 7 has 5 and must point at curve 4.
        EXPECT_EQ(stage.transferCurve, tapeTransferCurves[static_cast<std::size_t>(row.shaping - 1)]);
        {
            SCOPED_TRACE("machineFilters");
            expectSections(stage.machineFilters, row.sections);
        }
        // Mode 6 alone has a width shape; its values are checked in
        // onlyTheToyCassetteHasAWidthShape.
        EXPECT_EQ(stage.widthShape != nullptr, mode == 6);
        // Has to come before expectModel, which receives the dereferenced pointer.
        ASSERT_NE(stage.noiseModel, nullptr);
        SCOPED_TRACE("model " + std::to_string(row.model));
        expectModel(*stage.noiseModel, models[row.model]);
    }
}

// Ties the last stage to the defaults of its type: changing a default member value changes mode 10
// as well, and this test notices.
TEST(TapeModeTables, wowOnlyModeIsTheDefaultStage)
{
    // The values of the machine table's mode-10 row, which are those of a default-constructed stage.
    QVLTapeModeStage const defaults;
    // Runs the same checks over the table's entry and a fresh stage, so neither can drift from the
    // listed values unnoticed.
    for (auto const* stage : {&tapeModeStages()[10], &defaults})
    {
        // The two compensations and the drive exponent are 1.0; the remaining numbers are 0.0, and
        // the optionals, lists and pointers are empty.
        EXPECT_EQ(stage->compensationAt100, 1.0);
        EXPECT_EQ(stage->compensationAt200, 1.0);
        EXPECT_EQ(stage->levelDynamicsDepth, 0.0);
        EXPECT_EQ(stage->levelDynamicsBase, 0.0);
        EXPECT_EQ(stage->levelDynamicsSpan, 0.0);
        EXPECT_EQ(stage->driveExponentBase, 1.0);
        EXPECT_EQ(stage->gainDb, 0.0);
        EXPECT_EQ(stage->lowCutHz, 0.0);
        EXPECT_EQ(stage->lowCutOrder, 0.0);
        EXPECT_FALSE(stage->eightTrackEmphasisScale.has_value());
        EXPECT_FALSE(stage->eightTrackLowShelfDb.has_value());
        // Mode 10 has no response, transfer curve, noise model or width shape, so code that takes
        // a stage must test these pointers before it follows them.
        EXPECT_EQ(stage->responseDb, nullptr);
        EXPECT_EQ(stage->transferCurve, nullptr);
        EXPECT_TRUE(stage->machineFilters.empty());
        EXPECT_EQ(stage->noiseModel, nullptr);
        EXPECT_EQ(stage->widthShape, nullptr);
    }
}

// Checks what modes have in common by comparing the product's tables with each other, where the
// other tests compare them with the rows above.
TEST(TapeModeTables, sharedListsAndCurves)
{
    auto const& stages = tapeModeStages();
    // Models 4 and 6 (modes 4 and 5) hum alike; models 0 and 1 (modes 7 and 8) colour their hiss alike.
    auto const& fe90Hi = *stages[4].noiseModel;
    auto const& fe90Lo = *stages[5].noiseModel;
    // Equal lengths are needed first, since the loop reads both lists with one index.
    ASSERT_EQ(fe90Hi.humHarmonics.size(), fe90Lo.humHarmonics.size());
    for (std::size_t h = 0; h < fe90Hi.humHarmonics.size(); ++h)
    {
        EXPECT_EQ(fe90Hi.humHarmonics[h].harmonic, fe90Lo.humHarmonics[h].harmonic);
        EXPECT_EQ(fe90Hi.humHarmonics[h].levelDb, fe90Lo.humHarmonics[h].levelDb);
    }
    auto const& eightLo = *stages[7].noiseModel;
    auto const& eightMed = *stages[8].noiseModel;
    {
        SCOPED_TRACE("noiseFiltersA");
        // Turns one model's filters into the expected form, so that expectSections can compare the
        // other model's list with them.
        std::vector<Section> a;
        for (auto const& s : eightLo.noiseFiltersA)
            a.push_back({s.frequency, s.gainDb, s.q, s.type});
        expectSections(eightMed.noiseFiltersA, a);
    }
    {
        SCOPED_TRACE("noiseFiltersB");
        std::vector<Section> b;
        for (auto const& s : eightLo.noiseFiltersB)
            b.push_back({s.frequency, s.gainDb, s.q, s.type});
        expectSections(eightMed.noiseFiltersB, b);
    }

    // Transfer curves: 0 to 3 for the two-track and cassette machines, 4 for all eight-track ones.
    const std::size_t curveOfMode[10] = {0, 1, 2, 3, 2, 3, 3, 4, 4, 4};
    // States the curve of each mode a second time, counted from 0 and apart from the machine rows.
    // Several modes point at one curve: modes 2 and 4 at curve 2, modes 3, 5 and 6 at curve 3.
    for (std::size_t mode = 0; mode < 10; ++mode)
        EXPECT_EQ(stages[mode].transferCurve, tapeTransferCurves[curveOfMode[mode]]) << "mode " << mode;
}

TEST(TapeModeTables, onlyTheToyCassetteHasAWidthShape)
{
    auto const* shape = tapeModeStages()[6].widthShape;
    // Stops the test on a null pointer, as the lines below follow it.
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->highPassHz, 250.0);
    EXPECT_TRUE(shape->highPassOn);
    EXPECT_EQ(shape->lowPassHz, 1000.0);
    EXPECT_EQ(shape->lowPassBlend, 1.0);
    EXPECT_TRUE(shape->lowPassOn);
    // The linear form of -12 dB: 10^(-12 / 20) = 0.251188643150958. The next line converts it
    // back, with a small tolerance for the rounding of the logarithm.
    EXPECT_EQ(shape->widthLevel, 0.251188643150958);
    EXPECT_NEAR(20.0 * std::log10(shape->widthLevel), -12.0, 1e-12);
}

TEST(TapeModeTables, stageLookupRefusesModesPastTheWowOnlyMode)
{
    auto const& stages = tapeModeStages();
    // Mode 10 is the last valid index. Comparing addresses shows that the lookup hands back the
    // table's own element and not a copy.
    EXPECT_EQ(&checkedAt(stages, 10), &stages[10]);
    // 11 is the first index past the end, and -1 checks that a negative mode is refused instead of
    // being used as an index.
    for (int mode : {11, 12, 1000, -1})
    {
        try
        {
            // Must throw; reaching the next line is itself the failure. An exception of another
            // type is not caught here and fails the test as well.
            checkedAt(stages, mode);
            ADD_FAILURE() << "mode " << mode << " accepted";
        }
        catch (std::out_of_range const& e)
        {
            // The message is compared literally, so the lookup's wording is part of what this test
            // fixes.
            EXPECT_EQ(std::string(e.what()), "array::at") << "mode " << mode;
        }
    }
}

} // namespace

} // namespace tape_mode_tables_test
