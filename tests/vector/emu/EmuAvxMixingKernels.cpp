#include "tests/vector/emu/EmuAvxKernels.h"

#include "vector/kernels/MixingKernels.inc"
