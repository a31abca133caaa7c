// The walk under every kernel, over lanes that only record which access ran
// which elements: each element exactly once and in order, whole steps first,
// and past them whole vectors, at most one half vector and fewer single
// elements than a half vector holds. Bits are the kernel-set suites' matter;
// this is what keeps a count below a wide set's step on vectors.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kernel_walk_test {

constexpr unsigned kVectorBits = 256;

#include "vector/kernels/KernelFrame.inc"

/** Lanes that carry no data: a step only learns the access and how many elements it covers. */
template <typename T, Access A, unsigned Bits>
struct Lanes
{
    static constexpr unsigned count = Bits / (8 * sizeof(T));
    static constexpr unsigned width = A == Access::single ? 1 : A == Access::half ? (count > 2 ? count / 2 : 1) : count;
    static constexpr Access access = A;
};

namespace
{

struct Visit
{
    unsigned first;
    unsigned width;
    Access access;
};

template <typename T, KernelStep S>
std::vector<Visit> visitsOf(unsigned n, bool aligned)
{
    std::vector<Visit> visits;
    walk<T, S>(n, aligned, [&](unsigned i, auto L) { visits.push_back({i, L.width, L.access}); });
    return visits;
}

template <typename T, KernelStep S>
void expectPartition(unsigned n, bool aligned)
{
    SCOPED_TRACE(testing::Message() << sizeof(T) << "-byte elements, step " << S.template stepOf<T>() << ", "
                                    << S.bits << "-bit vectors, count " << n << (aligned ? ", aligned" : ", unaligned"));
    constexpr unsigned width = Lanes<T, Access::aligned, S.bits>::width;
    constexpr unsigned halfWidth = Lanes<T, Access::half, S.bits>::width;
    unsigned const bodyEnd = n - n % S.template stepOf<T>();
    Access const whole = aligned ? Access::aligned : Access::unaligned;

    unsigned next = 0, halves = 0, singles = 0;
    for (Visit const& v : visitsOf<T, S>(n, aligned))
    {
        ASSERT_EQ(v.first, next) << "elements skipped or run twice";
        if (v.first < bodyEnd)
            ASSERT_EQ(v.access, whole) << "element " << v.first << " of the body";
        else if (v.access == Access::half)
            ++halves;
        else if (v.access == Access::single)
            ++singles;
        else
            ASSERT_TRUE(halves == 0 && singles == 0 && v.access == whole) << "a whole vector after a part at " << v.first;
        next += v.width;
    }
    EXPECT_EQ(next, n) << "elements left or written past the count";
    EXPECT_LE(halves, 1u);
    if (halfWidth > 1)
        EXPECT_LT(singles, halfWidth) << "single elements where a half vector fits";
    else
        EXPECT_LT(singles, width) << "single elements where a whole vector fits";
}

// Counts from 0 past two whole steps reach every boundary: body, whole
// vector, half vector and single element, alone and together.
template <typename T, KernelStep S>
void expectPartitions()
{
    for (unsigned n = 0; n <= 2 * S.template stepOf<T>() + 2 * Lanes<T, Access::aligned, S.bits>::width; ++n)
        for (bool aligned : {true, false})
            expectPartition<T, S>(n, aligned);
}

TEST(KernelWalk, PastTheStepsWholeVectorsThenAHalfThenSingles)
{
    expectPartitions<float, KernelStep {32, 16}>();   // four vectors a step, as the wide sets' vsMul
    expectPartitions<double, KernelStep {32, 16}>();
    expectPartitions<float, KernelStep {8, 4}>();     // one vector a step: only the tail's half and singles change
    expectPartitions<double, KernelStep {8, 4}>();
    expectPartitions<float, KernelStep {16, 8, 128}>(); // four-float vectors: a half of two
    expectPartitions<double, KernelStep {16, 8, 128}>(); // two-double vectors: no half, one single at most
    expectPartitions<int, KernelStep {16, 16, 128, 31}>();
    expectPartitions<float, KernelStep {32, 32, 512, 63}>();
}

} // namespace

} // namespace kernel_walk_test
