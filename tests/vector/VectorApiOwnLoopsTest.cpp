/*
 * Feeds small tables of inputs to the vQVL_ functions and compares the results with values worked
 * out by hand or by a simple scalar rule. Most tests run once for float and once for double, while
 * threshold literals and integer fills have plain tests. Outputs usually go into a GuardedBuffer,
 * so a test checks both the values written and that nothing outside the array was touched. Several
 * tests repeat the call with the input as the output, because a loop that reads an element after
 * overwriting it would pass only with separate arrays.
 */
#include "tests/vector/KernelTestSupport.h"
#include "vector/vQVL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vector_api_own_loops_test {

// The vQVL_ functions with loops of their own: array tests, running maxima,
// denormal flushing, the scalar minimum, integer fills and widening copies,
// and the circular shift.

using kerneltest::bitsEqual;
using kerneltest::GuardedBuffer;

namespace
{

template <typename T>
constexpr T kNaN = std::numeric_limits<T>::quiet_NaN();
template <typename T>
constexpr T kInf = std::numeric_limits<T>::infinity();

template <typename T>
class ApiOwnLoopsTyped : public ::testing::Test
{
};

using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ApiOwnLoopsTyped, FloatTypes);

/** n copies of fill with one element replaced, to put a difference in a vector body or in a tail. */
template <typename T>
std::vector<T> filledWith(unsigned int n, T fill, unsigned int at, T value)
{
    std::vector<T> v(n, fill);
    // An index of n or more leaves the array uniform instead of writing past its end.
    if (at < n)
        v[at] = value;
    return v;
}

TYPED_TEST(ApiOwnLoopsTyped, ArrayTestsStopAtTheFirstDifferenceOrNaN)
{
    using T = TypeParam;
    struct Case
    {
        std::string name;
        std::vector<T> a, b;
        // isZeroA and nanInA describe a alone; equal compares a with b.
        bool isZeroA, equal, nanInA;
    };
    // Equality is by value, not by bits: 0 equals -0.0, while a NaN differs even from the same NaN
    // in the other array. The infinities must compare equal, which rules out testing a difference
    // against zero, since infinity minus infinity is NaN.
    std::vector<Case> cases {
        {"empty", {}, {}, true, true, false},
        {"signed zeros", {0, -0.0}, {-0.0, 0}, true, true, false},
        {"zero and NaN", {0, kNaN<T>}, {0, kNaN<T>}, false, false, true},
        {"NaN first", {kNaN<T>, 0}, {kNaN<T>, 0}, false, false, true},
        {"denormal is not zero", {0, std::numeric_limits<T>::denorm_min()}, {0, 0}, false, false, false},
        {"infinities", {kInf<T>, -kInf<T>}, {kInf<T>, -kInf<T>}, false, true, false},
    };
    // Long arrays with the odd element early, in the middle and last.
    for (unsigned int at : {0u, 17u, 36u})
    {
        // With 37 elements and blocks of eight, index 17 falls in the third block and index 36 in
        // the tail of five.
        std::string const where = " at " + std::to_string(at);
        // 1e-30 is a normal number in both types, but its square underflows to zero in float, so a
        // zero test built on squares would miss it.
        cases.push_back({"nonzero" + where, filledWith<T>(37, 0, at, T(1e-30)), std::vector<T>(37, 0), false, false, false});
        cases.push_back({"NaN" + where, filledWith<T>(37, 0, at, kNaN<T>), filledWith<T>(37, 0, at, kNaN<T>), false, false, true});
        // 2 and -2 differ in sign only, so comparing magnitudes would not find the difference.
        cases.push_back({"one difference" + where, std::vector<T>(37, 2), filledWith<T>(37, 2, at, T(-2)), false, false, false});
    }
    cases.push_back({"long equal", std::vector<T>(37, 2), std::vector<T>(37, 2), false, true, false});

    for (auto const& c : cases)
    {
        // a and b have the same length in every case, so one count serves both.
        auto const n = static_cast<unsigned int>(c.a.size());
        EXPECT_EQ(vQVL_isZero(c.a.data(), n), c.isZeroA) << c.name;
        EXPECT_EQ(vQVL_equals(c.a.data(), c.b.data(), n), c.equal) << c.name;
        EXPECT_EQ(vQVL_containsNaN(c.a.data(), n), c.nanInA) << c.name;
    }
}

