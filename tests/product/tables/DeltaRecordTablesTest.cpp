// The hiss curves and magnitude responses unpacked from the stored delta
// records: the stored first values and delta widths, every telling value read
// as its reader reads it, maxima, last points, the hiss curves' repeated first
// point and grid, and the refusal of a damaged stored record.

#include "product/tables/ChainTables.h"
#include "product/tables/StoredDeltaRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

std::int64_t storedFirstValue(QVLStoredDeltaRecord const& record)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(record.bytes[i]) << (8 * i);
    return static_cast<std::int64_t>(bits);
}

double readAt(std::span<const double> table, double position)
{
    auto const a = static_cast<std::size_t>(std::floor(position));
    double const t = position - static_cast<double>(a);
    return t == 0.0 ? table[a] : (1.0 - t) * table[a] + t * table[a + 1];
}

// Hiss curves in dB at these points, models 0 to 9.
constexpr std::size_t kHissPoints[12] = {0, 2, 4, 8, 16, 32, 64, 128, 256, 512, 768, 1024};
constexpr double kHiss[10][12] = {
    {19.9, 17.0, 12.5, 9.0, 5.1, 2.9, 1.7, 2.1, 4.0, -17.3, -23.3, -28.4},
    {20.1, 17.0, 12.8, 9.1, 6.5, 2.6, 1.5, 1.9, 3.9, -17.4, -23.4, -28.4},
    {16.3, 14.3, 11.1, 7.3, 3.3, 0.2, -1.7, -2.0, -0.3, 1.8, -4.2, -13.8},
    {19.7, 19.7, 19.7, 18.5, 13.7, 1.5, -7.1, -13.4, -14.9, -29.7, -40.6, -47.3},
    {20.7, 18.7, 16.6, 16.8, 13.2, 6.1, 2.1, -3.3, -11.2, -19.9, -25.0, -28.6},
    {19.2, 17.1, 13.6, 8.0, 4.8, 0.9, -1.2, -1.6, -1.1, 2.1, -6.1, -13.3},
    {20.8, 18.8, 16.7, 16.9, 13.4, 6.3, 2.0, -5.5, -22.7, -41.3, -43.5, -43.9},
    {16.9, 16.3, 11.4, 7.8, 2.9, -0.6, -1.5, -1.8, -2.5, 3.5, -4.2, -11.7},
    {17.3, 13.7, 9.8, 4.3, 1.2, 0.4, 0.6, 1.3, 2.0, -0.4, -5.5, -9.6},
    {19.7, 17.8, 13.3, 8.2, 5.6, 2.3, 0.6, 0.3, 0.6, -1.4, -7.0, -11.2},
};
constexpr std::int64_t kHissFirstTenths[10] = {199, 201, 163, 197, 207, 192, 208, 169, 173, 197};

/** Tape mode m's stage points at model kModelOfMode[m]. */
constexpr std::size_t kModelOfMode[10] = {8, 9, 5, 7, 4, 6, 3, 0, 1, 2};

TEST(HissCurves, passTheirPointsAndPeakAtTheirRepeatedFirstPoint)
{
    auto const& stages = tapeModeStages();
    for (std::size_t mode = 0; mode < 10; ++mode)
    {
        std::size_t const model = kModelOfMode[mode];
        SCOPED_TRACE("model " + std::to_string(model));
        auto const& curve = stages[mode].noiseModel->noiseCurveDb;
        EXPECT_EQ(storedFirstValue(hissCurveRecords[model]), kHissFirstTenths[model]);
        for (std::size_t k = 0; k < 12; ++k)
            EXPECT_NEAR(curve[kHissPoints[k]], kHiss[model][k], 1e-9) << "point " << kHissPoints[k];
        EXPECT_EQ(curve[1], curve[0]);
        EXPECT_EQ(*std::max_element(curve.begin(), curve.end()), curve[0]);
        // Every value on the 0.1 dB grid, and no overshoot between telling points.
        for (std::size_t k = 0; k + 1 < 12; ++k)
        {
            double const low = std::min(kHiss[model][k], kHiss[model][k + 1]) - 1e-9;
            double const high = std::max(kHiss[model][k], kHiss[model][k + 1]) + 1e-9;
            for (std::size_t i = kHissPoints[k]; i <= kHissPoints[k + 1]; ++i)
            {
                ASSERT_NEAR(curve[i] * 10.0, std::round(curve[i] * 10.0), 1e-9) << "point " << i;
                ASSERT_TRUE(curve[i] >= low && curve[i] <= high) << "point " << i << ": " << curve[i];
            }
        }
    }
}

