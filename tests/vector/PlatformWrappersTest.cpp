/*
 * Pins down what the vQVL_ wrapper functions return for small inputs worked out by hand. Most
 * tests run for float and double through a fixture that first installs a current kernel if there
 * is none; the Float and Copies suites cover functions tested with fixed types and do without it.
 * Results are mostly compared bit for bit, so the sign of a zero counts, while the elementary
 * functions and one window mean get a tolerance. Output buffers often start with marker values or
 * sit between guard elements, which makes a missing or stray write visible.
 */
#include "tests/vector/KernelTestSupport.h"
#include "vector/QVLSSE41.h"
#include "vector/vQVL_Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform_wrappers_test {

// The platform-backed vQVL_ functions: the argument mapping each adds on top
// of its routine (orders, constants, enumerations, fix-ups) and the guarded
// edge counts.

using kerneltest::bitsEqual;
using kerneltest::GuardedBuffer;

namespace
{

/** vQVL_vHann's unit-mean form scales through the current kernel; make sure there is one. */
void ensureKernel()
{
    // The object is a function-level static because the global pointer keeps referring to it after
    // this function returns. A kernel that is already installed is left in place.
    static QVLSSE41 reference;
    if (vQVL_currentSIMD == nullptr)
        vQVL_currentSIMD = &reference;
}

template <typename T>
class PlatformWrappers : public ::testing::Test
{
protected:
    // Runs before each typed test, so no test depends on another one having installed the kernel.
    void SetUp() override { ensureKernel(); }
};

using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PlatformWrappers, FloatTypes);

template <typename T>
constexpr T kInf = std::numeric_limits<T>::infinity();

// ----------------------------------------------------------------------------
// Reductions

TYPED_TEST(PlatformWrappers, IndexReductionsReportFirstOrLastOccurrence)
{
    using T = TypeParam;
    struct Case
    {
        std::vector<T> x;
        vQVL_Index_Location location;
        T maxValue;
        int maxIndex;
        T magValue;
        int magIndex;
    };
    // A value other than First and Last, expected to behave like Last.
    auto const anyOther = static_cast<vQVL_Index_Location>(7);
    // Ties are what separate the locations. In {-6, 5, 6, -1} the largest value is 6 at index 2
    // either way, but the magnitude 6 occurs at 0 and 2, so maxMagIndex gives 0 for First and 2
    // for Last. The reported magnitude is positive even where the element found is −6.
    std::vector<Case> cases {
        {{1, 5, 2, 5}, vQVL_Index_First, 5, 1, 5, 1},
        {{1, 5, 2, 5}, vQVL_Index_Last, 5, 3, 5, 3},
        {{1, 5, 2, 5}, anyOther, 5, 3, 5, 3},
        {{-6, 5, 6, -1}, vQVL_Index_First, 6, 2, 6, 0},
        {{-6, 5, 6, -1}, vQVL_Index_Last, 6, 2, 6, 2},
        {{0, 0, 0}, vQVL_Index_First, 0, 0, 0, 0},
        {{0, 0, 0}, vQVL_Index_Last, 0, 2, 0, 2},
        {{-2}, vQVL_Index_Last, -2, 0, 2, 0},
    };
    for (auto const& k : cases)
    {
        auto n = static_cast<unsigned int>(k.x.size());
        // Neither 99 nor −99 is an expected result, so an output that maxIndex leaves unwritten
        // fails the comparison.
        T value = 99;
        int index = -99;
        vQVL_maxIndex(k.x.data(), &value, &index, k.location, n);
        EXPECT_EQ(value, k.maxValue);
        EXPECT_EQ(index, k.maxIndex) << "maxIndex, location " << k.location << ", element 0 " << k.x[0];
        vQVL_maxMagIndex(k.x.data(), &value, &index, k.location, n);
        EXPECT_EQ(value, k.magValue);
        EXPECT_EQ(index, k.magIndex) << "maxMagIndex, location " << k.location << ", element 0 " << k.x[0];
    }

    // minIndex takes no location: with −1 at indices 1 and 3 it reports the first.
    std::vector<T> x {3, -1, 4, -1};
    T value = 0;
    int index = -1;
    vQVL_minIndex(x.data(), &value, &index, 4);
    EXPECT_EQ(value, T(-1));
    EXPECT_EQ(index, 1);
}

