#include "vector/avx/AvxKernels.h"

#include "vector/kernels/ReductionKernels.inc"
