#include "vector/avx/AvxKernels.h"

#include "vector/kernels/TableKernels.inc"
