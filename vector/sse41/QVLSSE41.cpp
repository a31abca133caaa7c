#include "vector/QVLSSE41.h"

#include <cstdint>

// Query operations of the reference set: 128-bit vectors, 16-byte alignment.

unsigned int QVLSSE41::getAlignment() const
{
    return 16;
}

bool QVLSSE41::getIsAligned(float const* p) const
{
    return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0;
}

bool QVLSSE41::getIsAligned(double const* p) const
{
    return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0;
}

unsigned int QVLSSE41::getNumParallel(float const*) const
{
    return 4;
}

unsigned int QVLSSE41::getNumParallel(double const*) const
{
    return 2;
}

QVLSSE41::~QVLSSE41() = default;

// The kernel slots, each calling the set's shared kernel body.
#include "vector/sse41/Sse41Kernels.h"

#define VARN_KERNEL_CLASS QVLSSE41
#include "vector/kernels/KernelMembers.inc"
