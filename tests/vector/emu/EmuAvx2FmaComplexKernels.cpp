#include "tests/vector/emu/EmuAvx2FmaKernels.h"

#include "vector/kernels/ComplexKernels.inc"