TYPED_TEST(PlatformWrappers, PlainReductions)
{
    using T = TypeParam;
    std::vector<T> x {3, -4, 1};
    T r = 0;
    vQVL_max(x.data(), &r, 3);
    EXPECT_EQ(r, T(3));
    vQVL_min(x.data(), &r, 3);
    EXPECT_EQ(r, T(-4));
    vQVL_maxMag(x.data(), &r, 3);
    EXPECT_EQ(r, T(4));
    vQVL_sum(x.data(), &r, 3);
    EXPECT_EQ(r, T(0));
    // Starting at the second element gives (−4 + 1) / 2 = −1.5. The rms below uses the first two
    // elements: (9 + 16) / 2 = 12.5 under the root.
    vQVL_mean(x.data() + 1, &r, 2);
    EXPECT_EQ(r, T(-1.5));
    vQVL_rms(x.data(), &r, 2);
    EXPECT_EQ(r, std::sqrt(T(12.5)));

    // A count of zero gives the neutral value of each reduction: −∞ for max, +∞ for min, and 0 for
    // the largest magnitude and the sum. A caller can therefore combine an empty part with others
    // without a special case.
    vQVL_max(x.data(), &r, 0);
    EXPECT_EQ(r, -kInf<T>);
    vQVL_min(x.data(), &r, 0);
    EXPECT_EQ(r, kInf<T>);
    vQVL_maxMag(x.data(), &r, 0);
    EXPECT_EQ(r, T(0));
    vQVL_sum(x.data(), &r, 0);
    EXPECT_EQ(r, T(0));
}

// ----------------------------------------------------------------------------
// Element-wise arithmetic

template <typename T>
struct BinaryCase
{
    const char* name;
    // One signature for all the functions lets a single loop run the table. Functions with one
    // input or a scalar ignore b, and the scalar is fixed inside the lambda. The element count is
    // taken from a, so b and expected must be as long as a.
    std::function<void(T const*, T const*, T*, unsigned int)> call;
    std::vector<T> a, b, expected;
};

TYPED_TEST(PlatformWrappers, ElementwiseArithmetic)
{
    using T = TypeParam;
    // The inputs are chosen so that swapped operands change the result. vDiv gives 1/4 and 6/−3,
    // where b / a would give 4 and −0.5. vMulOneMinus is a·(1 − b): 2·0.75 = 1.5 and −4·(−2) = 8.
    // vsCrossfade is a·s + b·(1 − s): 8·0.25 + 16·0.75 = 14. vMaxMag returns the magnitude, not
    // the signed element, so −5 against 4 gives 5. The −0.0 in vNeg must become +0, which a
    // subtraction from +0 also yields but a plain copy does not.
    std::vector<BinaryCase<T>> cases {
        {"vDiv is a / b", [](T const* a, T const* b, T* o, unsigned n) { vQVL_vDiv(a, b, o, n); }, {1, 6}, {4, -3}, {0.25, -2}},
        {"vsDiv", [](T const* a, T const*, T* o, unsigned n) { vQVL_vsDiv(a, T(4), o, n); }, {1, -6}, {0, 0}, {0.25, -1.5}},
        {"vAddsMul", [](T const* a, T const* b, T* o, unsigned n) { vQVL_vAddsMul(a, b, T(3), o, n); }, {1, 2}, {1, -4}, {6, -6}},
        {"vsMulsAdd", [](T const* a, T const*, T* o, unsigned n) { vQVL_vsMulsAdd(a, T(3), T(-1), o, n); }, {1, 2}, {0, 0}, {2, 5}},
        {"vOneMinus", [](T const* a, T const*, T* o, unsigned n) { vQVL_vOneMinus(a, o, n); }, {0.25, 3}, {0, 0}, {0.75, -2}},
        {"vMulOneMinus", [](T const* a, T const* b, T* o, unsigned n) { vQVL_vMulOneMinus(a, b, o, n); }, {2, -4}, {0.25, 3}, {1.5, 8}},
        {"vNeg", [](T const* a, T const*, T* o, unsigned n) { vQVL_vNeg(a, o, n); }, {2, -0.0}, {0, 0}, {-2, 0}},
        {"vAbs", [](T const* a, T const*, T* o, unsigned n) { vQVL_vAbs(a, o, n); }, {-2, 3}, {0, 0}, {2, 3}},
        {"vMax", [](T const* a, T const* b, T* o, unsigned n) { vQVL_vMax(a, b, o, n); }, {1, -5}, {2, -6}, {2, -5}},
        {"vMin", [](T const* a, T const* b, T* o, unsigned n) { vQVL_vMin(a, b, o, n); }, {1, -5}, {2, -6}, {1, -6}},
        {"vMaxMag", [](T const* a, T const* b, T* o, unsigned n) { vQVL_vMaxMag(a, b, o, n); }, {1, -5}, {-2, 4}, {2, 5}},
        {"vsMax", [](T const* a, T const*, T* o, unsigned n) { vQVL_vsMax(a, T(0.5), o, n); }, {0.2, 0.7}, {0, 0}, {0.5, 0.7}},
        {"vsCrossfade weighs a by s", [](T const* a, T const* b, T* o, unsigned n) { vQVL_vsCrossfade(a, b, T(0.25), o, n); }, {4, 8}, {0, 16}, {1, 14}},
        {"vDist", [](T const* a, T const* b, T* o, unsigned n) { vQVL_vDist(a, b, o, n); }, {3, -5}, {-4, 12}, {5, 13}},
        {"zvAbs", [](T const* a, T const* b, T* o, unsigned n) { vQVL_zvAbs(a, b, o, n); }, {3, -5}, {-4, 12}, {5, 13}},
    };
    for (auto const& k : cases)
    {
        GuardedBuffer<T> out(static_cast<unsigned int>(k.a.size()), false);
        k.call(k.a.data(), k.b.data(), out.data(), out.size());
        EXPECT_TRUE(bitsEqual(k.expected, out.values())) << k.name;
        EXPECT_TRUE(out.guardsIntact()) << k.name;
    }
}