TYPED_TEST(ApiOwnLoopsTyped, RunningMaximaScanInEitherDirection)
{
    using T = TypeParam;
    struct Case
    {
        bool magnitude, backward;
        std::vector<T> x, expected;
    };
    T const nan = kNaN<T>;
    // The first element scanned seeds the maximum, and a later one replaces it only when strictly
    // greater. Backward over {1, 3, 2, 5, 4} the seed is 4, then 5 takes over and stays, giving
    // {5, 5, 5, 5, 4}. A NaN seed therefore persists, a later NaN is passed over, and on a tie of
    // zeros the seed's sign stays.
    const Case cases[] = {
        {false, false, {1, 3, 2, 5, 4}, {1, 3, 3, 5, 5}},
        {false, true, {1, 3, 2, 5, 4}, {5, 5, 5, 5, 4}},
        {true, false, {-3, 1, -4}, {3, 3, 4}},
        {true, true, {-3, 1, -4}, {4, 4, 4}},
        {false, false, {nan, 1}, {nan, nan}},
        {false, false, {1, nan}, {1, 1}},
        {false, true, {1, nan}, {nan, nan}},
        {true, false, {-2, nan, -1}, {2, 2, 2}},
        {false, false, {0, -0.0, 0}, {0, 0, 0}},
        {false, true, {0, -0.0, -0.0}, {-0.0, -0.0, -0.0}},
        {false, false, {-7}, {-7}},
        {false, true, {-7}, {-7}},
    };
    for (auto const& c : cases)
    {
        auto const n = static_cast<unsigned int>(c.x.size());
        // The message reads x[0], so every case here needs at least one element; length zero has
        // its own test.
        SCOPED_TRACE(testing::Message() << (c.magnitude ? "magnitude" : "value") << (c.backward ? " backward" : " forward") << ", x[0] " << c.x[0]);
        using Scan = void (*)(T const*, T*, unsigned int, bool);
        // The casts pick the overload for T and give both branches of the conditional the same
        // pointer type.
        Scan const run = c.magnitude ? static_cast<Scan>(vQVL_vRunningMaxMag) : static_cast<Scan>(vQVL_vRunningMax);
        GuardedBuffer<T> out(n, false);
        run(c.x.data(), out.data(), n, c.backward);
        EXPECT_TRUE(bitsEqual(c.expected, out.values()));
        EXPECT_TRUE(out.guardsIntact());

        GuardedBuffer<T> inPlace(c.x, false);
        run(inPlace.data(), inPlace.data(), n, c.backward);
        EXPECT_TRUE(bitsEqual(c.expected, inPlace.values())) << "in place";
    }
}

TYPED_TEST(ApiOwnLoopsTyped, RunningMaximaOfNothingWriteNothing)
{
    using T = TypeParam;
    T const x = 1;
    for (bool backward : {false, true})
    {
        GuardedBuffer<T> out(0, false);
        // With a count of zero, an unsigned n - 1 wraps round, so a backward scan must not start
        // from its last index before checking the count.
        vQVL_vRunningMax(&x, out.data(), 0, backward);
        vQVL_vRunningMaxMag(&x, out.data(), 0, backward);
        EXPECT_TRUE(out.guardsIntact()) << "backward " << backward;
    }
}

TYPED_TEST(ApiOwnLoopsTyped, UndenormalizeFlushesZerosAndSubnormalsOnly)
{
    using T = TypeParam;
    using Limits = std::numeric_limits<T>;
    // Every value appears at each position of a block of eight and in the tail.
    std::vector<T> const values {-0.0, Limits::denorm_min(), -Limits::denorm_min(), Limits::min() / 2,
                                 Limits::min(), -Limits::min(), kInf<T>, -kInf<T>, kNaN<T>, 1, -2.5};
    // The result is +0 for either sign, so -0.0 loses its sign too. NaN fails the comparison and
    // passes through, as do the infinities.
    auto flushed = [](T v) { return std::fabs(v) < std::numeric_limits<T>::min() ? T(0) : v; };
    for (unsigned int n : {1u, 7u, 8u, 13u, 37u})
    {
        std::vector<T> x(n), expected(n);
        for (unsigned int i = 0; i < n; ++i)
        {
            // The step of 3 shares no factor with the 11 values, so any 11 consecutive elements
            // hold each value once, starting with values 0, 3, 6, 9, 1.
            x[i] = values[(i * 3) % values.size()];
            expected[i] = flushed(x[i]);
        }
        for (bool offByOne : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "n " << n << (offByOne ? ", unaligned" : ""));
            GuardedBuffer<T> out(n, offByOne);
            vQVL_vUndenormalize(x.data(), out.data(), n);
            EXPECT_TRUE(bitsEqual(expected, out.values()));
            EXPECT_TRUE(out.guardsIntact());

            GuardedBuffer<T> inPlace(x, offByOne);
            vQVL_vUndenormalize(inPlace.data(), inPlace.data(), n);
            EXPECT_TRUE(bitsEqual(expected, inPlace.values())) << "in place";
        }
    }
}

