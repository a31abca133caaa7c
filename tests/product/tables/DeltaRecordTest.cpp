// Delta records: a 64-bit first value and a gzip member of 8- or 16-bit
// deltas unpack to running sums, each scaled on its own; records that do not
// hold exactly the expected member are refused and change nothing.

#include "product/tables/QVLDeltaRecord.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace delta_record_test {

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The checks compare the whole message, and a short, cut or corrupt record must all end in this
// same text.
const std::string kSizeError = "QVLGzipped: kExpectedBytes does not match";

// Compresses the data in one deflate call and returns exactly one gzip member, header and trailer
// included.
Bytes gzip(Bytes const& data)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound is asked for after the init so that it covers the gzip wrapper; a single Z_FINISH
    // call returns Z_STREAM_END only if the whole output fits.
    Bytes out(deflateBound(&stream, data.size()) + 32);
    stream.next_in = const_cast<std::uint8_t*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the unused room off, so that the gzip trailer ends the vector and nothing follows the
    // member.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

/** A record: first value little-endian, then the gzipped little-endian deltas of the given width. */
Bytes makeRecord(std::int64_t first, std::vector<std::int64_t> const& deltas, int width)
{
    Bytes raw;
    for (auto d : deltas)
    {
        // The unsigned form keeps the two's complement bits, so the shifts below give the low
        // bytes of a negative delta: -2 at width 2 becomes FE FF.
        auto const bits = static_cast<std::uint64_t>(d);
        for (int b = 0; b < width; ++b)
            raw.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
    }
    Bytes record;
    for (int b = 0; b < 8; ++b)
        record.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(first) >> (8 * b)));
    auto const member = gzip(raw);
    record.insert(record.end(), member.begin(), member.end());
    return record;
}

/** Deltas that sweep the whole range of the width, extremes included, with a first delta of 0. */
std::vector<std::int64_t> sweepDeltas(std::size_t count, int width)
{
    // Both ends are the extreme values of a signed integer of that width, so a reader that drops
    // the sign extension fails.
    std::int64_t const low = width == 1 ? -128 : -32768;
    std::int64_t const high = width == 1 ? 127 : 32767;
    std::vector<std::int64_t> deltas(count);
    std::uint32_t state = 777;
    for (std::size_t i = 1; i < count; ++i)
    {
        // The state wraps modulo 2^32, which gives the same deltas on every run; the shift below
        // drops the low bits, which vary least in such a generator.
        state = state * 1664525u + 1013904223u;
        deltas[i] = low + static_cast<std::int64_t>(state >> 8) % (high - low + 1);
    }
    // Set after the loop so that both extremes occur for certain. The count must be at least 3,
    // and entry 0 keeps its 0.
    deltas[1] = low;
    deltas[2] = high;
    return deltas;
}

struct UnpackCase
{
    const char* name;
    int width;
    std::size_t deltaCount;
    std::int64_t first;
    double scale;
};

class DeltaRecordUnpack : public testing::TestWithParam<UnpackCase>
{
};

TEST_P(DeltaRecordUnpack, valuesAreScaledRunningSums)
{
    auto const& c = GetParam();
    auto const deltas = sweepDeltas(c.deltaCount, c.width);
    auto const record = makeRecord(c.first, deltas, c.width);

    std::vector<double> values(c.deltaCount + 1, -1.0);
    unpackDeltaRecord(record, c.width, c.deltaCount * static_cast<std::size_t>(c.width), c.scale, values);

    // The expected sum stays an integer and is scaled anew for each value, so the exact
    // comparisons fail for a reader that adds up scaled deltas and gathers rounding errors.
    std::int64_t sum = c.first;
    EXPECT_EQ(values[0], static_cast<double>(sum) * c.scale);
    for (std::size_t i = 1; i < values.size(); ++i)
    {
        sum += deltas[i - 1];
        ASSERT_EQ(values[i], static_cast<double>(sum) * c.scale) << "value " << i;
    }
    // Follows from the first delta of 0, as in the hiss curves, whose first point is repeated.
    EXPECT_EQ(values[1], values[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DeltaRecordUnpack,
    testing::Values(UnpackCase{"modelCurve", 2, 1024, 199, 0.1}, UnpackCase{"response16", 2, 8191, -1007, 0.01},
                    UnpackCase{"response8", 1, 8191, -646, 0.01}, UnpackCase{"zeroFirst", 1, 8191, 0, 0.01},
                    UnpackCase{"wideFirst", 2, 1024, -(std::int64_t{1} << 40) - 3, 0.1}),
    [](auto const& info) { return std::string(info.param.name); });

// Expects the size error and an untouched destination. The record is read at width 2, so the
// destination gets expectedBytes / 2 + 1 values (2048 bytes give 1025) and its size is no reason
// for refusal.
void expectSizeError(Bytes const& record, std::size_t expectedBytes)
{
    std::vector<double> values(expectedBytes / 2 + 1, -1.0);
    try
    {
        unpackDeltaRecord(record, 2, expectedBytes, 0.1, values);
        ADD_FAILURE() << "no exception";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_EQ(std::string(e.what()), kSizeError);
    }
    for (auto v : values)
        ASSERT_EQ(v, -1.0);
}

TEST(DeltaRecord, refusesRecordsThatDoNotHoldTheExpectedMember)
{
    auto const record = makeRecord(199, std::vector<std::int64_t>(1024, 1), 2);
    // The member inflates to 1024 x 2 = 2048 bytes, so asking for 2046 must fail although the
    // record is intact. The next two records end right behind the first value and in the middle of
    // it.
    expectSizeError(record, 2046);
    expectSizeError(Bytes(record.begin(), record.begin() + 8), 2048);
    expectSizeError(Bytes(record.begin(), record.begin() + 5), 2048);
    auto damaged = record;
    // Byte 20 lies behind the 8 bytes of the first value and the 10 bytes of the gzip header, so
    // the damage hits the compressed data.
    damaged[20] ^= 0x5A;
    expectSizeError(damaged, 2048);
}

TEST(DeltaRecord, refusesAWidthOrDestinationThatDoesNotFit)
{
    auto const record = makeRecord(0, std::vector<std::int64_t>(16, 1), 2);
    std::vector<double> values(17);
    EXPECT_THROW(unpackDeltaRecord(record, 3, 32, 0.1, values), std::invalid_argument);
    // 16 deltas make 17 values, so a destination of 16 is one too short. The call below passes the
    // same record with fitting arguments, which shows that the refusals come from the changed
    // argument alone.
    EXPECT_THROW(unpackDeltaRecord(record, 2, 32, 0.1, std::span<double>(values).first(16)), std::invalid_argument);
    EXPECT_NO_THROW(unpackDeltaRecord(record, 2, 32, 0.1, values));
}

} // namespace

} // namespace delta_record_test
