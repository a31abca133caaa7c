#include "vector/QVLAVX512F.h"
#include "vector/avx2fma/Avx2FmaSlots.h"
#include "vector/avx512f/Avx512fSlotMap.h"
#include "vector/avx512f/Avx512fSlots.h"

// Built with the reference flags: the queries and the floating-point control
// run on any processor. Each kernel slot calls the set's own AVX-512F units,
// or QVLAVX2FMA's for the kernels the two sets share.

#define VARN_KERNEL_SET avx512f
#define VARN_KERNEL_NARROW_SET avx2fma
#define VARN_KERNEL_CLASS QVLAVX512F
#define VARN_KERNEL_ALIGNMENT 64
#define VARN_KERNEL_FLOAT_LANES 16
#define VARN_KERNEL_DOUBLE_LANES 8
#include "vector/kernels/SetFrame.inc"
#include "vector/kernels/KernelMembers.inc"
