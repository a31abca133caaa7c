/*
 * Checks the elementwise arithmetic, fill, clear, swap and integer kernels of the current set
 * against scalar formulas. Functions returning vectors of cases pair each kernel call with a model
 * of one element; the tests sweep whole vectors and pick single cases by index for literal
 * examples, so the order within a vector matters. Kernels with a multiply-add take their model
 * from currentArithmetic(), because sets may differ in whether the product is rounded first. The
 * fill, clear, swap and int-by-real kernels do not use that case form and have loops of their own.
 */
#include "tests/vector/sets/FoldedKernelTest.h"

#include "tests/vector/sets/ElementwiseCases.h"
#include "tests/vector/sets/ElementwiseSweep.h"
#include "tests/vector/KernelTestSupport.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace elementwise_kernels_test {

using namespace kerneltest;
using kernelsets::currentArithmetic;
using kernelsets::currentKernels;

namespace
{

template <typename T>
T flipSign(T x)
{
    return std::bit_cast<T>(std::bit_cast<Bits<T>>(x) ^ kSignBit<T>);
}

/** The value SSE arithmetic produces for an invalid operation such as 0/0. */
template <typename T>
T defaultNaN()
{
    return std::bit_cast<T>(std::bit_cast<Bits<T>>(std::numeric_limits<T>::quiet_NaN()) | kSignBit<T>);
}

template <typename T>
using OneArray = SweepCase<T, 1, 1>;
template <typename T>
using TwoArrays = SweepCase<T, 2, 1>;
template <typename T>
using ThreeArrays = SweepCase<T, 3, 1>;
template <typename T>
using FourArrays = SweepCase<T, 4, 1>;

// Scalars that are inexact in binary, so an operation that rounds them
// differently (or forms a reciprocal) shows in the last bit.
template <typename T>
constexpr T kS1 = T(0.3);
template <typename T>
constexpr T kS2 = T(-1.1);

/** A kernel of the model class: a fusing set passes on a NaN of its own choice among the operands'. */
template <typename T, size_t In>
SweepCase<T, In, 1> modelClass(SweepCase<T, In, 1> c)
{
    c.anyNaN = ! kernelsets::currentIsReference();
    return c;
}

// DivisionFollowsIeee takes vDiv as element 3, so new cases belong after it or the index must move
// with it.
template <typename T>
std::vector<TwoArrays<T>> twoArrayCases()
{
    return {
        sweepCase<T, 2>("vAdd", [](auto in, auto out, unsigned n) { currentKernels().vAdd(in[0], in[1], out[0], n); },
         [](auto x) { return x[0] + x[1]; }),
        sweepCase<T, 2>("vSub", [](auto in, auto out, unsigned n) { currentKernels().vSub(in[0], in[1], out[0], n); },
         [](auto x) { return x[0] - x[1]; }),
        sweepCase<T, 2>("vMul", [](auto in, auto out, unsigned n) { currentKernels().vMul(in[0], in[1], out[0], n); },
         [](auto x) { return x[0] * x[1]; }),
        sweepCase<T, 2>("vDiv", [](auto in, auto out, unsigned n) { currentKernels().vDiv(in[0], in[1], out[0], n); },
         [](auto x) { return x[0] / x[1]; }),
        // The io forms run in place by construction: the io array starts as b.
        sweepCase<T, 2>("vAdd(a, io)",
         [](auto in, auto out, unsigned n) {
             // The kernel reads its second operand from the array it writes, so b must be copied
             // there first. The sweep's own in-place run is turned off: with out[0] sharing in[0],
             // this copy would wipe out a before the kernel read it.
             std::copy_n(in[1], n, out[0]);
             currentKernels().vAdd(in[0], out[0], n);
         },
         [](auto x) { return x[0] + x[1]; }, false),
        sweepCase<T, 2>("vMul(a, io)",
         [](auto in, auto out, unsigned n) {
             std::copy_n(in[1], n, out[0]);
             currentKernels().vMul(in[0], out[0], n);
         },
         [](auto x) { return x[0] * x[1]; }, false),
    };
}

// Elements 0, 1 and 2 (svDiv, vsDiv and vRec) are picked by index in the division tests. The two
// divisions differ in which side the scalar is on: svDiv gives 10 / x, vsDiv gives x / 3.
template <typename T>
std::vector<OneArray<T>> scalarCases()
{
    return {
        sweepCase<T, 1>("svDiv", [](auto in, auto out, unsigned n) { currentKernels().svDiv(T(10), in[0], out[0], n); },
         [](auto x) { return T(10) / x[0]; }),
        sweepCase<T, 1>("vsDiv", [](auto in, auto out, unsigned n) { currentKernels().vsDiv(in[0], T(3), out[0], n); },
         [](auto x) { return x[0] / T(3); }),
        sweepCase<T, 1>("vRec", [](auto in, auto out, unsigned n) { currentKernels().vRec(in[0], out[0], n); },
         [](auto x) { return T(1) / x[0]; }),
        sweepCase<T, 1>("vsAdd", [](auto in, auto out, unsigned n) { currentKernels().vsAdd(in[0], kS1<T>, out[0], n); },
         [](auto x) { return x[0] + kS1<T>; }),
        sweepCase<T, 1>("vsMul", [](auto in, auto out, unsigned n) { currentKernels().vsMul(in[0], kS2<T>, out[0], n); },
         [](auto x) { return x[0] * kS2<T>; }),
        modelClass(sweepCase<T, 1>("vsMulsAdd", [](auto in, auto out, unsigned n) { currentKernels().vsMulsAdd(in[0], kS1<T>, kS2<T>, out[0], n); },
         [](auto x) { return currentArithmetic<T>().mulAdd(x[0], kS1<T>, kS2<T>); })),
    };
}

// vsMulsMulAdd has two products, but its model passes x[1] * kS2 to mulAdd already rounded; only
// the first product can stay exact in a fusing set.
template <typename T>
std::vector<TwoArrays<T>> scaledPairCases()
{
    // vSubsMul subtracts before it multiplies, leaving no product to fuse into an addition, so it
    // is held to the plain formula on all sets and not wrapped in modelClass().
    return {
        sweepCase<T, 2>("vSubsMul", [](auto in, auto out, unsigned n) { currentKernels().vSubsMul(in[0], in[1], kS1<T>, out[0], n); },
         [](auto x) { return (x[0] - x[1]) * kS1<T>; }),
        modelClass(sweepCase<T, 2>("vsMulAdd", [](auto in, auto out, unsigned n) { currentKernels().vsMulAdd(in[0], kS1<T>, in[1], out[0], n); },
         [](auto x) { return currentArithmetic<T>().mulAdd(x[0], kS1<T>, x[1]); })),
        modelClass(sweepCase<T, 2>("vsMulsMulAdd",
         [](auto in, auto out, unsigned n) { currentKernels().vsMulsMulAdd(in[0], kS1<T>, in[1], kS2<T>, out[0], n); },
         [](auto x) { return currentArithmetic<T>().mulAdd(x[0], kS1<T>, x[1] * kS2<T>); })),
    };
}

// MultiplyAddRoundsTheProductFirst uses element 0, vMulAdd. The formulas without modelClass()
// group from the left, as in (x[0] * x[1]) * x[2], and rounding can make another grouping a
// different result.
template <typename T>
std::vector<ThreeArrays<T>> threeArrayCases()
{
    return {
        modelClass(sweepCase<T, 3>("vMulAdd", [](auto in, auto out, unsigned n) { currentKernels().vMulAdd(in[0], in[1], in[2], out[0], n); },
         [](auto x) { return currentArithmetic<T>().mulAdd(x[0], x[1], x[2]); })),
        sweepCase<T, 3>("vAddMul", [](auto in, auto out, unsigned n) { currentKernels().vAddMul(in[0], in[1], in[2], out[0], n); },
         [](auto x) { return (x[0] + x[1]) * x[2]; }),
        sweepCase<T, 3>("vSubMul", [](auto in, auto out, unsigned n) { currentKernels().vSubMul(in[0], in[1], in[2], out[0], n); },
         [](auto x) { return (x[0] - x[1]) * x[2]; }),
        sweepCase<T, 3>("vMulMul", [](auto in, auto out, unsigned n) { currentKernels().vMulMul(in[0], in[1], in[2], out[0], n); },
         [](auto x) { return (x[0] * x[1]) * x[2]; }),
        modelClass(sweepCase<T, 3>("vMulSub", [](auto in, auto out, unsigned n) { currentKernels().vMulSub(in[0], in[1], in[2], out[0], n); },
         [](auto x) { return currentArithmetic<T>().mulSub(x[0], x[1], x[2]); })),
    };
}

template <typename T>
std::vector<FourArrays<T>> fourArrayCases()
{
    // The product x[2] * x[3] is rounded before it enters mulAdd or mulSub, so the two products
    // are not interchangeable where the set fuses.
    return {
        modelClass(sweepCase<T, 4>("vMulMulAdd", [](auto in, auto out, unsigned n) { currentKernels().vMulMulAdd(in[0], in[1], in[2], in[3], out[0], n); },
         [](auto x) { return currentArithmetic<T>().mulAdd(x[0], x[1], x[2] * x[3]); })),
        modelClass(sweepCase<T, 4>("vMulMulSub", [](auto in, auto out, unsigned n) { currentKernels().vMulMulSub(in[0], in[1], in[2], in[3], out[0], n); },
         [](auto x) { return currentArithmetic<T>().mulSub(x[0], x[1], x[2] * x[3]); })),
    };
}

template <typename T>
OneArray<T> negCase()
{
    // The model flips the bit instead of subtracting from zero, since 0 - 0 is +0 and would miss
    // the -0 that vNeg has to give.
    return sweepCase<T, 1>("vNeg", [](auto in, auto out, unsigned n) { currentKernels().vNeg(in[0], out[0], n); },
            [](auto x) { return flipSign(x[0]); });
}

template <typename T>
OneArray<T> absCase()
{
    return sweepCase<T, 1>("vAbs", [](auto in, auto out, unsigned n) { currentKernels().vAbs(in[0], out[0], n); },
            [](auto x) { return clearSign(x[0]); });
}

template <typename T>
std::vector<OneArray<T>> signAndSquareCases()
{
    return {
        negCase<T>(),
        absCase<T>(),
        sweepCase<T, 1>("vSq", [](auto in, auto out, unsigned n) { currentKernels().vSq(in[0], out[0], n); },
         [](auto x) { return x[0] * x[0]; }),
        sweepCase<T, 1>("vSq(io)",
         [](auto in, auto out, unsigned n) {
             std::copy_n(in[0], n, out[0]);
             currentKernels().vSq(out[0], n);
         },
         [](auto x) { return x[0] * x[0]; }, false),
    };
}

class ElementwiseKernels : public kernelsets::FoldedKernelTest
{
};

VARN_TEST_P_OVER_ELEMENT_TYPES(ElementwiseKernels, ArrayOperationsMatchTheirFormulas)
{
    runSweeps(twoArrayCases<TypeParam>());
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ElementwiseKernels, ScalarOperandsAreUsedAsGiven)
{
    runSweeps(scalarCases<TypeParam>());
    runSweeps(scaledPairCases<TypeParam>());
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ElementwiseKernels, CombinationsRoundEachStepInOrder)
{
    runSweeps(threeArrayCases<TypeParam>());
    runSweeps(fourArrayCases<TypeParam>());
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ElementwiseKernels, SignOperationsAndSquaresMatchTheirFormulas)
{
    runSweeps(signAndSquareCases<TypeParam>());
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ElementwiseKernels, DivisionFollowsIeee)
{
    using T = TypeParam;
    T const inf = std::numeric_limits<T>::infinity();
    auto const cases = twoArrayCases<T>();
    auto const& vDiv = cases[3];
    // 0 / 0 is invalid and gives the NaN with its sign bit set, while a nonzero value over zero
    // gives an infinity with the quotient's sign.
    checkExamples(vDiv, {{{T(0), T(0)}, defaultNaN<T>()}, {{T(1), T(0)}, inf}, {{T(-1), T(0)}, -inf}});

    auto const scalar = scalarCases<T>();
    checkExamples(scalar[0], {{{T(0)}, inf}, {{T(-0.0)}, -inf}});              // svDiv 10 / ±0
    checkExamples(scalar[2], {{{T(0)}, inf}, {{T(-0.0)}, -inf}, {{T(4)}, T(0.25)}}); // vRec
}

TEST_P(ElementwiseKernels, ScalarDivisionIsExactNotByReciprocal)
{
    // 10 × rounded(1/3) would give 3.33333349f and 3.333333333333333037 instead.
    checkExamples(scalarCases<float>()[1], {{{10.0f}, 3.33333325f}});
    checkExamples(scalarCases<double>()[1], {{{10.0}, 3.3333333333333335}});
}

TEST_P(ElementwiseKernels, MultiplyAddRoundsTheProductFirst)
{
    // A fused multiply-add keeps the 2^-24 (2^-54) of the exact product; the reference rounds it away.
    float const af = 1.0f + std::ldexp(1.0f, -12), cf = -(1.0f + std::ldexp(1.0f, -11));
    // af squared is 1 + 2^-11 + 2^-24. Floats just above 1 are 2^-23 apart, so the last term is
    // exactly half a step, rounds to even and vanishes; adding cf then leaves 0, while a fused
    // operation leaves 2^-24.
    float const expectedFloat = kernelsets::currentIsReference() ? 0.0f : currentArithmetic<float>().mulAdd(af, af, cf);
    checkExamples(threeArrayCases<float>()[0], {{{af, af, cf}, expectedFloat}});
    // In double the lost term is 2^-54, a quarter of the 2^-52 spacing above 1, so the rounded
    // product again cancels against cd.
    double const ad = 1.0 + std::ldexp(1.0, -27), cd = -(1.0 + std::ldexp(1.0, -26));
    double const expectedDouble = kernelsets::currentIsReference() ? 0.0 : currentArithmetic<double>().mulAdd(ad, ad, cd);
    checkExamples(threeArrayCases<double>()[0], {{{ad, ad, cd}, expectedDouble}});
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ElementwiseKernels, SignOperationsTouchOnlyTheSignBit)
{
    using T = TypeParam;
    T const negativeNaN = nanWithPayload<T>(true, 0x15);
    T const positiveNaN = nanWithPayload<T>(false, 0x15);
    checkExamples(negCase<T>(), {{{T(0)}, T(-0.0)}, {{T(-0.0)}, T(0)}, {{negativeNaN}, positiveNaN}, {{T(2)}, T(-2)}});
    checkExamples(absCase<T>(), {{{T(-0.0)}, T(0)}, {{negativeNaN}, positiveNaN}, {{T(-2)}, T(2)}});
}

template <typename T>
T signallingNaN()
{
    // Infinity has all exponent bits set and an empty fraction; the lowest fraction bit turns it
    // into a NaN while the top one, which marks a quiet NaN, stays clear.
    return std::bit_cast<T>(std::bit_cast<Bits<T>>(std::numeric_limits<T>::infinity()) | 1u);
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ElementwiseKernels, FillAndClearWriteExactlyNElements)
{
    using T = TypeParam;
    for (unsigned n : kCounts)
        for (bool off : {false, true})
        {
            SCOPED_TRACE("n = " + std::to_string(n) + (off ? ", off" : ", aligned"));
            // These values expose a fill that is not a plain copy: -0 differs from +0 only in its
            // sign bit, and arithmetic on the signalling NaN would make it quiet.
            for (T v : {T(-0.0), T(1.5), signallingNaN<T>()})
            {
                GuardedBuffer<T> filled(n, off);
                currentKernels().vFill(filled.data(), v, n);
                EXPECT_TRUE(bitsEqual(std::vector<T>(n, v), filled.values()));
                EXPECT_TRUE(filled.guardsIntact());
            }
            GuardedBuffer<T> cleared(n, off);
            currentKernels().vClr(cleared.data(), n);
            EXPECT_TRUE(bitsEqual(std::vector<T>(n, T(0)), cleared.values()));
            EXPECT_TRUE(cleared.guardsIntact());
        }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ElementwiseKernels, SwapExchangesSeparateArrays)
{
    using T = TypeParam;
    for (unsigned n : kCounts)
        for (auto const& off : std::vector<std::array<bool, 2>> {{false, false}, {true, false}, {false, true}})
        {
            SCOPED_TRACE("n = " + std::to_string(n));
            auto const xs = sweepValues<T>(n, 0), ys = sweepValues<T>(n, 1);
            GuardedBuffer<T> x(xs, off[0]), y(ys, off[1]);
            currentKernels().vSwap(x.data(), y.data(), n);
            EXPECT_TRUE(bitsEqual(ys, x.values()));
            EXPECT_TRUE(bitsEqual(xs, y.values()));
            EXPECT_TRUE(x.guardsIntact() && y.guardsIntact());
        }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ElementwiseKernels, SwapOfOverlappingArraysIsTheSequentialExchange)
{
    using T = TypeParam;
    std::vector<T> four {1, 2, 3, 4};
    // Swapping pairs in turn carries the 1 along: 2 1 3 4, then 2 3 1 4, then 2 3 4 1. Loading a
    // whole block of both arrays before storing would give another result.
    currentKernels().vSwap(four.data(), four.data() + 1, 3);
    EXPECT_TRUE(bitsEqual(std::vector<T> {2, 3, 4, 1}, four));

    for (int shift : {0, 1, 2, 3, 5, -1, -4})
        for (unsigned n : {1u, 4u, 9u, 17u})
        {
            SCOPED_TRACE("shift " + std::to_string(shift) + ", n = " + std::to_string(n));
            std::vector<T> expected(40), actual(40);
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = actual[i] = T(i);
            // Starting at 8 leaves room for the negative shifts: y ranges from 4 to 13, and the
            // furthest index used is 13 + 16 = 29, inside the 40 elements.
            size_t const x = 8, y = size_t(8 + shift);
            for (unsigned i = 0; i < n; ++i)
                std::swap(expected[x + i], expected[y + i]);
            currentKernels().vSwap(actual.data() + x, actual.data() + y, n);
            EXPECT_TRUE(bitsEqual(expected, actual));
        }
}

// 32-bit integer forms: two's complement arithmetic that keeps the low 32 bits.

int wrappedSum(int a, int s)
{
    // Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic, which
    // wraps modulo 2^32: INT_MAX + 1 becomes 0x80000000, read back as INT_MIN.
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(s));
}

