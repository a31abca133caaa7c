#include "vector/avx/AvxKernels.h"

#include "vector/kernels/ElementwiseKernels.inc"
