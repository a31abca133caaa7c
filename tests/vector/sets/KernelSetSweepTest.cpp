#include "tests/vector/sets/KernelSetFixture.h"
#include "tests/vector/sets/KernelSetSlots.h"

#include "tests/support/AllocationCounter.h"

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
    sweepAll(firSlots<float>(model()));
    sweepAll(firSlots<double>(model()));
}

TEST_P(KernelSetSweep, BiquadCascade)
{
    sweepAll(std::vector<Slot<float>> {biquadSlot<float>()});
    sweepAll(std::vector<Slot<double>> {biquadSlot<double>()});
}

/** Integer slots and the integer-by-real multiply: the reference's bits at every count and placement. */
TEST_P(KernelSetSweep, IntegerSlotsGiveTheReferenceBits)
{
    QVLSSE41 const reference;
    std::mt19937 random(5);
    std::vector<int> const edges {INT_MIN, INT_MIN + 1, -1, 0, 1, 16777217, INT_MAX - 1, INT_MAX, 65536};
    for (unsigned n : defaultOptions().counts)
        for (unsigned offset : {0u, 1u, 8u})
        {
            SCOPED_TRACE(testing::Message() << "count " << n << " offset " << offset);
            std::vector<int> input(n + 16), expected(n + 16), actual(n + 16);
            std::vector<float> floats(n + 16);
            std::vector<double> doubles(n + 16);
            for (size_t i = 0; i < input.size(); ++i)
            {
                input[i] = random() % 3 == 0 ? edges[random() % edges.size()] : static_cast<int>(random());
                floats[i] = i % 7 == 3 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(static_cast<int>(random() % 2001) - 1000) / 8.0f;
                doubles[i] = i % 5 == 2 ? 1e10 : static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 8.0;
            }
            auto compare = [&](auto&& call) {
                expected.assign(n + 16, 7);
                actual.assign(n + 16, 7);
                call(reference, expected.data() + offset);
                call(kernels(), actual.data() + offset);
                EXPECT_EQ(expected, actual);
            };
            int const* in = input.data() + offset;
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
                doubles[i] = random() % 4 == 0 ? special[random() % special.size()] : static_cast<double>(random() % 50) - 25.0;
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

/** A sweep of every slot at a count with body and tail, with allocations counted around the calls. */
TEST_P(KernelSetSweep, NoSlotAllocates)
{
    auto countFor = [&](auto tag) {
        using T = decltype(tag);
        std::vector<Slot<T>> slots = elementSlots<T>();
        for (auto& s : tableAndReductionSlots<T>())
            slots.push_back(s);
        for (auto& s : firSlots<T>(model()))
            slots.push_back(s);
        slots.push_back(biquadSlot<T>());
        long allocations = 0;
        for (auto const& slot : slots)
        {
            size_t const length = slot.length(1000);
            Arrays<T> arrays(slot.arrays, length);
            arrays.place(length, std::vector<Placement>(slot.arrays, Placement::offByOne));
            fill(arrays, slot.arrays, false, 3);
            if (slot.prepare)
            {
                std::mt19937 random(4);
                slot.prepare(arrays.pointers(), length, random);
            }
            AllocationCounter::Scope scope;
            slot.run(kernels(), arrays.pointers(), 1000);
            allocations += scope.allocations();
        }
        return allocations;
    };
    EXPECT_EQ(countFor(float {}), 0);
    EXPECT_EQ(countFor(double {}), 0);
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(KernelSetSweep);

} // namespace

} // namespace kernel_set_sweep_test
