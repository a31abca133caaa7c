// The compressed table loader: a gzip member of the expected inflated size
// fills the destination; any other member (wrong size, none, damaged) is
// refused with the size error and leaves the destination as it was.

#include "dsp/core/QVLGzipped.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace compressed_table_test {

namespace
{

using Bytes = std::vector<unsigned char>;

constexpr unsigned char kUntouched = 0xA5;
const std::string kSizeError = "QVLGzipped: kExpectedBytes does not match";

/** A table of little-endian int16 steps, like the tape-mode curves. */
Bytes makeTable(size_t size)
{
    Bytes table(size);
    uint32_t state = 12345;
    for (auto& b : table)
    {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return table;
}

/** A deflate stream in the given wrapper: 15 + 16 bits is gzip, 15 is zlib. */
Bytes compress(Bytes const& data, int windowBits = MAX_WBITS + 16)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&stream, data.size()) + 32);
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void expectRefused(Bytes const& member, size_t expectedBytes)
{
    Bytes destination(expectedBytes + 16, kUntouched);
    try
    {
        QVLGzipped(destination.data(), expectedBytes, member.data(), member.size());
        ADD_FAILURE() << "no exception";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_EQ(e.what(), kSizeError);
    }
    EXPECT_EQ(destination, Bytes(expectedBytes + 16, kUntouched));
}

TEST(CompressedTable, MemberOfExpectedSizeFillsDestination)
{
    // The product's table sizes, and one larger than a single inflate chunk.
    for (size_t size : {size_t {2048}, size_t {8191}, size_t {16382}, size_t {100000}})
    {
        SCOPED_TRACE(size);
        Bytes table = makeTable(size);
        Bytes member = compress(table);
        Bytes destination(size + 1, kUntouched);
        QVLGzipped(destination.data(), size, member.data(), member.size());
        EXPECT_TRUE(std::equal(table.begin(), table.end(), destination.begin()));
        EXPECT_EQ(destination[size], kUntouched);
    }
}

TEST(CompressedTable, ExpectedSizeOffByOneIsRefused)
{
    Bytes member = compress(makeTable(2048));
    for (size_t expected : {size_t {2047}, size_t {2049}})
    {
        SCOPED_TRACE(expected);
        expectRefused(member, expected);
    }
}

TEST(CompressedTable, NoMemberIsRefusedForAnyNonZeroSize)
{
    for (size_t expected : {size_t {1}, size_t {2048}})
    {
        SCOPED_TRACE(expected);
        expectRefused(Bytes {}, expected);
    }
    EXPECT_NO_THROW(QVLGzipped(nullptr, 0, nullptr, 0));
}

// Damage that leaves the inflated bytes' count intact must still be refused:
// the trailer's checksum and length are part of the member.
TEST(CompressedTable, DamagedOrForeignMembersAreRefused)
{
    Bytes table = makeTable(2048);
    Bytes good = compress(table);

    Bytes badCrc = good;
    badCrc[badCrc.size() - 8] ^= 0x01;
    Bytes badLength = good;
    badLength[badLength.size() - 4] ^= 0x01;
    Bytes noTrailer(good.begin(), good.end() - 8);
    Bytes halfMember(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes badMagic = good;
    badMagic[0] = 0x1E;

    struct Case
    {
        char const* name;
        Bytes member;
    };
    for (auto const& c : {Case {"checksum", badCrc}, Case {"length", badLength}, Case {"no trailer", noTrailer},
                          Case {"truncated", halfMember}, Case {"magic", badMagic},
                          Case {"zlib wrapper", compress(table, MAX_WBITS)}})
    {
        SCOPED_TRACE(c.name);
        expectRefused(c.member, 2048);
    }
}

} // namespace

} // namespace compressed_table_test
