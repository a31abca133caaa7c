/*
 * Checks cascades of second-order filter sections, in float and double, against the bare kernel
 * and against each other. Seeded random designs give setCoefficients five numbers per section,
 * run() filters a copy of a block and leaves the cascade's state advanced, and delays() reads that
 * state back. Samples and states are compared bit for bit except between float and double, where
 * rounding differs. Two things are shared by the whole process: the current SIMD set, which one
 * test swaps and puts back, and the count of aligned allocations, which another reads before and
 * after its calls.
 */
#include "vector/QVLSIMD.h"
#include "vector/QVLSSE41.h"
#include "vector/vQVL.h"
#include "vector/vQVL_biquad.h"

#include "tests/vector/AlignedAllocationCounter.h"
#include "tests/vector/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace biquad_test {

using kerneltest::bitsEqual;
using kerneltest::GuardedBuffer;
using kerneltest::randomValues;

namespace
{

/** Design rows of five (b0 b1 b2 a1 a2) for stable sections. */
std::vector<double> randomDesign(unsigned int sections, unsigned int seed)
{
    auto design = randomValues<double>(5 * sections, seed, -1.0, 1.0);
    for (unsigned int k = 0; k < sections; ++k)
    {
        // A section is stable when |a2| < 1 and |a1| < 1 + a2. The scaling keeps a1 within 0.4 and
        // a2 within 0.5, so even a2 = -0.5 leaves a bound of 0.5 for a1.
        design[5 * k + 3] *= 0.4;
        design[5 * k + 4] *= 0.5;
    }
    return design;
}

/** A low-pass section by the usual bilinear design, normalised by a0. */
std::vector<double> lowPass(double frequency, double q, double sampleRate)
{
    // Dividing by a0 is what lets the row leave it out. The gain at 0 Hz is 1, since b0 + b1 + b2
    // and 1 + a1 + a2 both come to 2 (1 - cos w) / a0.
    double const w = 2.0 * std::numbers::pi * frequency / sampleRate;
    double const alpha = std::sin(w) / (2.0 * q);
    double const a0 = 1.0 + alpha;
    double const b1 = (1.0 - std::cos(w)) / a0;
    return {b1 / 2.0, b1, b1 / 2.0, -2.0 * std::cos(w) / a0, (1.0 - alpha) / a0};
}

template <typename T>
std::vector<T> run(vQVL_biquad::Biquad<T>& cascade, std::vector<T> block)
{
    cascade.process(block.data(), static_cast<unsigned int>(block.size()));
    return block;
}

template <typename T>
std::vector<T> delays(vQVL_biquad::Biquad<T> const& cascade)
{
    // Meant for a cascade with sections loaded: the vector has room for the active ones, while
    // with none getDelays writes zeros for the full capacity.
    std::vector<T> out(cascade.getDelayLength());
    cascade.getDelays(out.data());
    return out;
}

template <typename T>
class BiquadTyped : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(BiquadTyped, SampleTypes);

} // namespace

