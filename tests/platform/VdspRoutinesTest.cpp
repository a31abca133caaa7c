/*
 * Checks the vdsp routines by calling them on small vectors with hand-worked answers, then runs
 * the mathematical functions over thousands of generated inputs. For those, Math<T> maps one set
 * of names to the float or double entry points, spread makes the inputs, and the fixture's case
 * tables pair each routine with a long double reference and a tolerance. ulpDistance then measures
 * how far a result is from the reference rounded to T. A last group compares the exp and atan
 * routines with SLEEF's SSE4 functions, applied block by block in narrowReference. The tests share
 * no mutable state, so they can run in any order.
 */
#include "platform/vdsp/vdsp.h"
#include "tests/vector/KernelTestSupport.h"

#include <gtest/gtest.h>
#include <sleef.h>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace vdsp_routines_test {

// Behaviour of the vdsp routine layer: argument orders that differ from the
// obvious one, strides (including negative ones), the values at the edges,
// and the accuracy of the mathematical functions against long double.

using kerneltest::bitsEqual;
using kerneltest::GuardedBuffer;
using vdsp::Length;

namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ----------------------------------------------------------------------------
// Argument orders

TEST(VdspArgumentOrder, DivisionTakesTheDivisorFirst)
{
    // Dividing the second array by the first gives 6/2 = 3, 1/4 = 0.25 and 2/−8 = −0.25; the other
    // order would start with 2/6.
    std::vector<float> divisors {2, 4, -8}, dividends {6, 1, 2}, out(3);
    vdsp::vdiv(divisors.data(), 1, dividends.data(), 1, out.data(), 1, 3);
    EXPECT_TRUE(bitsEqual({3.0f, 0.25f, -0.25f}, out));

    std::vector<double> divisorsD {2, 4}, dividendsD {6, 1}, outD(2);
    vdsp::vdivD(divisorsD.data(), 1, dividendsD.data(), 1, outD.data(), 1, 2);
    EXPECT_TRUE(bitsEqual({3.0, 0.25}, outD));
}

TEST(VdspArgumentOrder, InterpolationRunsFromTheFirstArrayToTheSecond)
{
    // Each result is a + s·(b − a): 0 + 0.25·8 = 2 and 10 + 0.25·10 = 12.5. A weight of 0.25
    // rather than 0.5 makes swapped arrays show up.
    std::vector<float> a {0, 10}, b {8, 20}, out(2);
    float s = 0.25f;
    vdsp::vintb(a.data(), 1, b.data(), 1, &s, out.data(), 1, 2);
    EXPECT_TRUE(bitsEqual({2.0f, 12.5f}, out));
}

TEST(VdspArgumentOrder, ScalarForms)
{
    // The values keep the forms apart: 1·3 − 1 = 2 for vsmsa, (1 + 3)·3 = 12 for vasm, and 1·3 −
    // 0.5 = 2.5 for vmsb, which subtracts the third vector.
    std::vector<float> a {1, 2}, b {3, 4}, c {0.5f, 1}, out(2);
    float s = 3, add = -1;
    vdsp::vsmsa(a.data(), 1, &s, &add, out.data(), 1, 2);
    EXPECT_TRUE(bitsEqual({2.0f, 5.0f}, out)) << "a·s + c";
    vdsp::vasm(a.data(), 1, b.data(), 1, &s, out.data(), 1, 2);
    EXPECT_TRUE(bitsEqual({12.0f, 18.0f}, out)) << "(a + b)·s";
    vdsp::vmsb(a.data(), 1, b.data(), 1, c.data(), 1, out.data(), 1, 2);
    EXPECT_TRUE(bitsEqual({2.5f, 7.0f}, out)) << "a·b − c";
    vdsp::vsdiv(b.data(), 1, &s, out.data(), 1, 2);
    EXPECT_TRUE(bitsEqual({1.0f, 4.0f / 3.0f}, out)) << "a / s";
}

TEST(VdspArgumentOrder, MathematicalFunctionsTakeTheOutputFirst)
{
    int const one = 1;
    // With the arguments swapped the result would be 10² = 100 instead of 2¹⁰ = 1024.
    float base = 2, exponent = 10, out = 0;
    vdsp::vvpowf(&out, &exponent, &base, &one);
    EXPECT_EQ(out, 1024.0f) << "pow takes the exponents before the bases";

    // Swapped arguments would give atan2(0, 1) = 0 instead of π/2.
    float y = 1, x = 0;
    vdsp::vvatan2f(&out, &y, &x, &one);
    EXPECT_EQ(out, std::atan2(1.0f, 0.0f)) << "atan2 takes y before x";

    float magnitude = -3, sign = 0.0f;
    vdsp::vvcopysignf(&out, &magnitude, &sign, &one);
    EXPECT_EQ(out, 3.0f) << "copysign takes the magnitude before the sign";

    // Both outputs start at −1, which is neither sin 0 nor cos 0, so an output that is not written
    // fails the check. The sine is the first output.
    float sine = -1, cosine = -1, zero = 0;
    vdsp::vvsincosf(&sine, &cosine, &zero, &one);
    EXPECT_EQ(sine, 0.0f);
    EXPECT_EQ(cosine, 1.0f);
}

// ----------------------------------------------------------------------------
// Strides

TEST(VdspStrides, AddWalksEachVectorWithItsOwnSignedStride)
{
    // Stride 2 picks 1, 2, 3 and skips the zeros; b read backwards supplies 10, 20, 30, so the
    // sums are 11, 22 and 33.
    std::vector<float> a {1, 0, 2, 0, 3};
    std::vector<float> b {30, 20, 10};
    // Three results at stride 3 land in slots 0, 3 and 6, so seven slots are exactly enough and
    // the last write touches the final slot.
    GuardedBuffer<float> out(7, false);
    // The −1 marks the slots between results, which must come back unchanged.
    std::fill(out.data(), out.data() + 7, -1.0f);
    // b walked backwards from its last element, the output every third slot.
    vdsp::vadd(a.data(), 2, b.data() + 2, -1, out.data(), 3, 3);
    EXPECT_TRUE(bitsEqual({11.0f, -1.0f, -1.0f, 22.0f, -1.0f, -1.0f, 33.0f}, out.values()));
    EXPECT_TRUE(out.guardsIntact());
}

