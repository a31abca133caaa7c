/*
 * Replaces the global operator new and delete with versions over malloc and free that bump two
 * counters of the calling thread. The new forms reach the counters through allocate or
 * allocateAligned, the delete forms through release. A Scope copies both counters when it is built
 * and later reports how far they have moved, so nothing is ever reset and scopes can nest.
 */
#include "tests/support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// Constant initialisation lets operator new run before dynamic initialisers have, since the
// counters need no code to set them up.
constinit thread_local long tAllocations = 0;
constinit thread_local long tDeallocations = 0;

void* allocate(std::size_t size) noexcept
{
    // Counted before malloc is tried, so a failed attempt counts too, and so does each retry made
    // by allocateOrThrow.
    ++tAllocations;
    // malloc(0) may return null, which allocateOrThrow would take for a failure.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    ++tAllocations;
    auto const align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment: 20 bytes at alignment 16 become 35 / 16 *
    // 16 = 32, and 0 bytes become 16.
    std::size_t const rounded = size == 0 ? align : (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded);
}

// The throwing forms retry through the new-handler, as the library's own do.
template <typename Allocate>
void* allocateOrThrow(Allocate const& attempt)
{
    for (;;)
    {
        if (void* p = attempt())
            return p;
        std::new_handler const handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        // The handler may free memory, install another handler or throw; if it returns, the
        // attempt is made again.
        handler();
    }
}

void release(void* p) noexcept
{
    // Deleting null is legal and frees nothing, so it is not counted.
    if (p == nullptr)
        return;
    ++tDeallocations;
    // free takes memory from both malloc and aligned_alloc, so the delete forms can ignore size
    // and alignment.
    std::free(p);
}
} // namespace

void AllocationCounter::noteAllocation() noexcept
{
    ++tAllocations;
}

long AllocationCounter::allocationsOnThisThread() noexcept
{
    return tAllocations;
}

long AllocationCounter::deallocationsOnThisThread() noexcept
{
    return tDeallocations;
}

AllocationCounter::Scope::Scope() noexcept
    : allocationsAtStart(tAllocations), deallocationsAtStart(tDeallocations)
{
}

long AllocationCounter::Scope::allocations() const noexcept
{
    // Reads the counter of the thread that calls it, so ask on the thread that built the scope.
    return tAllocations - allocationsAtStart;
}

long AllocationCounter::Scope::deallocations() const noexcept
{
    return tDeallocations - deallocationsAtStart;
}

void* operator new(std::size_t size)
{
    return allocateOrThrow([size] { return allocate(size); });
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow([size] { return allocate(size); });
}

void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    return allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow([size, alignment] { return allocateAligned(size, alignment); });
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow([size, alignment] { return allocateAligned(size, alignment); });
}

void* operator new(std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    return allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    return allocateAligned(size, alignment);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::nothrow_t const&) noexcept { release(p); }
void operator delete[](void* p, std::nothrow_t const&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, std::nothrow_t const&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, std::nothrow_t const&) noexcept { release(p); }