TYPED_TEST(PlatformWrappers, CrossfadeEndsAndMulOneMinusInPlace)
{
    using T = TypeParam;
    std::vector<T> a {1, 2}, b {30, 40}, out(2);
    // At the ends of the range the result must be exactly one input: a for a weight of 1 and b for
    // a weight of 0, with no rounding left over from the other.
    vQVL_vsCrossfade(a.data(), b.data(), T(1), out.data(), 2);
    EXPECT_TRUE(bitsEqual(a, out));
    vQVL_vsCrossfade(a.data(), b.data(), T(0), out.data(), 2);
    EXPECT_TRUE(bitsEqual(b, out));

    std::vector<T> x {2, 4}, y {0.25, 0.5};
    // The output overwrites the first input: 2·(1 − 0.25) = 1.5 and 4·(1 − 0.5) = 2.
    vQVL_vMulOneMinus(x.data(), y.data(), x.data(), 2);
    EXPECT_TRUE(bitsEqual({T(1.5), T(2)}, x));
}

TYPED_TEST(PlatformWrappers, StridedAddAndIntegerAdd)
{
    using T = TypeParam;
    std::vector<T> a {1, 0, 2, 0, 3}, b {300, 200, 100}, out(3, T(-1));
    // A stride of 2 picks 1, 2, 3 out of a. The second pointer starts at the last element of b and
    // steps back, reading 100, 200, 300. With a negative stride the caller passes the address of
    // the element to be read first, not the start of the array.
    vQVL_vAdd(a.data(), 2, b.data() + 2, -1, out.data(), 1, 3);
    EXPECT_TRUE(bitsEqual({T(101), T(202), T(303)}, out));

    std::vector<int> i1 {1, -2, INT_MAX}, i2 {10, 20, 1}, isum(3);
    // The integer sum wraps on overflow: INT_MAX + 1 is expected to be INT_MIN.
    vQVL_vAdd(i1.data(), i2.data(), isum.data(), 3);
    EXPECT_EQ(isum, (std::vector<int> {11, 18, INT_MIN}));
}

TYPED_TEST(PlatformWrappers, RealToComplexInterleaves)
{
    using T = TypeParam;
    std::vector<T> re {1, 2, 3}, im {-1, -2, -3};
    std::vector<QVLComplex<T>> out(3, QVLComplex<T> {9, 9});
    vQVL_vRealToComplex(re.data(), im.data(), out.data(), 3);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(out[i].real, re[i]);
        EXPECT_EQ(out[i].imag, im[i]);
    }
}

TEST(PlatformWrappersFloat, ComplexMultiplyWithoutConjugation)
{
    // (1 + 2j)(3 − 1j) = 5 + 5j; (−2 + 0j)(0 + 1j) = −2j.
    std::vector<float> aRe {1, -2}, aIm {2, 0}, bRe {3, 0}, bIm {-1, 1}, re(2), im(2);
    vQVL_zvMul(aRe.data(), aIm.data(), bRe.data(), bIm.data(), re.data(), im.data(), 2);
    // The second real part is −2·0 − 0·1, which is −0 − 0 and so −0. The bit comparison would
    // reject +0 here.
    EXPECT_TRUE(bitsEqual({5.0f, -0.0f}, re));
    EXPECT_TRUE(bitsEqual({5.0f, -2.0f}, im));

    QVLSplitComplex<float> a {aRe.data(), aIm.data()}, b {bRe.data(), bIm.data()};
    // Each output needs both parts of the first operand, so overwriting its real part before the
    // imaginary part is computed would give a wrong product.
    vQVL_zvMul(&a, &b, &a, 2);
    EXPECT_TRUE(bitsEqual({5.0f, -0.0f}, aRe)) << "in place over the first operand";
    EXPECT_TRUE(bitsEqual({5.0f, -2.0f}, aIm));
}

// ----------------------------------------------------------------------------
// Thresholds, clipping and fractional parts

