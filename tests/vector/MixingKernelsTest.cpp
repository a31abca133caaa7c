/*
 * Checks the crossfade and mid/side kernels of one shared QVLSSE41 object in float and double.
 * Each kernel is described once, as a sweep case pairing the call with a scalar model of its
 * result, and the tests hand those cases to the sweep and example helpers. Two tests call the
 * kernels directly, for results that depend on rounding order or on one call undoing another.
 * Their comparisons are bit for bit, so an algebraically equal formula with another order of
 * operations is not good enough.
 */
#include "vector/QVLSSE41.h"

#include "tests/vector/ElementwiseCases.h"
#include "tests/vector/ElementwiseSweep.h"
#include "tests/vector/KernelTestSupport.h"

#include <cmath>
#include <limits>

namespace mixing_kernels_test {

using namespace kerneltest;

namespace
{

QVLSSE41 const kernels;

/** The vector body of vCrossfade covers whole blocks of 8 floats or 4 doubles. */
template <typename T>
constexpr unsigned kCrossfadeBlock = sizeof(T) == 4 ? 8 : 4;

template <typename T>
SweepCase<T, 3, 1> crossfadeCase()
{
    auto c = sweepCase<T, 3>(
        "vCrossfade", [](auto in, auto out, unsigned n) { kernels.vCrossfade(in[0], in[1], in[2], out[0], n); },
        [](auto x) { return ((x[0] * x[2]) + x[1]) - (x[1] * x[2]); });
    // On paper both formulas equal a·w + b·(1 − w), but they round differently. This one describes
    // the elements after the last whole block, so 9 floats give 8 body results and 1 tail result.
    c.tailModel = [](auto x) { return ((x[0] * x[2]) - (x[2] * x[1])) + x[1]; };
    c.block = kCrossfadeBlock<T>;
    return c;
}

template <typename T>
SweepCase<T, 2, 2> midSideCase(bool half)
{
    SweepCase<T, 2, 2> c;
    c.name = half ? "vMidSide halved" : "vMidSide";
    c.kernel = [half](auto in, auto out, unsigned n) { kernels.vMidSide(in[0], in[1], out[0], out[1], n, half); };
    if (half)
        c.model = [](auto x) { return std::array<T, 2> {(x[0] + x[1]) * T(0.5), (x[0] - x[1]) * T(0.5)}; };
    else
        c.model = [](auto x) { return std::array<T, 2> {x[0] + x[1], x[0] - x[1]}; };
    return c;
}

template <typename T>
class SSE41Mixing : public ::testing::Test
{
};

using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SSE41Mixing, FloatTypes);

TYPED_TEST(SSE41Mixing, CrossfadeGroupsBodyAndTailDifferently)
{
    runSweep(crossfadeCase<TypeParam>());
}

TYPED_TEST(SSE41Mixing, CrossfadeWithZeroWeightGivesTheSecondInput)
{
    using T = TypeParam;
    checkExamples(crossfadeCase<T>(), {{{T(5), T(-3), T(0)}, T(-3)}, {{T(-0.25), T(1e6), T(0)}, T(1e6)}});
}

TEST(SSE41Mixing, CrossfadeBodyRoundsTheSumBeforeSubtracting)
{
    // In the body a·w + b = 1 + 2^24 (float) or 1 + 2^53 (double) rounds to b
    // before b·w is subtracted; the tail subtracts first and keeps the 1.
    std::vector<float> af(9, 1.0f), bf(9, 16777216.0f), wf(9, 1.0f), outf(9);
    kernels.vCrossfade(af.data(), bf.data(), wf.data(), outf.data(), 9);
    EXPECT_TRUE(bitsEqual(std::vector<float> {0, 0, 0, 0, 0, 0, 0, 0, 1}, outf));

    double const big = std::ldexp(1.0, 53);
    std::vector<double> ad(5, 1.0), bd(5, big), wd(5, 1.0), outd(5);
    kernels.vCrossfade(ad.data(), bd.data(), wd.data(), outd.data(), 5);
    EXPECT_TRUE(bitsEqual(std::vector<double> {0, 0, 0, 0, 1}, outd));
}

TYPED_TEST(SSE41Mixing, MidSideSumsAndDifferencesAlsoInPlace)
{
    runSweep(midSideCase<TypeParam>(true));
    runSweep(midSideCase<TypeParam>(false));
}

TYPED_TEST(SSE41Mixing, MidSideWorkedExamples)
{
    using T = TypeParam;
    T const max = std::numeric_limits<T>::max(), inf = std::numeric_limits<T>::infinity();
    // The halving follows the sum, so an overflowing sum stays infinite.
    checkExamples(midSideCase<T>(true), {{{T(1), T(3)}, {T(2), T(-1)}}, {{max, max}, {inf, T(0)}}});
    // Without the halving, 1 and 3 give 4 and −2, twice the results above.
    checkExamples(midSideCase<T>(false), {{{T(1), T(3)}, {T(4), T(-2)}}});
}

TYPED_TEST(SSE41Mixing, MidSideEncodeThenDecodeGivesBackTheInputs)
{
    using T = TypeParam;
    unsigned const n = 37;
    std::vector<T> left(n), right(n), mid(n), side(n), l(n), r(n);
    // Small whole numbers: every sum, difference and half is exact.
    for (unsigned i = 0; i < n; ++i)
    {
        // The cast to int comes before the subtraction because i is unsigned and 0 − 1000 would
        // wrap to a huge value. At i = 0 the inputs are −1000 and −999, giving mid −999.5 and side
        // −0.5, whose sum and difference are the inputs again.
        left[i] = T(int(i * 7919 % 2001) - 1000);
        right[i] = T(int(i * 104729 % 1999) - 999);
    }
    kernels.vMidSide(left.data(), right.data(), mid.data(), side.data(), n, true);
    kernels.vMidSide(mid.data(), side.data(), l.data(), r.data(), n, false);
    EXPECT_TRUE(bitsEqual(left, l));
    EXPECT_TRUE(bitsEqual(right, r));
}

} // namespace

} // namespace mixing_kernels_test
