/*
 * Checks the set's look-up, interpolation and polynomial kernels bit for bit against scalar
 * models. In the sweep tests a lambda adapts the kernel to one call shape, and sweep() runs it
 * over counts, placements and in-place use. When the reference set runs, expected values come from
 * the models here; for another set they come from the shared model fed with currentModel().
 * Worked-example tests go through expectInBodyAndTail(), which puts the same values into a whole
 * block and into the remainder. The kernel set is whichever one the fixture's parameter has made
 * current.
 */
#include "tests/vector/sets/FoldedKernelTest.h"
#include "tests/vector/KernelTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace table_kernels_test {

// Table look-up, quadratic interpolation and polynomial kernels against
// literal scalar models. The look-ups and the interpolation evaluate their
// vector body and their element-by-element tail in different arrangements, so
// each model takes whether the element falls in a whole block.

using namespace kerneltest;

using kernelsets::currentIsReference;
using kernelsets::currentKernels;
using kernelsets::currentModel;

namespace
{

using kernelsets::ModelParameters;
namespace model = kernelsets::model;

/** Whether element i of n falls into the reference's whole blocks of the look-ups and the interpolation. */
template <typename T>
bool inBody(unsigned int i, unsigned int n)
{
    // Integer division drops the remainder, so for n = 37 the floats give 37 / 16 * 16 = 32:
    // elements 0 to 31 are body and 32 to 36 are tail. Below one block everything is tail.
    unsigned const block = sizeof(T) == 4 ? 16 : 8;
    return i < n / block * block;
}

/** Which arrays of a call sit one element off the 16-byte boundary (index 0 = first array). */
enum class Placement
{
    allAligned,
    allOff,
    firstOff,
    lastOff
};

// sweep() runs every entry, so a new enumerator has to be added here as well as to isOff().
constexpr Placement kPlacements[] {Placement::allAligned, Placement::allOff, Placement::firstOff, Placement::lastOff};

// With lastIndex 2, as sweep() passes it, index 1 is shifted only by allOff, while firstOff moves
// the table alone and lastOff the output alone.
bool isOff(Placement p, int index, int lastIndex)
{
    return p == Placement::allOff || (p == Placement::firstOff && index == 0) || (p == Placement::lastOff && index == lastIndex);
}

// ---- Literal models -------------------------------------------------------

template <typename T>
T clampToTable(T v, T top)
{
    // Written as v > 0 rather than v < 0 so that NaN and -0 both become +0. The clamp must come
    // before the conversion to an index, since converting a value such as 1e30 to size_t is
    // undefined.
    T const raised = v > T(0) ? v : T(0);
    return raised < top ? raised : top;
}

// Expected value of one look-up at position x * a + b, held at the end entries outside the table.
// The two branches agree mathematically but round differently, so the order of operations in each
// is part of what is tested and must not be simplified.
template <typename T>
T tabiModel(T x, T a, T b, std::vector<T> const& t, bool body)
{
    T const v = x * a + b;
    T const top = T(t.size() - 1);
    if (body)
    {
        T const c = clampToTable(v, top);
        // The clamped position is never negative, so truncation equals rounding down and r lies in
        // [0, 1).
        T const q = std::trunc(c);
        T const r = c - q;
        auto const k = static_cast<size_t>(q);
        // Besides keeping the sign of a -0 entry, the test for the last index keeps t[k + 1]
        // inside the vector.
        return k == t.size() - 1 ? t[k] : t[k] + (t[k + 1] - t[k]) * r;
    }
    // The tail picks a case by comparison instead of clamping. A NaN position would fail both
    // comparisons and reach t.back(), whereas the body's clamp would send it to entry 0; the
    // look-up sweep therefore has no NaN among its inputs.
    if (v < T(0))
        return t[0];
    if (v < top)
    {
        T const q = std::trunc(v);
        T const r = v - q;
        auto const k = static_cast<size_t>(q);
        // Weights both neighbours: position 1.5 in {0, 10, 20} gives 0.5 * 10 + 0.5 * 20 = 15. The
        // body instead starts from t[k] and adds a share of the difference.
        return (T(1) - r) * t[k] + r * t[k + 1];
    }
    return t.back();
}

// Like tabiModel() inside the table, but beyond either end the result follows the slope of the
// outermost pair of entries. The table needs at least two entries, since both slopes are read
// before any case is chosen.
template <typename T>
T tabiExtrpModel(T x, T a, T b, std::vector<T> const& t, bool body)
{
    T const v = x * a + b;
    T const top = T(t.size() - 1);
    T const s0 = t[1] - t[0];
    T const s1 = t[t.size() - 1] - t[t.size() - 2];
    if (body)
    {
        T const c = clampToTable(v, top);
        T const q = std::trunc(c);
        T const r = c - q;
        auto const k = static_cast<size_t>(q);
        // These two limits isolate the overshoot: v - maxV0 is nonzero only below the table and v
        // - minVTop only above it. For NaN both comparisons fail, so the differences are NaN and
        // carry it into the result although the clamped index is 0.
        T const maxV0 = v > T(0) ? v : T(0);
        T const minVTop = v < top ? v : top;
        // In {0, 1, 4} position 3 overshoots by 1 with end slope 3, giving 1 * 3 + 4 = 7. Inside
        // the table both products are zeros; with the falling end slopes of kTable they are -0, so
        // a last entry of -0 keeps its sign through this sum.
        T const base = ((v - maxV0) * s0 + (v - minVTop) * s1) + t[k];
        return k == t.size() - 1 ? base : base + (t[k + 1] - t[k]) * r;
    }
    // Position -1 in {0, 1, 4} gives -1 * 1 + 0 = -1.
    if (v < T(0))
        return v * s0 + t[0];
    if (v < top)
    {
        T const q = std::trunc(v);
        T const r = v - q;
        auto const k = static_cast<size_t>(q);
        return (T(1) - r) * t[k] + r * t[k + 1];
    }
    // Reached from the last index upwards and also by NaN, which fails both comparisons above and
    // passes through the arithmetic.
    return (v - top) * s1 + t.back();
}

// Evaluates the parabola through entries n - 1, n and n + 1 at offset f from the middle one. There
// is no upper clamp: x must stay below the last index, or t[k + 1] leaves the table.
template <typename T>
T interpQuadModel(T x, std::vector<T> const& t, bool body)
{
    T n = std::trunc(x);
    // The negated comparison also catches NaN, which n < 1 would miss. The index is then a valid 1
    // while f stays NaN and makes the result NaN. Raising n to 1 keeps t[k - 1] inside the table,
    // and for x below 1 f becomes negative.
    if (! (n >= T(1)))
        n = T(1);
    T const f = x - n;
    T const f2 = f * f;
    auto const k = static_cast<size_t>(n);
    // For x = 2.5 in the squares {0, 1, 4, 9, 16}, f = 0.5 and f2 = 0.25: (0.75 * 9 - 0.25 * 1) *
    // 0.5 + (4 - 0.25 * 4) = 6.25. The tail multiplies t[k] by 1 - f2 instead, which can round
    // differently.
    if (body)
        return ((f + f2) * t[k + 1] + (f2 - f) * t[k - 1]) * T(0.5) + (t[k] - f2 * t[k]);
    return ((f2 - f) * t[k - 1] + (f + f2) * t[k + 1]) * T(0.5) + (T(1) - f2) * t[k];
}

// Coefficients run from the highest power down to the constant, and there must be at least one.
// The sum grows from the constant upwards with a running power instead of Horner's scheme, which
// would round differently. For {2, 3, 4} at 10 it goes 4, 34, 234.
template <typename T>
T polyModel(T x, std::vector<T> const& c)
{
    size_t const p = c.size();
    T sum = c[p - 1];
    T power = x;
    for (size_t k = 1; k < p; ++k)
    {
        // The order matters: power already holds x to the k here and is raised only afterwards for
        // the next coefficient. With a single coefficient the loop is skipped, so x never enters
        // the result.
        sum = sum + power * c[p - 1 - k];
        power = x * power;
    }
    return sum;
}

// ---- Harness --------------------------------------------------------------

/** Random inputs with every third element replaced by one of the given values in turn. */
template <typename T>
std::vector<T> inputsWith(unsigned int n, unsigned int seed, T lo, T hi, std::vector<T> const& specials)
{
    auto x = randomValues<T>(n, seed, lo, hi);
    // Elements 0, 3, 6 and so on take specials 0, 1, 2 in turn, starting over at the end of the
    // list, so short counts meet only the first few.
    for (unsigned int i = 0; i < n; i += 3)
        x[i] = specials[(i / 3) % specials.size()];
    return x;
}

/**
    Runs call(data, in, out, n) for every count, placement and in place or not,
    and compares every element bit for bit with the reference's model(x, inBody)
    or another set's setModel(inputs). `data` is the table or coefficient array,
    which must come back unchanged.
*/
template <typename T, typename Call, typename Model, typename SetModel>
void sweep(std::vector<T> const& data, std::vector<T> const& specials, T lo, T hi, Call call, Model model, SetModel setModel)
{
    for (unsigned int n : kCounts)
        for (Placement p : kPlacements)
            for (bool inPlace : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " placement=" << int(p) << " inPlace=" << inPlace);
                // The seed depends on n, so each count gets its own values. x is kept apart from
                // the buffer because an in-place call overwrites its input before the expected
                // values are computed.
                auto const x = inputsWith<T>(n, n + 7, lo, hi, specials);
                GuardedBuffer<T> table(data, isOff(p, 0, 2));
                GuardedBuffer<T> in(x, isOff(p, 1, 2));
                GuardedBuffer<T> out(n, isOff(p, 2, 2));
                // In place, input and output are the same buffer and take the input's alignment;
                // `out` is then left unused but its guards are still checked.
                call(table.data(), in.data(), inPlace ? in.data() : out.data(), n);

                std::vector<T> expected(n);
                for (unsigned int i = 0; i < n; ++i)
                    expected[i] = model(x[i], inBody<T>(i, n));
                // Other sets may split and round differently, so their own model replaces the
                // literal one for the whole array.
                if (! currentIsReference())
                    expected = setModel(x);
                EXPECT_TRUE(bitsEqual(expected, inPlace ? in.values() : out.values()));
                // The kernel was given the buffer's contents, while the models read `data`, so
                // this also shows that both worked from the same table.
                EXPECT_TRUE(bitsEqual(data, table.values()));
                EXPECT_TRUE(table.guardsIntact() && in.guardsIntact() && out.guardsIntact());
            }
}

