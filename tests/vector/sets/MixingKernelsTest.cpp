#include "tests/vector/sets/FoldedKernelTest.h"

#include "tests/vector/sets/ElementwiseCases.h"
#include "tests/vector/sets/ElementwiseSweep.h"
#include "tests/vector/KernelTestSupport.h"

#include <cmath>
#include <limits>

namespace mixing_kernels_test {

using namespace kerneltest;

using kernelsets::currentArithmetic;
using kernelsets::currentIsReference;
using kernelsets::currentKernels;
using kernelsets::currentModel;

namespace
{

/** The set's crossfade: a·w + b, then less b·w, in whole steps; the tail forms w·a − w·b, then adds b. */
template <typename T>
SweepCase<T, 3, 1> crossfadeCase()
{
    auto c = sweepCase<T, 3>(
        "vCrossfade", [](auto in, auto out, unsigned n) { currentKernels().vCrossfade(in[0], in[1], in[2], out[0], n); },
        [](auto x) {
            auto const f = currentArithmetic<T>();
            return f.negMulAdd(x[1], x[2], f.mulAdd(x[0], x[2], x[1]));
        });
    c.tailModel = [](auto x) { return currentArithmetic<T>().mulSub(x[2], x[0], x[2] * x[1]) + x[1]; };
    c.block = currentModel().crossfadeStep.template of<T>();
    // A fusing set passes on a NaN of its own choice among the operands'.
    c.anyNaN = ! currentIsReference();
    return c;
}

template <typename T>
SweepCase<T, 2, 2> midSideCase(bool half)
{
    SweepCase<T, 2, 2> c;
    c.name = half ? "vMidSide halved" : "vMidSide";
    c.kernel = [half](auto in, auto out, unsigned n) { currentKernels().vMidSide(in[0], in[1], out[0], out[1], n, half); };
    if (half)
        c.model = [](auto x) { return std::array<T, 2> {(x[0] + x[1]) * T(0.5), (x[0] - x[1]) * T(0.5)}; };
    else
        c.model = [](auto x) { return std::array<T, 2> {x[0] + x[1], x[0] - x[1]}; };
    return c;
}

class MixingKernels : public kernelsets::FoldedKernelTest
{
};

VARN_TEST_P_OVER_ELEMENT_TYPES(MixingKernels, CrossfadeGroupsBodyAndTailDifferently)
{
    runSweep(crossfadeCase<TypeParam>());
}

VARN_TEST_P_OVER_ELEMENT_TYPES(MixingKernels, CrossfadeWithZeroWeightGivesTheSecondInput)
{
    using T = TypeParam;
    checkExamples(crossfadeCase<T>(), {{{T(5), T(-3), T(0)}, T(-3)}, {{T(-0.25), T(1e6), T(0)}, T(1e6)}});
}

VARN_TEST_P_OVER_ELEMENT_TYPES(MixingKernels, CrossfadeBodyRoundsTheSumBeforeSubtracting)
{
    // In the body a·w + b = 1 + 2^24 (float) or 1 + 2^53 (double) rounds to b
    // before b·w is subtracted; the tail subtracts first and keeps the 1.
    using T = TypeParam;
    unsigned const step = currentModel().crossfadeStep.template of<T>();
    std::vector<T> a(step + 1, T(1)), b(step + 1, std::ldexp(T(1), std::numeric_limits<T>::digits)), w(step + 1, T(1)), out(step + 1);
    currentKernels().vCrossfade(a.data(), b.data(), w.data(), out.data(), step + 1);
    std::vector<T> expected(step + 1, T(0));
    expected[step] = T(1);
    EXPECT_TRUE(bitsEqual(expected, out));
}

VARN_TEST_P_OVER_ELEMENT_TYPES(MixingKernels, MidSideSumsAndDifferencesAlsoInPlace)
{
    runSweep(midSideCase<TypeParam>(true));
    runSweep(midSideCase<TypeParam>(false));
}

VARN_TEST_P_OVER_ELEMENT_TYPES(MixingKernels, MidSideWorkedExamples)
{
    using T = TypeParam;
    T const max = std::numeric_limits<T>::max(), inf = std::numeric_limits<T>::infinity();
    // The halving follows the sum, so an overflowing sum stays infinite.
    checkExamples(midSideCase<T>(true), {{{T(1), T(3)}, {T(2), T(-1)}}, {{max, max}, {inf, T(0)}}});
    checkExamples(midSideCase<T>(false), {{{T(1), T(3)}, {T(4), T(-2)}}});
}

VARN_TEST_P_OVER_ELEMENT_TYPES(MixingKernels, MidSideEncodeThenDecodeGivesBackTheInputs)
{
    using T = TypeParam;
    unsigned const n = 37;
    std::vector<T> left(n), right(n), mid(n), side(n), l(n), r(n);
    // Small whole numbers: every sum, difference and half is exact.
    for (unsigned i = 0; i < n; ++i)
    {
        left[i] = T(int(i * 7919 % 2001) - 1000);
        right[i] = T(int(i * 104729 % 1999) - 999);
    }
    currentKernels().vMidSide(left.data(), right.data(), mid.data(), side.data(), n, true);
    currentKernels().vMidSide(mid.data(), side.data(), l.data(), r.data(), n, false);
    EXPECT_TRUE(bitsEqual(left, l));
    EXPECT_TRUE(bitsEqual(right, r));
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(MixingKernels);

} // namespace

} // namespace mixing_kernels_test