// One odd value at every position of the eight-lane body and of the tail.
TYPED_TEST(ApiOwnLoopsTyped, FiniteCheckAndZeroingTakeNaNsAndInfinitiesOnly)
{
    using T = TypeParam;
    using Limits = std::numeric_limits<T>;
    // These must pass through unchanged: the sign of -0.0 is kept and the denormal is not flushed,
    // unlike in vQVL_vUndenormalize.
    std::vector<T> const finite {-0.0, Limits::denorm_min(), Limits::max(), Limits::lowest(), T(-2.5)};
    std::vector<T> const nonFinite {kNaN<T>, kInf<T>, -kInf<T>};
    // An empty array counts as finite, even with a null pointer. The cast selects the overload,
    // which a bare nullptr could not.
    EXPECT_TRUE(vQVL_isFinite(static_cast<T const*>(nullptr), 0));
    for (unsigned int n : {1u, 7u, 8u, 13u, 37u})
        for (unsigned int at = 0; at < n; ++at)
            for (bool odd : {false, true})
                for (T value : odd ? nonFinite : finite)
                {
                    SCOPED_TRACE(testing::Message() << "n " << n << ", " << value << " at " << at);
                    auto const x = filledWith<T>(n, T(0.25), at, value);
                    EXPECT_EQ(vQVL_isFinite(x.data(), n), !odd);

                    auto const expected = filledWith<T>(n, T(0.25), at, odd ? T(0) : value);
                    // Odd positions use the shifted buffer and even ones the unshifted, so both
                    // placements are covered without another loop.
                    GuardedBuffer<T> out(n, at % 2 == 1);
                    vQVL_vZeroNonFinite(x.data(), out.data(), n);
                    EXPECT_TRUE(bitsEqual(expected, out.values()));
                    EXPECT_TRUE(out.guardsIntact());
                    GuardedBuffer<T> inPlace(x, false);
                    vQVL_vZeroNonFinite(inPlace.data(), inPlace.data(), n);
                    EXPECT_TRUE(bitsEqual(expected, inPlace.values())) << "in place";
                }
}

TEST(ApiOwnLoops, UndenormalizeThresholdsAreEachTypesSmallestNormal)
{
    // The last two literals are the smallest normal float and the largest subnormal, neighbouring
    // values on either side of the threshold.
    float const f[] = {-0.0f, 1e-40f, 1.2e-38f, 1.17549435e-38f, 1.1754942e-38f};
    float fo[5];
    vQVL_vUndenormalize(f, fo, 5);
    EXPECT_TRUE(bitsEqual(std::vector<float> {0, 0, 1.2e-38f, 1.17549435e-38f, 0}, std::vector<float>(fo, fo + 5)));

    // 1e-40 is flushed as a float but is a normal double and must survive here, so the threshold
    // cannot be shared between the types.
    double const d[] = {1e-40, 2.2250738585072014e-308, 2.2250738585072009e-308};
    double dout[3];
    vQVL_vUndenormalize(d, dout, 3);
    EXPECT_TRUE(bitsEqual(std::vector<double> {1e-40, 2.2250738585072014e-308, 0}, std::vector<double>(dout, dout + 3)));
}

