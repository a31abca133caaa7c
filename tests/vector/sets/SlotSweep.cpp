/*
 * Runs one kernel call over freshly filled arrays and turns what it left behind into bit patterns
 * that can be compared. run() gets each array's memory from Storage, fills it from a generator
 * seeded by seed, array index and count, makes the case's call, then collects the non-input arrays
 * and the result cells. Neither the set nor the placement enters the seeding, so runs that differ
 * only in those start from equal values and difference() can name the first mismatch. Guard
 * placements reuse one process-wide arena, so outputs are copied out before run() returns.
 */
#include "tests/vector/sets/SlotSweep.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>

namespace slotsweep
{

namespace slot_sweep_detail
{

/**
    Pages for the guard runs, mapped once: a slot per array, each slot a
    PROT_NONE page, kDataPages readable pages and another PROT_NONE page, so
    an array can end where the page after it begins or start where the page
    before it ends, without a system call per run.
*/
class GuardArena
{
public:
    // Each array takes the slot of its own index, so a case in a guard run can have at most this
    // many arrays.
    static constexpr std::size_t kSlots = 12;
    static constexpr std::size_t kDataPages = 4;

    static GuardArena& instance()
    {
        static GuardArena arena;
        return arena;
    }

    // With 4096-byte pages, 3 floats (12 bytes) that end at the guard start at byte 16372 of the
    // slot's 16384 data bytes. An empty array placed that way gets the address of the guard page
    // itself.
    unsigned char* place(std::size_t slot, std::size_t bytes, bool endsAtGuard) const
    {
        if (slot >= kSlots || bytes > kDataPages * mPage)
            throw std::runtime_error("array too large for the guard arena");
        unsigned char* dataStart = mBase + slot * (kDataPages + 2) * mPage + mPage;
        return endsAtGuard ? dataStart + kDataPages * mPage - bytes : dataStart;
    }

private:
    // Maps all slots readable in one block, then closes the first and the last of each slot's six
    // pages: 12 · 6 · 4096 = 294912 bytes with 4096-byte pages. The block stays mapped until the
    // process ends.
    GuardArena() : mPage(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)))
    {
        std::size_t const bytes = kSlots * (kDataPages + 2) * mPage;
        void* m = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        mBase = static_cast<unsigned char*>(m);
        for (std::size_t slot = 0; slot < kSlots; ++slot)
        {
            unsigned char* const first = mBase + slot * (kDataPages + 2) * mPage;
            ::mprotect(first, mPage, PROT_NONE);
            ::mprotect(first + (kDataPages + 1) * mPage, mPage, PROT_NONE);
        }
    }

    std::size_t mPage;
    unsigned char* mBase = nullptr;
};

/** One array's memory: 64-byte-aligned heap storage, or a slot of the guard arena. */
class Storage
{
public:
    Storage(std::size_t bytes, Placement const& placement, std::size_t index)
    {
        if (placement.style != Placement::Style::offset)
        {
            // byteOffset and onlyArray play no part here. Equal indices share a slot, so the
            // arrays of two guard runs must not be in use at the same time.
            mData = GuardArena::instance().place(index, bytes, placement.style == Placement::Style::endsAtGuard);
            return;
        }
        bool const placedHere = placement.onlyArray < 0 || placement.onlyArray == static_cast<int>(index);
        // Rounding up to a 64-byte boundary takes at most 63 of the 128 spare bytes, so at least
        // 65 remain for byteOffset; a larger offset could run past the buffer.
        mHeap.resize(bytes + 128);
        auto const base = (reinterpret_cast<std::uintptr_t>(mHeap.data()) + 63) & ~std::uintptr_t(63);
        mData = reinterpret_cast<unsigned char*>(base) + (placedHere ? placement.byteOffset : 0);
    }

    unsigned char* data() const { return mData; }

private:
    std::vector<unsigned char> mHeap;
    unsigned char* mData = nullptr;
};

// Only Draw::mixed leaves the switch, so the special values can't reach the other draws, whatever
// withSpecials says.
template <typename T>
T pick(std::mt19937& random, Draw draw, bool withSpecials)
{
    using L = std::numeric_limits<T>;
    std::uniform_real_distribution<double> uniform(-4.0, 4.0);
    switch (draw)
    {
    case Draw::ordinary:
        return static_cast<T>(uniform(random));
    case Draw::position:
        return static_cast<T>(std::uniform_real_distribution<double>(-8.0, 72.0)(random));
    case Draw::interior:
        return static_cast<T>(std::uniform_real_distribution<double>(0.0, 61.5)(random));
    case Draw::sorted:
        return static_cast<T>(std::uniform_real_distribution<double>(-1000.0, 1000.0)(random));
    case Draw::mixed:
        break;
    }
    static T const specialValues[] = {T(0), -T(0), L::denorm_min(), -L::denorm_min(), L::min() / 2, -L::min() / 2,
                                 L::min(), -L::min(), T(1), T(-1), T(0.5), T(-0.5), T(8388609), L::max(), -L::max(),
                                 L::infinity(), -L::infinity(), L::quiet_NaN(), -L::quiet_NaN(), L::signaling_NaN(),
                                 -L::signaling_NaN()};
    // One element in eight, on average, is a special value; when withSpecials is false the
    // generator isn't advanced for this test.
    if (withSpecials && std::uniform_int_distribution<int>(0, 7)(random) == 0)
        return specialValues[std::uniform_int_distribution<std::size_t>(0, std::size(specialValues) - 1)(random)];
    return static_cast<T>(uniform(random));
}