TEST(VdspStrides, BlasCopyStartsANegativeStrideAtTheFarEnd)
{
    std::vector<float> x {1, 2, 3, 4, 5, 6};
    std::vector<float> out(6, 0.0f);
    vdsp::scopy(3, x.data(), 2, out.data(), 1);
    EXPECT_TRUE(bitsEqual({1.0f, 3.0f, 5.0f, 0.0f, 0.0f, 0.0f}, out));

    std::vector<double> xd {1, 2, 3}, outd(3, 0.0);
    // The caller passes the start of the array even though the stride is −1, and the routine
    // itself begins at the far end: 1 goes to outd[2], 2 to outd[1], 3 to outd[0]. This differs
    // from vadd above, where the caller points at the last element.
    vdsp::dcopy(3, xd.data(), 1, outd.data(), -1);
    EXPECT_TRUE(bitsEqual({3.0, 2.0, 1.0}, outd));

    vdsp::dcopy(0, xd.data(), 1, outd.data(), 1);
    vdsp::dcopy(-2, xd.data(), 1, outd.data(), 1);
    EXPECT_TRUE(bitsEqual({3.0, 2.0, 1.0}, outd)) << "counts of zero or less copy nothing";
}

TEST(VdspStrides, ClearFillAndReverseTouchOnlyTheirStride)
{
    std::vector<float> p {1, 2, 3, 4, 5, 6};
    // Three elements at stride 2 are 1, 3 and 5 in slots 0, 2 and 4; only these trade places. The
    // clear that follows starts one slot later and so hits just the slots the reversal left alone.
    vdsp::vrvrs(p.data(), 2, 3);
    EXPECT_TRUE(bitsEqual({5.0f, 2.0f, 3.0f, 4.0f, 1.0f, 6.0f}, p));
    vdsp::vclr(p.data() + 1, 2, 3);
    EXPECT_TRUE(bitsEqual({5.0f, 0.0f, 3.0f, 0.0f, 1.0f, 0.0f}, p));

    std::vector<int> q(5, 0);
    int value = -7;
    vdsp::vfilli(&value, q.data(), 2, 3);
    EXPECT_EQ(q, (std::vector<int> {-7, 0, -7, 0, -7}));
}

TEST(VdspStrides, IntegerConversionsWithStrides)
{
    // The 99s sit in the slots stride 2 must skip, so reading one would show in the output.
    std::vector<int> ints {1, 99, -2, 99, 3};
    std::vector<double> asDouble(3);
    vdsp::vflt32D(ints.data(), 2, asDouble.data(), 1, 3);
    EXPECT_TRUE(bitsEqual({1.0, -2.0, 3.0}, asDouble));

    std::vector<float> values {1.9f, -2.9f};
    std::vector<int> out(4, 0);
    // The input is read from its last element: −2.9 becomes −2 and then 1.9 becomes 1, both cut
    // towards zero. They go to slots 0 and 2, and the zeros between stay.
    vdsp::vfix32(values.data() + 1, -1, out.data(), 2, 2);
    EXPECT_EQ(out, (std::vector<int> {-2, 0, 1, 0}));
}

TEST(VdspStrides, ConvolutionFromANegativeFilterStride)
{
    // Three outputs of a three-tap filter read 3 + 3 − 1 = 5 signal values. With the filter
    // forwards the first output is 1·1 + 2·10 + 3·100 = 321; starting at its last tap with stride
    // −1 gives 1·100 + 2·10 + 3·1 = 123.
    std::vector<double> signal {1, 2, 3, 4, 5};
    std::vector<double> filter {1, 10, 100};
    std::vector<double> out(3);
    vdsp::convD(signal.data(), 1, filter.data(), 1, out.data(), 1, 3, 3);
    EXPECT_TRUE(bitsEqual({321.0, 432.0, 543.0}, out)) << "correlation";
    vdsp::convD(signal.data(), 1, filter.data() + 2, -1, out.data(), 1, 3, 3);
    EXPECT_TRUE(bitsEqual({123.0, 234.0, 345.0}, out)) << "convolution";
}

// ----------------------------------------------------------------------------
// Reductions

TEST(VdspReductions, EmptyVectors)
{
    // The result starts at 42 so that a routine returning early without writing is caught. With a
    // count of 0 the pointer may be null, and each reduction yields its neutral value: −∞ for the
    // maximum, +∞ for the minimum, 0 for the largest magnitude and the sum.
    float r = 42;
    vdsp::maxv(nullptr, 1, &r, 0);
    EXPECT_EQ(r, -kInf);
    vdsp::minv(nullptr, 1, &r, 0);
    EXPECT_EQ(r, kInf);
    vdsp::maxmgv(nullptr, 1, &r, 0);
    EXPECT_EQ(r, 0.0f);
    vdsp::sve(nullptr, 1, &r, 0);
    EXPECT_EQ(r, 0.0f);
}

TEST(VdspReductions, ValuesOfASmallVector)
{
    // The sum is −2, so the mean is −2/5 = −0.4. The squares add up to 9 + 16 + 1 + 16 + 4 = 46,
    // from which the root mean square is taken.
    std::vector<double> x {3, -4, 1, -4, 2};
    double r = 0;
    vdsp::maxvD(x.data(), 1, &r, 5);
    EXPECT_EQ(r, 3.0);
    vdsp::minvD(x.data(), 1, &r, 5);
    EXPECT_EQ(r, -4.0);
    vdsp::maxmgvD(x.data(), 1, &r, 5);
    EXPECT_EQ(r, 4.0);
    vdsp::sveD(x.data(), 1, &r, 5);
    EXPECT_EQ(r, -2.0);
    vdsp::meanvD(x.data(), 1, &r, 5);
    EXPECT_EQ(r, -0.4);
    vdsp::rmsqvD(x.data(), 1, &r, 5);
    // The square root is allowed gtest's four units in the last place, whereas the other
    // reductions here must match exactly.
    EXPECT_DOUBLE_EQ(r, std::sqrt(46.0 / 5.0));
    vdsp::sveD(x.data(), 2, &r, 3);
    EXPECT_EQ(r, 6.0) << "every second element";
}

TEST(VdspReductions, IndexFormsReportTheFirstWinnerInScanOrder)
{
    // The ties are deliberate: 5 is at indices 2 and 4, −5 at 1 and 5, and magnitude 5 at 1, 2, 4
    // and 5. The earliest in scan order has to win, giving 2 for the maximum and 1 for both the
    // minimum and the magnitude.
    std::vector<float> x {1, -5, 5, 2, 5, -5};
    float value = 0;
    Length index = 99;

    vdsp::maxvi(x.data(), 1, &value, &index, 6);
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(index, 2u);

    vdsp::minvi(x.data(), 1, &value, &index, 6);
    EXPECT_EQ(value, -5.0f);
    EXPECT_EQ(index, 1u);

    vdsp::maxmgvi(x.data(), 1, &value, &index, 6);
    EXPECT_EQ(value, 5.0f) << "a magnitude, never negative";
    EXPECT_EQ(index, 1u);

    // Backwards from the last element: offsets count down from 0.
    vdsp::maxvi(x.data() + 5, -1, &value, &index, 6);
    // The index is an offset from the pointer passed in, with the stride's sign included. The scan
    // meets −5 at offset 0 and 5 at offset −1, and the unsigned Length holds that −1 wrapped
    // round, so it is cast to the signed Stride before comparing.
    EXPECT_EQ(static_cast<vdsp::Stride>(index), -1);
    vdsp::maxmgvi(x.data() + 5, -1, &value, &index, 6);
    EXPECT_EQ(static_cast<vdsp::Stride>(index), 0);

    // No magnitude here exceeds zero, yet a winner still has to be reported, and it is the first
    // element.
    std::vector<float> zeros(4, 0.0f);
    vdsp::maxmgvi(zeros.data(), 1, &value, &index, 4);
    EXPECT_EQ(index, 0u);
}

