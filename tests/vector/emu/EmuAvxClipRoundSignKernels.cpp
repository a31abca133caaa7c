#include "tests/vector/emu/EmuAvxKernels.h"

#include "vector/kernels/ClipRoundSignKernels.inc"
