#include "vector/avxfma/AvxFmaKernels.h"

#include "vector/kernels/ElementwiseKernels.inc"
