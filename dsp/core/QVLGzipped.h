#pragma once

#include <cstddef>

/**
    Expands one gzip member of a constant table into a caller-owned buffer of a
    known size (loading thread, at table build time; keeps no state).

    Exactly kExpectedBytes bytes are written to destination, and only when the
    member inflates completely, passes its CRC-32 and length check and yields
    exactly kExpectedBytes bytes. Anything else throws std::runtime_error
    "QVLGzipped: kExpectedBytes does not match" and leaves destination
    untouched; memory exhaustion throws std::bad_alloc. An empty source is no
    member and yields zero bytes. Bytes after the member are ignored.
*/
void QVLGzipped(void* destination, size_t kExpectedBytes, const void* source, size_t sourceSize);
