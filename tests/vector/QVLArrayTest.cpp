/*
 * Checks how QVLArray owns, aligns and replaces its storage, for six element types, and what state
 * a failed allocation leaves behind. Most tests build arrays with ramp(), read them back through
 * contents() as a std::vector, and compare values. Whether an operation replaced its storage is
 * judged by two readings together: the running count of aligned allocations before and after, and
 * the data pointer.
 */
#include "vector/QVLArray.h"
#include "vector/QVLSIMD.h"

#include "tests/vector/AlignedAllocationCounter.h"
#include "tests/vector/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace qvlarray_test {

namespace
{

// A temporary array hands out at most a pointer to const.
static_assert(std::is_convertible_v<QVLArray<float>&, float*>);
static_assert(! std::is_convertible_v<QVLArray<float>&&, float*>);
static_assert(std::is_convertible_v<QVLArray<float>&&, float const*>);
static_assert(! std::is_convertible_v<QVLArray<float> const&, float*>);
static_assert(std::contiguous_iterator<QVLArray<short>::const_iterator>);

template <typename T>
bool kernelAligned(T const* p)
{
    // The requirement comes from the kernel installed when this runs, so vQVL_currentSIMD must not
    // be null here.
    return reinterpret_cast<std::uintptr_t>(p) % vQVL_currentSIMD->getAlignment() == 0;
}

template <typename T>
std::vector<T> contents(QVLArray<T> const& a)
{
    return std::vector<T>(a.begin(), a.end());
}

/** Distinct values 1, 4, 7, … representable in every element type. */
template <typename T>
QVLArray<T> ramp(unsigned int n)
{
    QVLArray<T> a(n, false);
    // n = 4 gives 1, 4, 7, 10. The values fit a signed char up to i = 42, which gives 127.
    for (unsigned int i = 0; i < n; ++i)
        a[i] = static_cast<T>(3 * i + 1);
    return a;
}

template <typename T>
class QVLArrayTyped : public ::testing::Test
{
};

using ElementTypes = ::testing::Types<float, double, unsigned int, int, char, short>;
TYPED_TEST_SUITE(QVLArrayTyped, ElementTypes);

} // namespace

TYPED_TEST(QVLArrayTyped, EmptyConstructionsHoldNoStorage)
{
    using T = TypeParam;
    // The counter is a running total, so tests compare readings and do not expect an absolute
    // value.
    long const allocationsBefore = alloctest::alignedAllocations();
    QVLArray<T> const arrays[] = {QVLArray<T>(), QVLArray<T>(0, true), QVLArray<T>(0, false), QVLArray<T>(0, T(5))};
    for (auto const& a : arrays)
    {
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(a.size(), 0u);
        EXPECT_EQ(a.data(), nullptr);
        EXPECT_EQ(a.begin(), a.end());
    }
    EXPECT_EQ(alloctest::alignedAllocations(), allocationsBefore);
}

TYPED_TEST(QVLArrayTyped, ConstructionZeroesOrFillsKernelAlignedStorage)
{
    using T = TypeParam;
    for (unsigned int n : kerneltest::kCounts)
    {
        // Length 0 has null storage, which the test for empty constructions covers.
        if (n == 0)
            continue;
        SCOPED_TRACE(n);
        QVLArray<T> zeros(n, true);
        QVLArray<T> sevens(n, T(7));
        EXPECT_EQ(zeros.size(), n);
        EXPECT_TRUE(kernelAligned(zeros.data()));
        EXPECT_TRUE(kernelAligned(sevens.data()));
        EXPECT_EQ(contents(zeros), std::vector<T>(n, T(0)));
        EXPECT_EQ(contents(sevens), std::vector<T>(n, T(7)));
    }
}

TYPED_TEST(QVLArrayTyped, CopyIsDeepAndMoveCopies)
{
    using T = TypeParam;
    QVLArray<T> source = ramp<T>(5);
    QVLArray<T> copy(source);
    EXPECT_NE(copy.data(), source.data());
    EXPECT_TRUE(kernelAligned(copy.data()));
    EXPECT_EQ(contents(copy), contents(source));

    // The source is read again after the move on purpose: moving must copy and leave its five
    // elements in place.
    QVLArray<T> moved(std::move(source));
    EXPECT_EQ(source.size(), 5u);
    EXPECT_EQ(contents(moved), contents(source));

    QVLArray<T> const empty;
    QVLArray<T> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.data(), nullptr);
}

TYPED_TEST(QVLArrayTyped, AssignmentReusesStorageOnlyForEqualSizes)
{
    using T = TypeParam;
    QVLArray<T> const four = ramp<T>(4);

    QVLArray<T> sameSize(4, true);
    // The pointer alone would not prove reuse, since an allocator may return a just-freed address;
    // the unchanged count rules that out.
    T const* kept = sameSize.data();
    long allocations = alloctest::alignedAllocations();
    sameSize = four;
    EXPECT_EQ(alloctest::alignedAllocations(), allocations);
    EXPECT_EQ(sameSize.data(), kept);
    EXPECT_EQ(contents(sameSize), contents(four));

    QVLArray<T> larger(8, true);
    allocations = alloctest::alignedAllocations();
    // Four elements would fit in the old block of eight, yet exactly one new allocation is
    // expected, because only an equal size keeps the storage.
    larger = four;
    EXPECT_EQ(alloctest::alignedAllocations(), allocations + 1);
    EXPECT_EQ(larger.size(), 4u);
    EXPECT_NE(larger.data(), four.data());
    EXPECT_TRUE(kernelAligned(larger.data()));
    EXPECT_EQ(contents(larger), contents(four));

    larger = QVLArray<T>();
    EXPECT_TRUE(larger.empty());
    EXPECT_EQ(larger.data(), nullptr);

    QVLArray<T> self = ramp<T>(3);
    T const* selfStorage = self.data();
    // The const reference makes this a self-assignment without spelling self = self, which some
    // compilers warn about.
    auto const& alias = self;
    allocations = alloctest::alignedAllocations();
    self = alias;
    EXPECT_EQ(alloctest::alignedAllocations(), allocations);
    EXPECT_EQ(self.data(), selfStorage);
    EXPECT_EQ(contents(self), contents(ramp<T>(3)));
}