int wrappedProduct(int a, int s)
{
    // The low 32 bits are the same for signed and unsigned factors, so -3 * 65536 still gives
    // -196608, and 65536 * 65536 = 2^32 gives 0.
    return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(s));
}

SweepCase<int, 1, 1> intAddCase(int s)
{
    return sweepCase<int, 1>("vsAdd int", [s](auto in, auto out, unsigned n) { currentKernels().vsAdd(in[0], s, out[0], n); },
            [s](auto x) { return wrappedSum(x[0], s); });
}

SweepCase<int, 1, 1> intMulCase(int s)
{
    return sweepCase<int, 1>("vsMul int", [s](auto in, auto out, unsigned n) { currentKernels().vsMul(in[0], s, out[0], n); },
            [s](auto x) { return wrappedProduct(x[0], s); });
}

TEST_P(ElementwiseKernels, ScalarAddAndMultiplyWrap)
{
    runSweeps(std::vector {intAddCase(1234567891), intMulCase(-7919)});
    checkExamples(intAddCase(1), {{{INT_MAX}, INT_MIN}, {{-1}, 0}});
    checkExamples(intMulCase(65536), {{{65536}, 0}, {{-3}, -196608}});
}

/** Truncation toward zero; out of range or NaN gives the integer-indefinite value. */
template <typename T>
int truncatedProduct(int a, T b)
{
    // The int is rounded to T before the multiplication and the product is rounded once more, so
    // the float result can differ from the double one even when b is 1.
    T const p = static_cast<T>(a) * b;
    double const d = p;
    // Converting an out-of-range value to int is undefined in C++, hence the test first. The lower
    // bound is exclusive at -2147483649 because anything above it, such as -2147483648.5, still
    // truncates to INT_MIN. A NaN fails the comparison and falls through.
    if (d > -2147483649.0 && d < 2147483648.0)
        return static_cast<int>(p);
    return INT_MIN;
}


