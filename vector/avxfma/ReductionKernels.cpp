#include "vector/avxfma/AvxFmaKernels.h"

#include "vector/kernels/ReductionKernels.inc"
