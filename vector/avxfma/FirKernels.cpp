#include "vector/avxfma/AvxFmaKernels.h"

#include "vector/kernels/FirKernels.inc"
