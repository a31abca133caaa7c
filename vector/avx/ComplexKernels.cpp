#include "vector/avx/AvxKernels.h"

#include "vector/kernels/ComplexKernels.inc"
