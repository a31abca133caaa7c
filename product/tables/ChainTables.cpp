/*
 * Turns literal value tables and stored records into one linked set of tape stages, hiss and hum
 * models and magnitude responses. harmonicTable, modelTable and stageTable return the literals;
 * the ChainTables constructor copies them into models and stages and unpacks the records into the
 * arrays beside them. Stages refer to models and responses by pointers into that same object, so
 * the set has to stay where it was built. The public functions all go through chainTables, so the
 * first call to any of them builds everything and later ones just hand out references.
 */
#include "product/tables/ChainTables.h"

#include "dsp/filters/QVLFilterType.h"
#include "product/tables/StoredDeltaRecords.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Response = std::array<double, 8192>;

/** A model filter as named in the tables below: type name, frequency, gain, Q. */
struct NamedFilter
{
    // Points at a string literal from modelTable, so copies of the struct stay valid; namedFilters
    // turns it into a filter type.
    const char* type;
    double frequency;
    double gainDb;
    double q;
};

/** The scalars and lists of one hiss and hum model. */
struct ModelValues
{
    double noiseLevelDb;
    // Not a plain 50 or 60 for every model: model 3 has 59.8.
    double mainsHz;
    std::array<double, 4> noiseCoefficients;
    std::optional<QVLTapeModeModel::NoiseHighPass> noiseHighPass;
    std::vector<NamedFilter> noiseFiltersA;
    std::vector<NamedFilter> noiseFiltersB;
    double noiseTrimDb;
};

// The value tables below are built by the functions that return them, at the
// time of the first use, so that nothing depends on the order of static
// initialisation.

using Harmonics = std::vector<QVLTapeModeModel::HumHarmonic>;

// Row k belongs to model k, not to tape mode k. Rows differ in length and leave out some
// harmonics, such as the fourth row, which goes from 2 straight to 4, so the number in each pair
// counts and not its position.
std::array<Harmonics, 10> harmonicTable()
{
    // Hum of the "FE90" machines, shared by models 4 and 6.
    const Harmonics feHum = {{1, -71.74}, {2, -71.0},  {3, -77.69},  {4, -76.74},  {5, -71.68},
                         {6, -81.71}, {7, -84.83}, {8, -82.67},  {9, -84.78},  {10, -81.72},
                         {11, -84.17}, {13, -86.72}, {16, -86.15}, {19, -88.69}};

    return {{
    {{1, -86.75}, {2, -85.19}, {3, -99.09}, {4, -97.3}, {5, -97.41}, {6, -106.84}, {7, -99.66}, {8, -101.63},
     {9, -101.97}, {10, -110.7}, {11, -104.1}, {12, -109.11}, {13, -107.34}, {14, -111.51}, {15, -104.58}},
    {{1, -88.84}, {2, -81.89}, {3, -87.4}, {4, -92.11}, {5, -95.28}, {6, -104.45}, {7, -96.83}, {8, -98.05},
     {9, -98.05}, {11, -99.58}, {12, -107.87}, {13, -102.9}, {15, -101.31}},
    {{1, -84.14}, {2, -85.19}, {3, -92.0}, {4, -95.76}, {5, -94.6}, {6, -108.01}, {7, -100.51}, {8, -100.93},
     {9, -99.96}, {10, -110.29}, {11, -101.66}, {12, -108.6}, {13, -105.65}, {14, -109.72}, {15, -103.93}},
    {{1, -62.12}, {2, -38.73}, {4, -49.47}, {5, -35.7}, {6, -55.3}, {9, -59.09}, {12, -58.91}, {15, -62.06}},
    feHum,
    {{1, -65.36}, {2, -83.29}, {3, -75.57}, {4, -90.78}, {5, -83.39}, {6, -93.45}, {7, -93.16}, {8, -91.43},
     {9, -92.25}, {10, -96.64}, {11, -94.82}, {13, -98.04}, {14, -96.18}, {15, -98.75}},
    feHum,
    {{1, -65.37}, {2, -82.47}, {3, -75.11}, {4, -91.21}, {5, -83.76}, {6, -93.77}, {7, -93.12}, {8, -93.5},
     {9, -93.58}, {10, -97.34}, {11, -97.59}, {12, -97.49}, {13, -99.09}, {14, -99.32}, {15, -98.89}},
    {{1, -75.15}, {2, -98.69}, {3, -94.37}, {5, -99.43}, {6, -108.01}, {7, -109.0}, {9, -107.65}, {10, -111.53},
     {11, -111.35}},
    {{1, -76.74}, {2, -93.42}, {3, -93.12}, {5, -97.98}, {7, -104.12}, {9, -103.6}, {11, -105.31}, {13, -98.81}},
    }};
}