struct ResponseRow
{
    const char* name;
    bool tube;
    std::size_t index;
    int deltaWidth;
    double values[10]; // 0 Hz, 50 Hz, 100 Hz, 1, 5, 10, 15, 20, 30 kHz, last point
    double maximum;
    double maximumHz;
};

void PrintTo(ResponseRow const& row, std::ostream* os)
{
    *os << row.name;
}

constexpr double kTellingHz[9] = {0.0, 50.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 20000.0, 30000.0};

const ResponseRow kResponses[14] = {
    {"tape0", false, 0, 2, {-2.20, 1.41, 0.92, -0.10, -0.52, -1.94, -3.56, -5.26, -26.95, -62.07}, 1.45, 41},
    {"tape1", false, 1, 1, {-1.56, 1.65, 2.30, 1.36, -0.94, -2.45, -5.13, -11.72, -35.08, -67.79}, 2.34, 141},
    {"tape2", false, 2, 2, {-4.42, -0.39, 0.33, 0.92, -0.27, -1.28, -2.03, -7.92, -28.26, -78.05}, 1.36, 275},
    {"tape3", false, 3, 1, {-6.51, -1.63, 0.68, 0.71, -0.28, -3.63, -20.50, -41.98, -48.42, -91.30}, 1.27, 252},
    {"tape4", false, 4, 2, {-8.37, -1.50, 1.45, 2.40, -0.62, -2.65, -4.90, -12.73, -38.41, -106.75}, 3.93, 281},
    {"tape5", false, 5, 2, {-10.07, -0.58, 3.29, 1.73, -0.99, -6.81, -26.58, -51.08, -63.88, -118.29}, 4.20, 211},
    {"tape6", false, 6, 1, {-6.46, -6.38, -5.08, -4.90, -23.66, -82.49, -140.29, -185.18, -249.66, -324.41}, -0.84,
     1740},
    {"tape7", false, 7, 2, {-1.77, 3.08, 2.41, 0.76, -0.63, -0.48, -2.64, -32.41, -60.39, -114.22}, 3.51, 35},
    {"tape8", false, 8, 2, {-2.14, 2.09, 1.40, 0.66, -0.24, 0.46, -0.36, -23.68, -50.94, -95.10}, 2.14, 47},
    {"tape9", false, 9, 1, {-2.77, 1.09, 0.81, -0.11, -0.06, 0.72, 2.08, 3.18, 3.85, -21.03}, 3.92, 28345},
    {"tube0", true, 0, 1, {-0.70, -0.51, -0.43, -0.17, 0.26, 1.19, 2.35, 3.47, 0.64, -22.86}, 3.75, 22400},
    {"tube1", true, 1, 1, {-0.73, -0.36, -0.25, -0.01, -0.03, -0.16, -0.20, -0.27, -1.21, -23.46}, 0.00, 1096},
    {"tube2", true, 2, 2, {-1.90, 2.56, 1.12, -0.27, 0.26, 0.80, 0.62, -0.53, -11.09, -39.06}, 2.63, 53},
    {"tube3", true, 3, 1, {0.00, 1.57, 0.83, -0.27, 0.26, 0.80, 0.62, -0.53, -11.09, -39.06}, 1.73, 59},
};

