#pragma once

// The kernel slots of QVLAVXFMA as free functions of namespace avxfma,
// declared without the lanes so that units built with the reference flags can
// call them.

#include "vector/QVLComplex.h"

namespace avxfma
{
#include "vector/kernels/KernelSlots.inc"
} // namespace avxfma
