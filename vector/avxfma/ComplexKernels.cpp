#include "vector/avxfma/AvxFmaKernels.h"

#include "vector/kernels/ComplexKernels.inc"