VARN_TEST_P_OVER_ELEMENT_TYPES(ElementwiseKernels, IntByRealConvertsMultipliesAndTruncates)
{
    using T = TypeParam;
    for (unsigned n : kCounts)
        for (auto const& off : sweepdetail::layouts(3))
        {
            SCOPED_TRACE("n = " + std::to_string(n));
            // Mostly magnitudes up to 2^26, beyond float's 24 bits; the
            // specials of every fifth element are full-range.
            auto as = sweepValues<int>(n, 0);
            // A 32-bit value shifted right by 5 goes from 2^31 down to 2^26 at most and keeps its
            // sign, so small factors leave the product inside the int range.
            for (unsigned i = 0; i < n; ++i)
                if (i % 5 != 0)
                    as[i] >>= 5;
            auto const bs = sweepValues<T>(n, 1);
            std::vector<int> expected(n);
            for (unsigned i = 0; i < n; ++i)
                expected[i] = truncatedProduct(as[i], bs[i]);

            // inPlace starts as a second copy of a, at the same alignment, because that run
            // overwrites its operand.
            GuardedBuffer<int> a(as, off[0]), out(n, off[2]), inPlace(as, off[0]);
            GuardedBuffer<T> b(bs, off[1]);
            currentKernels().vMul(a.data(), b.data(), out.data(), n);
            currentKernels().vMul(inPlace.data(), b.data(), inPlace.data(), n);
            EXPECT_TRUE(bitsEqual(expected, out.values()));
            EXPECT_TRUE(bitsEqual(expected, inPlace.values()));
            EXPECT_TRUE(out.guardsIntact() && inPlace.guardsIntact());
        }
}