TYPED_TEST(PlatformWrappers, ThresholdsClipAndFraction)
{
    using T = TypeParam;
    std::vector<T> x {0.2, 0.7}, out(2);
    // The final flag decides what replaces an element below the threshold: 0 when true, the
    // threshold itself when false. Here 0.2 becomes 0 or 0.5, and 0.7 passes through both times.
    vQVL_vThreshold(x.data(), T(0.5), out.data(), 2, true);
    EXPECT_TRUE(bitsEqual({T(0), T(0.7)}, out));
    vQVL_vThreshold(x.data(), T(0.5), out.data(), 2, false);
    EXPECT_TRUE(bitsEqual({T(0.5), T(0.7)}, out));

    std::vector<T> wide {-3, -0.5, 0.5, 3}, clipped(4);
    vQVL_vClip(wide.data(), T(-1), T(2), clipped.data(), 4);
    EXPECT_TRUE(bitsEqual({T(-1), T(-0.5), T(0.5), T(2)}, clipped));
    // Without explicit limits the range is −1 to 1, so 3 now becomes 1 instead of 2.
    vQVL_vClip(wide.data(), clipped.data(), 4);
    EXPECT_TRUE(bitsEqual({T(-1), T(-0.5), T(0.5), T(1)}, clipped));

    std::vector<T> f {-1.25, 2.75, -3}, frac(3), wrap(3);
    // The fraction keeps the sign of its input, as truncation does: −1.25 gives −0.25, not the
    // 0.75 that subtracting the floor would give. A whole negative number gives +0.
    vQVL_vFrac(f.data(), frac.data(), 3);
    EXPECT_TRUE(bitsEqual({T(-0.25), T(0.75), T(0)}, frac));
    vQVL_vClipWrapI(f.data(), wrap.data(), 3);
    EXPECT_TRUE(bitsEqual(frac, wrap));
}

TEST(PlatformWrappersFloat, ThresholdToSignedConstant)
{
    std::vector<float> x {0.2f, 0.5f, 0.7f, -1}, out(4);
    // The comparison includes equality: 0.5 itself maps to +3, and only smaller values map to −3.
    vQVL_vThreshSignedConst(x.data(), 0.5f, 3, out.data(), 4);
    EXPECT_TRUE(bitsEqual({-3.0f, 3.0f, 3.0f, -3.0f}, out));
}

// ----------------------------------------------------------------------------
// Copies, conversions and fills

template <typename E, size_t N>
void expectPlainCopy(E const (&values)[N])
{
    // The extra element starts at zero and lies just past the copied range, where a copy that runs
    // one too far would land.
    E out[N + 1] = {};
    vQVL_vCopy(values, out, N);
    EXPECT_TRUE(std::equal(values, values + N, out));
    EXPECT_EQ(out[N], E {}) << "one element past the count stays";
}

TEST(PlatformWrappersCopies, PlainCopiesOfEveryElementType)
{
    // The values sit at the edges of their types, so a detour through a narrower or differently
    // signed type would alter them. The zero character in the middle of chars shows that the copy
    // goes by count and does not stop at a terminator.
    int const ints[] = {1, -2, INT_MIN};
    unsigned int const unsignedInts[] = {1u, 0xFFFFFFFFu};
    unsigned long const longs[] = {1ul, 0xFFFFFFFFFFFFFFFFul};
    short const shorts[] = {-1, 32767};
    char const chars[] = {'a', '\0', 'z'};
    bool const bools[] = {true, false, true};
    expectPlainCopy(ints);
    expectPlainCopy(unsignedInts);
    expectPlainCopy(longs);
    expectPlainCopy(shorts);
    expectPlainCopy(chars);
    expectPlainCopy(bools);
    // Null pointers are accepted when the count is zero.
    vQVL_vCopy(static_cast<int const*>(nullptr), static_cast<int*>(nullptr), 0);
}

TYPED_TEST(PlatformWrappers, MoveAllowsOverlap)
{
    using T = TypeParam;
    std::vector<T> x {1, 2, 3, 4, 5};
    // Source and destination overlap in both directions. Copying upwards one element at a time
    // would spread the 1 over the whole vector here, and copying downwards would spread the last 4
    // in the second call, so neither fixed direction passes both checks.
    vQVL_vMove(x.data(), x.data() + 1, 4);
    EXPECT_TRUE(bitsEqual({T(1), T(1), T(2), T(3), T(4)}, x));
    vQVL_vMove(x.data() + 1, x.data(), 4);
    EXPECT_TRUE(bitsEqual({T(1), T(2), T(3), T(4), T(4)}, x));
}