// ----------------------------------------------------------------------------
// Element-wise values at the edges

struct UnaryCase
{
    // One routine with its strides and parameters already bound, so that routines with different
    // signatures fit the same loop.
    const char* what;
    std::function<void(float const*, float*, Length)> routine;
    std::vector<float> in, expected;
};

TEST(VdspElementwise, EdgeValues)
{
    // The lambdas capture these by reference, so they must outlive the cases.
    float const t = 0.5f, c = 2, low = -1, high = 1;
    // An element equal to the threshold counts as reaching it. Below it, vthr gives the threshold,
    // vthres gives 0 and vthrsc gives −c; so 0.2 becomes 0.5, 0 and −2. vfrac keeps the sign of
    // its input, −1.25 giving −0.25, while −3 is expected to give +0. vneg of +0 has to be −0,
    // which a plain 0 − x would not produce.
    std::vector<UnaryCase> cases {
        {"vthr", [&](float const* a, float* o, Length n) { vdsp::vthr(a, 1, &t, o, 1, n); }, {0.2f, 0.5f, 0.7f}, {0.5f, 0.5f, 0.7f}},
        {"vthres", [&](float const* a, float* o, Length n) { vdsp::vthres(a, 1, &t, o, 1, n); }, {0.2f, 0.5f, 0.7f}, {0.0f, 0.5f, 0.7f}},
        {"vthrsc", [&](float const* a, float* o, Length n) { vdsp::vthrsc(a, 1, &t, &c, o, 1, n); }, {0.2f, 0.5f, 0.7f}, {-2.0f, 2.0f, 2.0f}},
        {"vclip", [&](float const* a, float* o, Length n) { vdsp::vclip(a, 1, &low, &high, o, 1, n); }, {-3, -1, 0.25f, 1, kInf}, {-1, -1, 0.25f, 1, 1}},
        {"vfrac", [](float const* a, float* o, Length n) { vdsp::vfrac(a, 1, o, 1, n); }, {-1.25f, 2.75f, -3.0f, 3.0f}, {-0.25f, 0.75f, 0.0f, 0.0f}},
        {"vneg", [](float const* a, float* o, Length n) { vdsp::vneg(a, 1, o, 1, n); }, {0.0f, -2.0f}, {-0.0f, 2.0f}},
        {"vabs", [](float const* a, float* o, Length n) { vdsp::vabs(a, 1, o, 1, n); }, {-0.0f, -2.0f, -kInf}, {0.0f, 2.0f, kInf}},
    };
    for (auto const& k : cases)
    {
        std::vector<float> out(k.in.size());
        k.routine(k.in.data(), out.data(), k.in.size());
        EXPECT_TRUE(bitsEqual(k.expected, out)) << k.what;
    }
}

TEST(VdspElementwise, PairsAndComplex)
{
    // The pair (−3, 2) tells the forms apart: vmax gives 2, vmin −3 and vmaxmg 3, since the last
    // returns the larger magnitude and drops the sign.
    std::vector<float> a {1, -3, 3}, b {-2, 2, 4}, out(3);
    vdsp::vmax(a.data(), 1, b.data(), 1, out.data(), 1, 3);
    EXPECT_TRUE(bitsEqual({1.0f, 2.0f, 4.0f}, out));
    vdsp::vmin(a.data(), 1, b.data(), 1, out.data(), 1, 3);
    EXPECT_TRUE(bitsEqual({-2.0f, -3.0f, 3.0f}, out));
    vdsp::vmaxmg(a.data(), 1, b.data(), 1, out.data(), 1, 3);
    EXPECT_TRUE(bitsEqual({2.0f, 3.0f, 4.0f}, out));
    vdsp::vdist(a.data(), 1, b.data(), 1, out.data(), 1, 3);
    // Only the pair (3, 4) is checked, because its length of 5 is exact; the other two lengths are
    // the roots of 5 and 13.
    EXPECT_EQ(out[2], 5.0f);

    // The same arrays now serve as real parts (a) and imaginary parts (b), so element 2 is 3 + 4j.
    vdsp::SplitComplex z {a.data(), b.data()};
    vdsp::zvabs(&z, 1, out.data(), 1, 3);
    EXPECT_EQ(out[2], 5.0f);

    // (1 − 2j)(−3 + 2j) = 1 + 8j in place over the first operand; conjugated, (1 + 2j)(−3 + 2j) = −7 − 4j.
    std::vector<float> re {1}, im {-2}, re2 {-3}, im2 {2};
    vdsp::SplitComplex x {re.data(), im.data()}, y {re2.data(), im2.data()};
    vdsp::zvmul(&x, 1, &y, 1, &x, 1, 1, 1);
    EXPECT_EQ(re[0], 1.0f);
    EXPECT_EQ(im[0], 8.0f);
    // The product above overwrote the first operand, so it is restored before the conjugated form.
    re[0] = 1, im[0] = -2;
    // The last argument of −1 conjugates the first operand. As the output aliases that operand,
    // both parts must be computed before either is stored: the imaginary part is 1·2 − (−2)·(−3) =
    // −4, but reading back an already stored real part of −7 would give −14 − 6 = −20.
    vdsp::zvmul(&x, 1, &y, 1, &x, 1, 1, -1);
    EXPECT_EQ(re[0], -7.0f);
    EXPECT_EQ(im[0], -4.0f);

    // Signed overflow is undefined for plain int arithmetic in C++, so a scalar path of vaddi
    // cannot simply add two ints; it has to wrap by other means, such as unsigned addition.
    std::vector<int> i1 {INT_MAX, -4}, i2 {1, 9}, isum(2);
    vdsp::vaddi(i1.data(), 1, i2.data(), 1, isum.data(), 1, 2);
    EXPECT_EQ(isum, (std::vector<int> {INT_MIN, 5})) << "integer addition wraps";
}