class Responses : public testing::TestWithParam<ResponseRow>
{
protected:
    std::array<double, 8192> const& table() const
    {
        auto const& row = GetParam();
        return row.tube ? tubeResponses()[row.index] : tapeModeResponses()[row.index];
    }
    QVLStoredDeltaRecord const& record() const
    {
        auto const& row = GetParam();
        return row.tube ? tubeResponseRecords[row.index] : tapeResponseRecords[row.index];
    }
    /** Point position of a frequency: tape tables at i x 48000 / 8191 Hz, tube tables at i x 48000 / 8192 Hz. */
    double position(double hz) const
    {
        return hz * (GetParam().tube ? 8192.0 : 8191.0) / 48000.0;
    }
};

TEST_P(Responses, storedRecordHasTheFirstValueAndDeltaWidthOfItsTable)
{
    auto const& row = GetParam();
    EXPECT_EQ(storedFirstValue(record()), std::llround(row.values[0] * 100.0));
    EXPECT_EQ(record().deltaWidth, row.deltaWidth);
    EXPECT_EQ(record().expectedBytes, 8191u * static_cast<std::size_t>(row.deltaWidth));
}

TEST_P(Responses, passTheirTellingValuesToTheHundredth)
{
    auto const& row = GetParam();
    auto const& values = table();
    EXPECT_NEAR(values[0], row.values[0], 1e-12);
    for (std::size_t k = 1; k < 9; ++k)
        EXPECT_NEAR(readAt(values, position(kTellingHz[k])), row.values[k], 0.005 + 1e-9) << kTellingHz[k] << " Hz";
    EXPECT_NEAR(values[8191], row.values[9], 1e-9);
}

TEST_P(Responses, peakAtTheirMaximumAndFallToTheirLastPoint)
{
    auto const& row = GetParam();
    auto const& values = table();
    double const highest = *std::max_element(values.begin(), values.end());
    EXPECT_NEAR(highest, row.maximum, 1e-9);
    auto const peak = static_cast<std::size_t>(std::lround(position(row.maximumHz)));
    EXPECT_EQ(values[peak], highest) << "point " << peak;

    // From 30 kHz on the response only falls, and its last point is its lowest.
    auto const from = static_cast<std::size_t>(std::ceil(position(30000.0)));
    for (std::size_t i = from + 1; i < values.size(); ++i)
        ASSERT_LE(values[i], values[i - 1]) << "point " << i;
    EXPECT_EQ(*std::min_element(values.begin(), values.end()), values[8191]);
}

INSTANTIATE_TEST_SUITE_P(Tables, Responses, testing::ValuesIn(kResponses),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(Responses, tubeResponseThreeStartsAtExactlyZero)
{
    EXPECT_EQ(tubeResponses()[3][0], 0.0);
}

TEST(StoredDeltaRecords, damagedRecordIsRefusedAndChangesNothing)
{
    auto const& stored = tapeResponseRecords[0];
    std::vector<double> values(8192, -1.0);
    auto expectRefused = [&](std::vector<std::uint8_t> const& bytes, std::size_t expectedBytes) {
        QVLStoredDeltaRecord const damaged{bytes, stored.deltaWidth, expectedBytes, stored.scale};
        try
        {
            unpackStoredRecord(damaged, std::span(values).first(expectedBytes / 2 + 1));
            ADD_FAILURE() << "no exception";
        }
        catch (std::runtime_error const& e)
        {
            EXPECT_EQ(std::string(e.what()), "QVLGzipped: kExpectedBytes does not match");
        }
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](double v) { return v == -1.0; }));
    };

    std::vector<std::uint8_t> bytes(stored.bytes.begin(), stored.bytes.end());
    auto flipped = bytes;
    flipped[bytes.size() / 2] ^= 0xA5;
    expectRefused(flipped, stored.expectedBytes);
    expectRefused(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 10), stored.expectedBytes);
    // The right member read as a table of another size.
    expectRefused(bytes, stored.expectedBytes - 2);
}

} // namespace
