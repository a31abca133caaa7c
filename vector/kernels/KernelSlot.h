#pragma once

/** The slot numbers of QVLSIMD's operations, in the order of KernelOperations.inc: one enumerator per slot, named as the list names it. */
enum class KernelSlot : unsigned int
{
#define VARN_KERNEL_OPERATION(slot, result, name, parameters, arguments) slot,
#define VARN_FRAME_OPERATION(slot, result, name, parameters, arguments) slot,
#include "vector/kernels/KernelOperations.inc"
    count
};