TYPED_TEST(QVLArrayTyped, ClearAndFillKeepSizeAndStorage)
{
    using T = TypeParam;
    QVLArray<T> a = ramp<T>(3);
    T const* storage = a.data();
    long const allocations = alloctest::alignedAllocations();

    a.clear();
    EXPECT_EQ(a.data(), storage);
    EXPECT_EQ(contents(a), std::vector<T>(3, T(0)));

    a.fill(T(2));
    EXPECT_EQ(a.data(), storage);
    EXPECT_EQ(contents(a), std::vector<T>(3, T(2)));
    EXPECT_EQ(alloctest::alignedAllocations(), allocations);

    // With no elements the storage is null, and both calls must accept that.
    QVLArray<T> empty;
    empty.fill(T(2));
    empty.clear();
    EXPECT_TRUE(empty.empty());
}

TYPED_TEST(QVLArrayTyped, AllocateAndFreeArray)
{
    using T = TypeParam;
    QVLArray<T> a = ramp<T>(3);

    // The result is 0 when a block was allocated and 1 when the requested size was zero, which
    // leaves the pointer null.
    EXPECT_EQ(a.allocateArray(8), 0);
    EXPECT_EQ(a.size(), 8u);
    EXPECT_TRUE(kernelAligned(a.data()));

    EXPECT_EQ(a.allocateArray(0), 1);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);

    // An array emptied by allocateArray(0) can still be assigned to.
    a = ramp<T>(2);
    a.freeArray();
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);
}

TYPED_TEST(QVLArrayTyped, AccessChecksOnlyInAt)
{
    using T = TypeParam;
    QVLArray<T> a = ramp<T>(4);
    QVLArray<T> const& constant = a;

    EXPECT_EQ(a.at(3), T(10));
    // Comparing addresses shows that the const overload refers to the element itself and not to a
    // copy.
    EXPECT_EQ(&constant.at(3), &a[3]);
    EXPECT_EQ(a.front(), T(1));
    EXPECT_EQ(a.back(), T(10));
    EXPECT_EQ(static_cast<T*>(a), a.data());

    // For size 4 these are the first index past the end, the next one, and the largest index,
    // which must not wrap round to a valid one.
    for (unsigned long index : {4ul, 5ul, ~0ul})
    {
        try
        {
            constant.at(index);
            ADD_FAILURE() << "no exception for index " << index;
        }
        catch (std::out_of_range const& e)
        {
            EXPECT_STREQ(e.what(), "QVLArray::at() : index is out of range");
        }
    }
    EXPECT_THROW(QVLArray<T>().at(0), std::out_of_range);
    EXPECT_EQ(contents(a), contents(ramp<T>(4)));
}

TEST(QVLArray, FloatingFillSetsExactBits)
{
    // Zero and -0.0f compare equal, so only a comparison of bits shows a lost sign; -2.5e-310 is
    // subnormal and would vanish if flushed to zero. The length 37 leaves a remainder in steps of
    // 4, 8 or 16.
    QVLArray<float> f(37, -0.0f);
    QVLArray<double> d(37, false);
    d.fill(-2.5e-310);
    EXPECT_TRUE(kerneltest::bitsEqual(std::vector<float>(37, -0.0f), contents(f)));
    EXPECT_TRUE(kerneltest::bitsEqual(std::vector<double>(37, -2.5e-310), contents(d)));
}

TEST(QVLArray, FailedAllocationThrowsBadAllocAndLeavesTheArrayEmpty)
{
    QVLArray<double> const source = ramp<double>(4);
    QVLArray<double> assigned = ramp<double>(2);
    QVLArray<double> reallocated = ramp<double>(2);
    {
        // The arrays above are built first because they need working allocations; the failure
        // lasts for this block only.
        alloctest::FailAlignedAllocations failing;
        EXPECT_THROW(QVLArray<double>(3, true), std::bad_alloc);
        EXPECT_THROW(QVLArray<double> {source}, std::bad_alloc);
        // The sizes 2 and 4 differ, so the assignment has to allocate. With equal sizes it would
        // reuse the storage and not throw.
        EXPECT_THROW(assigned = source, std::bad_alloc);
        EXPECT_THROW(reallocated.allocateArray(8), std::bad_alloc);
    }
    // The two old elements are not kept after a failure; size and pointer must agree that the
    // array is empty.
    for (auto const* a : {&assigned, &reallocated})
    {
        EXPECT_TRUE(a->empty());
        EXPECT_EQ(a->data(), nullptr);
    }
}

} // namespace qvlarray_test