/** Runs call(in, out, n) with the inputs placed once inside a whole block and once in the tail. */
template <typename T, typename Call>
void expectInBodyAndTail(unsigned int block, std::vector<T> const& xs, std::vector<T> const& expected, Call call)
{
    // With block 4 and xs {10, 0, -1} the input is 10, 0, -1, 10 followed by 10, 0, -1. The second
    // run is a pure tail only if xs has fewer values than block, and block has to be a whole step
    // of the kernel.
    std::vector<T> in(block + xs.size());
    for (size_t j = 0; j < in.size(); ++j)
        in[j] = j < block ? xs[j % xs.size()] : xs[j - block];
    std::vector<T> out(in.size());
    call(in.data(), out.data(), static_cast<unsigned int>(in.size()));
    for (size_t j = 0; j < in.size(); ++j)
    {
        // Undoes the placement above to find which example element j came from.
        size_t const k = j < block ? j % xs.size() : j - block;
        EXPECT_TRUE(bitsEqual(expected[k], out[j])) << "x=" << describe(xs[k]) << (j < block ? " in body" : " in tail");
    }
}

class TableKernels : public kernelsets::FoldedKernelTest
{
};

/** Falling at both ends into a last entry of -0: at the last index the
    result must be that entry itself, since adding a zero term would give +0. */
