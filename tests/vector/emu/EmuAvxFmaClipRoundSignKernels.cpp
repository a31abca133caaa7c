#include "tests/vector/emu/EmuAvxFmaKernels.h"

#include "vector/kernels/ClipRoundSignKernels.inc"
