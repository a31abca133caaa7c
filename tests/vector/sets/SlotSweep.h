#pragma once

// Every kernel slot of QVLSIMD as a call over placed arrays (test support):
// the arrays' extents for a count, how their inputs are drawn, and the call.
// A sweep runs a slot on two sets with the same inputs and placement and
// compares every output bit for bit, or runs it with each array against a
// PROT_NONE page to show that it touches nothing outside its extent.

#include "vector/QVLSIMD.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace slotsweep
{

enum class Kind
{
    real,    // T
    integer, // int
};

enum class Role
{
    input,
    output,
    inout
};

/** How an input array's elements are drawn. */
enum class Draw
{
    mixed,      // mostly ordinary values, with the special values among them
    ordinary,   // finite values in [-4, 4]
    position,   // table positions: the interior of a 64-entry table, some outside it
    interior,   // positions inside a 64-entry table, away from its ends
    sorted      // distinct finite values (index sort)
};

struct ArraySpec
{
    Kind kind = Kind::real;
    Role role = Role::input;
    /** Elements the slot may touch for a count n and the case's parameter p. */
    std::function<std::size_t(unsigned n, unsigned p)> extent;
    Draw draw = Draw::mixed;
};

/** The arrays of one call: element pointers in ArraySpec order, and two result cells. */
template <typename T>
struct CallArrays
{
    std::vector<void*> arrays;
    T* results = nullptr;

    T const* in(std::size_t k) const { return static_cast<T const*>(arrays[k]); }
    T* out(std::size_t k) const { return static_cast<T*>(arrays[k]); }
    int const* inInt(std::size_t k) const { return static_cast<int const*>(arrays[k]); }
    int* outInt(std::size_t k) const { return static_cast<int*>(arrays[k]); }
};

template <typename T>
struct SlotCase
{
    std::string name;
    /** QVLSIMD's slot number of the call. */
    int slot;
    std::vector<ArraySpec> arrays;
    /** Result cells the call writes (0, 1 or 2). */
    unsigned results = 0;
    /** The case's parameters (taps, factor, table length …), one sweep per value; {0} when none. */
    std::vector<unsigned> parameters {0};
    /** Whether output array 'inPlaceOutput' may be input array 0 itself. */
    int inPlaceOutput = -1;
    std::function<void(QVLSIMD const&, CallArrays<T> const&, unsigned n, unsigned p)> call;
};

/** Every kernel slot of element type T (int-by-T and int slots included with the float ones). */
template <typename T>
std::vector<SlotCase<T>> const& slotCases();

/** Where a run places each array. */
struct Placement
{
    enum class Style
    {
        offset,       // byteOffset past a 64-byte boundary
        endsAtGuard,  // the last element ends where a PROT_NONE page begins
        startsAtGuard // the first element starts where a PROT_NONE page ends
    };
    Style style = Style::offset;
    std::size_t byteOffset = 0;
    /** With style offset: the one array placed at byteOffset (others 64-byte aligned), or -1 for all. */
    int onlyArray = -1;
};

/** The outputs of one run: every output array and result cell, as bit patterns per element. */
struct RunOutputs
{
    std::vector<std::vector<unsigned long long>> arrays;
    std::vector<unsigned long long> results;
    /** Per element whether it is a NaN (NaNs compare as "a NaN"). */
    std::vector<std::vector<bool>> nan;
    std::vector<bool> resultNan;
};

/** Runs a case on a set with inputs drawn from seed: special values among them
    for an even seed, only ordinary ones for an odd seed (so that sums over long
    arrays are not all NaN). */
template <typename T>
RunOutputs run(QVLSIMD const& set, SlotCase<T> const& c, unsigned n, unsigned p, Placement placement, unsigned seed,
               bool inPlace);

/** An empty text when equal (NaN against NaN counts as equal), else where they first differ. */
std::string difference(RunOutputs const& a, RunOutputs const& b);

} // namespace slotsweep