template <typename T>
std::vector<T> const kTable {T(0.5), T(-1.25), T(3), T(2.75), T(-0.125), T(8), T(7.5), T(-3), T(1), T(0.0625), T(4), T(-0.0)};

/** The running set's whole step for one of its table kernels. */
template <typename T>
unsigned stepOf(kernelsets::Steps ModelParameters::*step)
{
    // The pointer to member chooses the kernel's step, for example &ModelParameters::tabiStep, so
    // one helper serves the different kernels.
    return (currentModel().*step).template of<T>();
}

/** The per-set model of an array kernel as a function of the inputs. */
template <typename T, typename Fill>
auto setModel(Fill fill)
{
    // `fill` is captured by copy because the returned lambda outlives this function's parameter.
    // What `fill` itself refers to must live until sweep() returns.
    return [fill](std::vector<T> const& x) {
        std::vector<T> expected(x.size());
        fill(x.data(), expected.data(), static_cast<unsigned>(x.size()));
        return expected;
    };
}

// ---- vTabi ----------------------------------------------------------------

VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, LookupMatchesModel)
{
    using T = TypeParam;
    auto const& t = kTable<T>;
    T const top = T(t.size() - 1);
    // With a = 1 and b = 0 these land exactly on the first, second and last two indices, just
    // outside both ends and, with 1e30, far beyond what an index can hold.
    std::vector<T> const specials {T(0), T(-0.0), top, T(1), top - T(1), T(-1), top + T(1), T(0.5), T(1e30)};
    struct Scaling { T a, b; };
    // The first scaling keeps the specials on whole indices, the second spreads them between
    // entries, and the third reverses the direction: x = -1 maps to position 5 and x = 11 to -19.
    for (auto const s : {Scaling {T(1), T(0)}, Scaling {T(0.37), T(1.25)}, Scaling {T(-2), T(3)}})
    {
        SCOPED_TRACE(::testing::Message() << "a=" << s.a << " b=" << s.b);
        sweep<T>(t, specials, T(-3), top + T(3),
                 [&](T const* table, T const* x, T* out, unsigned int n) {
                     currentKernels().vTabi(x, s.a, s.b, table, unsigned(t.size()), out, n);
                 },
                 [&](T x, bool body) { return tabiModel(x, s.a, s.b, t, body); },
                 setModel<T>([&](T const* x, T* out, unsigned n) {
                     model::tableLookup(currentModel(), model::TableArgs<T> {x, s.a, s.b, t.data(), unsigned(t.size())}, out, n);
                 }));
    }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, LookupWorkedExamples)
{
    using T = TypeParam;
    std::vector<T> const t {0, 10, 20, 30, 40};
    auto lookup = [&](T a, T b) {
        return [&, a, b](T const* x, T* out, unsigned int n) { currentKernels().vTabi(x, a, b, t.data(), 5, out, n); };
    };
    unsigned const block = stepOf<T>(&ModelParameters::tabiStep);
    // Position 1.5 lies halfway between 10 and 20, 4 is exactly the last index, and -3 and 9 are
    // held at the end entries.
    expectInBodyAndTail<T>(block, {-3, 0, 1.5, 4, 9}, {0, 0, 15, 40, 40}, lookup(1, 0));
    // 1.5 * 2 + 1 = 4, so scale and offset together land on the last entry.
    expectInBodyAndTail<T>(block, {1.5}, {40}, lookup(2, 1));
}

VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, LookupInOneEntryTableReadsNothingPastIt)
{
    using T = TypeParam;
    // With one entry the top index is 0, so every position resolves to that entry and there is no
    // t[k + 1] to read. The 37 elements leave a remainder after the whole blocks.
    GuardedBuffer<T> table(std::vector<T> {T(6.5)}, false);
    auto const x = randomValues<T>(37, 3, T(-5), T(5));
    std::vector<T> out(x.size());
    currentKernels().vTabi(x.data(), T(1), T(0), table.data(), 1, out.data(), 37);
    EXPECT_TRUE(bitsEqual(std::vector<T>(37, T(6.5)), out));
}

// The body and the tail interpolate in different arrangements: at the same
// position in {1, 7} the body gives 1 + 6·0.1 and the tail 0.9·1 + 0.1·7.
TEST_P(TableKernels, LookupBodyAndTailRoundDifferently)
{
    float const t[] {1, 7};
    // In the reference, 33 floats make two blocks of 16 and a tail of one, so element 31 is the
    // last of the body and 32 the only one in the tail.
    std::vector<float> x(33, 1.0f), out(33);
    currentKernels().vTabi(x.data(), 0.1f, 0.0f, t, 2, out.data(), 33);
    if (! currentIsReference())
    {
        std::vector<float> expected(33);
        model::tableLookup(currentModel(), model::TableArgs<float> {x.data(), 0.1f, 0.0f, t, 2}, expected.data(), 33);
        EXPECT_TRUE(bitsEqual(expected, out));
        return;
    }
    // Compared exactly on purpose: the two results are neighbouring floats, and a comparison with
    // a tolerance of a few units in the last place would hide the difference.
    EXPECT_EQ(out[0], 1.60000002f);
    EXPECT_EQ(out[31], 1.60000002f);
    EXPECT_EQ(out[32], 1.59999990f);
}

// ---- vTabiExtrp -----------------------------------------------------------

VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, ExtrapolatedLookupMatchesModel)
{
    using T = TypeParam;
    auto const& t = kTable<T>;
    T const top = T(t.size() - 1);
    // -7.75 lies below the random range and tests a longer extrapolation: with a = 1 and b = 0 it
    // gives -7.75 * -1.75 + 0.5 = 14.0625.
    std::vector<T> const specials {T(0), T(-0.0), top, T(1), top - T(1), T(-1), top + T(1), T(0.5), T(-7.75)};
    struct Scaling { T a, b; };
    for (auto const s : {Scaling {T(1), T(0)}, Scaling {T(0.37), T(1.25)}, Scaling {T(-2), T(3)}})
    {
        SCOPED_TRACE(::testing::Message() << "a=" << s.a << " b=" << s.b);
        sweep<T>(t, specials, T(-6), top + T(6),
                 [&](T const* table, T const* x, T* out, unsigned int n) {
                     currentKernels().vTabiExtrp(x, s.a, s.b, table, unsigned(t.size()), out, n);
                 },
                 [&](T x, bool body) { return tabiExtrpModel(x, s.a, s.b, t, body); },
                 setModel<T>([&](T const* x, T* out, unsigned n) {
                     model::tableLookupExtrapolated(currentModel(), model::TableArgs<T> {x, s.a, s.b, t.data(), unsigned(t.size())}, out, n);
                 }));
    }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, ExtrapolatedLookupWorkedExamples)
{
    using T = TypeParam;
    std::vector<T> const t {0, 1, 4};
    auto call = [&](T const* x, T* out, unsigned int n) { currentKernels().vTabiExtrp(x, T(1), T(0), t.data(), 3, out, n); };
    unsigned const block = stepOf<T>(&ModelParameters::tabiExtrpStep);
    // The end slopes are 1 and 3: -1 continues to -1 and 3 to 4 + 3 = 7, while 2 is the last index
    // and returns its entry unchanged.
    expectInBodyAndTail<T>(block, {-1, 0.5, 3, 2}, {-1, 0.5, 7, 4}, call);

    // Two entries: the same line continues on both sides.
    std::vector<T> const two {10, 20};
    auto line = [&](T const* x, T* out, unsigned int n) { currentKernels().vTabiExtrp(x, T(1), T(0), two.data(), 2, out, n); };
    // Both slopes are 10, so -2 gives 10 - 20 = -10 and 3 gives 20 + 2 * 10 = 40.
    expectInBodyAndTail<T>(block, {-2, 0, 1, 3}, {-10, 10, 20, 40}, line);
}

VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, ExtrapolatedLookupOfNaNIsNaN)
{
    using T = TypeParam;
    std::vector<T> const t {0, 1, 4};
    T const nan = std::numeric_limits<T>::quiet_NaN();
    unsigned const block = stepOf<T>(&ModelParameters::tabiExtrpStep);
    std::vector<T> x(block + 3, T(1)), out(x.size());
    // One NaN goes into the first block and one into the remainder. The other inputs are 1, so
    // checking out[0] shows that a NaN does not spread to its neighbours.
    x[2] = x[block + 1] = nan;
    currentKernels().vTabiExtrp(x.data(), T(1), T(0), t.data(), 3, out.data(), unsigned(x.size()));
    EXPECT_TRUE(std::isnan(out[2])) << "in body";
    EXPECT_TRUE(std::isnan(out[block + 1])) << "in tail";
    EXPECT_EQ(out[0], T(1));
}

// ---- vInterpQuad ----------------------------------------------------------

VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, QuadraticInterpolationMatchesModel)
{
    using T = TypeParam;
    auto const& t = kTable<T>;
    T const last = T(t.size() - 1);
    std::vector<T> const specials {T(0), T(-0.0), T(1), T(2), T(0.5), T(-0.5), T(-1.75), last - T(1), std::numeric_limits<T>::quiet_NaN()};
    // The kernel gets no table size and cannot clamp, so the caller must keep x below the last
    // index. Here the largest inputs truncate to 10, and the highest entry read is 11, the last
    // one.
    sweep<T>(t, specials, T(-2), last - T(0.001),
             [&](T const* table, T const* x, T* out, unsigned int n) { currentKernels().vInterpQuad(table, x, out, n); },
             [&](T x, bool body) { return interpQuadModel(x, t, body); },
             setModel<T>([&](T const* x, T* out, unsigned n) { model::interpolateQuadratic(currentModel(), t.data(), x, out, n); }));
}

VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, QuadraticInterpolationWorkedExamples)
{
    using T = TypeParam;
    // A parabola through squares reproduces x * x, extrapolated part included: for -0.5, n = 1 and
    // f = -1.5 give 1.5 - 1.25 = 0.25. All the values are exact in binary, so bitwise comparison
    // works.
    std::vector<T> const squares {0, 1, 4, 9, 16};
    auto call = [&](T const* x, T* out, unsigned int n) { currentKernels().vInterpQuad(squares.data(), x, out, n); };
    // Below 1 the parabola through entries 0 to 2 is extrapolated.
    expectInBodyAndTail<T>(stepOf<T>(&ModelParameters::interpQuadStep), {2.5, 3.25, 1, 2, 0, 0.5, -0.5}, {6.25, 10.5625, 1, 4, 0, 0.25, 0.25}, call);
}

