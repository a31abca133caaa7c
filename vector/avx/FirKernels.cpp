#include "vector/avx/AvxKernels.h"

#include "vector/kernels/FirKernels.inc"
