#pragma once

// The sweep of the kernel-set suite: every slot of one element type run on
// arrays in each alignment state, with plain and special values, under each
// denormal mode, and compared with the reference set (exact class) or with the
// per-set model (model class).

#include "tests/vector/sets/KernelSetModel.h"
#include "tests/vector/sets/KernelSetParameters.h"

#include "vector/QVLSIMD.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kernelsets::sweep
{

/** Every array of a slot has the same length, a function of the count. */
template <typename T>
struct Slot
{
    std::string name;
    unsigned arrays;
    std::function<size_t(unsigned n)> length;
    std::function<void(QVLSIMD const&, T* const* a, unsigned n)> run;
    /** The model-class form; empty for the exact class, which is compared with the reference. */
    std::function<void(ModelParameters const&, T* const* a, unsigned n)> model;
    /** Makes inputs meet the slot's contract after the generic fill (tables, positions). */
    std::function<void(T* const* a, size_t length, std::mt19937& random)> prepare;
};

/** Where the arrays of a run lie: 64-byte aligned, 32- but not 64-byte aligned, or one element off. */
enum class Placement
{
    aligned64,
    aligned32,
    offByOne
};

inline size_t offsetBytes(Placement p, size_t elementSize)
{
    switch (p)
    {
    case Placement::aligned64:
        return 0;
    case Placement::aligned32:
        return 32;
    case Placement::offByOne:
        return elementSize;
    }
    return 0;
}

/** Up to `count` arrays of room for `capacity` elements each, placed anew for every run. */
template <typename T>
class Arrays
{
public:
    Arrays(unsigned count, size_t capacity) : mStorage(count, std::vector<unsigned char>((capacity + 64) * sizeof(T) + 128)), mPointers(count) {}

    void place(size_t length, std::vector<Placement> const& placements)
    {
        mLength = length;
        for (size_t k = 0; k < mStorage.size(); ++k)
        {
            auto address = reinterpret_cast<std::uintptr_t>(mStorage[k].data());
            size_t const skip = (64 - address % 64) % 64 + offsetBytes(placements[k], sizeof(T));
            mPointers[k] = reinterpret_cast<T*>(mStorage[k].data() + skip);
        }
    }

    T* const* pointers() const { return mPointers.data(); }
    size_t length() const { return mLength; }
    T* operator[](unsigned k) const { return mPointers[k]; }

    void copyFrom(Arrays const& other)
    {
        for (size_t k = 0; k < mPointers.size(); ++k)
            std::memcpy(mPointers[k], other.mPointers[k], mLength * sizeof(T));
    }

private:
    size_t mLength = 0;
    std::vector<std::vector<unsigned char>> mStorage;
    std::vector<T*> mPointers;
};

/** ±0, ±denormals, ±smallest normal, ±1, ±0.5, 2^23 + 1, ±largest, ±∞, quiet and signalling NaN of both signs. */
template <typename T>
std::vector<T> specialValues()
{
    using L = std::numeric_limits<T>;
    T const qnan = L::quiet_NaN(), snan = L::signaling_NaN();
    return {T(0), -T(0), L::denorm_min(), -L::denorm_min(), L::min() / T(3), -L::min() / T(5), L::min(), -L::min(),
            T(1), T(-1), T(0.5), T(-0.5), T(8388609.0), L::max(), -L::max(), L::infinity(), -L::infinity(),
            qnan, -qnan, snan, -snan};
}

template <typename T>
void fill(Arrays<T> const& arrays, unsigned arrayCount, bool specials, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> plain(-4.0, 4.0);
    auto const special = specialValues<T>();
    for (unsigned k = 0; k < arrayCount; ++k)
        for (size_t i = 0; i < arrays.length(); ++i)
            arrays[k][i] = specials && random() % 4 == 0 ? special[random() % special.size()] : static_cast<T>(plain(random));
}

/** Same bits, except that a NaN only has to meet a NaN. */
template <typename T>
bool agrees(T expected, T actual)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    return std::memcmp(&expected, &actual, sizeof(T)) == 0;
}

