/*
 * Runs the threshold, triangle and index-sort kernels of the current set on random and special
 * inputs. The element-wise kernels go through sweepArrays(), which varies count, alignment and
 * in-place use and compares bits, either with a scalar model wrapped by sweep() or with the set's
 * own array model. expectMapping() adds hand-computed pairs. Sorting is judged by properties
 * instead: the indices must form a permutation and put the values in order, which leaves the order
 * of equal values open.
 */
#include "tests/vector/sets/FoldedKernelTest.h"
#include "tests/vector/KernelTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace threshold_wave_sort_kernels_test {

// Signed thresholds, triangle waves and index sorting against literal scalar
// models. These element-wise kernels evaluate one form in body and tail.

using namespace kerneltest;

using kernelsets::currentIsReference;
using kernelsets::currentKernels;
using kernelsets::currentModel;

namespace
{

/** Which of the two arrays (input, output) sit one element off the 16-byte boundary. */
struct Placement
{
    bool inputOff;
    bool outputOff;
};

// Covers all four combinations. In an in-place run only inputOff matters, since input and output
// are then the same buffer.
constexpr Placement kPlacements[] {{false, false}, {true, true}, {true, false}, {false, true}};

template <typename T>
std::vector<T> specialValues()
{
    T const inf = std::numeric_limits<T>::infinity();
    T const nan = std::numeric_limits<T>::quiet_NaN();
    // The halves 0.5, 1.5 and 2.5 are ties for rounding to the nearest integer, the signed zeros
    // and NaNs test sign handling, and 1e-40 is subnormal as a float but normal as a double.
    return {T(0), T(-0.0), nan, -nan, inf, -inf, T(0.5), T(-0.5), T(1.5), T(0.1), T(-0.1), T(2.5), T(-3), T(1e-40)};
}

/** Random values with every third element replaced by a special value in turn. */
template <typename T>
std::vector<T> inputs(unsigned int n, unsigned int seed)
{
    auto x = randomValues<T>(n, seed, T(-6), T(6));
    auto const specials = specialValues<T>();
    // Specials sit at every third index from 0 on, so it takes at least 40 elements before the
    // last of the 14 appears, at index 39.
    for (unsigned int i = 0; i < n; i += 3)
        x[i] = specials[(i / 3) % specials.size()];
    return x;
}

/** call(in, out, n) over every count, placement and in place, against expectedOf(inputs) bit for bit. */
template <typename T, typename Call, typename Expected>
void sweepArrays(Call call, Expected expectedOf)
{
    for (unsigned int n : kCounts)
        for (Placement p : kPlacements)
            for (bool inPlace : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " inputOff=" << p.inputOff << " outputOff=" << p.outputOff << " inPlace=" << inPlace);
                auto const x = inputs<T>(n, n + 11);
                GuardedBuffer<T> in(x, p.inputOff);
                GuardedBuffer<T> out(n, p.outputOff);
                call(in.data(), inPlace ? in.data() : out.data(), n);

                // Expected values are computed from x, not from the buffer, because an in-place
                // call has already overwritten its input.
                EXPECT_TRUE(bitsEqual(expectedOf(x), inPlace ? in.values() : out.values()));
                EXPECT_TRUE(in.guardsIntact() && out.guardsIntact());
            }
}

/** sweepArrays against model(x) element by element. */
template <typename T, typename Call, typename Model>
void sweep(Call call, Model model)
{
    // Turns a model of a single value into one of a whole array. The model is not told the
    // element's position, so it fits only kernels whose result does not depend on it.
    sweepArrays<T>(call, [&](std::vector<T> const& x) {
        std::vector<T> expected(x.size());
        std::transform(x.begin(), x.end(), expected.begin(), model);
        return expected;
    });
}

