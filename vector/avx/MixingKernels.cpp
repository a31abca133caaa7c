#include "vector/avx/AvxKernels.h"

#include "vector/kernels/MixingKernels.inc"
