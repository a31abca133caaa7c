#include "tests/vector/emu/EmuAvx512fKernels.h"

#include "vector/kernels/MixingKernels.inc"