// ----------------------------------------------------------------------------
// Conversions

struct IntegerCase
{
    // One double input with the results expected from truncation and from rounding, to int and to
    // short.
    double in;
    int truncated, rounded;
    short truncated16, rounded16;
};

TEST(VdspConversions, TruncationRoundingAndSaturation)
{
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values out of range
    // stick at the nearest limit: 40000 fits an int but becomes 32767 as a short, and 3·10⁹
    // saturates both. NaN becomes 0.
    std::vector<IntegerCase> cases {
        {2.7, 2, 3, 2, 3},
        {-2.7, -2, -3, -2, -3},
        {2.5, 2, 2, 2, 2},
        {3.5, 3, 4, 3, 4},
        {-0.5, 0, 0, 0, 0},
        {40000.0, 40000, 40000, 32767, 32767},
        {-40000.0, -40000, -40000, -32768, -32768},
        {3.0e9, INT_MAX, INT_MAX, 32767, 32767},
        {-3.0e9, INT_MIN, INT_MIN, -32768, -32768},
        {std::numeric_limits<double>::infinity(), INT_MAX, INT_MAX, 32767, 32767},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0},
    };
    for (auto const& k : cases)
    {
        // Both start at 1, a value no case expects, so a first conversion that writes nothing
        // fails.
        int i = 1;
        short s = 1;
        vdsp::vfix32D(&k.in, 1, &i, 1, 1);
        EXPECT_EQ(i, k.truncated) << k.in;
        vdsp::vfixr32D(&k.in, 1, &i, 1, 1);
        EXPECT_EQ(i, k.rounded) << k.in;
        vdsp::vfix16D(&k.in, 1, &s, 1, 1);
        EXPECT_EQ(s, k.truncated16) << k.in;
        vdsp::vfixr16D(&k.in, 1, &s, 1, 1);
        EXPECT_EQ(s, k.rounded16) << k.in;

        float f = static_cast<float>(k.in);
        vdsp::vfixr32(&f, 1, &i, 1, 1);
        // The float form is checked only for moderate values. The comparison is false for NaN, so
        // that case is left out along with infinity and ±3·10⁹.
        if (std::fabs(k.in) < 1e6)
        {
            EXPECT_EQ(i, k.rounded) << "float " << k.in;
        }
    }
}

TEST(VdspConversions, PrecisionChanges)
{
    // Floats just above 1 are 2⁻²³ apart, so 1 + 2⁻³⁰ rounds to 1. The value 1e300 is too large
    // for a float and becomes infinity, and the zero keeps its sign.
    double d[] = {1.0 + std::ldexp(1.0, -30), 1e300, -0.0};
    float f[3];
    vdsp::vdpsp(d, 1, f, 1, 3);
    EXPECT_TRUE(bitsEqual({1.0f, kInf, -0.0f}, std::vector<float>(f, f + 3)));

    float g[] = {0.1f};
    double back = 0;
    vdsp::vspdp(g, 1, &back, 1, 1);
    // Widening is exact, so the result is the double value of 0.1f and not the double nearest to
    // 0.1.
    EXPECT_EQ(back, static_cast<double>(0.1f));

    // 16777217 is 2²⁴ + 1, halfway between the floats 16777216 and 16777218, and the tie goes to
    // the one with the even significand.
    int big[] = {16777217};
    float asFloat = 0;
    vdsp::vflt32(big, 1, &asFloat, 1, 1);
    EXPECT_EQ(asFloat, 16777216.0f) << "rounded to nearest (even)";
}

// ----------------------------------------------------------------------------
// Sequences and running sums

TEST(VdspSequences, RampStartsExactlyAtItsStart)
{
    std::vector<float> out(4);
    float start = 0.1f, step = 0.25f;
    vdsp::vramp(&start, &step, out.data(), 1, 4);
    // Each expected element is the start plus a whole multiple of the step, added once, rather
    // than a sum built up from the element before.
    EXPECT_TRUE(bitsEqual({0.1f, 0.1f + 0.25f, 0.1f + 0.5f, 0.1f + 0.75f}, out));

    // Computing element 0 as start + 0·step would give NaN here, because 0·∞ is NaN.
    step = kInf;
    vdsp::vramp(&start, &step, out.data(), 1, 2);
    EXPECT_EQ(out[0], 0.1f) << "an infinite step leaves element 0 alone";
    EXPECT_EQ(out[1], kInf);

    // The same holds for a NaN step: a single-element ramp must return its start untouched.
    double startD = -1, stepD = kNaN;
    double single = 0;
    vdsp::vrampD(&startD, &stepD, &single, 1, 1);
    EXPECT_EQ(single, -1.0);
}

TEST(VdspSequences, HannWindowIsPeriodicAndSymmetric)
{
    std::vector<float> four(4);
    vdsp::hann_window(four.data(), 4, 0);
    EXPECT_TRUE(bitsEqual({0.0f, 0.5f, 1.0f, 0.5f}, four));

    // Lengths 1 and 2 are the smallest windows, and 7 and 1001 have no middle sample. With length
    // 1 only w[0] exists and the inner loop does not run.
    for (Length n : {1ul, 2ul, 7ul, 64ul, 1001ul})
    {
        std::vector<double> w(n);
        vdsp::hann_windowD(w.data(), n, 0);
        EXPECT_EQ(w[0], 0.0) << n;
        for (Length i = 1; i < n; ++i)
        {
            // Equality is exact, whereas the formula below is met only to 1e-15. Evaluating a
            // cosine separately for i and n − i could break this by a rounding error. The window
            // is periodic: the zero that would pair with w[0] lies at index n and is not stored.
            EXPECT_EQ(w[i], w[n - i]) << "n " << n << " i " << i;
            double expected = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n)));
            EXPECT_NEAR(w[i], expected, 1e-15) << "n " << n << " i " << i;
        }
    }
}

