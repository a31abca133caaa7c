#pragma once

// The emulated QVLAVX (test code): QVLAVX's step table (QVLAVX2FMA's, with
// 128-bit integer steps) over 256-bit emulated lanes with the fused steps off, every
// slot built. What each emulated kernel unit of the set includes before one
// shared kernel source.

#include "tests/vector/emu/EmuSetSupport.h"
#include "vector/avx/AvxSteps.h"

namespace emu::avx
{

constexpr unsigned kVectorBits = 256;
constexpr bool kFusedSteps = false;

#include "vector/kernels/KernelFrame.inc"
#include "tests/vector/emu/EmuLanes.h"

namespace steps
{
#define VARN_EMU_ROW(name) VARN_EMU_STEP_ROW_FROM(::avx, name)
VARN_EMU_STEP_ROWS(VARN_EMU_ROW)
#undef VARN_EMU_ROW
} // namespace steps

#include "vector/kernels/KernelSlots.inc"

} // namespace emu::avx

#define VARN_KERNEL_SET emu::avx
