#pragma once

// The kernel slots that QVLAVX512F builds itself, as free functions of
// namespace avx512f, declared without the lanes so that units built with the
// reference flags can call them.

#include "vector/QVLComplex.h"

namespace avx512f
{
#include "vector/kernels/KernelSlots.inc"
} // namespace avx512f