TEST(VdspSequences, RunningAndSlidingSums)
{
    std::vector<float> x {1, 2, 3, 4};
    std::vector<float> out(4, -1.0f);
    float weight = 0.5f;
    // Element 0 is 0, and each later one adds weight·x[i] to the one before: 0.5·2 = 1, then + 1.5
    // = 2.5, then + 2 = 4.5.
    vdsp::vrsum(x.data(), 1, &weight, out.data(), 1, 4);
    EXPECT_TRUE(bitsEqual({0.0f, 1.0f, 2.5f, 4.5f}, out)) << "the first input is skipped";

    weight = 1;
    // Input and output are the same array, so each input must be read before its slot is
    // overwritten.
    vdsp::vrsum(x.data(), 1, &weight, x.data(), 1, 4);
    EXPECT_TRUE(bitsEqual({0.0f, 2.0f, 5.0f, 9.0f}, x)) << "in place";

    std::vector<double> y {1, 2, 3, 4, 5};
    std::vector<double> sums(3);
    // Three sums over windows of three read 3 + 3 − 1 = 5 inputs: 1+2+3, 2+3+4 and 3+4+5.
    vdsp::vswsumD(y.data(), 1, sums.data(), 1, 3, 3);
    EXPECT_TRUE(bitsEqual({6.0, 9.0, 12.0}, sums));

    // A large value entering and leaving the window must not leave rounding behind.
    std::vector<float> spike {1e8f, 1, 1, 1, 1};
    std::vector<float> spikeSums(4);
    vdsp::vswsum(spike.data(), 1, spikeSums.data(), 1, 4, 2);
    EXPECT_TRUE(bitsEqual({1e8f + 1.0f, 2.0f, 2.0f, 2.0f}, spikeSums));
}

// ----------------------------------------------------------------------------
// Tables

TEST(VdspTables, IndexAndInterpolation)
{
    std::vector<double> table {10, 20, 40, 70};
    // vindexD drops the fraction, so 2.75 reads entry 2, which is 40. vlintD blends with the next
    // entry: 40 + 0.75·(70 − 40) = 62.5. The largest position stays below 3, so a next entry
    // exists for all of them.
    std::vector<double> positions {0.0, 1.5, 2.75, 2.0};
    std::vector<double> out(4);

    vdsp::vindexD(table.data(), positions.data(), 1, out.data(), 1, 4);
    EXPECT_TRUE(bitsEqual({10.0, 20.0, 40.0, 40.0}, out));

    vdsp::vlintD(table.data(), positions.data(), 1, out.data(), 1, 4, 4);
    EXPECT_TRUE(bitsEqual({10.0, 30.0, 62.5, 40.0}, out));
}

TEST(VdspTables, QuadraticInterpolationReproducesAParabola)
{
    // Entries of p(x) = x² − 3x + 1: three-point Lagrange interpolation is exact
    // for it, including the extrapolation below 1 from the first three entries.
    auto p = [](double x) { return x * x - 3 * x + 1; };
    std::vector<double> table;
    for (int i = 0; i < 6; ++i)
        table.push_back(p(i));
    // The positions cover the stretch below 1, whole and fractional points in the middle, and the
    // last interval, where p(4.5) = 7.75.
    std::vector<double> positions {0.0, 0.25, 1.0, 1.5, 3.75, 4.5};
    std::vector<double> out(positions.size());
    vdsp::vqintD(table.data(), positions.data(), 1, out.data(), 1, positions.size(), table.size());
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_DOUBLE_EQ(out[i], p(positions[i])) << positions[i];
}

TEST(VdspTables, ClampedLookUp)
{
    // Positions outside 0 to 3 take the end entries: −1 gives 0 and 7 gives 40. Inside, entries
    // are blended, so 2.5 gives 30. NaN has to give 0, the same value as the first entry.
    std::vector<float> table {0, 10, 20, 40};
    std::vector<float> x {-1, 0, 1.5f, 2.5f, 3, 7, kNaN};
    std::vector<float> out(x.size());
    float scale = 1, offset = 0;
    vdsp::vtabi(x.data(), 1, &scale, &offset, table.data(), 4, out.data(), 1, x.size());
    EXPECT_TRUE(bitsEqual({0.0f, 0.0f, 15.0f, 30.0f, 40.0f, 40.0f, 0.0f}, out));

    // Scaling comes before the offset. Adding the offset first would give (0.5 − 1)·6 = −3, which
    // clamps to the first entry, 0.
    scale = 6, offset = -1;
    float half = 0.5f;
    vdsp::vtabi(&half, 1, &scale, &offset, table.data(), 4, out.data(), 1, 1);
    EXPECT_EQ(out[0], 20.0f) << "position 6·0.5 − 1 = 2";
}

// ----------------------------------------------------------------------------
// Mathematical functions

