#include "tests/vector/emu/EmuSlots.h"
#include "tests/vector/emu/EmulatedSets.h"
#include "vector/avx512f/Avx512fSlotMap.h"

// The slots of QVLAVX512F's slot map: its own from the emulated 512-bit units,
// the others from the emulated QVLAVX2FMA's, as the real set does.

#define VARN_KERNEL_SET emu::avx512f
#define VARN_KERNEL_NARROW_SET emu::avx2fma
#define VARN_KERNEL_CLASS EmulatedAVX512F
#define VARN_KERNEL_ALIGNMENT 64
#define VARN_KERNEL_FLOAT_LANES 16
#define VARN_KERNEL_DOUBLE_LANES 8
#include "vector/kernels/SetFrame.inc"
#include "vector/kernels/KernelMembers.inc"
