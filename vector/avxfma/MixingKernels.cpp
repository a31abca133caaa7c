#include "vector/avxfma/AvxFmaKernels.h"

#include "vector/kernels/MixingKernels.inc"