/** Each value run as five copies, so it passes through a vector of the body and through the tail. */
template <typename T, typename Call>
void expectMapping(std::vector<T> const& xs, std::vector<T> const& expected, Call call)
{
    for (size_t k = 0; k < xs.size(); ++k)
    {
        std::vector<T> const in(5, xs[k]);
        std::vector<T> out(in.size());
        call(in.data(), out.data(), 5);
        // All five copies must match bit for bit, so a difference between vector and tail fails
        // here, as does a wrong sign of zero.
        EXPECT_TRUE(bitsEqual(std::vector<T>(5, expected[k]), out)) << "x=" << describe(xs[k]);
    }
}

class ThresholdWaveSortKernels : public kernelsets::FoldedKernelTest
{
};

// ---- vSignedThreshold -----------------------------------------------------

VARN_TEST_P_OVER_ELEMENT_TYPES(ThresholdWaveSortKernels, SignedThresholdMatchesModel)
{
    using T = TypeParam;
    // An infinite threshold is exceeded by no input, so every result is infinity with the sign of
    // x. With -1 every number passes and only NaN takes the threshold.
    for (T t : {T(0.1), T(0), T(-0.0), T(-1), T(1e30), std::numeric_limits<T>::infinity()})
    {
        SCOPED_TRACE(::testing::Message() << "threshold=" << t);
        // The model raises the magnitude to at least t and then restores the sign of x. NaN fails
        // the comparison and takes t; copysign ignores the sign of t itself, so NaN with threshold
        // -1 gives 1.
        sweep<T>([&](T const* x, T* out, unsigned int n) { currentKernels().vSignedThreshold(x, t, out, n); },
                 [t](T x) { return std::copysign(std::fabs(x) > t ? std::fabs(x) : t, x); });
    }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ThresholdWaveSortKernels, SignedThresholdKeepsTheSignBit)
{
    using T = TypeParam;
    T const nan = std::numeric_limits<T>::quiet_NaN();
    // The threshold is captured by value because the inner lambda is used after `with` has
    // returned and its parameter is gone.
    auto with = [&](T t) { return [&, t](T const* x, T* out, unsigned int n) { currentKernels().vSignedThreshold(x, t, out, n); }; };
    // -0.05 is raised to -0.1. Zeros and NaNs also take the threshold and keep their own sign bit,
    // so -0 and -NaN both become -0.1.
    expectMapping<T>({T(0.05), T(-0.05), T(0.5), T(0), T(-0.0), nan, -nan}, {T(0.1), T(-0.1), T(0.5), T(0.1), T(-0.1), T(0.1), T(-0.1)}, with(T(0.1)));
    expectMapping<T>({T(-0.0), T(0), T(-2)}, {T(-0.0), T(0), T(-2)}, with(T(0)));
    // A negative threshold lets every number through, -0 included.
    expectMapping<T>({T(-0.0), T(0.25), T(-7)}, {T(-0.0), T(0.25), T(-7)}, with(T(-1)));
}

// ---- vThreshSignedConst ---------------------------------------------------

VARN_TEST_P_OVER_ELEMENT_TYPES(ThresholdWaveSortKernels, ThresholdSignedConstantMatchesModel)
{
    using T = TypeParam;
    struct Case { T threshold, c; };
    // With c = 0 the value below the threshold is -0, which the bitwise comparison tells from +0.
    // With an infinite threshold only +infinity reaches c; all other inputs give -3.
    for (auto const k : {Case {T(0), T(2)}, Case {T(0.1), T(-1.5)}, Case {T(-0.0), T(0)}, Case {std::numeric_limits<T>::infinity(), T(3)}})
    {
        SCOPED_TRACE(::testing::Message() << "threshold=" << k.threshold << " c=" << k.c);
        // The comparison includes equality, and -0 equals 0, so both zeros reach c at threshold 0.
        // NaN compares false and gets -c.
        sweep<T>([&](T const* x, T* out, unsigned int n) { currentKernels().vThreshSignedConst(x, k.threshold, k.c, out, n); },
                 [k](T x) { return x >= k.threshold ? k.c : -k.c; });
    }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ThresholdWaveSortKernels, ThresholdSignedConstantAtAndBelowTheThreshold)
{
    using T = TypeParam;
    T const nan = std::numeric_limits<T>::quiet_NaN();
    auto with = [&](T c) { return [&, c](T const* x, T* out, unsigned int n) { currentKernels().vThreshSignedConst(x, T(0), c, out, n); }; };
    expectMapping<T>({T(-1), T(0), T(3), nan, T(-0.0)}, {T(-2), T(2), T(2), T(-2), T(2)}, with(T(2)));
    // Negating a zero constant must give -0 for -1, so a kernel that subtracts c from zero would
    // fail here.
    expectMapping<T>({T(-1), T(1)}, {T(-0.0), T(0)}, with(T(0)));
}

