#include "vector/QVLAVXFMA.h"
#include "vector/avxfma/AvxFmaSlots.h"

// Built with the reference flags: the queries and the floating-point control
// run on any processor, and each kernel slot calls into the set's own units.

#define VARN_KERNEL_SET avxfma
#define VARN_KERNEL_CLASS QVLAVXFMA
#define VARN_KERNEL_ALIGNMENT 32
#define VARN_KERNEL_FLOAT_LANES 8
#define VARN_KERNEL_DOUBLE_LANES 4
#include "vector/kernels/SetFrame.inc"
#include "vector/kernels/KernelMembers.inc"