TYPED_TEST(PlatformWrappers, StridedCopies)
{
    using T = TypeParam;
    std::vector<T> x {1, 2, 3, 4, 5, 6}, out(6, T(0));
    // Each pointer has its own stride: elements 0, 2 and 4 land side by side, and the rest of the
    // output keeps its zeros.
    vQVL_vCopy(x.data(), 2u, out.data(), 1u, 3);
    EXPECT_TRUE(bitsEqual({T(1), T(3), T(5), T(0), T(0), T(0)}, out));

    std::vector<int> ints {7, 0, -8}, fixed(3, 0);
    // Integers are converted on the way: source elements 0 and 2 go to output elements 0 and 3.
    vQVL_vCopy(ints.data(), 2, out.data(), 3, 2);
    EXPECT_EQ(out[0], T(7));
    EXPECT_EQ(out[3], T(-8));

    std::vector<T> values {2.7, -2.7};
    // Reading starts at −2.7 and goes backwards while writing skips every other slot, so fixed[1]
    // keeps its zero.
    vQVL_vCopy(values.data() + 1, -1, fixed.data(), 2, 2);
    EXPECT_EQ(fixed, (std::vector<int> {-2, 0, 2})) << "truncated toward zero";
}

TYPED_TEST(PlatformWrappers, ConversionsToIntegersFollowTheRoundingMode)
{
    using T = TypeParam;
    struct Case
    {
        vQVL_RoundingMode mode;
        std::vector<int> expected;
    };
    std::vector<T> x {2.7, -2.7, 2.5, -0.5, 1e10};
    // 2.7 separates truncation from rounding, and 2.5 shows that nearest sends ties to the even
    // neighbour, 2 rather than 3. 1e10 does not fit an int and saturates at INT_MAX. A mode value
    // of 4 behaves like nearest.
    std::vector<Case> cases {
        {vQVL_RoundingMode_Truncate, {2, -2, 2, 0, INT_MAX}},
        {vQVL_RoundingMode_Nearest, {3, -3, 2, 0, INT_MAX}},
        {static_cast<vQVL_RoundingMode>(4), {3, -3, 2, 0, INT_MAX}},
    };
    for (auto const& k : cases)
    {
        std::vector<int> asInt(x.size());
        std::vector<short> asShort(x.size());
        vQVL_vCopy(x.data(), asInt.data(), 5, k.mode);
        EXPECT_EQ(asInt, k.expected) << "mode " << k.mode;
        vQVL_vCopy(x.data(), asShort.data(), 5, k.mode);
        // The short results match the int ones except for the last, which saturates at the short
        // limit. It is left out of the copied range and appended by hand because narrowing INT_MAX
        // to short would not yield 32767.
        std::vector<short> expectedShort(k.expected.begin(), k.expected.end() - 1);
        expectedShort.push_back(32767);
        EXPECT_EQ(asShort, expectedShort) << "mode " << k.mode;
    }
}

TEST(PlatformWrappersCopies, IntegerAndPrecisionConversions)
{
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. It rounds to 16777216 as a
    // float and stays exact as a double.
    std::vector<int> ints {-3, 16777217};
    std::vector<float> f(2);
    std::vector<double> d(2);
    vQVL_vCopy(ints.data(), f.data(), 2);
    EXPECT_TRUE(bitsEqual({-3.0f, 16777216.0f}, f));
    vQVL_vCopy(ints.data(), d.data(), 2);
    EXPECT_TRUE(bitsEqual({-3.0, 16777217.0}, d));

    // Narrowing rounds 0.1 to the nearest float and turns a value beyond the float range into an
    // infinity of the same sign.
    std::vector<double> wide {0.1, -1e300};
    vQVL_vCopy(wide.data(), f.data(), 2);
    EXPECT_TRUE(bitsEqual({0.1f, -std::numeric_limits<float>::infinity()}, f));
    // Widening is exact, so the result is the float's value of 0.1 and not the closer double 0.1.
    vQVL_vCopy(f.data(), d.data(), 1);
    EXPECT_EQ(d[0], static_cast<double>(0.1f));
}

TEST(PlatformWrappersCopies, ClearsAndFills)
{
    std::vector<int> i {1, 2, 3};
    // The counts here are mostly smaller than the containers, so the elements after them show that
    // clearing stops in time.
    vQVL_vClr(i.data(), 2);
    EXPECT_EQ(i, (std::vector<int> {0, 0, 3}));
    std::vector<unsigned int> u {1, 2};
    vQVL_vClr(u.data(), 2);
    EXPECT_EQ(u, (std::vector<unsigned int> {0, 0}));
    std::vector<short> s {1, 2};
    vQVL_vClr(s.data(), 1);
    EXPECT_EQ(s, (std::vector<short> {0, 2}));
    std::string c = "abc";
    vQVL_vClr(c.data(), 1);
    // The length is given explicitly because a string built from the literal alone would end at
    // the leading zero character.
    EXPECT_EQ(c, std::string("\0bc", 3));

    std::vector<double> strided {1, 2, 3, 4};
    // Stride 2 from the second element clears indices 1 and 3 and leaves the elements between them
    // alone.
    vQVL_vClr(strided.data() + 1, 2, 2);
    EXPECT_TRUE(bitsEqual({1.0, 0.0, 3.0, 0.0}, strided));
    std::vector<float> stridedF {1, 2, 3};
    vQVL_vClr(stridedF.data(), 2, 2);
    EXPECT_TRUE(bitsEqual({0.0f, 2.0f, 0.0f}, stridedF));

    // The true flag places the data one element past a 64-byte boundary, so the fill has to cope
    // with an unaligned start.
    GuardedBuffer<int> filled(5, true);
    vQVL_vFill(filled.data(), -9, 5);
    EXPECT_EQ(filled.values(), std::vector<int>(5, -9));
    EXPECT_TRUE(filled.guardsIntact());

    std::string text = "xxxx";
    vQVL_vFill(text.data(), 'q', 3);
    EXPECT_EQ(text, "qqqx");
    vQVL_vFill(static_cast<char*>(nullptr), 'q', 0);
}

