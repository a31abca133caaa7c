#pragma once

// The kernel slots of QVLAVX2FMA as free functions of namespace avx2fma,
// declared without the lanes so that units built with the reference flags can
// call them.

#include "vector/QVLComplex.h"

namespace avx2fma
{
#include "vector/kernels/KernelSlots.inc"
} // namespace avx2fma
