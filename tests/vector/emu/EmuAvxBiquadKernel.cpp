#include "tests/vector/emu/EmuAvxKernels.h"

#include "vector/kernels/BiquadKernel.inc"
