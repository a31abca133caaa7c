/*
 * Runs single kernel calls on small inputs with results worked out by hand. Each test takes the
 * set's object from kernels() and passes its output to expectBits with a Rows value, which drops
 * the expectation when the set's model rounds differently. The inputs make a change in rounding,
 * grouping or operand order visible in the result. Several lengths are one more than a step taken
 * from the model, so that one call covers both the whole-vector loop and the tail. Changing a step
 * or flag in ModelParameters therefore changes what these tests feed in and expect.
 */
#include "tests/vector/sets/KernelSetFixture.h"
#include "tests/vector/sets/KernelSetSweep.h"

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace kernel_set_examples_test {

using namespace kernelsets;

namespace
{

/** Which sets a row's expected bits belong to. */
enum class Rows
{
    every,
    fused,
    unfused
};

// The square of g is 1 + 2^-11 + 2^-24. The last term is half a float ulp at 1, so rounding to
// even drops it; a surviving 2^-24 proves that the product was fused.
float const g = 1.0f + 0x1p-12f;
// The same device for double: the square is 1 + 2^-26 + 2^-54, and 2^-54 is a quarter of an ulp at
// 1, so a separately rounded product loses it.
double const gd = 1.0 + 0x1p-27;
float const nan = std::numeric_limits<float>::quiet_NaN();
float const inf = std::numeric_limits<float>::infinity();

class KernelSetExamples : public KernelSetTest
{
protected:
    bool applies(Rows rows) const
    {
        // For the unfused rows on an unfused set this compares false with false and gives true; on
        // a fused set it gives false and the row is dropped.
        return rows == Rows::every || (rows == Rows::fused) == model().fused;
    }

    // Checks one row and returns silently when it belongs to the other kind of arithmetic, so
    // callers can list fused and unfused expectations one after the other for the same output.
    template <typename T>
    void expectBits(Rows rows, char const* what, std::vector<T> const& actual, std::vector<T> const& expected)
    {
        if (! applies(rows))
            return;
        SCOPED_TRACE(what);
        // Stops before the loop could index past a shorter vector. ASSERT_EQ leaves only this
        // helper, so the calling test carries on with its next row.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_TRUE(sweep::agrees(expected[i], actual[i])) << "element " << i << ": expected "
                                                               << sweep::describe(expected[i]) << ", got " << sweep::describe(actual[i]);
    }
};

TEST_P(KernelSetExamples, CompoundMultiplyAdds)
{
    std::vector<float> out(1);
    // Computes g * g - 1. Fused, both small terms remain; with the product rounded first, only
    // 2^-11 does.
    kernels().vMulSub(&g, &g, std::vector<float> {1.0f}.data(), out.data(), 1);
    expectBits(Rows::fused, "vMulSub fuses", out, {0x1p-11f + 0x1p-24f});
    expectBits(Rows::unfused, "vMulSub rounds the product", out, {0x1p-11f});

    std::vector<double> outd(1);
    kernels().vMulSub(&gd, &gd, std::vector<double> {1.0}.data(), outd.data(), 1);
    expectBits(Rows::fused, "double vMulSub fuses", outd, {0x1p-26 + 0x1p-54});

    float const minusOne = -1.0f, one = 1.0f;
    // Only the first pair is fused and the second product is rounded on its own. With g * g first,
    // 2^-24 survives; with the pairs exchanged g * g is the rounded one, and fused and unfused
    // sets agree on 2^-11.
    kernels().vMulMulAdd(&g, &g, &minusOne, &one, out.data(), 1);
    expectBits(Rows::fused, "vMulMulAdd fuses the first pair", out, {0x1p-11f + 0x1p-24f});
    kernels().vMulMulAdd(&minusOne, &one, &g, &g, out.data(), 1);
    expectBits(Rows::every, "vMulMulAdd with the pairs exchanged", out, {0x1p-11f});

    // The product 2^128 is beyond the float range, but 2^128 - 2^127 = 2^127 is not, so only an
    // unrounded intermediate gives a finite result.
    float const big = 0x1p64f, huge = -0x1p127f;
    kernels().vMulAdd(&big, &big, &huge, out.data(), 1);
    expectBits(Rows::fused, "vMulAdd keeps an overflowing product", out, {0x1p127f});
    expectBits(Rows::unfused, "vMulAdd overflows in the product", out, {inf});
}

TEST_P(KernelSetExamples, CrossfadeGroupsWholeVectorsAndTailApart)
{
    // Sixteen elements fill one crossfade step of the fused models, while fifteen fall wholly in
    // the tail.
    for (unsigned count : {16u, 15u})
    {
        std::vector<float> a(count, 1.0f), b(count, 0x1p24f), w(count, 1.0f), out(count);
        kernels().vCrossfade(a.data(), b.data(), w.data(), out.data(), count);
        // With w = 1 the exact answer is a = 1. Whole vectors add 1 to 2^24 before the 2^24 is
        // taken away, and the float sum rounds back to 2^24, leaving 0. The tail cancels the 2^24
        // first and keeps the 1. The doubles below do the same at 2^53.
        expectBits(Rows::fused, "float crossfade", out, std::vector<float>(count, count == 16 ? 0.0f : 1.0f));
    }
    for (unsigned count : {8u, 7u})
    {
        std::vector<double> a(count, 1.0), b(count, 0x1p53), w(count, 1.0), out(count);
        kernels().vCrossfade(a.data(), b.data(), w.data(), out.data(), count);
        expectBits(Rows::fused, "double crossfade", out, std::vector<double>(count, count == 8 ? 0.0 : 1.0));
    }
}

TEST_P(KernelSetExamples, ReductionsSumInTheirFixedOrder)
{
    // The order matters because of the 1e7 pair: paired with each other they cancel exactly and
    // the sum keeps its fraction of 0.25 and more, whereas a running sum from left to right
    // reaches 10000003 and ends at 3.
    std::vector<float> x {0x1p-20f, 1.0f, -1.0f, 3.0f, 0x1p-22f, 0.25f, 1e7f, -1e7f, 0x1p-21f};
    auto const pairwise = [&] { return ((x[0] + x[1]) + (x[2] + x[3])) + ((x[4] + x[5]) + (x[6] + x[7])); };
    std::vector<float> out(1);
    // The pairwise order above belongs to eight lanes, so a set whose mean uses four is left out.
    // A ninth element is added after the lanes have been folded together.
    if (GetParam().model.meanLanes.floats == 8)
    {
        kernels().mean(x.data(), out.data(), 8);
        expectBits(Rows::every, "mean of 8", out, {pairwise() / 8.0f});
        kernels().mean(x.data(), out.data(), 9);
        expectBits(Rows::every, "mean of 9", out, {(pairwise() + x[8]) / 9.0f});
    }

    // One element more than a step: the first b squares sum to h, which is 4 for a step of 16 and
    // 8 for 32, and the last square must be added to that finished sum. At this size 2^-24 is lost
    // with or without fusing, hence one row for both.
    unsigned const b = model().sumSqStep.floats;
    std::vector<float> squares(b + 1, 0.5f);
    squares[b] = g;
    kernels().sumSq(squares.data(), out.data(), b);
    float const h = out[0];
    kernels().sumSq(squares.data(), out.data(), b + 1);
    expectBits(Rows::every, "sumSq of B + 1", out, {h + g * g});
}

TEST_P(KernelSetExamples, PolynomialAndTriangleWaves)
{
    // The wave is 0 at whole numbers and 1 halfway between them. The two large inputs are whole
    // numbers with no fraction bits left, so they must give 0 as well.
    std::vector<float> x {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0x1p23f, -0x1p24f}, out(x.size());
    kernels().vTri(x.data(), 1.0f, 1.0f, out.data(), 7);
    expectBits(Rows::every, "vTri", out, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f});

    std::vector<float> two {2.0f, 3.0f}, one {5.0f};
    std::vector<float> at {g, -1.5f, nan};
    std::vector<float> polynomial(3);
    // With one coefficient the result is that constant, even at NaN, so x must not enter the
    // arithmetic at all.
    kernels().vPoly(at.data(), one.data(), 1, polynomial.data(), 3);
    expectBits(Rows::every, "vPoly of one coefficient", polynomial, {5.0f, 5.0f, 5.0f});
    // Coefficients run from the highest power down: {2, 3} at g is 2g + 3 = 5 + 2^-11.
    kernels().vPoly(at.data(), two.data(), 2, polynomial.data(), 1);
    expectBits(Rows::fused, "vPoly 2x + 3 in one rounding", std::vector<float> {polynomial[0]}, {std::fma(2.0f, g, 3.0f)});

    std::vector<float> halves {0.5f, -0.5f, 2.5f, -2.5f, -0.0f}, normalised(5);
    kernels().vTriNorm(halves.data(), normalised.data(), 5);
    expectBits(Rows::every, "vTriNorm at halves and -0", normalised, {1.0f, 1.0f, 1.0f, 1.0f, 0.0f});

    // From 2^23 up, floats have no fraction. Adding 0.5 to 8388609 rounds to 8388610, so finding
    // the nearest integer by x + 0.5 alone would be off by a whole period here.
    std::vector<float> odd(9, 8388609.0f), wave(9);
    kernels().vTriNorm(odd.data(), wave.data(), 9);
    expectBits(Rows::every, "vTriNorm at odd integers from 2^23", wave, std::vector<float>(9, 0.0f));

    unsigned const step = model().triNormStep.floats;
    // This input is 0.5 - 2^-25. Adding 0.5 rounds to 1, so the floor method takes 1 as the
    // nearest integer and returns exactly 1. Rounding directly picks 0 and returns 2x =
    // 0.99999994, which the tail element gives in every set.
    std::vector<float> near(step + 1, 0.49999997f), nearWave(step + 1);
    kernels().vTriNorm(near.data(), nearWave.data(), step + 1);
    std::vector<float> expected(step + 1, 0.99999994f);
    if (model().triNormByFloor)
        std::fill(expected.begin(), expected.end() - 1, 1.0f);
    expectBits(Rows::every, "vTriNorm of 0.49999997", nearWave, expected);
}

TEST_P(KernelSetExamples, IntegerAndCopyOperations)
{
    // The integer goes through float: 16777217 = 2^24 + 1 becomes 16777216. A product of 3e9 and a
    // NaN both give INT_MIN, the x86 conversion's result for values that do not fit.
    std::vector<int> ints {16777217, 5, 2000000000, 7}, out(4);
    std::vector<float> factors {1.0f, -0.5f, 1.5f, nan};
    kernels().vMul(ints.data(), factors.data(), out.data(), 4);
    EXPECT_EQ(out, (std::vector<int> {16777216, -2, INT_MIN, INT_MIN}));
    // Double holds 2^24 + 1 exactly, so the first element now comes back unchanged.
    std::vector<double> dfactors {1.0, -0.5, 1.5, 1.0};
    kernels().vMul(ints.data(), dfactors.data(), out.data(), 4);
    EXPECT_EQ(out, (std::vector<int> {16777217, -2, INT_MIN, 7}));

    // Integer arithmetic wraps modulo 2^32: INT_MAX + 1 gives INT_MIN, and 65536 * 65536 = 2^32
    // leaves 0.
    std::vector<int> edge {INT_MAX}, sum(1);
    kernels().vsAdd(edge.data(), 1, sum.data(), 1);
    EXPECT_EQ(sum[0], INT_MIN);
    std::vector<int> power {65536};
    kernels().vsMul(power.data(), 65536, sum.data(), 1);
    EXPECT_EQ(sum[0], 0);

    std::vector<float> ring {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The ranges overlap by all but one element. Swapping strictly one pair after another carries
    // the leading 1 to the end; loading several elements before storing would give another order.
    kernels().vSwap(ring.data(), ring.data() + 1, 11);
    expectBits(Rows::every, "vSwap rotates", ring, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1});
}

TEST_P(KernelSetExamples, SelectionAndSignMends)
{
    std::vector<float> x(40, 0.0f);
    // Positions 35 and 36 lie in the last eight of the forty elements, so with a step of 16 or 32
    // they fall in the remainder while 5 and 6 do not.
    x[5] = x[35] = 0.5f;
    x[6] = x[36] = nan;
    std::vector<float> out(40);
    // A value equal to the threshold counts as reaching it and gives +2; NaN fails the comparison
    // and gives -2.
    kernels().vThreshSignedConst(x.data(), 0.5f, 2.0f, out.data(), 40);
    expectBits(Rows::every, "vThreshSignedConst at the threshold and NaN",
               std::vector<float> {out[5], out[35], out[6], out[36], out[0]}, {2.0f, 2.0f, -2.0f, -2.0f, -2.0f});

    // Negative zero keeps its sign in the first output. Infinity must leave 0 in the second, which
    // rules out forming it as x minus the first output, since inf - inf is NaN.
    std::vector<float> values {-2.0f, -0.0f, inf};
    std::vector<float> longer(40, inf);
    for (bool magnitude : {true, false})
    {
        std::vector<float> pos(3), neg(3);
        kernels().vSignSplit(values.data(), pos.data(), neg.data(), 3, magnitude);
        expectBits(Rows::every, "vSignSplit first output", pos, {0.0f, -0.0f, inf});
        expectBits(Rows::every, "vSignSplit second output", neg, {magnitude ? 2.0f : -2.0f, 0.0f, 0.0f});
        std::vector<float> longPos(40), longNeg(40);
        kernels().vSignSplit(longer.data(), longPos.data(), longNeg.data(), 40, magnitude);
        expectBits(Rows::every, "vSignSplit of +inf in both parts", longNeg, std::vector<float>(40, 0.0f));
    }

    // Magnitudes below the threshold are raised to it with the input's sign, so 0.1 gives 0.25 and
    // -0.1 gives -0.25. A NaN is replaced too, and its sign bit chooses the sign of the result.
    std::vector<float> raised {0.1f, -0.1f, -0.5f, nan, -nan}, thresholded(5);
    kernels().vSignedThreshold(raised.data(), 0.25f, thresholded.data(), 5);
    expectBits(Rows::every, "vSignedThreshold", thresholded, {0.25f, -0.25f, -0.5f, 0.25f, -0.25f});
    // The comparison uses t as given, but the replacement uses its magnitude: with t = -0.25 a
    // zero is not below the threshold and stays, while -NaN becomes -0.25.
    for (float t : {-0.0f, -0.25f})
    {
        std::vector<float> signs(40, 0.0f), kept(40);
        signs[3] = -0.0f;
        signs[37] = -0.0f;
        signs[4] = signs[38] = -nan;
        kernels().vSignedThreshold(signs.data(), t, kept.data(), 40);
        expectBits(Rows::every, "vSignedThreshold with a sign-bit threshold",
                   std::vector<float> {kept[0], kept[3], kept[37], kept[4], kept[38]},
                   {0.0f, -0.0f, -0.0f, -std::fabs(t), -std::fabs(t)});
    }

    // The second operand wins ties and unordered comparisons, as with the SSE max instruction: 0
    // against -0 gives -0, and NaN is returned only when it stands in b.
    std::vector<float> a {0.0f, nan, 1.0f}, b {-0.0f, 1.0f, nan}, max(3);
    kernels().vMax(a.data(), b.data(), max.data(), 3);
    expectBits(Rows::every, "vMax", max, {-0.0f, 1.0f, nan});
    std::vector<float> m1 {-3.0f, nan}, m2 {2.0f, -2.0f}, mag(2);
    kernels().vMaxMag(m1.data(), m2.data(), mag.data(), 2);
    expectBits(Rows::every, "vMaxMag", mag, {3.0f, 2.0f});
}

TEST_P(KernelSetExamples, ComplexProductsAndAccumulation)
{
    std::vector<float> i {0.0f, 1.0f}, square(2);
    kernels().zvMul(reinterpret_cast<QVLComplex<float> const*>(i.data()), reinterpret_cast<QVLComplex<float> const*>(i.data()),
                    reinterpret_cast<QVLComplex<float>*>(square.data()), 1);
    expectBits(Rows::every, "i times i", square, {-1.0f, 0.0f});

    // The real part is g * g - g * g. Fused, one product is exact and the other rounded, which
    // leaves 2^-24 instead of 0.
    std::vector<float> z {g, g};
    kernels().zvMul(reinterpret_cast<QVLComplex<float> const*>(z.data()), reinterpret_cast<QVLComplex<float> const*>(z.data()),
                    reinterpret_cast<QVLComplex<float>*>(square.data()), 1);
    expectBits(Rows::fused, "(g + gi) squared", square, {0x1p-24f, 2.0f + 0x1p-10f});
    expectBits(Rows::unfused, "(g + gi) squared", square, {0.0f, 2.0f + 0x1p-10f});
    std::vector<double> zd {gd, gd}, squared(2);
    kernels().zvMul(reinterpret_cast<QVLComplex<double> const*>(zd.data()), reinterpret_cast<QVLComplex<double> const*>(zd.data()),
                    reinterpret_cast<QVLComplex<double>*>(squared.data()), 1);
    expectBits(Rows::fused, "double (1 + 2^-27)(1 + i) squared", squared, {0x1p-54, 2.0 + 0x1p-25});

    // One element in the whole-vector part, the last one in the tail.
    unsigned const n = model().zvMulAddSplitStep.floats + 1;
    std::vector<float> ar(n, g), ai(n, g), cr(n, 0.0f), ci(n, 0.0f);
    kernels().zvMulAdd(ar.data(), ai.data(), ar.data(), ai.data(), cr.data(), ci.data(), n);
    // The sign shows which product was rounded: whole vectors keep the added product exact and
    // round the subtracted one, and the tail does the reverse. The imaginary parts near 2 are too
    // coarse to show it.
    expectBits(Rows::fused, "split zvMulAdd real parts", std::vector<float> {cr[0], cr[n - 1]}, {0x1p-24f, -0x1p-24f});
    expectBits(Rows::every, "split zvMulAdd imaginary parts", std::vector<float> {ci[0], ci[n - 1]}, {2.0f + 0x1p-10f, 2.0f + 0x1p-10f});

    // The sole nonzero product is ai * br = g * g, added to -1. Whole vectors fuse it into Ci,
    // while the tail rounds it first and loses 2^-24.
    std::vector<float> zero(n, 0.0f), gs(n, g), re(n, 0.0f), im(n, -1.0f);
    kernels().zvMulAdd(zero.data(), gs.data(), gs.data(), zero.data(), re.data(), im.data(), n);
    expectBits(Rows::fused, "split zvMulAdd Ci", std::vector<float> {im[0], im[n - 1]}, {0x1p-11f + 0x1p-24f, 0x1p-11f});

    unsigned const m = model().zvMulAddStep.floats + 1;
    std::vector<float> az(2 * m), bz(2 * m), cz(2 * m);
    for (unsigned k = 0; k < m; ++k)
    {
        az[2 * k] = 0.0f;
        az[2 * k + 1] = g;
        bz[2 * k] = g;
        bz[2 * k + 1] = 0.0f;
        cz[2 * k] = 0.0f;
        cz[2 * k + 1] = -1.0f;
    }
    kernels().zvMulAdd(reinterpret_cast<QVLComplex<float> const*>(az.data()), reinterpret_cast<QVLComplex<float> const*>(bz.data()),
                       reinterpret_cast<QVLComplex<float>*>(cz.data()), m);
    // Here the complex product is finished and rounded before C is added, in vectors and tail
    // alike, so no set keeps 2^-24.
    expectBits(Rows::every, "interleaved zvMulAdd Ci", std::vector<float> {cz[1], cz[2 * m - 1]}, {0x1p-11f, 0x1p-11f});
}

TEST_P(KernelSetExamples, TablesAndFilters)
{
    unsigned const step = model().tabiStep.floats;
    std::vector<float> table {3.0f, 5.0f, -1.0f, 7.0f};
    std::vector<float> x(step + 1, nan), out(step + 1);
    kernels().vTabi(x.data(), 1.0f, 0.0f, table.data(), 4, out.data(), step + 1);
    // NaN passes through the index clamp differently: whole steps end on the first table entry, 3,
    // and the tail on the last, 7.
    expectBits(Rows::every, "vTabi of NaN", std::vector<float> {out[0], out[step]}, {3.0f, 7.0f});

    unsigned const extrpStep = model().tabiExtrpStep.floats;
    std::vector<float> infinite(extrpStep + 1, inf), line(extrpStep + 1);
    kernels().vTabiExtrp(infinite.data(), 1.0f, 0.0f, table.data(), 4, line.data(), extrpStep + 1);
    // Past the table's end the last segment, from -1 up to 7, is extended. The tail gives +inf,
    // whereas whole steps give NaN.
    EXPECT_TRUE(std::isnan(line[0]));
    EXPECT_EQ(line[extrpStep], inf);

    // A sum begun at +0 stays +0 whatever signed zeros are added, while one begun from a product
    // of -0 could end as -0. The mixed signs here check for the former.
    std::vector<float> signal {-0.0f, 0.0f, -0.0f, -0.0f, 0.0f, -0.0f, -0.0f, -0.0f, 0.0f, -0.0f, -0.0f, -0.0f, 0.0f, -0.0f, -0.0f, -0.0f,
                               -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f};
    std::vector<float> taps {1.0f, -2.0f, 3.0f, -4.0f, 5.0f}, conv(12), down(9);
    kernels().vConv(signal.data(), 1, taps.data(), 1, conv.data(), 1, 12, 5);
    expectBits(Rows::every, "vConv of zeros", conv, std::vector<float>(12, 0.0f));
    kernels().vDownsample(signal.data(), 2, taps.data(), 5, down.data(), 9);
    expectBits(Rows::every, "vDownsample of zeros", down, std::vector<float>(9, 0.0f));
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(KernelSetExamples);

} // namespace

} // namespace kernel_set_examples_test
