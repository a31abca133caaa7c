/*
 * Holds bytes in a const vector inside a reference-counted object, so several owners can share one
 * block and the pointers it hands out stay valid for as long as it lives.
 */
#pragma once

// An immutable block of bytes, always a private copy of what it was made from.

#include "platform/canvas/SkRefCnt.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SkData final : public SkRefCnt {
public:
    static sk_sp<SkData> MakeWithCopy(const void* data, size_t length)
    {
        // A null pointer gives an empty block whatever the length says; otherwise `length` bytes
        // must be readable from it.
        const auto* bytes = static_cast<const uint8_t*>(data);
        return sk_sp<SkData>(new SkData(bytes == nullptr ? std::vector<uint8_t>()
                                                         : std::vector<uint8_t>(bytes, bytes + length)));
    }
    static sk_sp<SkData> MakeEmpty() { return sk_sp<SkData>(new SkData({})); }

    const void* data() const noexcept { return fBytes.data(); }
    const uint8_t* bytes() const noexcept { return fBytes.data(); }
    size_t size() const noexcept { return fBytes.size(); }
    bool isEmpty() const noexcept { return fBytes.empty(); }

private:
    explicit SkData(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)) {}

    const std::vector<uint8_t> fBytes;
};