TEST_P(ElementwiseKernels, IntByRealWorkedExamples)
{
    struct Row
    {
        int a;
        double b;
        // Expected results for b used as float and as double; only the first row separates them.
        int fromFloat, fromDouble;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // In the fourth row the product is exactly -2^31, which is in range and equals INT_MIN by
    // ordinary conversion. It is written as a subtraction because 2147483648 does not fit an int.
    Row const rows[] {
        {16777217, 1.0, 16777216, 16777217}, // float rounds the int to 24 bits first
        {3, -0.9, -2, -2},                    // toward zero
        {2000000000, 2.0, INT_MIN, INT_MIN},  // out of range
        {-2147483647 - 1, 1.0, INT_MIN, INT_MIN},
        {5, nan, INT_MIN, INT_MIN},
    };
    for (auto const& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.a) + " * " + std::to_string(row.b));
        int outFloat = 0, outDouble = 0;
        float const bf = static_cast<float>(row.b);
        currentKernels().vMul(&row.a, &bf, &outFloat, 1);
        currentKernels().vMul(&row.a, &row.b, &outDouble, 1);
        EXPECT_EQ(row.fromFloat, outFloat);
        EXPECT_EQ(row.fromDouble, outDouble);
    }
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(ElementwiseKernels);

} // namespace

} // namespace elementwise_kernels_test
