#include "vector/QVLAVX.h"
#include "vector/avx/AvxSlots.h"

// Built with the reference flags: the queries and the floating-point control
// run on any processor, and each kernel slot calls into the set's own units.

#define VARN_KERNEL_SET avx
#define VARN_KERNEL_CLASS QVLAVX
#define VARN_KERNEL_ALIGNMENT 32
#define VARN_KERNEL_FLOAT_LANES 8
#define VARN_KERNEL_DOUBLE_LANES 4
#include "vector/kernels/SetFrame.inc"
#include "vector/kernels/KernelMembers.inc"
