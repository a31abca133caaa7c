/*
 * Sets the class, 32-byte alignment and lane counts, then stamps out the AVX-shaped emulated
 * kernels.
 */
#include "tests/vector/emu/EmuSlots.h"
#include "tests/vector/emu/EmulatedSets.h"

#define VARN_KERNEL_SET emu::avx
#define VARN_KERNEL_CLASS EmulatedAVX
#define VARN_KERNEL_ALIGNMENT 32
#define VARN_KERNEL_FLOAT_LANES 8
#define VARN_KERNEL_DOUBLE_LANES 4
#include "vector/kernels/SetFrame.inc"
#include "vector/kernels/KernelMembers.inc"
