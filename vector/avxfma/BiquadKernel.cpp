#include "vector/avxfma/AvxFmaKernels.h"

#include "vector/kernels/BiquadKernel.inc"
