#include "vector/avxfma/AvxFmaKernels.h"

#include "vector/kernels/ClipRoundSignKernels.inc"