// ---- vPoly ----------------------------------------------------------------

VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, PolynomialMatchesModel)
{
    using T = TypeParam;
    std::vector<T> const specials {T(0), T(-0.0), T(1), T(-1), T(0.5)};
    // One coefficient is the constant case and 64 the largest count accepted; 65 is tested below
    // as a call that writes nothing.
    for (unsigned int p : {1u, 2u, 4u, 7u, 64u})
    {
        SCOPED_TRACE(::testing::Message() << "coefficients=" << p);
        auto const c = randomValues<T>(p, 100 + p, T(-2), T(2));
        // Body and tail share one form, so the model ignores which part an element is in.
        sweep<T>(c, specials, T(-1.5), T(1.5),
                 [&](T const* coefficients, T const* x, T* out, unsigned int n) { currentKernels().vPoly(x, coefficients, p, out, n); },
                 [&](T x, bool) { return polyModel(x, c); },
                 setModel<T>([&](T const* x, T* out, unsigned n) { model::polynomial(currentModel(), x, c.data(), p, out, n); }));
    }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, PolynomialWorkedExamples)
{
    using T = TypeParam;
    // Stands for 2x² + 3x + 4, so -1 gives 2 - 3 + 4 = 3.
    std::vector<T> const c {2, 3, 4};
    auto call = [&](T const* x, T* out, unsigned int n) { currentKernels().vPoly(x, c.data(), 3, out, n); };
    expectInBodyAndTail<T>(4, {10, 0, -1}, {234, 4, 3}, call);

    std::vector<T> const constant {T(-2.5)};
    auto fill = [&](T const* x, T* out, unsigned int n) { currentKernels().vPoly(x, constant.data(), 1, out, n); };
    // Infinity must still give the constant: any term multiplying it by zero would turn the result
    // into NaN.
    expectInBodyAndTail<T>(4, {7, 0, std::numeric_limits<T>::infinity()}, {-2.5, -2.5, -2.5}, fill);
}

// ---- Calls outside the limits ---------------------------------------------

// A look-up without entries, an extrapolation with fewer than two and a
// polynomial with no or too many coefficients have nothing defined to return:
// they write nothing and read nothing past the arrays.
VARN_TEST_P_OVER_ELEMENT_TYPES(TableKernels, CallsOutsideTheLimitsWriteNothing)
{
    using T = TypeParam;
    unsigned int const n = 37;
    auto const x = randomValues<T>(n, 9);
    GuardedBuffer<T> table(std::vector<T> {T(1)}, false);
    // Holds a full 65 coefficients, so in the P=65 case the count alone is over the limit and the
    // array is not too short.
    auto const coefficients = randomValues<T>(65, 4);

    // std::function gives the lambdas, each of its own type, one common type so that they fit in
    // an array.
    struct Case { char const* name; std::function<void(T*)> call; };
    Case const cases[] {
        {"vTabi M=0", [&](T* out) { currentKernels().vTabi(x.data(), T(1), T(0), table.data(), 0, out, n); }},
        {"vTabiExtrp M=0", [&](T* out) { currentKernels().vTabiExtrp(x.data(), T(1), T(0), table.data(), 0, out, n); }},
        {"vTabiExtrp M=1", [&](T* out) { currentKernels().vTabiExtrp(x.data(), T(1), T(0), table.data(), 1, out, n); }},
        {"vPoly P=0", [&](T* out) { currentKernels().vPoly(x.data(), coefficients.data(), 0, out, n); }},
        {"vPoly P=65", [&](T* out) { currentKernels().vPoly(x.data(), coefficients.data(), 65, out, n); }},
    };
    for (auto const& c : cases)
    {
        GuardedBuffer<T> out(n, false);
        c.call(out.data());
        // Relies on a buffer created by count being filled with the guard value: any element
        // written with something else shows up as a difference.
        EXPECT_TRUE(bitsEqual(std::vector<T>(n, GuardedBuffer<T>::guardValue()), out.values())) << c.name;
        EXPECT_TRUE(out.guardsIntact()) << c.name;
    }
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(TableKernels);

} // namespace

} // namespace table_kernels_test
