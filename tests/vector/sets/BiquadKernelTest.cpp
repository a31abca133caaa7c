/*
 * Tests the biquad cascade kernels, for one channel and for two, bit for bit over the kernel sets
 * and element types. Random signals, coefficient rows and states go through the kernel in guarded
 * buffers, and the results are compared with a plain loop for the reference set or with the set's
 * model for the others. Further tests use impulse responses worked out by hand, cut a signal into
 * two calls, and compare the two-channel kernel with the single-channel one. Samples and state are
 * both updated in place, so both are compared.
 */
#include "tests/vector/sets/FoldedKernelTest.h"

#include "tests/vector/KernelTestSupport.h"

#include <vector>

namespace biquad_kernel_test {

using kerneltest::bitsEqual;
using kerneltest::GuardedBuffer;
using kerneltest::randomValues;
using kernelsets::currentIsReference;
using kernelsets::currentKernels;
using kernelsets::currentModel;

namespace
{

/** The reference's cascade as written: every sample through every section in turn. */
template <typename T>
void literalCascade(std::vector<T>& samples, std::vector<T> const& rows, std::vector<T>& state, unsigned int sections)
{
    if (samples.empty() || sections == 0)
        return;
    for (auto& sample : samples)
    {
        T x = sample;
        for (unsigned int k = 0; k < sections; ++k)
        {
            // A row is b0, b1, b2, a0, a1, a2, and a section keeps two state values. s1 must be
            // computed before s2 is replaced, since it takes in the old s2. The brackets fix the
            // rounding order that the bitwise comparison depends on.
            T const* r = &rows[6 * k];
            T& s1 = state[2 * k];
            T& s2 = state[2 * k + 1];
            T const y = r[0] * x + s1;
            s1 = (x * r[1] + s2) - r[4] * y;
            s2 = r[2] * x - r[5] * y;
            x = y;
        }
        sample = x;
    }
}

/** Stable sections (|a2| < 1, |a1| < 1 + a2) with arbitrary b and an arbitrary a0, which nothing may read. */
template <typename T>
std::vector<T> randomRows(unsigned int sections, unsigned int seed)
{
    auto rows = randomValues<T>(6 * sections, seed, T(-1), T(1));
    for (unsigned int k = 0; k < sections; ++k)
    {
        // A value far from 1 makes any use of a0, such as dividing by it, show up in the output.
        rows[6 * k + 3] = T(123);
        // The random values lie within 1 of zero, so a1 stays within 0.4 and a2 within 0.5. The
        // tightest bound, 1 - 0.5 = 0.5, is still above 0.4, which keeps the sections stable.
        rows[6 * k + 4] *= T(0.4);
        rows[6 * k + 5] *= T(0.5);
    }
    return rows;
}

class BiquadKernel : public kernelsets::FoldedKernelTest
{
};

VARN_TEST_P_OVER_ELEMENT_TYPES(BiquadKernel, MatchesTheLiteralCascadeBitForBit)
{
    using T = TypeParam;
    auto const& kernel = currentKernels();
    for (unsigned int sections : {0u, 1u, 2u, 3u, 7u})
        for (unsigned int n : kerneltest::kCounts)
            for (bool offset : {false, true})
            {
                // Zero sections must leave the samples as they are, and zero samples must leave
                // the state as it is; both are among the cases.
                SCOPED_TRACE(testing::Message() << sections << " sections, " << n << " samples, offset " << offset);
                auto const input = randomValues<T>(n, 11 * n + sections);
                auto const rows = randomRows<T>(sections, sections + 1);
                auto const startState = randomValues<T>(2 * sections, 7 * sections + 3, T(-0.5), T(0.5));

                GuardedBuffer<T> samples(input, offset);
                GuardedBuffer<T> rowBuffer(rows, offset);
                GuardedBuffer<T> state(startState, offset);
                kernel.vBiquadProcess(samples.data(), n, rowBuffer.data(), state.data(), sections);

                auto expected = input;
                auto expectedState = startState;
                // A set may round differently from the plain loop, for instance by fusing, so the
                // loop is the yardstick for the reference alone.
                if (currentIsReference())
                    literalCascade(expected, rows, expectedState, sections);
                else
                    kernelsets::model::biquad(currentModel(), expected.data(), n, rows.data(), expectedState.data(), sections);
                EXPECT_TRUE(bitsEqual(expected, samples.values()));
                EXPECT_TRUE(bitsEqual(expectedState, state.values()));
                EXPECT_TRUE(bitsEqual(rows, rowBuffer.values()));
                EXPECT_TRUE(samples.guardsIntact());
                EXPECT_TRUE(state.guardsIntact());
            }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(BiquadKernel, ImpulseResponsesOfHandCheckedSections)
{
    using T = TypeParam;
    struct Case
    {
        char const* name;
        std::vector<T> row;
        std::vector<T> response;
    };
    // Rows and responses are built from powers of two, so nothing rounds and the same bits hold
    // for float, double, fused and unfused sets. For a1 = -0.5 and b0 = 2, the first output 2
    // leaves s1 = 0.5 * 2 = 1, which is the next output, and so on by halves.
    const Case cases[] = {
        {"pass-through", {1, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}},
        {"feed-forward taps", {0.5, 0.25, 0.125, 1, 0, 0}, {0.5, 0.25, 0.125, 0, 0}},
        {"a1 is subtracted", {2, 0, 0, 1, -0.5, 0}, {2, 1, 0.5, 0.25, 0.125}},
        {"a2 is subtracted", {1, 0, 0, 1, 0, 0.25}, {1, 0, -0.25, 0, 0.0625}},
    };
    auto const& kernel = currentKernels();
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<T> samples {1, 0, 0, 0, 0};
        std::vector<T> state {0, 0};
        kernel.vBiquadProcess(samples.data(), 5, c.row.data(), state.data(), 1);
        EXPECT_TRUE(bitsEqual(c.response, samples));
    }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(BiquadKernel, SplitCallsEqualOneCall)
{
    using T = TypeParam;
    constexpr unsigned int n = 37;
    constexpr unsigned int sections = 3;
    auto const& kernel = currentKernels();
    auto const input = randomValues<T>(n, 5);
    auto const rows = randomRows<T>(sections, 9);

    auto whole = input;
    std::vector<T> wholeState(2 * sections, T(0));
    kernel.vBiquadProcess(whole.data(), n, rows.data(), wholeState.data(), sections);

    // Carrying the state over must make the cut invisible, wherever it falls against the kernel's
    // steps. Splits 0 and 37 make one of the two calls empty, which must change nothing.
    for (unsigned int split : {0u, 1u, 4u, 17u, 36u, 37u})
    {
        SCOPED_TRACE(split);
        auto halves = input;
        std::vector<T> state(2 * sections, T(0));
        kernel.vBiquadProcess(halves.data(), split, rows.data(), state.data(), sections);
        kernel.vBiquadProcess(halves.data() + split, n - split, rows.data(), state.data(), sections);
        EXPECT_TRUE(bitsEqual(whole, halves));
        EXPECT_TRUE(bitsEqual(wholeState, state));
    }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(BiquadKernel, TwoChannelsMatchEachChannelAloneBitForBit)
{
    using T = TypeParam;
    auto const& kernel = currentKernels();
    for (unsigned int sections : {0u, 1u, 2u, 3u, 4u, 5u, 9u})
        for (unsigned int n : kerneltest::kCounts)
            for (bool offset : {false, true})
            {
                SCOPED_TRACE(testing::Message() << sections << " sections, " << n << " samples, offset " << offset);
                auto const inputA = randomValues<T>(n, 13 * n + sections);
                // The channels get different signals, rows and states, so mixing up any of them
                // shows in the comparison.
                auto const inputB = randomValues<T>(n, 17 * n + sections + 1);
                auto const rowsA = randomRows<T>(sections, sections + 2);
                auto const rowsB = randomRows<T>(sections, sections + 40);
                auto const startA = randomValues<T>(2 * sections, 5 * sections + 1, T(-0.5), T(0.5));
                auto const startB = randomValues<T>(2 * sections, 9 * sections + 2, T(-0.5), T(0.5));

                // The opposite offset flags give the two channels different placements within one
                // call.
                GuardedBuffer<T> a(inputA, offset), b(inputB, !offset);
                GuardedBuffer<T> rowBufferA(rowsA, offset), rowBufferB(rowsB, offset);
                GuardedBuffer<T> stateA(startA, !offset), stateB(startB, offset);
                kernel.vBiquadProcess2(a.data(), b.data(), n, rowBufferA.data(), stateA.data(), rowBufferB.data(),
                                       stateB.data(), sections);

                // The single-channel kernel of the same set gives the expected bits, so this test
                // relies on the first one for their correctness. It starts from the untouched
                // copies, because the call above has overwritten the buffers.
                auto expectedA = inputA, expectedB = inputB;
                auto expectedStateA = startA, expectedStateB = startB;
                kernel.vBiquadProcess(expectedA.data(), n, rowsA.data(), expectedStateA.data(), sections);
                kernel.vBiquadProcess(expectedB.data(), n, rowsB.data(), expectedStateB.data(), sections);
                EXPECT_TRUE(bitsEqual(expectedA, a.values()));
                EXPECT_TRUE(bitsEqual(expectedB, b.values()));
                EXPECT_TRUE(bitsEqual(expectedStateA, stateA.values()));
                EXPECT_TRUE(bitsEqual(expectedStateB, stateB.values()));
                EXPECT_TRUE(bitsEqual(rowsA, rowBufferA.values()));
                EXPECT_TRUE(bitsEqual(rowsB, rowBufferB.values()));
                for (auto const* buffer : {&a, &b, &stateA, &stateB})
                    EXPECT_TRUE(buffer->guardsIntact());
            }
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(BiquadKernel);

} // namespace

} // namespace biquad_kernel_test