/** Distance in units in the last place, counting across zero; NaN matches NaN only. */
template <typename T>
long long ulpDistance(T a, T b)
{
    // A NaN on one side only yields the largest distance, which exceeds every tolerance used here.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) ? 0 : LLONG_MAX;
    using Bits = std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>;
    // Puts floating-point bit patterns on one ascending integer scale. Negative values have the
    // sign bit set and grow in magnitude as their bits grow, so they are mirrored below zero: −0
    // maps to 0, like +0, and the smallest negative subnormal maps to −1. Zeros of opposite sign
    // therefore count as equal here; SpecialValues checks their signs.
    auto ordered = [](T v) {
        auto bits = std::bit_cast<Bits>(v);
        return bits < 0 ? static_cast<long long>(std::numeric_limits<Bits>::min()) - bits : static_cast<long long>(bits);
    };
    long long d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

// Left undefined, so using a type other than float or double fails to compile.
template <typename T>
struct Math;

// Gives the float entry points the same names as the double ones below, so a typed test is written
// once for both.
template <>
struct Math<float>
{
    static constexpr auto sin = vdsp::vvsinf, cos = vdsp::vvcosf, atan = vdsp::vvatanf, exp = vdsp::vvexpf, log = vdsp::vvlogf;
    static constexpr auto sqrt = vdsp::vvsqrtf, rsqrt = vdsp::vvrsqrtf, floor = vdsp::vvfloorf, nint = vdsp::vvnintf;
    static constexpr auto atan2 = vdsp::vvatan2f, pow = vdsp::vvpowf, copysign = vdsp::vvcopysignf;
    static constexpr auto sincos = vdsp::vvsincosf;
    // One more than the largest exponent of a finite value: powers of two fit up to 2¹²⁷, and 2¹²⁸
    // overflows. The double version has 1024 in the same role.
    static constexpr int maxExp = 128;
};

template <>
struct Math<double>
{
    static constexpr auto sin = vdsp::vvsin, cos = vdsp::vvcos, atan = vdsp::vvatan, exp = vdsp::vvexp, log = vdsp::vvlog;
    static constexpr auto sqrt = vdsp::vvsqrt, rsqrt = vdsp::vvrsqrt, floor = vdsp::vvfloor, nint = vdsp::vvnint;
    static constexpr auto atan2 = vdsp::vvatan2, pow = vdsp::vvpow, copysign = vdsp::vvcopysign;
    static constexpr auto sincos = vdsp::vvsincos;
    static constexpr int maxExp = 1024;
};

/** Uniform values in [lo, hi) plus values spread over many magnitudes of both signs up to `largest`. */
template <typename T>
std::vector<T> spread(double lo, double hi, double smallest, double largest, bool negatives, unsigned int seed)
{
    // A fixed seed gives the same inputs on each run, so a reported failure can be repeated.
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> uniform(lo, hi);
    // Drawing the logarithm evenly gives each decade the same weight, so tiny values appear as
    // often as large ones. It requires smallest to be above zero.
    std::uniform_real_distribution<double> exponent(std::log(smallest), std::log(largest));
    std::vector<T> v;
    for (int i = 0; i < 4001; ++i)
        v.push_back(static_cast<T>(uniform(engine)));
    // This second half brings the total to 8002, which is not a multiple of 4, so a loop over four
    // lanes ends with a remainder.
    for (int i = 0; i < 4001; ++i)
    {
        T m = static_cast<T>(std::exp(exponent(engine)));
        // When negatives are wanted, every odd index is negated, which is half of this part.
        v.push_back(negatives && (i % 2) ? -m : m);
    }
    return v;
}

template <typename T>
struct UnaryAccuracy
{
    const char* name;
    // The noexcept is part of the function pointer's type, so only routines declared noexcept can
    // be stored.
    void (*routine)(T*, T const*, int const*) noexcept;
    // A plain function pointer, so the reference lambdas must not capture anything.
    long double (*reference)(long double);
    std::vector<T> inputs;
    // The largest allowed ulpDistance from the reference after it is rounded to T; 0 asks for the
    // same value.
    long long tolerance;
};

template <typename T>
struct BinaryAccuracy
{
    const char* name;
    void (*routine)(T*, T const*, T const*, int const*) noexcept;
    long double (*reference)(long double first, long double second);
    // Stored in the routine's own argument order, so pow has its exponents in first. Both vectors
    // must have the same length, because the count passed on is taken from first alone.
    std::vector<T> first, second;
    long long tolerance;
};

template <typename T>
class VdspMath : public ::testing::Test
{
protected:
    using M = Math<T>;

    static std::vector<UnaryAccuracy<T>> unaryCases()
    {
        // A power of two still finite in T: 2¹²⁷ for float and 2¹⁰²³ for double.
        double const top = std::ldexp(1.0, M::maxExp - 1);
        // About 88.7 for float and 709.8 for double, where exp reaches 2^maxExp and overflows. The
        // exp case goes 5% further on the negative side, to about 2⁻¹³⁴ for float, which takes in
        // subnormal results.
        double const expLimit = (M::maxExp) * std::numbers::ln2;
        return {
            {"sin", M::sin, [](long double x) { return std::sin(x); }, spread<T>(-100, 100, 1e-30, 1e5, true, 1), 1},
            {"cos", M::cos, [](long double x) { return std::cos(x); }, spread<T>(-100, 100, 1e-30, 1e5, true, 2), 1},
            {"atan", M::atan, [](long double x) { return std::atan(x); }, spread<T>(-10, 10, 1e-30, 1e30, true, 3), 1},
            {"exp", M::exp, [](long double x) { return std::exp(x); }, spread<T>(-expLimit * 1.05, expLimit, 1e-30, 10, true, 4), 1},
            {"log", M::log, [](long double x) { return std::log(x); }, spread<T>(0.5, 2, 1e-35, 1e35, false, 5), 1},
            // IEEE square root is exact in T; a long double one rounded again could be off by one.
            {"sqrt", M::sqrt, [](long double x) -> long double { return std::sqrt(static_cast<T>(x)); }, spread<T>(0, 4, 1e-35, top, false, 6), 0},
            {"rsqrt", M::rsqrt, [](long double x) { return 1.0L / std::sqrt(x); }, spread<T>(0.01, 4, 1e-35, 1e35, false, 7), 2},
            {"floor", M::floor, [](long double x) { return std::floor(x); }, spread<T>(-1000, 1000, 1e-3, 1e20, true, 8), 0},
            {"nint", M::nint, [](long double x) { return std::nearbyint(x); }, spread<T>(-1000, 1000, 1e-3, 1e20, true, 9), 0},
        };
    }

    static std::vector<BinaryAccuracy<T>> binaryCases()
    {
        // Bases are not negative, because a fractional power of a negative base is NaN. Elements
        // pair up by index, so the wide half of one list meets the wide half of the other, and
        // those results stay near or below 1000⁸ = 1e24, within float range.
        auto bases = spread<T>(0, 10, 1e-3, 1e3, false, 10);
        auto exponents = spread<T>(-20, 20, 1e-4, 8, true, 11);
        return {
            // atan2(y, x) with y first.
            {"atan2", M::atan2, [](long double y, long double x) { return std::atan2(y, x); },
             spread<T>(-5, 5, 1e-20, 1e20, true, 12), spread<T>(-5, 5, 1e-20, 1e20, true, 13), 1},
            // pow(exponent, base) with the exponents first.
            {"pow", M::pow, [](long double e, long double b) { return std::pow(b, e); }, exponents, bases, 1},
            {"copysign", M::copysign, [](long double m, long double s) { return std::copysign(m, s); },
             spread<T>(-5, 5, 1e-20, 1e20, true, 14), spread<T>(-5, 5, 1e-20, 1e20, true, 15), 0},
        };
    }
};

using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(VdspMath, FloatTypes);

TYPED_TEST(VdspMath, UnaryFunctionsAgainstLongDouble)
{
    using T = TypeParam;
    // The explicit this-> is required, since the fixture is a dependent base class and its members
    // are not found by plain name lookup.
    for (auto const& k : this->unaryCases())
    {
        int const n = static_cast<int>(k.inputs.size());
        std::vector<T> out(k.inputs.size());
        k.routine(out.data(), k.inputs.data(), &n);
        long long worst = 0;
        T worstAt = 0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            // The input is widened to long double, evaluated there and rounded to T once, so the
            // reference adds little error of its own.
            T expected = static_cast<T>(k.reference(k.inputs[i]));
            long long d = ulpDistance(out[i], expected);
            // Keeping only the worst element gives one message per function instead of one for
            // each element out of tolerance.
            if (d > worst)
                worst = d, worstAt = k.inputs[i];
        }
        EXPECT_LE(worst, k.tolerance) << k.name << " worst at " << kerneltest::describe(worstAt);
    }
}

TYPED_TEST(VdspMath, BinaryFunctionsAgainstLongDouble)
{
    using T = TypeParam;
    for (auto const& k : this->binaryCases())
    {
        int const n = static_cast<int>(k.first.size());
        std::vector<T> out(k.first.size());
        k.routine(out.data(), k.first.data(), k.second.data(), &n);
        long long worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            T expected = static_cast<T>(k.reference(k.first[i], k.second[i]));
            long long d = ulpDistance(out[i], expected);
            if (d > worst)
                worst = d, worstAt = i;
        }
        EXPECT_LE(worst, k.tolerance) << k.name << " worst at (" << kerneltest::describe(k.first[worstAt]) << ", "
                                      << kerneltest::describe(k.second[worstAt]) << ")";
    }
}

