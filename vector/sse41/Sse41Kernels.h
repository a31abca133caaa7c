#pragma once

// What every kernel unit of the reference set includes before one shared
// kernel source of vector/kernels: the lanes, the step table, the slot
// declarations, and VARN_KERNEL_SET naming the namespace they compile into.

#include "vector/QVLComplex.h"
#include "vector/QVLSortIndex.h"
#include "vector/sse41/Sse41Lanes.h"
#include "vector/sse41/Sse41Steps.h"

#define VARN_KERNEL_SET sse41

namespace sse41
{
#include "vector/kernels/KernelSlots.inc"
} // namespace sse41
