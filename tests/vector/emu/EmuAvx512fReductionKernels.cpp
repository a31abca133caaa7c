#include "tests/vector/emu/EmuAvx512fKernels.h"

#include "vector/kernels/ReductionKernels.inc"
