#include "tests/vector/emu/EmuAvxKernels.h"

#include "vector/kernels/ReductionKernels.inc"