TYPED_TEST(VdspMath, SineAndCosineTogetherMatchThemSeparately)
{
    using T = TypeParam;
    auto x = spread<T>(-10, 10, 1e-10, 1e4, true, 16);
    int const n = static_cast<int>(x.size());
    std::vector<T> s(x.size()), c(x.size()), s1(x.size()), c1(x.size());
    TestFixture::M::sincos(s.data(), c.data(), x.data(), &n);
    TestFixture::M::sin(s1.data(), x.data(), &n);
    TestFixture::M::cos(c1.data(), x.data(), &n);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // One unit of difference is allowed, so the combined routine need not share its algorithm
        // with the separate ones.
        ASSERT_LE(ulpDistance(s[i], s1[i]), 1) << kerneltest::describe(x[i]);
        ASSERT_LE(ulpDistance(c[i], c1[i]), 1) << kerneltest::describe(x[i]);
    }
}

struct Special
{
    // The name is looked up in the two maps of SpecialValues. Functions of one argument ignore
    // second, and values are kept as double and converted to the type under test.
    const char* function;
    double first, second, expected;
};

TYPED_TEST(VdspMath, SpecialValues)
{
    using T = TypeParam;
    using M = typename TestFixture::M;
    double const inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    double const pi = std::numbers::pi;
    // Signed zeros matter here: nint(−0.4) must be −0, and atan2(±0, −1) must be ±π. The arguments
    // ±1e4 are out of range for exp in both types. For pow the exponent stands first, so {3, −2}
    // is (−2)³ = −8, and {0, NaN} is 1 because anything to the power 0 is 1.
    std::vector<Special> cases {
        {"exp", -inf, 0, 0.0}, {"exp", inf, 0, inf}, {"exp", -0.0, 0, 1.0}, {"exp", nan, 0, nan},
        {"exp", 1e4, 0, inf}, {"exp", -1e4, 0, 0.0},
        {"log", 0.0, 0, -inf}, {"log", -0.0, 0, -inf}, {"log", -1.0, 0, nan}, {"log", 1.0, 0, 0.0}, {"log", inf, 0, inf},
        {"sin", -0.0, 0, -0.0}, {"sin", inf, 0, nan}, {"cos", 0.0, 0, 1.0}, {"cos", -inf, 0, nan},
        {"atan", -0.0, 0, -0.0}, {"atan", inf, 0, pi / 2}, {"atan", -inf, 0, -pi / 2},
        {"sqrt", -0.0, 0, -0.0}, {"sqrt", -1.0, 0, nan}, {"sqrt", inf, 0, inf},
        {"rsqrt", 0.0, 0, inf}, {"rsqrt", inf, 0, 0.0}, {"rsqrt", 4.0, 0, 0.5},
        {"floor", -0.5, 0, -1.0}, {"floor", -0.0, 0, -0.0}, {"floor", -inf, 0, -inf}, {"floor", nan, 0, nan},
        {"nint", 2.5, 0, 2.0}, {"nint", 3.5, 0, 4.0}, {"nint", -2.5, 0, -2.0}, {"nint", -0.4, 0, -0.0}, {"nint", 0.5, 0, 0.0},
        {"atan2", 0.0, -1.0, pi}, {"atan2", -0.0, -1.0, -pi}, {"atan2", 0.0, -0.0, pi}, {"atan2", -0.0, 0.0, -0.0},
        {"atan2", 1.0, 0.0, pi / 2}, {"atan2", inf, inf, pi / 4},
        // pow(exponent, base)
        {"pow", 0.0, nan, 1.0}, {"pow", nan, 1.0, 1.0}, {"pow", -1.0, 0.0, inf}, {"pow", 3.0, -2.0, -8.0},
        {"pow", 0.5, -4.0, nan}, {"pow", -1.0, 2.0, 0.5}, {"pow", inf, 0.5, 0.0},
        {"copysign", 3.0, -0.0, -3.0}, {"copysign", -3.0, 0.0, 3.0}, {"copysign", inf, -1.0, -inf}, {"copysign", -0.0, 1.0, 0.0},
    };
    std::map<std::string, void (*)(T*, T const*, int const*) noexcept> unary {
        {"exp", M::exp}, {"log", M::log}, {"sin", M::sin}, {"cos", M::cos}, {"atan", M::atan},
        {"sqrt", M::sqrt}, {"rsqrt", M::rsqrt}, {"floor", M::floor}, {"nint", M::nint}};
    // Each name used in the cases must be in one of these two maps. A name missing from both would
    // reach operator[] here, which inserts a null pointer that is then called.
    std::map<std::string, void (*)(T*, T const*, T const*, int const*) noexcept> binary {
        {"atan2", M::atan2}, {"pow", M::pow}, {"copysign", M::copysign}};

    int const one = 1;
    for (auto const& k : cases)
    {
        T a = static_cast<T>(k.first), b = static_cast<T>(k.second), out = 12345;
        if (unary.count(k.function))
            unary[k.function](&out, &a, &one);
        else
            binary[k.function](&out, &a, &b, &one);
        T expected = static_cast<T>(k.expected);
        // NaN needs its own branch because its sign and payload bits are not specified by the
        // cases.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(out)) << k.function << "(" << k.first << ", " << k.second << ")";
        else
            EXPECT_TRUE(bitsEqual(expected, out)) << k.function << "(" << k.first << ", " << k.second << ")";
    }

    T nanMagnitude = std::numeric_limits<T>::quiet_NaN(), negative = -1, out = 0;
    M::copysign(&out, &nanMagnitude, &negative, &one);
    EXPECT_TRUE(std::isnan(out) && std::signbit(out)) << "copysign moves the sign bit of a NaN too";
}

