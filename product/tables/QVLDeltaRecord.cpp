/*
 * Rebuilds a curve by checking the sizes, expanding the record's compressed differences and adding
 * them up from the stored first value, scaling each running total into the destination.
 */
#include "product/tables/QVLDeltaRecord.h"

#include "dsp/core/QVLGzipped.h"

#include <stdexcept>
#include <vector>

namespace
{

constexpr std::size_t kFirstValueBytes = 8;

// Least significant byte first, whatever the byte order of the machine; the caller has already
// checked that eight bytes are there.
std::int64_t readFirstValue(std::span<const std::uint8_t> record)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kFirstValueBytes; ++i)
        bits |= static_cast<std::uint64_t>(record[i]) << (8 * i);
    return static_cast<std::int64_t>(bits);
}

std::int64_t readDelta(std::vector<std::uint8_t> const& deltas, std::size_t index, int deltaWidth)
{
    if (deltaWidth == 1)
        return static_cast<std::int8_t>(deltas[index]);
    auto const low = static_cast<std::uint16_t>(deltas[2 * index]);
    auto const high = static_cast<std::uint16_t>(deltas[2 * index + 1]);
    // The cast to a signed type restores the sign: bytes FE FF give 0xFFFE, which is -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

} // namespace

void unpackDeltaRecord(std::span<const std::uint8_t> record, int deltaWidth, std::size_t expectedBytes, double scale,
                       std::span<double> destination)
{
    if (deltaWidth != 1 && deltaWidth != 2)
        throw std::invalid_argument("unpackDeltaRecord: delta width must be 1 or 2");
    auto const width = static_cast<std::size_t>(deltaWidth);
    // There is one value more than there are differences: 8192 points at width 2 need 16382 bytes.
    if (expectedBytes % width != 0 || destination.size() != expectedBytes / width + 1)
        throw std::invalid_argument("unpackDeltaRecord: destination does not fit the record");

    // A record without room for its first value holds no member either.
    if (record.size() < kFirstValueBytes)
        throw std::runtime_error("QVLGzipped: kExpectedBytes does not match");

    std::vector<std::uint8_t> deltas(expectedBytes);
    auto const member = record.subspan(kFirstValueBytes);
    QVLGzipped(deltas.data(), expectedBytes, member.data(), member.size());

    std::int64_t sum = readFirstValue(record);
    destination[0] = static_cast<double>(sum) * scale;
    for (std::size_t i = 1; i < destination.size(); ++i)
    {
        // Summing in integers keeps rounding errors from building up along the curve.
        sum += readDelta(deltas, i - 1, deltaWidth);
        destination[i] = static_cast<double>(sum) * scale;
    }
}
