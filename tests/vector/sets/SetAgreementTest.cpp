#include "tests/vector/sets/KernelSetFixture.h"
#include "tests/vector/sets/SlotSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace set_agreement_test {

using namespace kernelsets;
using namespace slotsweep;

namespace
{

// With every array against a PROT_NONE page, after its last element and then
// before its first, no slot reads or writes outside its extent: a stray
// access ends the test process.
class GuardPages : public KernelSetTest
{
protected:
    template <typename T>
    void sweep()
    {
        static unsigned const counts[] = {0, 1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 100};
        for (auto const& c : slotCases<T>())
            for (unsigned p : c.parameters)
                for (unsigned n : counts)
                    for (auto style : {Placement::Style::endsAtGuard, Placement::Style::startsAtGuard})
                        run(kernels(), c, n, p, Placement {style, 0, -1}, n, false);
    }
};

TEST_P(GuardPages, NoFloatSlotTouchesMemoryOutsideItsArrays)
{
    sweep<float>();
}

TEST_P(GuardPages, NoDoubleSlotTouchesMemoryOutsideItsArrays)
{
    sweep<double>();
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(GuardPages);

// Split zvMulAdd with A = B = g + g·i (g = 1 + 2^-12) and C = 0 over 12
// elements: the vector form gives Cr = +2^-24 and the tail form -2^-24, so the
// set's step decides which elements get which (QVLAVX2FMA: 8 vector and 4
// tail; QVLAVX512F: 12 tail). Ci is 2 + 2^-10 in both forms.
class SplitMultiplyAdd : public KernelSetTest
{
};

TEST_P(SplitMultiplyAdd, CountTwelveSplitsWhereTheSetsStepSays)
{
    if (! model().fused)
        GTEST_SKIP() << GetParam().name << " does not fuse";
    float const g = 1.0f + std::ldexp(1.0f, -12);
    std::vector<float> aRe(12, g), aIm(12, g), bRe(12, g), bIm(12, g), cRe(12, 0.0f), cIm(12, 0.0f);
    kernels().zvMulAdd(aRe.data(), aIm.data(), bRe.data(), bIm.data(), cRe.data(), cIm.data(), 12);

    unsigned const step = model().zvMulAddSplitStep.floats;
    unsigned const vectorEnd = 12 / step * step;
    for (unsigned i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(cRe[i], i < vectorEnd ? std::ldexp(1.0f, -24) : -std::ldexp(1.0f, -24));
        EXPECT_EQ(cIm[i], 2.0f + std::ldexp(1.0f, -10));
    }
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(SplitMultiplyAdd);

} // namespace

} // namespace set_agreement_test