// Models in building order; the comment names the tape mode whose stage points at each.
std::array<ModelValues, 10> modelTable()
{
    // Hiss colouring shared by the three eight-track machines (models 0 to 2).
    const std::vector<NamedFilter> eightTrackNoiseFiltersA = {{"highshelf", 1500.0, -28.0, 1.0},
                                                              {"bandpass", 120.0, 0.0, 0.5}};

    // Values are matched to the fields of ModelValues by position. The row number is what
    // noiseModel in stageTable refers to, and it also selects the row of harmonicTable and the
    // entry of hissCurveRecords, so moving a row means moving those two and renumbering the
    // stages.
    return {{
    // 0: mode 7, "8 Track Lo"
    {3.0, 60.0, {0.0, 0.000610667137, 0.0, 2.30065491e-06}, {{9.0, 2}}, eightTrackNoiseFiltersA,
     {{"lowshelf", 1500.0, -24.0, 0.5}}, 7.5},
    // 1: mode 8, "8 Track Med"
    {-1.5, 60.0, {0.0, 0.000867884565, 0.0, 1.87642235e-05}, {{9.0, 2}}, eightTrackNoiseFiltersA,
     {{"lowshelf", 1500.0, -24.0, 0.5}}, 7.5},
    // 2: mode 9, "8 Track Hi"
    {-3.0, 60.0, {0.0, 0.000945436905, 0.0, 7.64008136e-05}, {{9.0, 2}}, eightTrackNoiseFiltersA,
     {{"lowshelf", 2000.0, -20.0, 0.5}}, 6.0},
    // 3: mode 6, "C90 Toy"
    {-30.0, 59.8, {0.0, 0.0600927611, 0.0, -0.00444037546}, {{80.0, 1}},
     {{"bandpass", 60.0, 0.0, 0.707}, {"highshelf", 2000.0, -20.0, 0.5}}, {{"lowshelf", 800.0, -20.0, 0.5}}, 15.0},
    // 4: mode 4, "FE90 Hi"
    {-6.0, 50.0, {0.0, 0.00350099388, 0.0, 4.48581818e-05}, {{7.5, 2}},
     {{"bandpass", 60.0, 0.0, 0.4}, {"highshelf", 1000.0, -9.0, 0.5}}, {{"lowshelf", 1800.0, -18.0, 0.5}}, 6.0},
    // 5: mode 2, "C90 Hi"
    {-2.0, 60.0, {0.0, 0.00213261192, 0.0, 0.000116675474}, {{17.0, 2}},
     {{"bandpass", 60.0, 0.0, 0.4}, {"highshelf", 1000.0, -12.0, 0.5}}, {{"lowshelf", 1800.0, -18.0, 0.5}}, 6.0},
    // 6: mode 5, "FE90 Lo"
    {-6.2, 50.0, {0.0, 0.00350327897, 0.0, 4.32044166e-05}, {{7.5, 2}},
     {{"bandpass", 70.0, 0.0, 0.25}, {"highshelf", 1000.0, -9.0, 0.5}}, {{"lowshelf", 2500.0, -32.0, 0.35}}, 15.0},
    // 7: mode 3, "C90 Lo"
    {-2.4, 60.0, {0.0, 0.0027837319, 0.0, 0.000128880577}, {{17.0, 2}},
     {{"bandpass", 70.0, 0.0, 0.25}, {"highshelf", 1000.0, -12.0, 0.5}}, {{"lowshelf", 2500.0, -32.0, 0.35}}, 15.0},
    // 8: mode 0, "2 Track Hi"
    {-3.6, 60.0, {0.0, 0.00105172551, 0.0, 4.15626179e-05}, {{12.0, 1}},
     {{"bandpass", 80.0, 0.0, 1.0}, {"highshelf", 1000.0, -20.0, 0.5}}, {{"lowshelf", 1000.0, -20.0, 0.5}}, 10.0},
    // 9: mode 1, "2 Track Lo": no hiss high-pass, and its programme colouring boosts by 40 dB.
    {-0.9, 60.0, {0.0, 0.00070621479, 0.0, 0.00012432839}, std::nullopt,
     {{"bandpass", 30.0, 0.0, 0.8}, {"highshelf", 1000.0, -20.0, 0.5}}, {{"highshelf", 2000.0, 40.0, 0.5}}, -13.0},
    }};
}