// ---- vTri and vTriNorm ----------------------------------------------------

template <typename T>
T triModel(T x, T peak, T rate)
{
    // The distance from t to the nearest integer runs from 0 to 0.5, so multiplying by twice the
    // peak gives 0 up to the peak. For x = 1, rate 0.25 and peak 1 that is 0.25 * 2 = 0.5. A
    // negative peak turns the wave downwards because the factor is applied after fabs.
    T const t = x * rate;
    return std::fabs(t - std::nearbyint(t)) * (T(2) * peak);
}

template <typename T>
T triNormModel(T x)
{
    // At a tie either neighbouring integer gives the same result: 2.5 is 0.5 away from both 2 and
    // 3, and both yield 1.
    return std::fabs(T(2) * (x - std::nearbyint(x)));
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ThresholdWaveSortKernels, TriangleMatchesModel)
{
    using T = TypeParam;
    struct Case { T peak, rate; };
    // A rate of 1e7 pushes most products past 2^23, where a float has no fractional part left, so
    // the wave is exactly 0 there. The rate of -1 runs it backwards.
    for (auto const k : {Case {T(1), T(0.25)}, Case {T(-0.7), T(3.3)}, Case {T(2.5), T(-1)}, Case {T(1e-3), T(1e7)}})
    {
        SCOPED_TRACE(::testing::Message() << "peak=" << k.peak << " rate=" << k.rate);
        sweep<T>([&](T const* x, T* out, unsigned int n) { currentKernels().vTri(x, k.peak, k.rate, out, n); },
                 [k](T x) { return triModel(x, k.peak, k.rate); });
    }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ThresholdWaveSortKernels, NormalisedTriangleMatchesModel)
{
    using T = TypeParam;
    auto const call = [&](T const* x, T* out, unsigned int n) { currentKernels().vTriNorm(x, out, n); };
    // The reference set is held to the literal formula and then also to the shared model, which
    // ties the two together; other sets are compared with the shared model only.
    if (currentIsReference())
        sweep<T>(call, triNormModel<T>);
    sweepArrays<T>(call, [](std::vector<T> const& x) {
        std::vector<T> expected(x.size());
        kernelsets::model::triangleNormalised(currentModel(), x.data(), expected.data(), static_cast<unsigned>(x.size()));
        return expected;
    });
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ThresholdWaveSortKernels, TriangleWorkedExamples)
{
    using T = TypeParam;
    // One period is 1 / rate = 4 wide: zero at 0 and 4, the peak at 2 and, one period later, at 6.
    expectMapping<T>({0, 1, 2, 3, 4, 6}, {0, 0.5, 1, 0.5, 0, 1},
                     [&](T const* x, T* out, unsigned int n) { currentKernels().vTri(x, T(1), T(0.25), out, n); });
    expectMapping<T>({-0.25, 0, 0.25, 0.5, 1.75, 2.5, -1.5}, {0.5, 0, 0.5, 1, 0.5, 1, 1},
                     [&](T const* x, T* out, unsigned int n) { currentKernels().vTriNorm(x, out, n); });
}

// ---- vSortIndex -----------------------------------------------------------

bool isPermutation(std::vector<int> indices)
{
    // Sorts its own copy, taken by value, so the caller's order survives for isOrdered(). Once
    // sorted, a duplicate, a gap or an out-of-range index shows up as a mismatch: {0, 2, 2} fails
    // at position 1.
    std::sort(indices.begin(), indices.end());
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] != int(i))
            return false;
    return true;
}

