#pragma once

// A digest of sample values by their bit patterns (test code): FNV-1a over
// each value's bytes, lowest first, so that −0, NaN patterns and the last bit
// of every value count.

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace bitdigest
{

inline constexpr uint64_t kStart = 0xcbf29ce484222325ull;

template <typename T>
uint64_t fnv1a(uint64_t hash, T v)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(uint64_t));
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    for (unsigned b = 0; b < sizeof v; ++b)
    {
        hash ^= (bits >> (8 * b)) & 0xffu;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

} // namespace bitdigest