/** The scalars of one tape-mode stage and the indices of its response, curve and model. */
struct StageValues
{
    double compensationAt100;
    double compensationAt200;
    double levelDynamicsDepth;
    double levelDynamicsBase;
    double levelDynamicsSpan;
    double driveExponentBase;
    double gainDb;
    double lowCutHz;
    double lowCutOrder;
    // Set just for modes 7 to 9, where it doubles from 0.5 to 1 to 2; the other rows leave this
    // and the next field empty.
    std::optional<double> eightTrackEmphasisScale;
    std::optional<double> eightTrackLowShelfDb;
    // Index into tapeTransferCurves, 0 to 4; the constructor uses it without a range check. Modes
    // may share a curve: 3, 5 and 6 all use curve 3.
    std::size_t transferCurve;
    // Index into models, 0 to 9, also unchecked. Each model serves exactly one of modes 0 to 9,
    // but in another order: mode 0 uses model 8 and mode 7 uses model 0.
    std::size_t noiseModel;
    bool widthShape;
    std::vector<QVLFilterSpec> machineFilters;
};

namespace types = QVLFilterTypes;

constexpr QVLFilterSpec shelfOrPeak(QVLFilterType type, double frequency, double gainDb, double q)
{
    return {frequency, gainDb, q, 0.0, type, false};
}

constexpr QVLFilterSpec allPass(double frequency)
{
    return {frequency, 0.0, 0.0, 0.0, types::allPassFirstOrder, false};
}

constexpr QVLFilterSpec gain(double gainDb)
{
    return {0.0, gainDb, 0.0, 0.0, types::gain, false};
}

