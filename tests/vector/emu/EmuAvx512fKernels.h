#pragma once

// The emulated QVLAVX512F's own kernels (test code): QVLAVX512F's slot map and
// step table over emulated lanes of 512 bits (and 256 where a row says so).
// What each emulated kernel unit of the set includes before one shared kernel
// source; the slots it does not build are the emulated QVLAVX2FMA's.

#include "tests/vector/emu/EmuSetSupport.h"
#include "vector/avx512f/Avx512fSlotMap.h"
#include "vector/avx512f/Avx512fSteps.h"

namespace emu::avx512f
{

constexpr unsigned kVectorBits = 512;
constexpr bool kFusedSteps = true;

#include "vector/kernels/KernelFrame.inc"
#include "tests/vector/emu/EmuLanes.h"

namespace steps
{
#define VARN_EMU_ROW(name) VARN_EMU_STEP_ROW_FROM(::avx512f, name)
VARN_EMU_STEP_ROWS(VARN_EMU_ROW)
#undef VARN_EMU_ROW
} // namespace steps

#include "vector/kernels/KernelSlots.inc"

} // namespace emu::avx512f

#define VARN_KERNEL_SET emu::avx512f
