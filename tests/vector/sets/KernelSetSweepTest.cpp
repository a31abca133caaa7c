/*
 * Runs each kernel set through the shared slot lists and holds it to QVLSSE41 as the reference, or
 * to the set's own model where a slot has one. The parameterized tests take the set and its
 * parameters from kernels() and model(); float and double slots go through sweepSlot, while
 * integer results and index permutations are compared directly here. One helper builds the same
 * slot lists for a single run each, which serves both the allocation count and the final check.
 * That last test ties the lists to the operation list, so the cases and the exceptions have to
 * change together with it.
 */
#include "tests/vector/sets/KernelSetFixture.h"
#include "tests/vector/sets/KernelSetSlots.h"

#include "tests/support/AllocationCounter.h"
#include "tests/vector/CountingKernel.h"

#include "vector/QVLSSE41.h"

#include <climits>
#include <numeric>

namespace kernel_set_sweep_test {

using namespace kernelsets;
using namespace kernelsets::sweep;

namespace
{

class KernelSetSweep : public KernelSetTest
{
protected:
    // sweepSlot gives up on a slot at its first mismatch, but the loop goes on, so one run reports
    // at most one failure for each broken slot.
    template <typename T>
    void sweepAll(std::vector<Slot<T>> const& slots)
    {
        QVLSSE41 const reference;
        auto const options = defaultOptions();
        for (auto const& slot : slots)
        {
            SCOPED_TRACE(slot.name);
            sweepSlot(slot, kernels(), reference, model(), options);
        }
    }
};

TEST_P(KernelSetSweep, ElementwiseSlotsInFloat)
{
    sweepAll(elementSlots<float>());
}

TEST_P(KernelSetSweep, ElementwiseSlotsInDouble)
{
    sweepAll(elementSlots<double>());
}

TEST_P(KernelSetSweep, TableAndReductionSlots)
{
    sweepAll(tableAndReductionSlots<float>());
    sweepAll(tableAndReductionSlots<double>());
}

TEST_P(KernelSetSweep, FirSlots)
{
    // The FIR cases are built from the parameters of the set under test, so the slots swept here
    // can differ from one set to the next.
    sweepAll(firSlots<float>(model()));
    sweepAll(firSlots<double>(model()));
}

TEST_P(KernelSetSweep, BiquadCascade)
{
    // The vector type is spelled out because T cannot be deduced from a bare braced list.
    sweepAll(std::vector<Slot<float>> {biquadSlot<float>()});
    sweepAll(std::vector<Slot<double>> {biquadSlot<double>()});
}

/** Integer slots and the integer-by-real multiply: the reference's bits at every count and placement. */
TEST_P(KernelSetSweep, IntegerSlotsGiveTheReferenceBits)
{
    QVLSSE41 const reference;
    std::mt19937 random(5);
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold, so it shows whether an
    // integer is rounded to float before the multiply.
    std::vector<int> const edges {INT_MIN, INT_MIN + 1, -1, 0, 1, 16777217, INT_MAX - 1, INT_MAX, 65536};
    for (unsigned n : defaultOptions().counts)
        for (unsigned offset : {0u, 1u, 8u})
        {
            SCOPED_TRACE(testing::Message() << "count " << n << " offset " << offset);
            // The 16 spare elements cover the largest offset, 8, and leave at least 8 more behind
            // the output.
            std::vector<int> input(n + 16), expected(n + 16), actual(n + 16);
            std::vector<float> floats(n + 16);
            std::vector<double> doubles(n + 16);
            for (size_t i = 0; i < input.size(); ++i)
            {
                input[i] = random() % 3 == 0 ? edges[random() % edges.size()] : static_cast<int>(random());
                // Apart from the NaNs, the factors are multiples of 1/8 from -125 to 125, so many
                // products have a fraction and the rounding to int has to match too.
                floats[i] = i % 7 == 3 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(static_cast<int>(random() % 2001) - 1000) / 8.0f;
                // 1e10 takes the product out of int range for any nonzero input, so the
                // out-of-range conversion is compared as well.
                doubles[i] = i % 5 == 2 ? 1e10 : static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 8.0;
            }
            auto compare = [&](auto&& call) {
                // Whole buffers are compared, so a write before the offset or past n shows up as a
                // changed 7 unless the reference makes the same one.
                expected.assign(n + 16, 7);
                actual.assign(n + 16, 7);
                call(reference, expected.data() + offset);
                call(kernels(), actual.data() + offset);
                EXPECT_EQ(expected, actual);
            };
            int const* in = input.data() + offset;
            // Every positive input overflows here, and in the next call 65536 * 65536 = 2^32 does
            // too; the set must then give the same bits as the reference.
            compare([&](QVLSIMD const& k, int* out) { k.vsAdd(in, INT_MAX, out, n); });
            compare([&](QVLSIMD const& k, int* out) { k.vsMul(in, 65536, out, n); });
            compare([&](QVLSIMD const& k, int* out) { k.vMul(in, floats.data() + offset, out, n); });
            compare([&](QVLSIMD const& k, int* out) { k.vMul(in, doubles.data() + offset, out, n); });
        }
}

TEST_P(KernelSetSweep, IndexSortGivesTheReferencePermutation)
{
    QVLSSE41 const reference;
    auto const special = specialValues<double>();
    std::mt19937 random(11);
    for (unsigned n : {0u, 1u, 2u, 3u, 17u, 70u, 1000u})
        for (bool ascending : {true, false})
        {
            std::vector<float> floats(n);
            std::vector<double> doubles(n);
            for (unsigned i = 0; i < n; ++i)
            {
                // Plain values are the 50 integers from -25 to 24, so longer inputs are full of
                // ties, and NaNs and both zeros join them. The permutation must match index by
                // index, which fixes the order among equal keys too.
                doubles[i] = random() % 4 == 0 ? special[random() % special.size()] : static_cast<double>(random() % 50) - 25.0;
                // Double denormals and the smallest normals become zeros as floats, which adds
                // further ties.
                floats[i] = static_cast<float>(doubles[i]);
            }
            std::vector<int> expected(n), actual(n);
            reference.vSortIndex(floats.data(), expected.data(), n, ascending);
            kernels().vSortIndex(floats.data(), actual.data(), n, ascending);
            EXPECT_EQ(expected, actual);
            reference.vSortIndex(doubles.data(), expected.data(), n, ascending);
            kernels().vSortIndex(doubles.data(), actual.data(), n, ascending);
            EXPECT_EQ(expected, actual);
        }
}

/** Runs every case of the sweep once on k at count n, on filled arrays, each call inside `around`. */
template <typename T, typename Around>
void runEveryCaseOnce(QVLSIMD const& k, ModelParameters const& parameters, unsigned n, Around around)
{
    std::vector<Slot<T>> slots = elementSlots<T>();
    for (auto& s : tableAndReductionSlots<T>())
        slots.push_back(s);
    for (auto& s : firSlots<T>(parameters))
        slots.push_back(s);
    slots.push_back(biquadSlot<T>());
    for (auto const& slot : slots)
    {
        // The slot decides how long its arrays are, so the buffers are sized by this length and
        // not by n.
        size_t const length = slot.length(n);
        Arrays<T> arrays(slot.arrays, length);
        arrays.place(length, std::vector<Placement>(slot.arrays, Placement::offByOne));
        fill(arrays, slot.arrays, false, 3);
        if (slot.prepare)
        {
            std::mt19937 random(4);
            slot.prepare(arrays.pointers(), length, random);
        }
        // Filling and preparing are done by now, so `around` sees only the kernel call. The slot's
        // model is never run here.
        around([&] { slot.run(k, arrays.pointers(), n); });
    }
}

/** A sweep of every slot at a count with body and tail, with allocations counted around the calls. */
TEST_P(KernelSetSweep, NoSlotAllocates)
{
    long allocations = 0;
    // The total is captured by reference because runEveryCaseOnce takes the functor by value; a
    // copy still adds to the same counter.
    auto counted = [&](auto call) {
        AllocationCounter::Scope scope;
        call();
        allocations += scope.allocations();
    };
    runEveryCaseOnce<float>(kernels(), model(), 1000, counted);
    runEveryCaseOnce<double>(kernels(), model(), 1000, counted);
    EXPECT_EQ(allocations, 0);
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(KernelSetSweep);

/** Every kernel slot of the operation list, named as the list names it. */
struct ListedKernel
{
    KernelSlot slot;
    char const* name;
};

// The frame macro expands to nothing, which keeps frame operations out of the table. The
// enumerator and the printed name come from the same token, so they cannot drift apart.
constexpr ListedKernel kListedKernels[] = {
#define VARN_KERNEL_OPERATION(slot, result, name, parameters, arguments) {KernelSlot::slot, #slot},
#define VARN_FRAME_OPERATION(slot, result, name, parameters, arguments)
#include "vector/kernels/KernelOperations.inc"
};

/** The slots the sweep's cases leave to tests of their own: integer results and index permutations (above), the
    tap-by-tap convolutions (FirKernelsTest) and the two-channel cascade (BiquadKernelTest). */
bool sweptElsewhere(KernelSlot slot)
{
    // An entry here passes the check below without any sweep case, so it has to go when its own
    // test goes.
    for (KernelSlot s : {KernelSlot::vsAddInt, KernelSlot::vsMulInt, KernelSlot::vMulIntByF, KernelSlot::vMulIntByD,
                         KernelSlot::vSortIndexF, KernelSlot::vSortIndexD, KernelSlot::vConvTapByTapF, KernelSlot::vConvTapByTapD,
                         KernelSlot::vConvTapByTap2F, KernelSlot::vConvTapByTap2D,
                         KernelSlot::vBiquadProcess2D, KernelSlot::vBiquadProcess2F})
        if (s == slot)
            return true;
    return false;
}

/** A kernel added to the list without a case in the sweep would go untested on every set. */
TEST(KernelSetSweepCases, ReachEveryKernelOfTheOperationList)
{
    QVLSSE41 const reference;
    // One counter serves both the float and the double run, since the listed slots are spread over
    // the two types and are checked only afterwards.
    kerneltest::CountingKernel counting(reference);
    auto plain = [](auto call) { call(); };
    // The parameters only shape the FIR cases, so the first set's model is enough and the test
    // needs no instantiation over the sets.
    runEveryCaseOnce<float>(counting, kernelSets().front().model, 20, plain);
    runEveryCaseOnce<double>(counting, kernelSets().front().model, 20, plain);
    for (auto const& listed : kListedKernels)
        EXPECT_TRUE(counting.reached(listed.slot) || sweptElsewhere(listed.slot)) << listed.name;
}

} // namespace

} // namespace kernel_set_sweep_test
