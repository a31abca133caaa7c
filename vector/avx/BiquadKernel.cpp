#include "vector/avx/AvxKernels.h"

#include "vector/kernels/BiquadKernel.inc"
