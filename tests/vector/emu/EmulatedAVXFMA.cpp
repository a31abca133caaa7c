/*
 * Sets the class, 32-byte alignment and lane counts, then stamps out the emulated kernels for AVX
 * with FMA.
 */
#include "tests/vector/emu/EmuSlots.h"
#include "tests/vector/emu/EmulatedSets.h"

#define VARN_KERNEL_SET emu::avxfma
#define VARN_KERNEL_CLASS EmulatedAVXFMA
#define VARN_KERNEL_ALIGNMENT 32
#define VARN_KERNEL_FLOAT_LANES 8
#define VARN_KERNEL_DOUBLE_LANES 4
#include "vector/kernels/SetFrame.inc"
#include "vector/kernels/KernelMembers.inc"
