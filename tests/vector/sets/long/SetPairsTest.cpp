/*
 * Compares two implementations of the same kernel table bit for bit, one slot at a time. Each test
 * parameter is a pair of indices, one into setPairs() and one into the slot cases for float or
 * double. The fixture first skips pairs whose processor features are absent, and only then builds
 * both sets. expectSameBits runs them on identical arguments across MXCSR modes, parameters,
 * counts, array placements and in-place forms, and hands both results to difference().
 */
#include "tests/vector/emu/EmulatedSets.h"
#include "tests/vector/sets/KernelSetFixture.h"
#include "tests/vector/sets/SlotSweep.h"
#include "vector/QVLAVX.h"
#include "vector/QVLAVX2FMA.h"
#include "vector/QVLAVX512F.h"
#include "vector/QVLAVXFMA.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace set_pairs_test {

using namespace kernelsets;
using namespace slotsweep;

namespace
{

/** Two sets that give the same bits on every slot, or on every slot but the 14
    where QVLAVX512F's steps or 512-bit sums differ from QVLAVX2FMA's. */
struct SetPair
{
    // Goes into the test name unfiltered, so it may hold only letters, digits and underscores and
    // must be unique.
    std::string name;
    // Factories rather than objects: a set is constructed only after the feature check has passed.
    std::function<std::unique_ptr<QVLSIMD>()> first;
    std::function<std::unique_ptr<QVLSIMD>()> second;
    // An empty list means the pair runs on every processor, as with the two emulated-only pairs.
    std::vector<Feature> needs;
    // Turns on the slot exclusions of differsAcrossWidths; when false, no slot is left out.
    bool acrossWidths;
};

template <typename S>
std::unique_ptr<QVLSIMD> make()
{
    return std::make_unique<S>();
}

// Tests refer to a pair by its position here; the static keeps the references handed out valid for
// the whole run.
std::vector<SetPair> const& setPairs()
{
    static std::vector<SetPair> const pairs {
        {"AVX512FAgainstEmulated", make<QVLAVX512F>, make<EmulatedAVX512F>, {Feature::avx512f, Feature::fma3}, false},
        {"AVX2FMAAgainstEmulated", make<QVLAVX2FMA>, make<EmulatedAVX2FMA>, {Feature::avx2, Feature::fma3}, false},
        {"EmulatedAVX512FAgainstEmulatedAVX2FMA", make<EmulatedAVX512F>, make<EmulatedAVX2FMA>, {}, true},
        {"AVX512FAgainstAVX2FMA", make<QVLAVX512F>, make<QVLAVX2FMA>, {Feature::avx512f, Feature::avx2, Feature::fma3}, true},
        {"AVXAgainstEmulated", make<QVLAVX>, make<EmulatedAVX>, {Feature::avx}, false},
        {"AVXFMAAgainstEmulated", make<QVLAVXFMA>, make<EmulatedAVXFMA>, {Feature::avx, Feature::fma3}, false},
        {"AVXFMAAgainstAVX2FMA", make<QVLAVXFMA>, make<QVLAVX2FMA>, {Feature::avx2, Feature::fma3}, false},
        {"EmulatedAVXFMAAgainstEmulatedAVX2FMA", make<EmulatedAVXFMA>, make<EmulatedAVX2FMA>, {}, false},
    };
    return pairs;
}

// These four slots are also in the list of differsAcrossWidths, but are still compared for counts
// below 16.
bool isDotProduct(int slot)
{
    return slot >= 35 && slot <= 38;
}

// dotProduct and dotProduct2, split zvMulAdd and zvMulAdd2, double vTabi and
// vTabiExtrp, vDownsample and vDownsample2.
bool differsAcrossWidths(int slot)
{
    static int const slots[] = {35, 36, 37, 38, 141, 142, 143, 144, 118, 120, 47, 48, 49, 50};
    return std::find(std::begin(slots), std::end(slots), slot) != std::end(slots);
}

// Without filter this gives 0 to 70, 1000 and 4097, 73 counts in all; with it 0 to 40 and 1000, 42
// counts, to keep cases with many parameters affordable.
std::vector<unsigned> sweepCounts(bool filter)
{
    std::vector<unsigned> counts;
    for (unsigned n = 0; n <= (filter ? 40u : 70u); ++n)
        counts.push_back(n);
    counts.push_back(1000);
    if (! filter)
        counts.push_back(4097);
    return counts;
}

/** Every array 64-byte aligned, 32- but not 64-byte aligned, one element off; then one array at a time. */
template <typename T>
std::vector<Placement> placements(std::size_t arrays, bool oneAtATime)
{
    // An index of -1 shifts every array. Three float arrays give offsets 0, 32 and 4 for all, then
    // 32 and 4 for each array alone: 3 + 2 * 3 = 9 placements. A single array needs no second
    // round, since it would repeat the first.
    std::vector<Placement> result;
    for (std::size_t offset : {std::size_t(0), std::size_t(32), sizeof(T)})
        result.push_back({Placement::Style::offset, offset, -1});
    if (oneAtATime && arrays > 1)
        for (std::size_t offset : {std::size_t(32), sizeof(T)})
            for (std::size_t k = 0; k < arrays; ++k)
                result.push_back({Placement::Style::offset, offset, static_cast<int>(k)});
    return result;
}

std::string missingNames(std::vector<Feature> const& needs)
{
    // An empty result means the pair can run; otherwise the names are joined with commas for the
    // skip message.
    std::string names;
    for (auto feature : needs)
        if (! processorHas(feature))
            names += std::string(names.empty() ? "" : ", ") + featureName(feature);
    return names;
}

template <typename T>
void expectSameBits(SetPair const& pair, SlotCase<T> const& c)
{
    auto const first = pair.first();
    auto const second = pair.second();
    bool const filter = c.parameters.size() > 10;
    int failures = 0;
    ControlRegisterGuard guard;
    // 0x1F80 is the MXCSR default; 0x9FC0 adds flush-to-zero and denormals-are-zero. Both keep
    // floating-point exceptions masked.
    for (unsigned csr : {0x1F80u, 0x9FC0u})
        for (unsigned p : c.parameters)
            for (unsigned n : sweepCounts(filter))
            {
                // For a pair across widths, slot 35 is compared at count 15 and skipped at 16,
                // while slot 141 is skipped at every count.
                if (pair.acrossWidths && differsAcrossWidths(c.slot) && ! (isDotProduct(c.slot) && n < 16))
                    continue;
                for (auto const& placement : placements<T>(c.arrays.size(), n <= 70 && ! filter))
                    for (bool inPlace : {false, true})
                    {
                        // A negative inPlaceOutput marks a case without an in-place form.
                        if (inPlace && c.inPlaceOutput < 0)
                            continue;
                        // Set again before each run, because exception flags are sticky: the
                        // second set must start from the same register value as the first.
                        _mm_setcsr(csr);
                        auto const a = run(*first, c, n, p, placement, n + p, inPlace);
                        _mm_setcsr(csr);
                        auto const b = run(*second, c, n, p, placement, n + p, inPlace);
                        // Back to the default mode, so that comparing and reporting do not run
                        // with denormals flushed.
                        _mm_setcsr(0x1F80);
                        auto const where = difference(a, b);
                        // The counter moves only on a mismatch. The first five are described in
                        // full, and the check after the loops reports the total.
                        if (! where.empty() && ++failures <= 5)
                            ADD_FAILURE() << c.name << ": count " << n << ", parameter " << p << ", MXCSR " << std::hex << csr
                                          << std::dec << ", offset " << placement.byteOffset << " of array "
                                          << placement.onlyArray << (inPlace ? ", in place" : "") << ": " << where;
                    }
            }
    EXPECT_EQ(failures, 0) << c.name;
}

using Param = std::tuple<std::size_t, std::size_t>;

// Test names accept only letters, digits and underscores, so "a/b c" becomes "a_b_c". The cast
// matters because isalnum is undefined for negative char values.
std::string caseName(std::string name)
{
    for (auto& ch : name)
        if (! std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

template <typename T>
std::string paramName(::testing::TestParamInfo<Param> const& info)
{
    auto const [pair, index] = info.param;
    return setPairs()[pair].name + "_" + caseName(slotCases<T>()[index].name);
}

template <typename T>
class SetAgreement : public ::testing::TestWithParam<Param>
{
protected:
    // GTEST_SKIP returns from this function, so neither set is built or run on a processor that
    // lacks a feature.
    void check()
    {
        auto const [pairIndex, caseIndex] = GetParam();
        auto const& pair = setPairs()[pairIndex];
        auto const missing = missingNames(pair.needs);
        if (! missing.empty())
            GTEST_SKIP() << pair.name << " needs " << missing << ", which this processor lacks";
        expectSameBits(pair, slotCases<T>()[caseIndex]);
    }
};

class FloatSlots : public SetAgreement<float>
{
};
class DoubleSlots : public SetAgreement<double>
{
};

// Every slot, count, alignment state, in-place form and MXCSR mode: the real
// sets give the emulated sets' bits, and QVLAVX512F gives QVLAVX2FMA's except
// on the 14 slots where its kernels are defined apart (dot products agree below 16 elements).
TEST_P(FloatSlots, GiveTheSameBits)
{
    check();
}

TEST_P(DoubleSlots, GiveTheSameBits)
{
    check();
}

// Crosses every pair index with every case index; paramName turns the two indices back into
// readable names.
INSTANTIATE_TEST_SUITE_P(Pairs, FloatSlots,
                         ::testing::Combine(::testing::Range(std::size_t(0), setPairs().size()),
                                            ::testing::Range(std::size_t(0), slotCases<float>().size())),
                         paramName<float>);
INSTANTIATE_TEST_SUITE_P(Pairs, DoubleSlots,
                         ::testing::Combine(::testing::Range(std::size_t(0), setPairs().size()),
                                            ::testing::Range(std::size_t(0), slotCases<double>().size())),
                         paramName<double>);

} // namespace

} // namespace set_pairs_test
