#pragma once

/**
    Counts heap allocations made on the calling thread (test thread only).

    A test executable linked with this counter replaces the global operator new
    and delete (every form: plain, array, nothrow, aligned, sized); linked with
    AlignedAllocationCounting.cpp as well, it also counts posix_memalign (the
    vector library's aligned allocator). A test can then check that a
    processing or reset path allocates nothing:

        AllocationCounter::Scope scope;
        module.process(n);
        EXPECT_EQ(scope.allocations(), 0);

    Counts are kept per thread, so allocations made by other threads (the test
    framework's, a worker's) never show up in a scope.
*/
class AllocationCounter
{
public:
    /** Counts one allocation on this thread (for replaced allocators). */
    static void noteAllocation() noexcept;
    /** Allocations made on this thread since it started. */
    static long allocationsOnThisThread() noexcept;
    /** operator delete calls on this thread since it started (free() is not counted). */
    static long deallocationsOnThisThread() noexcept;

    /** Counts what the calling thread allocates and frees while the scope is alive. */
    class Scope
    {
    public:
        Scope() noexcept;
        Scope(Scope const&) = delete;
        Scope& operator=(Scope const&) = delete;

        long allocations() const noexcept;
        long deallocations() const noexcept;

    private:
        long allocationsAtStart;
        long deallocationsAtStart;
    };
};
