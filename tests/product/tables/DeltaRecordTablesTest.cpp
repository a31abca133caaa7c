// The hiss curves and magnitude responses held as delta records: each stored
// record holds the bytes of its committed array (GeneratedDataTest checks
// those against their generator), states the size its gzip member inflates to
// and unpacks, in its own units, into the table the tape modes and tube
// voicings read; the hiss curves' repeated first point and grid, the
// responses' fall to their last point, and the refusal of a damaged record.

#include "product/tables/ChainTables.h"
#include "product/tables/StoredDeltaRecords.h"
#include "tests/support/SourceTreeFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace delta_record_tables_test {

namespace
{

using Bytes = std::vector<std::uint8_t>;

std::int64_t storedFirstValue(QVLStoredDeltaRecord const& record)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(record.bytes[i]) << (8 * i);
    return static_cast<std::int64_t>(bits);
}

/** The size a gzip member inflates to, as its last four bytes state it (little-endian). */
std::size_t statedInflatedSize(std::span<const std::uint8_t> record)
{
    std::size_t size = 0;
    for (std::size_t i = 0; i < 4; ++i)
        size |= static_cast<std::size_t>(record[record.size() - 4 + i]) << (8 * i);
    return size;
}

/** The byte arrays of the committed DeltaRecords.inc by name. */
std::map<std::string, Bytes> committedRecords()
{
    std::string const text = wholeFile(sourceTreePath("resources/tables/DeltaRecords.inc"));
    std::string const opening = "constexpr std::uint8_t ";
    std::map<std::string, Bytes> arrays;
    for (auto at = text.find(opening); at != std::string::npos; at = text.find(opening, at))
    {
        auto const nameStart = at + opening.size();
        auto const nameEnd = text.find("[]", nameStart);
        auto const end = text.find("};", nameEnd);
        if (nameEnd == std::string::npos || end == std::string::npos)
            break;
        auto& bytes = arrays[text.substr(nameStart, nameEnd - nameStart)];
        for (auto hex = text.find("0x", nameEnd); hex < end; hex = text.find("0x", hex + 2))
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(hex + 2, 2), nullptr, 16)));
        at = end;
    }
    return arrays;
}

/** Tape mode m's stage points at hiss model kModelOfMode[m]. */
constexpr std::size_t kModelOfMode[10] = {8, 9, 5, 7, 4, 6, 3, 0, 1, 2};

/** One stored record, the name of its committed array and the table it unpacks into. */
struct RecordRow
{
    std::string name;
    QVLStoredDeltaRecord const* record;
    std::size_t deltas;
    double stepsPerDb; // 10: tenths of a dB; 100: hundredths
    std::span<const double> table;
};

std::vector<RecordRow> recordRows()
{
    std::vector<RecordRow> rows;
    for (std::size_t mode = 0; mode < 10; ++mode)
    {
        auto const model = kModelOfMode[mode];
        rows.push_back({"kHissRecord" + std::to_string(model), &hissCurveRecords[model], 1024, 10.0,
                        tapeModeStages()[mode].noiseModel->noiseCurveDb});
    }
    for (std::size_t k = 0; k < 10; ++k)
        rows.push_back({"kTapeResponse" + std::to_string(k) + "Record", &tapeResponseRecords[k], 8191, 100.0,
                        tapeModeResponses()[k]});
    for (std::size_t k = 0; k < 4; ++k)
        rows.push_back({"kTubeResponse" + std::to_string(k) + "Record", &tubeResponseRecords[k], 8191, 100.0,
                        tubeResponses()[k]});
    return rows;
}

TEST(StoredDeltaRecords, eachHoldsItsCommittedBytesAndUnpacksIntoTheTableItsReadersRead)
{
    auto const committed = committedRecords();
    EXPECT_EQ(committed.size(), 24u) << "arrays in DeltaRecords.inc";
    for (auto const& row : recordRows())
    {
        SCOPED_TRACE(row.name);
        auto const& record = *row.record;
        auto const found = committed.find(row.name);
        ASSERT_NE(found, committed.end());
        EXPECT_TRUE(std::ranges::equal(record.bytes, found->second));

        ASSERT_TRUE(record.deltaWidth == 1 || record.deltaWidth == 2) << record.deltaWidth;
        EXPECT_EQ(record.expectedBytes, row.deltas * static_cast<std::size_t>(record.deltaWidth));
        EXPECT_EQ(record.expectedBytes, statedInflatedSize(record.bytes));

        ASSERT_EQ(row.table.size(), row.deltas + 1);
        EXPECT_NEAR(row.table[0], static_cast<double>(storedFirstValue(record)) / row.stepsPerDb, 1e-12);
        std::vector<double> unpacked(row.deltas + 1);
        unpackStoredRecord(record, unpacked);
        EXPECT_TRUE(std::ranges::equal(row.table, unpacked));
    }
}

TEST(HissCurves, peakAtTheirRepeatedFirstPointOnATenthOfADecibelGrid)
{
    for (std::size_t mode = 0; mode < 10; ++mode)
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        auto const& curve = tapeModeStages()[mode].noiseModel->noiseCurveDb;
        EXPECT_EQ(curve[1], curve[0]);
        EXPECT_EQ(*std::max_element(curve.begin(), curve.end()), curve[0]);
        for (std::size_t i = 0; i < curve.size(); ++i)
            ASSERT_NEAR(curve[i] * 10.0, std::round(curve[i] * 10.0), 1e-9) << "point " << i;
    }
}

TEST(Responses, fallFrom30KilohertzToTheirLowestLastPoint)
{
    // Tape tables hold point i at i x 48000 / 8191 Hz, tube tables at i x 48000 / 8192 Hz.
    auto check = [](std::array<double, 8192> const& values, double pointsPer48kHz) {
        auto const from = static_cast<std::size_t>(std::ceil(30000.0 * pointsPer48kHz / 48000.0));
        for (std::size_t i = from + 1; i < values.size(); ++i)
            ASSERT_LE(values[i], values[i - 1]) << "point " << i;
        EXPECT_EQ(*std::min_element(values.begin(), values.end()), values[8191]);
    };
    for (std::size_t k = 0; k < 10; ++k)
    {
        SCOPED_TRACE("tape response " + std::to_string(k));
        check(tapeModeResponses()[k], 8191.0);
    }
    for (std::size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE("tube response " + std::to_string(k));
        check(tubeResponses()[k], 8192.0);
    }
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

} // namespace delta_record_tables_test
