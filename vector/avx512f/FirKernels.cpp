#include "vector/avx512f/Avx512fKernels.h"

#include "vector/kernels/FirKernels.inc"
