#include "vector/avx/AvxKernels.h"

#include "vector/kernels/ThresholdWaveSortKernels.inc"
