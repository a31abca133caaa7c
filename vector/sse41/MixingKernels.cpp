#include "vector/sse41/Sse41Kernels.h"

#include "vector/kernels/MixingKernels.inc"