// Modes 0 to 9; mode 10 (wow only) is the default-constructed stage.
std::array<StageValues, 10> stageTable()
{
    // Rows follow the field order of StageValues. The two bare integers before the bool are the
    // transfer curve and then the noise model: 0, 8, false in the first row means curve 0 and
    // model 8. Swapped, the 8 would index past the five transfer curves.
    return {{
    // 0: "2 Track Hi"
    {0.6369693875312805, 0.5685331225395203, 0.0, 0.0, 0.0, 0.7831943651735348, 0.4021540284156799, 18.0, 4.0,
     std::nullopt, std::nullopt, 0, 8, false,
     {shelfOrPeak(types::lowShelf, 45.0, 7.5, 0.5), shelfOrPeak(types::highShelf, 8000.0, 3.5, 0.5),
      allPass(33.27501233294305), gain(-1.0)}},
    // 1: "2 Track Lo"
    {0.5480371713638306, 0.5512424111366272, 0.0, 0.0, 0.0, 0.7119369356555523, -0.7606961727142334, 13.5, 4.0,
     std::nullopt, std::nullopt, 1, 9, false,
     {shelfOrPeak(types::lowShelf, 65.0, 10.0, 0.5), shelfOrPeak(types::highShelf, 1000.0, 5.0, 0.5),
      allPass(34.162378932673576), gain(-4.5)}},
    // 2: "C90 Hi"
    {0.6753215789794922, 0.5525211691856384, 0.0, 0.0, 0.0, 0.8190470757744523, 0.470485746860504, 21.0, 4.0,
     std::nullopt, std::nullopt, 2, 5, false,
     {shelfOrPeak(types::lowShelf, 90.0, 12.25, 0.3), allPass(30.243422255254252), gain(-1.75)}},
    // 3: "C90 Lo"
    {0.6063904762268066, 0.5532865524291992, 0.0, 0.0, 0.0, 0.7618737360858509, -0.0746071487665176, 16.25, 4.0,
     std::nullopt, std::nullopt, 3, 7, false,
     {shelfOrPeak(types::lowShelf, 54.0, 12.0, 1.0), shelfOrPeak(types::highShelf, 1250.0, 1.0, 1.0),
      allPass(57.043559951405136), gain(-1.75)}},
    // 4: "FE90 Hi"
    {0.6300283074378967, 0.5341442823410034, 0.4, 0.15, 0.1, 0.9860323008334572, -0.7955238819122314, 21.0, 2.0,
     std::nullopt, std::nullopt, 2, 4, false,
     {shelfOrPeak(types::lowShelf, 90.0, 9.25, 0.3), allPass(30.243422255254252), gain(-1.0)}},
    // 5: "FE90 Lo"
    {0.5608705878257751, 0.4673679769039154, 0.6, 0.3, 0.15, 0.9441294903917672, -0.5754297971725464, 16.25, 2.0,
     std::nullopt, std::nullopt, 3, 6, false,
     {shelfOrPeak(types::lowShelf, 54.0, 9.0, 1.0), shelfOrPeak(types::highShelf, 1250.0, 1.0, 1.0),
      allPass(57.043559951405136), gain(-1.0)}},
    // 6: "C90 Toy", the one machine with a width shape
    {0.4056482017040253, 0.4778530895709991, 1.0, 0.2, 1.0, 0.6632554144099106, 4.017754077911377, 75.0, 2.0,
     std::nullopt, std::nullopt, 3, 3, true,
     {shelfOrPeak(types::lowShelf, 100.0, 7.5, 0.5), shelfOrPeak(types::peaking, 630.0, -6.0, 0.5),
      shelfOrPeak(types::highShelf, 3000.0, -15.0, 0.5), gain(10.5)}},
    // 7 to 9: the eight-track machines, toned by their emphasis and low shelf instead of an equaliser
    {0.6301438808441162, 0.5788360834121704, 0.0, 0.0, 0.0, 1.0503008352212884, -0.148821160197258, 11.5, 2.0, 0.5,
     9.0, 4, 0, false, {}},
    {0.6499820351600647, 0.640605628490448, 0.0, 0.0, 0.0, 1.0296224907169018, -0.1754175126552582, 15.0, 2.0, 1.0,
     10.5, 4, 1, false, {}},
    {0.6825440526008606, 0.7028490304946899, 0.0, 0.0, 0.0, 1.012098350172283, 0.1484652906656265, 17.0, 2.0, 2.0,
     10.5, 4, 2, false, {}},
    }};
}

/** The width shape of mode 6: high-pass 250 Hz, low-pass 1 kHz fully blended, level -12 dB. */
constexpr QVL0047AnalogTape::WidthShape toyWidthShape{250.0, true, 1000.0, 1.0, true, 0.251188643150958};

// Resolves each type name and keeps the order of the list, so the models receive filter specs and
// no strings. An empty list gives an empty result.
std::vector<QVLFilterSpec> namedFilters(std::vector<NamedFilter> const& filters)
{
    std::vector<QVLFilterSpec> specs;
    specs.reserve(filters.size());
    for (auto const& f : filters)
        specs.push_back({f.frequency, f.gainDb, f.q, 0.0, filterTypeFromName(f.type), false});
    return specs;
}

/** Everything built on first use, in place: the responses alone take 896 KiB. */
struct ChainTables
{
    std::array<QVLTapeModeModel, 10> models;
    std::array<QVLTapeModeStage, 11> stages;
    std::array<Response, 10> tapeResponses{};
    // Together with the tape set this makes 14 responses of 8192 doubles, 64 KiB each, hence the
    // 896 KiB.
    std::array<Response, 4> tubeResponses{};