TYPED_TEST(ApiOwnLoopsTyped, ScalarMinimumPrefersTheScalarOnTiesAndNaN)
{
    using T = TypeParam;
    std::vector<T> const x {1, 5, kNaN<T>, 3, -0.0, -kInf<T>};
    GuardedBuffer<T> out(6, false);
    vQVL_vsMin(x.data(), T(3), out.data(), 6);
    // An element is kept only when it is below the scalar: 5 gives 3, and NaN gives 3 because its
    // comparison is false.
    EXPECT_TRUE(bitsEqual({1, 3, 3, 3, -0.0, -kInf<T>}, out.values()));
    EXPECT_TRUE(out.guardsIntact());

    std::vector<T> zeros {-0.0};
    vQVL_vsMin(zeros.data(), T(0), zeros.data(), 1);
    EXPECT_TRUE(bitsEqual(T(0), zeros[0])) << "−0 is not below +0, so the scalar is taken";
}

TYPED_TEST(ApiOwnLoopsTyped, ShortsWidenExactly)
{
    using T = TypeParam;
    // Both limits of a 16-bit short fit in float's 24-bit significand, so exact results can be
    // demanded of both types.
    std::vector<short> const x {-32768, -1, 0, 1, 12345, 32767};
    GuardedBuffer<T> out(6, true);
    vQVL_vCopy(x.data(), out.data(), 6);
    EXPECT_TRUE(bitsEqual({-32768, -1, 0, 1, 12345, 32767}, out.values()));
    EXPECT_TRUE(out.guardsIntact());
}

TEST(ApiOwnLoops, IntegerFillsWriteExactlyTheirCount)
{
    for (unsigned int n : {0u, 1u, 9u})
    {
        GuardedBuffer<unsigned int> u(n, false);
        // 0xFFFFFFFF has no exact float value and would round to 4294967296, so a fill that went
        // through float would show.
        vQVL_vFill(u.data(), 0xFFFFFFFFu, n);
        EXPECT_EQ(u.values(), std::vector<unsigned int>(n, 0xFFFFFFFFu));
        EXPECT_TRUE(u.guardsIntact()) << "n " << n;

        GuardedBuffer<short> s(n, true);
        // The cast selects the short overload, as the literal itself is an int.
        vQVL_vFill(s.data(), short(-32768), n);
        EXPECT_EQ(s.values(), std::vector<short>(n, -32768));
        EXPECT_TRUE(s.guardsIntact()) << "n " << n;
    }
}

TYPED_TEST(ApiOwnLoopsTyped, CircularShiftMovesElementsRight)
{
    using T = TypeParam;
    std::vector<T> const x {1, 2, 3, 4};
    struct Case
    {
        unsigned int shift;
        std::vector<T> expected;
    };
    T const g = GuardedBuffer<T>::guardValue();
    // Element i moves to (i + shift) % 4, so a shift of 1 brings the last element to the front.
    // Shifts of 4 or more are not reduced: 7 does not act as 3, and the output stays untouched.
    const Case cases[] = {
        {0, {1, 2, 3, 4}},
        {1, {4, 1, 2, 3}},
        {3, {2, 3, 4, 1}},
        {4, {g, g, g, g}},
        {7, {g, g, g, g}},
    };
    for (auto const& c : cases)
    {
        // Prefilling with g makes an element that was never written recognisable in the
        // comparison.
        GuardedBuffer<T> out(std::vector<T>(4, g), false);
        vQVL_vCircShift(x.data(), c.shift, out.data(), 4);
        EXPECT_TRUE(bitsEqual(c.expected, out.values())) << "shift " << c.shift;
        EXPECT_TRUE(out.guardsIntact()) << "shift " << c.shift;
    }

    GuardedBuffer<T> empty(0, false);
    vQVL_vCircShift(x.data(), 0, empty.data(), 0);
    EXPECT_TRUE(empty.guardsIntact());
}

TYPED_TEST(ApiOwnLoopsTyped, CircularShiftInPlaceThrowsAndLeavesTheArray)
{
    using T = TypeParam;
    std::vector<T> x {1, 2, 3, 4};
    try
    {
        vQVL_vCircShift(x.data(), 1, x.data(), 4);
        FAIL() << "no exception";
    }
    catch (std::runtime_error const& e)
    {
        // The exact message is part of the check, so rewording it in the function means changing
        // it here too.
        EXPECT_STREQ(e.what(), "Overlapping arrays in vQVL_vCircShift");
    }
    // The exception must come before the first write, or the array would be left partly shifted.
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(x, (std::vector<T> {1, 2, 3, 4}));
}

} // namespace

} // namespace vector_api_own_loops_test