// About one element in six is a limit, zero, -1, or a value around 2^24, where 2^24 + 1 is the
// first positive int that a float can't hold exactly.
int pickInt(std::mt19937& random)
{
    static int const specials[] = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, 0, -1, 1 << 24, (1 << 24) + 1};
    if (std::uniform_int_distribution<int>(0, 5)(random) == 0)
        return specials[std::uniform_int_distribution<std::size_t>(0, std::size(specials) - 1)(random)];
    return std::uniform_int_distribution<int>(-100000, 100000)(random);
}

// Appends one array to the outputs. Bits rather than values are kept so that +0 and -0 count as
// different; b is cleared first because a 4-byte V fills only part of it.
template <typename V>
void collect(RunOutputs& outputs, V const* values, std::size_t count)
{
    std::vector<unsigned long long> bits(count);
    std::vector<bool> nan(count);
    for (std::size_t k = 0; k < count; ++k)
    {
        unsigned long long b = 0;
        std::memcpy(&b, values + k, sizeof(V));
        bits[k] = b;
        if constexpr (std::is_floating_point_v<V>)
            nan[k] = std::isnan(values[k]);
    }
    outputs.arrays.push_back(std::move(bits));
    outputs.nan.push_back(std::move(nan));
}

} // namespace slot_sweep_detail

template <typename T>
RunOutputs run(QVLSIMD const& set, SlotCase<T> const& c, unsigned n, unsigned p, Placement placement, unsigned seed,
               bool inPlace)
{
    using namespace slot_sweep_detail;
    std::vector<std::unique_ptr<Storage>> storage;
    CallArrays<T> arrays;
    std::vector<std::size_t> counts;
    for (std::size_t k = 0; k < c.arrays.size(); ++k)
    {
        auto const& spec = c.arrays[k];
        std::size_t const count = spec.extent(n, p);
        std::size_t const size = spec.kind == Kind::real ? sizeof(T) : sizeof(int);
        storage.push_back(std::make_unique<Storage>(count * size, placement, k));
        void* data = storage.back()->data();
        // A generator per array keeps its values independent of the other arrays' lengths.
        std::mt19937 random(seed * 131u + static_cast<unsigned>(k) * 7919u + n);
        for (std::size_t e = 0; e < count; ++e)
        {
            // Outputs start from a fixed marker, so an element that only one of two sets writes
            // shows up as a difference unless the marker itself was written.
            if (spec.kind == Kind::integer)
                static_cast<int*>(data)[e] = spec.role == Role::output ? -777 : pickInt(random);
            else
                static_cast<T*>(data)[e] = spec.role == Role::output ? T(-12345.5) : pick<T>(random, spec.draw, seed % 2 == 0);
        }
        counts.push_back(count);
        arrays.arrays.push_back(data);
    }
    // The output's own storage is left unused; the collection below reads array 0's memory through
    // the replaced pointer, with the output's count.
    if (inPlace && c.inPlaceOutput >= 0)
        arrays.arrays[static_cast<std::size_t>(c.inPlaceOutput)] = arrays.arrays[0];

    T results[2] = {T(-12345.5), T(-12345.5)};
    arrays.results = results;
    c.call(set, arrays, n, p);

    RunOutputs outputs;
    for (std::size_t k = 0; k < c.arrays.size(); ++k)
    {
        auto const& spec = c.arrays[k];
        if (spec.role == Role::input)
            continue;
        if (spec.kind == Kind::integer)
            collect(outputs, static_cast<int const*>(arrays.arrays[k]), counts[k]);
        else
            collect(outputs, static_cast<T const*>(arrays.arrays[k]), counts[k]);
    }
    // The result cells pass through collect() like an array and are then moved out of the array
    // lists, so that arrays holds array outputs only. c.results must not exceed the two cells.
    collect(outputs, results, c.results);
    outputs.results = outputs.arrays.back();
    outputs.resultNan = outputs.nan.back();
    outputs.arrays.pop_back();
    outputs.nan.pop_back();
    return outputs;
}

template RunOutputs run<float>(QVLSIMD const&, SlotCase<float> const&, unsigned, unsigned, Placement, unsigned, bool);
template RunOutputs run<double>(QVLSIMD const&, SlotCase<double> const&, unsigned, unsigned, Placement, unsigned, bool);

// Both runs must come from the same case, n and p, because the element counts are taken from a
// alone. The output number counts collected arrays, not specs: for vAdd, "output 0" is array 2.
std::string difference(RunOutputs const& a, RunOutputs const& b)
{
    auto differs = [](unsigned long long x, unsigned long long y, bool xNan, bool yNan) { return x != y && ! (xNan && yNan); };
    if (a.arrays.size() != b.arrays.size())
        return "different output shapes";
    for (std::size_t k = 0; k < a.arrays.size(); ++k)
        for (std::size_t e = 0; e < a.arrays[k].size(); ++e)
            if (differs(a.arrays[k][e], b.arrays[k][e], a.nan[k][e], b.nan[k][e]))
                return "output " + std::to_string(k) + " element " + std::to_string(e);
    for (std::size_t e = 0; e < a.results.size(); ++e)
        if (differs(a.results[e], b.results[e], a.resultNan[e], b.resultNan[e]))
            return "result " + std::to_string(e);
    return {};
}

} // namespace slotsweep