    // The steps depend on each other through addresses alone: a stage may point at a response that
    // is filled later, because the arrays already exist as members and no caller gets the object
    // until the constructor has returned.
    ChainTables()
    {
        // This table and the two like it are locals that go when the constructor ends, so no
        // pointer into them may be stored in a model or stage.
        auto const modelValues = modelTable();
        auto const modelHarmonics = harmonicTable();
        for (std::size_t k = 0; k < models.size(); ++k)
        {
            auto const& values = modelValues[k];
            auto& model = models[k];
            model.noiseLevelDb = values.noiseLevelDb;
            model.mainsHz = values.mainsHz;
            model.humHarmonics = modelHarmonics[k];
            model.noiseCoefficients = values.noiseCoefficients;
            model.noiseHighPass = values.noiseHighPass;
            model.noiseFiltersA = namedFilters(values.noiseFiltersA);
            model.noiseFiltersB = namedFilters(values.noiseFiltersB);
            model.noiseTrimDb = values.noiseTrimDb;
            // The records are in model order like the rows above: mode 0, which uses model 8, gets
            // its hiss curve from record 8.
            unpackStoredRecord(hissCurveRecords[k], model.noiseCurveDb);
        }

        auto const stageValues = stageTable();
        // The bound is the ten rows of the table, not the eleven stages, so stages[10] is left
        // untouched. Looping to stages.size() would read one row past the table.
        for (std::size_t mode = 0; mode < stageValues.size(); ++mode)
        {
            auto const& values = stageValues[mode];
            auto& stage = stages[mode];
            stage.compensationAt100 = values.compensationAt100;
            stage.compensationAt200 = values.compensationAt200;
            stage.levelDynamicsDepth = values.levelDynamicsDepth;
            stage.levelDynamicsBase = values.levelDynamicsBase;
            stage.levelDynamicsSpan = values.levelDynamicsSpan;
            // Only the address is taken here; the values arrive in the loop further down.
            stage.responseDb = &tapeResponses[mode];
            stage.driveExponentBase = values.driveExponentBase;
            stage.gainDb = values.gainDb;
            stage.lowCutHz = values.lowCutHz;
            stage.lowCutOrder = values.lowCutOrder;
            stage.eightTrackEmphasisScale = values.eightTrackEmphasisScale;
            stage.eightTrackLowShelfDb = values.eightTrackLowShelfDb;
            stage.transferCurve = tapeTransferCurves[values.transferCurve];
            stage.machineFilters = values.machineFilters;
            stage.noiseModel = &models[values.noiseModel];
            // toyWidthShape has static storage, so the pointer does not depend on the lifetime of
            // any local; null marks a mode without a width shape.
            stage.widthShape = values.widthShape ? &toyWidthShape : nullptr;
        }

        for (std::size_t mode = 0; mode < tapeResponses.size(); ++mode)
            unpackStoredRecord(tapeResponseRecords[mode], tapeResponses[mode]);
        for (std::size_t table = 0; table < tubeResponses.size(); ++table)
            unpackStoredRecord(tubeResponseRecords[table], tubeResponses[table]);
    }

    // The stages of a copy would still point at the models and responses of the object copied
    // from, and would dangle once that was gone. Deleting the copy also keeps the compiler from
    // supplying a move.
    ChainTables(ChainTables const&) = delete;
    ChainTables& operator=(ChainTables const&) = delete;
};

ChainTables const& chainTables()
{
    // Static storage keeps the large arrays off the stack. If two threads arrive at once, one
    // builds and the other waits for it.
    static const ChainTables tables;
    return tables;
}

} // namespace

std::array<QVLTapeModeStage, 11> const& tapeModeStages()
{
    return chainTables().stages;
}

// Entry m is the very array that responseDb of stage m points at, so both routes read the same
// memory.
std::array<std::array<double, 8192>, 10> const& tapeModeResponses()
{
    return chainTables().tapeResponses;
}

std::array<std::array<double, 8192>, 4> const& tubeResponses()
{
    return chainTables().tubeResponses;
}
