#include "tests/vector/emu/EmuAvxFmaKernels.h"

#include "vector/kernels/MixingKernels.inc"
