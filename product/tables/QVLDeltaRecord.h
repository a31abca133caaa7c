#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/**
    Unpacks one compressed delta record of a constant table (loading thread,
    while the tables are built; keeps no state).

    A record is a signed 64-bit little-endian first value in fixed-point units,
    followed by one gzip member that inflates to exactly expectedBytes bytes of
    little-endian signed deltas, deltaWidth (1 or 2) bytes each. The D deltas
    give D + 1 values:
        destination[0] = first x scale
        destination[i] = (first + delta[0] + ... + delta[i-1]) x scale
    The running sum is a 64-bit integer and each value is scaled on its own, so
    rounding errors do not accumulate along the table.

    destination must hold expectedBytes / deltaWidth + 1 values; another width
    or size is the caller's fault and throws std::invalid_argument. A record
    too short for its first value, or whose member does not inflate to exactly
    expectedBytes, throws std::runtime_error
    "QVLGzipped: kExpectedBytes does not match" and leaves destination as it
    was; memory exhaustion throws std::bad_alloc.
*/
void unpackDeltaRecord(std::span<const std::uint8_t> record, int deltaWidth, std::size_t expectedBytes, double scale,
                       std::span<double> destination);
