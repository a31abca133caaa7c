#include "tests/vector/emu/EmuAvxFmaKernels.h"

#include "vector/kernels/ReductionKernels.inc"
