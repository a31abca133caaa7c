#pragma once

/**
    Counts heap allocations made on the calling thread (any test thread).

    The handover_tests executable replaces the global operator new and delete
    (every form: plain, array, nothrow, aligned, sized), so a test can check that
    a path allocates nothing:

        AllocationCounter::Scope scope;
        ring.push(item);
        EXPECT_EQ(scope.allocations(), 0);

    Counts are kept per thread, so allocations made by other threads (the test
    framework's, a worker's) never show up in a scope.
*/
class AllocationCounter
{
public:
    /** Counts what the calling thread allocates and frees while the scope is alive. */
    class Scope
    {
    public:
        Scope() noexcept;
        Scope(Scope const&) = delete;
        Scope& operator=(Scope const&) = delete;

        /** operator new calls on this thread since the scope began. */
        long allocations() const noexcept;
        /** operator delete calls (of non-null pointers) on this thread since the scope began. */
        long deallocations() const noexcept;

    private:
        long allocationsAtStart;
        long deallocationsAtStart;
    };
};
