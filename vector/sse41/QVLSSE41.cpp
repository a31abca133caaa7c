#include "vector/QVLSSE41.h"
#include "vector/sse41/Sse41Slots.h"

// The reference set: 128-bit vectors, 16-byte alignment; each kernel slot
// calls the set's shared kernel body.

#define VARN_KERNEL_SET sse41
#define VARN_KERNEL_CLASS QVLSSE41
#define VARN_KERNEL_ALIGNMENT 16
#define VARN_KERNEL_FLOAT_LANES 4
#define VARN_KERNEL_DOUBLE_LANES 2
#include "vector/kernels/SetFrame.inc"
#include "vector/kernels/KernelMembers.inc"