/** Sorted by value in the requested direction; says nothing about the order of equal values. */
template <typename T>
bool isOrdered(std::vector<T> const& values, std::vector<int> const& indices, bool ascending)
{
    // Starts at 1 so that empty and single-element arrays count as ordered. The strict comparisons
    // accept equal neighbours, including -0 next to +0. Entries are used as subscripts, so each
    // must be a valid index into values.
    for (size_t k = 1; k < indices.size(); ++k)
    {
        T const before = values[size_t(indices[k - 1])], after = values[size_t(indices[k])];
        if (ascending ? after < before : after > before)
            return false;
    }
    return true;
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ThresholdWaveSortKernels, SortIndexOrdersEveryCount)
{
    using T = TypeParam;
    for (unsigned int n : kCounts)
        for (bool ascending : {true, false})
            for (bool coarse : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " ascending=" << ascending << " coarse=" << coarse);
                auto values = randomValues<T>(n, n + 3, T(-50), T(50));
                // Rounding to multiples of 20 leaves at most seven distinct values between -1.5
                // and 1.5. For example, -7 / 20 = -0.35 rounds to -0, and 7 gives +0.
                if (coarse) // many equal values, -0 and +0 among them
                    for (auto& v : values)
                        v = std::round(v / T(20)) * T(0.5);
                GuardedBuffer<T> in(values, true);
                GuardedBuffer<int> indices(n, false);
                currentKernels().vSortIndex(in.data(), indices.data(), n, ascending);

                auto const order = indices.values();
                EXPECT_TRUE(isPermutation(order));
                EXPECT_TRUE(isOrdered(values, order, ascending));
                // The kernel only reports an order; the values themselves must stay where they
                // were.
                EXPECT_TRUE(bitsEqual(values, in.values()));
                EXPECT_TRUE(indices.guardsIntact());
            }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ThresholdWaveSortKernels, SortIndexWorkedExampleIgnoresPreviousIndices)
{
    using T = TypeParam;
    std::vector<T> const values {3, 1, 2};
    // The old contents are deliberately not valid indices, so a kernel that started from them
    // would read outside the values. In ascending order 1, 2, 3 stand at positions 1, 2 and 0.
    std::vector<int> indices {7, -4, 99};
    currentKernels().vSortIndex(values.data(), indices.data(), 3, true);
    EXPECT_EQ(indices, (std::vector<int> {1, 2, 0}));
    indices = {0, 0, 0};
    currentKernels().vSortIndex(values.data(), indices.data(), 3, false);
    EXPECT_EQ(indices, (std::vector<int> {0, 2, 1}));
    // Even with nothing to sort the index must be written: 42 has to become 0.
    indices = {42};
    currentKernels().vSortIndex(values.data(), indices.data(), 1, false);
    EXPECT_EQ(indices, (std::vector<int> {0}));
}

// NaN breaks the ordering the sort relies on; the result order is open, but
// the call must still produce a permutation and stay inside the index array.
VARN_TEST_P_OVER_ELEMENT_TYPES(ThresholdWaveSortKernels, SortIndexWithNaNStaysInsideTheArrays)
{
    using T = TypeParam;
    unsigned int const n = 200;
    auto values = randomValues<T>(n, 5);
    // Makes 67 of the 200 values NaN, spread evenly, so the sort keeps meeting comparisons that
    // are false in both directions.
    for (unsigned int i = 0; i < n; i += 3)
        values[i] = std::numeric_limits<T>::quiet_NaN();
    for (bool ascending : {true, false})
    {
        GuardedBuffer<int> indices(n, false);
        currentKernels().vSortIndex(values.data(), indices.data(), n, ascending);
        // Only the permutation is required here; isOrdered() is left out because the order of the
        // result is not defined.
        EXPECT_TRUE(isPermutation(indices.values()));
        EXPECT_TRUE(indices.guardsIntact());
    }
}

// The tests above are parameterised, so they run only through this instantiation, once for each
// kernel set it supplies.
VARN_INSTANTIATE_OVER_KERNEL_SETS(ThresholdWaveSortKernels);

} // namespace

} // namespace threshold_wave_sort_kernels_test