inline std::string describe(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

template <typename T>
::testing::AssertionResult arraysAgree(Arrays<T> const& expected, Arrays<T> const& actual, unsigned arrayCount)
{
    for (unsigned k = 0; k < arrayCount; ++k)
        for (size_t i = 0; i < expected.length(); ++i)
            if (! agrees(expected[k][i], actual[k][i]))
                return ::testing::AssertionFailure() << "array " << k << " element " << i << ": expected "
                                                     << describe(expected[k][i]) << ", got " << describe(actual[k][i]);
    return ::testing::AssertionSuccess();
}

/** Runs fn with the thread's DAZ and FTZ bits set or clear, restoring MXCSR afterwards. */
template <typename Fn>
void underModes(bool denormalsOff, Fn&& fn)
{
    unsigned int const saved = _mm_getcsr();
    _mm_setcsr(denormalsOff ? (saved | 0x8040u) : (saved & ~0x8040u));
    fn();
    _mm_setcsr(saved);
}

struct Options
{
    std::vector<unsigned> counts;
    std::vector<unsigned> countsWithOneArrayMoved;
};

inline Options defaultOptions()
{
    Options o;
    for (unsigned n = 0; n <= 70; ++n)
        o.counts.push_back(n);
    o.counts.push_back(1000);
    o.counts.push_back(4097);
    o.countsWithOneArrayMoved = {37, 70, 1000};
    return o;
}

/**
    One slot over every count, placement, value kind and denormal mode: the
    set's results against `expected` (the reference set's, or the model's).
*/
template <typename T>
void sweepSlot(Slot<T> const& slot, QVLSIMD const& set, QVLSIMD const& reference, ModelParameters const& model,
               Options const& options)
{
    size_t capacity = 0;
    for (unsigned n : options.counts)
        capacity = std::max(capacity, slot.length(n));
    Arrays<T> input(slot.arrays, capacity), actual(slot.arrays, capacity), expected(slot.arrays, capacity);

    auto runOnce = [&](unsigned n, std::vector<Placement> const& placements, bool specials, bool denormalsOff) {
        size_t const length = slot.length(n);
        input.place(length, placements);
        actual.place(length, placements);
        expected.place(length, std::vector<Placement>(slot.arrays, Placement::aligned64));
        unsigned const seed = n * 7919u + (specials ? 1u : 0u);
        fill(input, slot.arrays, specials, seed);
        if (slot.prepare)
        {
            std::mt19937 random(seed + 17);
            slot.prepare(input.pointers(), length, random);
        }
        actual.copyFrom(input);
        expected.copyFrom(input);
        underModes(denormalsOff, [&] {
            slot.run(set, actual.pointers(), n);
            if (slot.model)
                slot.model(model, expected.pointers(), n);
            else
                slot.run(reference, expected.pointers(), n);
        });
        return arraysAgree(expected, actual, slot.arrays);
    };

    auto check = [&](unsigned n, std::vector<Placement> const& placements, std::string const& where) {
        for (bool specials : {false, true})
            for (bool denormalsOff : {false, true})
            {
                auto const result = runOnce(n, placements, specials, denormalsOff);
                if (! result)
                {
                    ADD_FAILURE() << slot.name << " count " << n << ", " << where << (specials ? ", special values" : ", plain values")
                                  << (denormalsOff ? ", DAZ/FTZ on" : "") << ": " << result.message();
                    return false;
                }
            }
        return true;
    };

    for (unsigned n : options.counts)
        for (auto p : {Placement::aligned64, Placement::aligned32, Placement::offByOne})
            if (! check(n, std::vector<Placement>(slot.arrays, p), "all arrays in state " + std::to_string(int(p))))
                return;
    for (unsigned n : options.countsWithOneArrayMoved)
        for (auto p : {Placement::aligned32, Placement::offByOne})
            for (unsigned k = 0; k < slot.arrays; ++k)
            {
                std::vector<Placement> placements(slot.arrays, Placement::aligned64);
                placements[k] = p;
                if (! check(n, placements, "array " + std::to_string(k) + " alone in state " + std::to_string(int(p))))
                    return;
            }
}

} // namespace kernelsets::sweep
