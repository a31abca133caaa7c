#include "tests/vector/emu/EmuAvxKernels.h"

#include "vector/kernels/ElementwiseKernels.inc"
