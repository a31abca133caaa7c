#include "vector/avx/AvxKernels.h"

#include "vector/kernels/ClipRoundSignKernels.inc"