TYPED_TEST(BiquadTyped, UnloadedOrPassThroughCascadeLeavesTheBlock)
{
    using T = TypeParam;
    auto const block = randomValues<T>(33, 1);

    vQVL_biquad::Biquad<T> empty;
    EXPECT_TRUE(bitsEqual(block, run(empty, block)));

    vQVL_biquad::Vectorized<T> cascade(4);
    EXPECT_TRUE(bitsEqual(block, run(cascade, block)));

    // Each row is b0 = 1 with the rest 0. The delays still read 0 after 33 samples, so they hold
    // terms weighted by the other coefficients, not past input.
    std::vector<double> const identity {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    cascade.setCoefficients(4, identity.data());
    EXPECT_TRUE(bitsEqual(block, run(cascade, block)));
    EXPECT_TRUE(bitsEqual(std::vector<T>(8, T(0)), delays(cascade)));
}

TYPED_TEST(BiquadTyped, LoadedRowsMatchTheKernelOnExplicitRows)
{
    using T = TypeParam;
    auto const design = randomDesign(3, 21);
    std::vector<T> rows;
    for (unsigned int k = 0; k < 3; ++k)
    {
        double const* c = &design[5 * k];
        // The kernel takes six values per section, with a0 = 1 between b2 and a1, where a design
        // row has five.
        for (double v : {c[0], c[1], c[2], 1.0, c[3], c[4]})
            rows.push_back(static_cast<T>(v));
    }

    vQVL_biquad::Biquad<T> cascade(5);
    cascade.setCoefficients(3, design.data());
    auto const block = randomValues<T>(37, 2);
    auto expected = block;
    std::vector<T> state(6, T(0));
    vQVL_vBiquadProcess(expected.data(), 37, rows.data(), state.data(), 3);

    EXPECT_TRUE(bitsEqual(expected, run(cascade, block)));
    EXPECT_TRUE(bitsEqual(state, delays(cascade)));
}

TYPED_TEST(BiquadTyped, ChangingTheSectionCountZeroesOnlyTheDroppedState)
{
    using T = TypeParam;
    vQVL_biquad::Scalar<T> cascade(4);
    cascade.setCoefficients(3, randomDesign(3, 1).data());
    run(cascade, randomValues<T>(16, 3));
    auto const threeSections = delays(cascade);

    cascade.setCoefficients(2, randomDesign(2, 2).data());
    EXPECT_EQ(cascade.getDelayLength(), 4u);
    EXPECT_TRUE(bitsEqual(std::vector<T>(threeSections.begin(), threeSections.begin() + 4), delays(cascade)));

    run(cascade, randomValues<T>(16, 4));
    auto const twoSections = delays(cascade);
    cascade.setCoefficients(2, randomDesign(2, 5).data());
    EXPECT_TRUE(bitsEqual(twoSections, delays(cascade)));

    // Growing to four sections brings the third one's slots into use again. They must read 0,
    // which shows that the drop to two cleared them and did not just hide them.
    cascade.setCoefficients(4, randomDesign(4, 6).data());
    auto expected = twoSections;
    expected.resize(8, T(0));
    EXPECT_TRUE(bitsEqual(expected, delays(cascade)));
}

TYPED_TEST(BiquadTyped, GetDelaysWithoutSectionsWritesCapacityZeros)
{
    using T = TypeParam;
    vQVL_biquad::Biquad<T> cascade(3);
    std::vector<T> out(8, T(7));
    cascade.getDelays(out.data());
    EXPECT_TRUE(bitsEqual(std::vector<T> {0, 0, 0, 0, 0, 0, 7, 7}, out));
}

TYPED_TEST(BiquadTyped, CopiesContinueFromTheSourceState)
{
    using T = TypeParam;
    vQVL_biquad::Vectorized<T> source(4);
    source.setCoefficients(3, randomDesign(3, 8).data());
    run(source, randomValues<T>(20, 9));
    auto const next = randomValues<T>(20, 10);

    vQVL_biquad::Vectorized<T> copy(source);
    vQVL_biquad::Vectorized<T> smaller(2);
    smaller = source;
    vQVL_biquad::Scalar<T> sameCapacity(4);
    sameCapacity.setCoefficients(4, randomDesign(4, 11).data());
    run(sameCapacity, randomValues<T>(20, 12));
    // The two sides are different derived types, so the assignment goes through their common base.
    // It also has to replace four loaded sections and their state with three.
    static_cast<vQVL_biquad::Biquad<T>&>(sameCapacity) = source;

    EXPECT_EQ(smaller.getMaxDelayLength(), 8u);
    EXPECT_TRUE(bitsEqual(delays(source), delays(smaller)));

    // Running the source moves its own state on. The copies still give the same output for the
    // same block, so their state is separate from it.
    auto const expected = run(source, next);
    EXPECT_TRUE(bitsEqual(expected, run(copy, next)));
    EXPECT_TRUE(bitsEqual(expected, run(smaller, next)));
    EXPECT_TRUE(bitsEqual(expected, run(sameCapacity, next)));
}

TYPED_TEST(BiquadTyped, CopyDelaysTakesTheActiveStateAndZeroesTheRest)
{
    using T = TypeParam;
    vQVL_biquad::Biquad<T> source(4);
    source.setCoefficients(3, randomDesign(3, 13).data());
    run(source, randomValues<T>(10, 14));

    vQVL_biquad::Vectorized<T> target(4);
    target.setCoefficients(4, randomDesign(4, 15).data());
    run(target, randomValues<T>(10, 16));
    target.copyDelays(source);

    auto expected = delays(source);
    // The target's fourth section has already run, so its last two delays read 0 here because
    // copyDelays clears them.
    expected.resize(8, T(0));
    EXPECT_TRUE(bitsEqual(expected, delays(target)));
}

TYPED_TEST(BiquadTyped, ClearRestartsTheFilter)
{
    using T = TypeParam;
    auto const design = randomDesign(2, 17);
    auto const block = randomValues<T>(25, 18);
    vQVL_biquad::Biquad<T> fresh(2);
    fresh.setCoefficients(2, design.data());
    vQVL_biquad::Biquad<T> used(2);
    used.setCoefficients(2, design.data());
    run(used, randomValues<T>(25, 19));

    // The coefficients must survive this: without them the block would pass through unchanged and
    // not match the fresh filter.
    used.clear();
    EXPECT_TRUE(bitsEqual(run(fresh, block), run(used, block)));
}

TYPED_TEST(BiquadTyped, SamplePathEqualsBlockPathAndSharesItsState)
{
    using T = TypeParam;
    // The sample path has the reference set's unfused arithmetic; the block
    // path runs through the reference set too, whatever this processor's choice.
    QVLSSE41 reference;
    QVLSIMD* const chosen = vQVL_currentSIMD;
    vQVL_currentSIMD = &reference;
    // Puts the process-wide pointer back when the test ends. It is declared after reference and so
    // destroyed before it, which keeps the pointer from outlasting the object it points to.
    struct Restore
    {
        QVLSIMD* kernel;
        ~Restore() { vQVL_currentSIMD = kernel; }
    } const restore {chosen};

    auto const design = randomDesign(3, 20);
    auto const block = randomValues<T>(40, 21);
    vQVL_biquad::Vectorized<T> blockwise(3);
    blockwise.setCoefficients(3, design.data());
    vQVL_biquad::Scalar<T> mixed(3);
    mixed.setCoefficients(3, design.data());

    auto const expected = run(blockwise, block);
    auto actual = block;
    // Changing over after 15 samples makes the remaining 25 depend on the state that the block
    // path left behind.
    mixed.process(actual.data(), 15);
    for (unsigned int i = 15; i < 40; ++i)
        mixed.processSample(&actual[i]);
    EXPECT_TRUE(bitsEqual(expected, actual));
    EXPECT_TRUE(bitsEqual(delays(blockwise), delays(mixed)));

    vQVL_biquad::Biquad<T> unloaded(2);
    T value = T(0.75);
    unloaded.processSample(&value);
    EXPECT_EQ(value, T(0.75));
}

TYPED_TEST(BiquadTyped, FilteringLoadingAndMovingStateAllocateNothing)
{
    using T = TypeParam;
    auto const design = randomDesign(4, 24);
    vQVL_biquad::Vectorized<T> cascade(4);
    vQVL_biquad::Scalar<T> other(4);
    auto block = randomValues<T>(64, 25);
    std::vector<T> delayCopy(8);

    // Read once the cascades are constructed, so that storage they take at that point is not
    // counted.
    long const allocations = alloctest::alignedAllocations();
    cascade.setCoefficients(4, design.data());
    cascade.process(block.data(), 64);
    cascade.processSample(&block[0]);
    cascade.setCoefficients(2, design.data());
    cascade.getDelays(delayCopy.data());
    other.copyDelays(cascade);
    cascade.clear();
    EXPECT_EQ(alloctest::alignedAllocations(), allocations);
}

TEST(Biquad, FloatAndDoubleCascadesAgreeToFloatPrecision)
{
    auto design = lowPass(2000.0, 0.7, 48000.0);
    auto const second = lowPass(9000.0, 1.5, 48000.0);
    design.insert(design.end(), second.begin(), second.end());

    vQVL_biquad::Biquad<float> single(2);
    vQVL_biquad::Biquad<double> twin(2);
    single.setCoefficients(2, design.data());
    twin.setCoefficients(2, design.data());

    // Each float converts to double exactly, so both cascades filter the same input and differ
    // through the precision of their coefficients and arithmetic alone.
    auto const input = randomValues<float>(512, 22, -1.0f, 1.0f);
    auto const floatOut = run(single, input);
    auto const doubleOut = run(twin, std::vector<double>(input.begin(), input.end()));
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(floatOut[i], doubleOut[i], 1e-5) << "sample " << i;
}

TYPED_TEST(BiquadTyped, VectorFunctions)
{
    using T = TypeParam;
    auto const input = randomValues<T>(9, 23);
    std::vector<T> const rows {0.5, 0.25, 0.125, 1, -0.5, 0.25};

    auto untouched = input;
    std::vector<T> state {T(0.5), T(-0.5)};
    vQVL_vBiquadProcess(untouched.data(), 9, rows.data(), state.data(), 0);
    EXPECT_TRUE(bitsEqual(input, untouched));
    EXPECT_TRUE(bitsEqual(std::vector<T> {T(0.5), T(-0.5)}, state));

    for (unsigned int n : kerneltest::kCounts)
    {
        SCOPED_TRACE(n);
        auto values = randomValues<T>(n, n);
        if (n > 2)
        {
            // These values expose a copy that does arithmetic: adding 0 turns -0 into +0. NaN is
            // unequal to itself, so the comparison has to be by bits. In the clearing below,
            // multiplying by 0 would leave the NaN in place.
            values[0] = -T(0);
            values[1] = std::numeric_limits<T>::quiet_NaN();
        }
        GuardedBuffer<T> const source(values, false);
        GuardedBuffer<T> copy(n, true);
        vQVL_vCopy(source.data(), copy.data(), n);
        EXPECT_TRUE(bitsEqual(values, copy.values()));
        EXPECT_TRUE(copy.guardsIntact());

        GuardedBuffer<T> cleared(values, true);
        vQVL_vClr(cleared.data(), n);
        EXPECT_TRUE(bitsEqual(std::vector<T>(n, T(0)), cleared.values()));
        EXPECT_TRUE(cleared.guardsIntact());
    }
}

} // namespace biquad_test
