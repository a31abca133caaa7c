#pragma once

// The kernel slots of QVLAVX as free functions of namespace avx,
// declared without the lanes so that units built with the reference flags can
// call them.

#include "vector/QVLComplex.h"

namespace avx
{
#include "vector/kernels/KernelSlots.inc"
} // namespace avx