TYPED_TEST(PlatformWrappers, ReverseInPlace)
{
    using T = TypeParam;
    // The counts cover nothing to do, a lone element, an even length where all elements swap, and
    // an odd length whose middle one stays.
    for (unsigned int n : {0u, 1u, 4u, 5u})
    {
        std::vector<T> x, expected;
        for (unsigned int i = 0; i < n; ++i)
            x.push_back(T(i)), expected.insert(expected.begin(), T(i));
        vQVL_vReverse(x.data(), n);
        EXPECT_TRUE(bitsEqual(expected, x)) << n;
    }
}

// ----------------------------------------------------------------------------
// Sequences, windows and running sums

TYPED_TEST(PlatformWrappers, RampAndLinSpace)
{
    using T = TypeParam;
    std::vector<T> out(3);
    // The arguments are the first value and the step, so the third element is 1 + 2·(−0.5) = 0.
    vQVL_vRamp(T(1), T(-0.5), out.data(), 3);
    EXPECT_TRUE(bitsEqual({T(1), T(0.5), T(0)}, out));

    GuardedBuffer<T> five(5, false);
    // Both ends of the range are included, which makes the step (1 − 0) / (5 − 1) = 0.25.
    vQVL_vLinSpace(five.data(), QVLRange<T> {0, 1}, 5);
    EXPECT_TRUE(bitsEqual({T(0), T(0.25), T(0.5), T(0.75), T(1)}, five.values()));

    // n = 1 divides by zero; the single element is still the range's first value.
    for (QVLRange<T> range : {QVLRange<T> {3, 7}, QVLRange<T> {3, 3}, QVLRange<T> {-0.0, 1}})
    {
        // The three ranges lead to different divisions: 4/0 is infinite, 0/0 is NaN, and −0.0 as
        // first value shows whether its sign survives. A fix-up that only caught infinities would
        // miss the second.
        GuardedBuffer<T> one(1, false);
        vQVL_vLinSpace(one.data(), range, 1);
        EXPECT_TRUE(bitsEqual(range.first, one[0]));
        EXPECT_TRUE(one.guardsIntact());
    }

    // With no elements the whole storage is guard values, so a single write of the first value
    // would be caught.
    GuardedBuffer<T> none(0, false);
    vQVL_vLinSpace(none.data(), QVLRange<T> {0, 1}, 0);
    EXPECT_TRUE(none.guardsIntact());
}

TYPED_TEST(PlatformWrappers, HannWindowTypes)
{
    using T = TypeParam;
    struct Case
    {
        vQVL_vHann_Type type;
        std::vector<T> expected;
    };
    // The window is periodic: 0.5 − 0.5·cos(2πi/n) with n = 4 gives 0, 0.5, 1, 0.5, and the peak
    // value is not followed by a closing zero. Its mean is 0.5, so the unit-mean form doubles each
    // element. A type value of 3 gives the unit-peak form.
    std::vector<Case> cases {
        {vQVL_vHann_UnitPeak, {0, 0.5, 1, 0.5}},
        {vQVL_vHann_UnitMean, {0, 1, 2, 1}},
        {static_cast<vQVL_vHann_Type>(3), {0, 0.5, 1, 0.5}},
    };
    for (auto const& k : cases)
    {
        GuardedBuffer<T> w(4, false);
        vQVL_vHann(w.data(), 4, k.type);
        EXPECT_TRUE(bitsEqual(k.expected, w.values())) << "type " << k.type;
        EXPECT_TRUE(w.guardsIntact());
    }

    std::vector<T> w(256);
    vQVL_vHann(w.data(), 256, vQVL_vHann_UnitMean);
    T mean = 0;
    vQVL_mean(w.data(), &mean, 256);
    // Over 256 elements the scaling and the mean itself both round, so the mean is only required
    // to be within a few epsilons of 1.
    EXPECT_NEAR(mean, T(1), std::numeric_limits<T>::epsilon() * 8);
}

