#include "vector/avxfma/AvxFmaKernels.h"

#include "vector/kernels/ThresholdWaveSortKernels.inc"
