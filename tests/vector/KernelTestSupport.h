#pragma once

// Helpers shared by the kernel tests: guarded aligned buffers, bit-exact
// comparison and the element counts every kernel is run with.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kerneltest
{

/** Element counts that cover empty, tail-only, exact blocks and body-plus-tail. */
inline const std::vector<unsigned int> kCounts {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 37, 100};

/** Same bit pattern (so NaN payloads and signed zeros count). */
template <typename T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
std::string describe(T v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(v));
    return text;
}

/**
    A buffer of n elements placed either on a 64-byte boundary or one element
    past it, surrounded by guard elements so that writes outside 0 … n-1 show.
*/
template <typename T>
class GuardedBuffer
{
public:
    static constexpr size_t kGuard = 16;

    GuardedBuffer(unsigned int n, bool offByOne)
        : mSize(n), mOffset(offByOne ? 1 : 0), mStorage(n + 2 * kGuard + 64 / sizeof(T) + 1)
    {
        auto address = reinterpret_cast<std::uintptr_t>(mStorage.data());
        size_t skip = ((64 - address % 64) % 64) / sizeof(T);
        mBase = mStorage.data() + skip + kGuard + mOffset;
        for (auto& v : mStorage)
            v = guardValue();
    }

    GuardedBuffer(std::vector<T> const& values, bool offByOne)
        : GuardedBuffer(static_cast<unsigned int>(values.size()), offByOne)
    {
        std::copy(values.begin(), values.end(), mBase);
    }

    T* data() { return mBase; }
    T const* data() const { return mBase; }
    T& operator[](size_t i) { return mBase[i]; }
    T const& operator[](size_t i) const { return mBase[i]; }
    unsigned int size() const { return mSize; }
    std::vector<T> values() const { return std::vector<T>(mBase, mBase + mSize); }

    /** True when nothing outside elements 0 … n-1 was written. */
    bool guardsIntact() const
    {
        for (T const* p = mStorage.data(); p < mBase; ++p)
            if (! sameBits(*p, guardValue()))
                return false;
        for (T const* p = mBase + mSize; p < mStorage.data() + mStorage.size(); ++p)
            if (! sameBits(*p, guardValue()))
                return false;
        return true;
    }

    static T guardValue()
    {
        if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(-12345.678);
        else
            return static_cast<T>(0x5A5A5A5A);
    }

private:
    unsigned int mSize;
    size_t mOffset;
    std::vector<T> mStorage;
    T* mBase = nullptr;
};

/** Deterministic values in [lo, hi), different for each seed. */
template <typename T>
std::vector<T> randomValues(unsigned int n, unsigned int seed, T lo = T(-4), T hi = T(4))
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> dist(static_cast<double>(lo), static_cast<double>(hi));
    std::vector<T> v(n);
    for (auto& x : v)
        x = static_cast<T>(dist(engine));
    return v;
}

/** Element-by-element bit comparison with the first mismatch in the message. */
template <typename T>
::testing::AssertionResult bitsEqual(std::vector<T> const& expected, std::vector<T> const& actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes differ: " << expected.size() << " vs " << actual.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (! sameBits(expected[i], actual[i]))
            return ::testing::AssertionFailure() << "element " << i << ": expected " << describe(expected[i])
                                                 << ", got " << describe(actual[i]);
    return ::testing::AssertionSuccess();
}

template <typename T>
::testing::AssertionResult bitsEqual(T expected, T actual)
{
    if (sameBits(expected, actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << describe(expected) << ", got " << describe(actual);
}

/** Values over many binades, so that a change in the order of the additions shows in a rounded sum. */
template <typename T>
std::vector<T> spreadValues(unsigned int n, unsigned int seed)
{
    auto v = randomValues<T>(n, seed, T(-1), T(1));
    std::mt19937 engine(seed + 1000);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (auto& x : v)
        x = std::ldexp(x, exponent(engine));
    return v;
}

} // namespace kerneltest
