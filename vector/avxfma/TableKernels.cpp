#include "vector/avxfma/AvxFmaKernels.h"

#include "vector/kernels/TableKernels.inc"
