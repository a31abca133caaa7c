#include "tests/vector/AlignedAllocationCounter.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace
{
std::atomic<long> gAllocations {0};
std::atomic<bool> gFail {false};

using PosixMemalign = int (*)(void**, std::size_t, std::size_t);

PosixMemalign systemPosixMemalign()
{
    static PosixMemalign const next = reinterpret_cast<PosixMemalign>(dlsym(RTLD_NEXT, "posix_memalign"));
    return next;
}
} // namespace

// Defined in the executable, so it takes the place of the C library's for the
// code linked into it.
extern "C" int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gFail.load(std::memory_order_relaxed))
        return ENOMEM;
    return systemPosixMemalign()(result, alignment, size);
}

namespace alloctest
{

long alignedAllocations()
{
    return gAllocations.load(std::memory_order_relaxed);
}

FailAlignedAllocations::FailAlignedAllocations()
{
    gFail.store(true, std::memory_order_relaxed);
}

FailAlignedAllocations::~FailAlignedAllocations()
{
    gFail.store(false, std::memory_order_relaxed);
}

} // namespace alloctest
