#include "vector/avx2fma/Avx2FmaKernels.h"

#include "vector/kernels/ComplexKernels.inc"