TYPED_TEST(PlatformWrappers, RunningSums)
{
    using T = TypeParam;
    std::vector<T> x {1, 2, 3}, out(3, T(-1));
    // Element i is the scale times the sum of elements 1 to i. The input 1, 2, 3 gives 0, 2, 2 + 3
    // = 5, and a scale of 2 doubles that.
    vQVL_vRunningSum(x.data(), T(1), out.data(), 3);
    EXPECT_TRUE(bitsEqual({T(0), T(2), T(5)}, out)) << "the first element is not summed";
    vQVL_vRunningSum(x.data(), T(2), out.data(), 3);
    EXPECT_TRUE(bitsEqual({T(0), T(4), T(10)}, out));

    struct Case
    {
        std::vector<T> in, expected;
    };
    // In contrast to vRunningSum, vrsumMod works in place and counts the first element: 1, 1 + 2,
    // 1 + 2 + 3. The last rows check that one element stays as it is and that an empty buffer is
    // not touched.
    std::vector<Case> cases {
        {{1, 2, 3}, {1, 3, 6}},
        {{-4, 1}, {-4, -3}},
        {{5}, {5}},
        {{}, {}},
    };
    for (auto const& k : cases)
    {
        GuardedBuffer<T> p(k.in, false);
        vQVL_vrsumMod(p.data(), p.size());
        EXPECT_TRUE(bitsEqual(k.expected, p.values())) << "n " << p.size();
        EXPECT_TRUE(p.guardsIntact()) << "n " << p.size();
    }
}

TYPED_TEST(PlatformWrappers, SlidingWindowSum)
{
    using T = TypeParam;
    std::vector<T> x {1, 2, 3, 4, 5, 6};
    GuardedBuffer<T> out(4, false);
    // The 4 is the number of outputs and the 3 is the window length, so the input must hold 4 + 3
    // − 1 = 6 elements. The first output is 1 + 2 + 3 = 6 and the last 4 + 5 + 6 = 15.
    vQVL_vSlideWinSum(x.data(), out.data(), 4, 3);
    EXPECT_TRUE(bitsEqual({T(6), T(9), T(12), T(15)}, out.values()));
    EXPECT_TRUE(out.guardsIntact());
}

// ----------------------------------------------------------------------------
// Tables, interpolation and convolution

TYPED_TEST(PlatformWrappers, IndexAndInterpolation)
{
    using T = TypeParam;
    std::vector<T> table {10, 20, 40, 70, 110};
    std::vector<T> positions {1.5, 0.5, 3.0};
    std::vector<T> out(3);

    // Plain indexing drops the fraction: position 1.5 reads entry 1, which is 20, and 0.5 reads
    // entry 0.
    vQVL_vIndex(table.data(), positions.data(), out.data(), 3);
    EXPECT_TRUE(bitsEqual({T(20), T(10), T(70)}, out));

    // Type 0 is linear: position 1.5 lies halfway between 20 and 40, giving 30.
    vQVL_vInterp(table.data(), positions.data(), out.data(), 3, 0);
    EXPECT_TRUE(bitsEqual({T(30), T(15), T(70)}, out));

    // The table's second differences are 10, 10, 10: quadratic interpolation is exact.
    vQVL_vInterp(table.data(), positions.data(), out.data(), 3, 1);
    // The table follows 10 + 5x + 5x², so position 1.5 gives 10 + 7.5 + 11.25 = 28.75, where the
    // linear form gave 30. A whole position returns its table entry in both forms.
    EXPECT_TRUE(bitsEqual({T(28.75), T(13.75), T(70)}, out));
}

TYPED_TEST(PlatformWrappers, InterpolationOfAnUnknownTypeThrowsBeforeWriting)
{
    using T = TypeParam;
    std::vector<T> table {1, 2, 3}, positions {0.5}, out {T(-7)};
    // Types 0 and 1 exist, so these two values lie just outside on either side.
    for (int type : {2, -1})
    {
        try
        {
            vQVL_vInterp(table.data(), positions.data(), out.data(), 1, type);
            ADD_FAILURE() << "type " << type << " did not throw";
        }
        catch (std::runtime_error const& e)
        {
            EXPECT_STREQ(e.what(), "vQVL_vInterp: Unsupported Type");
        }
        // The marker value must survive: the type is rejected before any output is produced.
        EXPECT_EQ(out[0], T(-7));
    }
}

TEST(PlatformWrappersFloat, ClampedTableLookUp)
{
    std::vector<float> table {0, 10, 20, 40};
    std::vector<float> x {-1, 1.5f, 7};
    std::vector<float> out(3);
    // Positions outside the table are held at its ends: −1 reads the first entry and 7 the last.
    // Position 1.5 interpolates between 10 and 20.
    vQVL_vTabi(x.data(), 1.0f, 0.0f, table.data(), 4, out.data(), 3);
    EXPECT_TRUE(bitsEqual({0.0f, 15.0f, 40.0f}, out));

    // Domain [2, 4] onto positions [0, 3]: x maps to 1.5·x − 3.
    std::vector<float> y {2, 3, 4, 5};
    std::vector<float> mapped(4);
    // The values 2, 3 and 4 map to positions 0, 1.5 and 3. The value 5 maps to 4.5, beyond the
    // last entry, and is clamped to 40.
    vQVL_vTabi(y.data(), QVLRange<float> {2, 4}, QVLRange<float> {0, 3}, table.data(), 4, mapped.data(), 4);
    EXPECT_TRUE(bitsEqual({0.0f, 15.0f, 40.0f, 40.0f}, mapped));
}

