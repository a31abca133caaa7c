#pragma once

// The kernel slots of QVLSSE41 as free functions of namespace sse41.

#include "vector/QVLComplex.h"

namespace sse41
{
#include "vector/kernels/KernelSlots.inc"
} // namespace sse41