TYPED_TEST(VdspMath, TailsMatchTheBodyAndStayInBounds)
{
    using T = TypeParam;
    using M = typename TestFixture::M;
    auto x = kerneltest::randomValues<T>(16, 21, T(0.1), T(3));
    auto y = kerneltest::randomValues<T>(16, 22, T(0.1), T(3));
    int const all = 16;
    std::vector<T> whole(16), wholeCos(16), wholePow(16);
    M::exp(whole.data(), x.data(), &all);
    // The sines go into wholeCos, despite its name, and the cosines are parked in wholePow.
    M::sincos(wholeCos.data(), wholePow.data(), x.data(), &all);
    // The cosines must be copied out before pow overwrites wholePow on the next line.
    std::vector<T> wholeCosine(wholePow);
    M::pow(wholePow.data(), y.data(), x.data(), &all);

    // Lengths from 0 to 9 combined with shifted starts move an element between the vector body and
    // the leftover tail, and its bits must not change. The furthest read ends at 3 + 9 = 12 of the
    // 16 values.
    for (int n = 0; n <= 9; ++n)
    {
        for (int start : {0, 1, 3})
        {
            GuardedBuffer<T> out(static_cast<unsigned int>(n), start % 2 == 1);
            GuardedBuffer<T> second(static_cast<unsigned int>(n), false);
            M::exp(out.data(), x.data() + start, &n);
            EXPECT_TRUE(bitsEqual(std::vector<T>(whole.begin() + start, whole.begin() + start + n), out.values())) << "exp n " << n;
            EXPECT_TRUE(out.guardsIntact()) << "exp n " << n;

            M::sincos(out.data(), second.data(), x.data() + start, &n);
            EXPECT_TRUE(bitsEqual(std::vector<T>(wholeCos.begin() + start, wholeCos.begin() + start + n), out.values()));
            EXPECT_TRUE(bitsEqual(std::vector<T>(wholeCosine.begin() + start, wholeCosine.begin() + start + n), second.values()));
            EXPECT_TRUE(out.guardsIntact() && second.guardsIntact()) << "sincos n " << n;

            M::pow(out.data(), y.data() + start, x.data() + start, &n);
            EXPECT_TRUE(bitsEqual(std::vector<T>(wholePow.begin() + start, wholePow.begin() + start + n), out.values())) << "pow n " << n;
            EXPECT_TRUE(out.guardsIntact()) << "pow n " << n;
        }
    }

    // A negative count must behave like an empty one and leave the output alone.
    int const negative = -3;
    T untouched = 7;
    M::exp(&untouched, x.data(), &negative);
    EXPECT_EQ(untouched, T(7));
}

// Where the processor has wide vectors, exp and atan run most elements through a
// wider variant of the same SLEEF algorithm; every element must keep the bits
// of the SSE4 variant, whether it lands in the wide body or the narrow tail.
template <typename Vec, typename T, typename Fn>
std::vector<T> narrowReference(std::vector<T> const& x, Fn narrow)
{
    // Two for __m128d and four for __m128.
    constexpr size_t lanes = sizeof(Vec) / sizeof(T);
    std::vector<T> padded(x), out(x.size() + lanes);
    // One extra vector of zeros lets the last partial block be loaded in full; out has the same
    // spare room for the store, and the surplus is cut off at the end.
    padded.resize(x.size() + lanes, T(0));
    for (size_t i = 0; i < x.size(); i += lanes)
    {
        Vec v;
        // Copying with memcpy avoids any demand on the alignment of the vector's storage.
        std::memcpy(&v, padded.data() + i, sizeof v);
        v = narrow(v);
        std::memcpy(out.data() + i, &v, sizeof v);
    }
    out.resize(x.size());
    return out;
}

template <typename T>
std::vector<T> withSpecialValues(std::vector<T> v, std::initializer_list<T> specials)
{
    // Inserting at index 5 puts the eight special values used below at indices 5 to 12, so the
    // short lengths meet them too. The vector must already hold at least five elements.
    v.insert(v.begin() + 5, specials);
    return v;
}

TEST(VdspWideBodies, KeepTheBitsOfTheNarrowVariant)
{
    constexpr double kInfD = std::numeric_limits<double>::infinity();
    // The range runs past both ends of exp for double, which overflows above about 709.78 and
    // reaches zero a little below −745.1.
    auto const expInputs = withSpecialValues(spread<double>(-750, 710, 1e-300, 700, true, 11),
                                             {kInfD, -kInfD, 0.0, -0.0, 709.78, -745.1, 4.9e-324, 1e-17});
    auto const atanInputs = withSpecialValues(spread<float>(-20, 20, 1e-38f, 1e38f, true, 12),
                                              {kInf, -kInf, 0.0f, -0.0f, 1.0f, -1.0f, 1.4e-45f, 16777216.0f});
    // The reference is computed once over all inputs. Each lane depends only on its own input, so
    // any slice of it can be compared with a call that starts elsewhere.
    auto const expected = narrowReference<__m128d>(expInputs, Sleef_expd2_u10sse4);
    auto const expectedAtan = narrowReference<__m128>(atanInputs, Sleef_atanf4_u10sse4);

    // Every length up to two wide vectors and a bit, so each tail length is met.
    for (int n = 0; n <= 37; ++n)
    {
        // Starting at 3 shifts every element to another lane and changes the alignment of the
        // input pointer.
        for (int start : {0, 3})
        {
            std::vector<double> out(static_cast<size_t>(n));
            vdsp::vvexp(out.data(), expInputs.data() + start, &n);
            EXPECT_TRUE(bitsEqual(std::vector<double>(expected.begin() + start, expected.begin() + start + n), out)) << "exp n " << n;
            std::vector<float> outAtan(static_cast<size_t>(n));
            vdsp::vvatanf(outAtan.data(), atanInputs.data() + start, &n);
            EXPECT_TRUE(bitsEqual(std::vector<float>(expectedAtan.begin() + start, expectedAtan.begin() + start + n), outAtan)) << "atan n " << n;
        }
    }
    // The full set of 8010 values follows, since the loop above reads no further than the first
    // 40.
    int const all = static_cast<int>(expInputs.size());
    std::vector<double> out(expInputs.size());
    vdsp::vvexp(out.data(), expInputs.data(), &all);
    EXPECT_TRUE(bitsEqual(expected, out));
    int const allAtan = static_cast<int>(atanInputs.size());
    std::vector<float> outAtan(atanInputs.size());
    vdsp::vvatanf(outAtan.data(), atanInputs.data(), &allAtan);
    EXPECT_TRUE(bitsEqual(expectedAtan, outAtan));
}

TYPED_TEST(VdspMath, InPlace)
{
    using T = TypeParam;
    using M = typename TestFixture::M;
    // The bounds passed are positive, as log requires. Eleven elements leave a remainder for
    // vectors of two, four or eight lanes, so the tail is run in place as well.
    auto x = kerneltest::randomValues<T>(11, 31, T(0.1), T(3));
    std::vector<T> expected(x.size()), inPlace(x);
    int const n = static_cast<int>(x.size());
    M::log(expected.data(), x.data(), &n);
    M::log(inPlace.data(), inPlace.data(), &n);
    EXPECT_TRUE(bitsEqual(expected, inPlace));
}

} // namespace

} // namespace vdsp_routines_test
