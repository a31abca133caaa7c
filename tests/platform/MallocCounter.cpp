/*
 * Forwards the C allocation calls to glibc and adds one to a shared atomic counter for each, so a
 * test can compare the count before and after the code it measures.
 */
#include "tests/platform/MallocCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

namespace malloctest
{
bool counting() { return false; }
long allocations() { return 0; }
} // namespace malloctest

#else

namespace
{
// Constant-initialized, so allocations made during static construction are counted too.
std::atomic<long> gAllocations {0};

void* counted(void* p)
{
    // Null results count as well, and so does a realloc that stays in place.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return p;
}
} // namespace

extern "C" {
// Calling malloc itself from the wrappers would recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

// Defined in the executable, so these take the C library's place for every
// library loaded into it; memory still comes from, and returns to, glibc.
void* malloc(std::size_t size) noexcept { return counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) noexcept { return counted(__libc_calloc(count, size)); }
void* realloc(void* p, std::size_t size) noexcept { return counted(__libc_realloc(p, size)); }
void* memalign(std::size_t alignment, std::size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    // 24 & 23 is 16, so 24 is refused; 32 & 31 is 0. Zero fails the size test.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = counted(__libc_memalign(alignment, size));
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
}

namespace malloctest
{
bool counting() { return true; }
long allocations() { return gAllocations.load(std::memory_order_relaxed); }
} // namespace malloctest

#endif
