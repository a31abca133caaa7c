#pragma once

// The test executable replaces posix_memalign (the vector library's only
// allocator) with a forwarding wrapper, so tests can count aligned
// allocations and make them fail.

namespace alloctest
{

/** Aligned allocations made so far in this process. */
long alignedAllocations();

/** While alive, every aligned allocation fails with ENOMEM. */
class FailAlignedAllocations
{
public:
    FailAlignedAllocations();
    ~FailAlignedAllocations();
    FailAlignedAllocations(FailAlignedAllocations const&) = delete;
    FailAlignedAllocations& operator=(FailAlignedAllocations const&) = delete;
};

} // namespace alloctest
