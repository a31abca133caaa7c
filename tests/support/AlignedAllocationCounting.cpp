#include "tests/support/AllocationCounter.h"

#include <dlfcn.h>

#include <cstddef>

namespace
{
using PosixMemalign = int (*)(void**, std::size_t, std::size_t);

PosixMemalign systemPosixMemalign() noexcept
{
    static PosixMemalign const next = reinterpret_cast<PosixMemalign>(dlsym(RTLD_NEXT, "posix_memalign"));
    return next;
}

// Looked up before main, so the first counted call does not run dlsym.
[[maybe_unused]] PosixMemalign const gLookedUpEarly = systemPosixMemalign();
} // namespace

// Defined in the executable, so it takes the place of the C library's for the
// code linked into it (QVLArray and FFTW buffers come from here).
extern "C" int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    AllocationCounter::noteAllocation();
    return systemPosixMemalign()(result, alignment, size);
}

