#pragma once

// The emulated QVLAVX2FMA (test code): QVLAVX2FMA's step table over 256-bit
// emulated lanes, every slot built. What each emulated kernel unit of the set
// includes before one shared kernel source.

#include "tests/vector/emu/EmuSetSupport.h"
#include "vector/avx2fma/Avx2FmaSteps.h"

namespace emu::avx2fma
{

constexpr unsigned kVectorBits = 256;
constexpr bool kFusedSteps = true;

#include "vector/kernels/KernelFrame.inc"
#include "tests/vector/emu/EmuLanes.h"

namespace steps
{
#define VARN_EMU_ROW(name) VARN_EMU_STEP_ROW_FROM(::avx2fma, name)
VARN_EMU_STEP_ROWS(VARN_EMU_ROW)
#undef VARN_EMU_ROW
} // namespace steps

#include "vector/kernels/KernelSlots.inc"

} // namespace emu::avx2fma

#define VARN_KERNEL_SET emu::avx2fma
