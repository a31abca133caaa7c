#pragma once

// The slots of both emulated sets as free functions, declared without the lanes.

#include "vector/QVLComplex.h"

namespace emu::avx2fma
{
#include "vector/kernels/KernelSlots.inc"
} // namespace emu::avx2fma

namespace emu::avx512f
{
#include "vector/kernels/KernelSlots.inc"
} // namespace emu::avx512f

namespace emu::avx
{
#include "vector/kernels/KernelSlots.inc"
} // namespace emu::avx

namespace emu::avxfma
{
#include "vector/kernels/KernelSlots.inc"
} // namespace emu::avxfma
