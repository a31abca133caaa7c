#include "tests/vector/emu/EmuAvxKernels.h"

#include "vector/kernels/FirKernels.inc"