TYPED_TEST(PlatformWrappers, CorrelationAndConvolution)
{
    using T = TypeParam;
    std::vector<T> signal {1, 2, 3, 4}, filter {1, 10};
    std::vector<T> out(3);
    // With a positive filter stride this is a correlation: 1·1 + 2·10 = 21. Three outputs with a
    // filter of two read 3 + 2 − 1 = 4 signal elements.
    vQVL_vConv(signal.data(), 1, filter.data(), 1, out.data(), 1, 3, 2);
    EXPECT_TRUE(bitsEqual({T(21), T(32), T(43)}, out));
    // Passing the last filter element with stride −1 reverses the filter and turns the correlation
    // into a convolution: 1·10 + 2·1 = 12.
    vQVL_vConv(signal.data(), 1, filter.data() + 1, -1, out.data(), 1, 3, 2);
    EXPECT_TRUE(bitsEqual({T(12), T(23), T(34)}, out));
}

// ----------------------------------------------------------------------------
// Elementary functions: each wrapper reaches its own function with its arguments in order

TYPED_TEST(PlatformWrappers, ElementaryFunctionsAreWiredToTheirOwnFunction)
{
    using T = TypeParam;
    // All inputs are positive so that log, sqrt and the inverse square root are defined. 2.5 is a
    // tie for round, which the reference sends to the even 2 in the default rounding mode.
    std::vector<T> x {0.3, 1.7, 2.5, 4};
    unsigned int const n = 4;
    struct Case
    {
        const char* name;
        void (*call)(T const*, T*, unsigned int);
        T (*reference)(T);
    };
    std::vector<Case> cases {
        {"sin", vQVL_vSin, [](T v) { return std::sin(v); }},
        {"cos", vQVL_vCos, [](T v) { return std::cos(v); }},
        {"atan", vQVL_vAtan, [](T v) { return std::atan(v); }},
        {"exp", vQVL_vExp, [](T v) { return std::exp(v); }},
        {"log", vQVL_vLog, [](T v) { return std::log(v); }},
        {"sqrt", vQVL_vSqrt, [](T v) { return std::sqrt(v); }},
        {"invsqrt", vQVL_vInvSqrt, [](T v) { return T(1) / std::sqrt(v); }},
        {"floor", vQVL_vFloor, [](T v) { return std::floor(v); }},
        {"round", vQVL_vRound, [](T v) { return std::nearbyint(v); }},
    };
    for (auto const& k : cases)
    {
        std::vector<T> out(n);
        k.call(x.data(), out.data(), n);
        // The tolerance is relative to the reference value. Where that is 0, as for floor and
        // round of 0.3, the result has to match exactly.
        for (unsigned int i = 0; i < n; ++i)
            EXPECT_NEAR(out[i], k.reference(x[i]), 4 * std::numeric_limits<T>::epsilon() * std::fabs(k.reference(x[i])))
                << k.name << "(" << x[i] << ")";
    }

    std::vector<T> out(n), second(n);
    // The sine goes to the first output and the cosine to the second.
    vQVL_vSinCos(x.data(), out.data(), second.data(), n);
    EXPECT_NEAR(out[1], std::sin(x[1]), 4 * std::numeric_limits<T>::epsilon());
    EXPECT_NEAR(second[1], std::cos(x[1]), 4 * std::numeric_limits<T>::epsilon());

    std::vector<T> y {1, -1, 0, 2}, base {2, 3, 4, 0.5}, exponent {10, -1, 0.5, 3};
    vQVL_vAtan2(y.data(), x.data(), out.data(), n);
    EXPECT_NEAR(out[1], std::atan2(y[1], x[1]), 4 * std::numeric_limits<T>::epsilon()) << "y first";
    // These powers are compared bit for bit: 2^10, 3^−1, 4^0.5 and 0.5^3. Swapped arguments would
    // give 10^2 = 100 for the first.
    vQVL_vPow(base.data(), exponent.data(), out.data(), n);
    EXPECT_TRUE(bitsEqual({T(1024), T(1) / T(3), T(2), T(0.125)}, out)) << "base first";
    // Only the sign of y is used, so its size does not matter, and the +0 leaves 2.5 positive.
    vQVL_vCopySign(x.data(), y.data(), out.data(), n);
    EXPECT_TRUE(bitsEqual({T(0.3), T(-1.7), T(2.5), T(4)}, out)) << "magnitude first";
}

} // namespace

} // namespace platform_wrappers_test
