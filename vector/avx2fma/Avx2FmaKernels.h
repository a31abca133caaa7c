#pragma once

// What every kernel unit of QVLAVX2FMA includes before one shared kernel
// source of vector/kernels. Only units built with -mavx2 -mfma include this.

#include "vector/QVLSortIndex.h"
#include "vector/avx2fma/Avx2FmaLanes.h"
#include "vector/avx2fma/Avx2FmaSlots.h"
#include "vector/avx2fma/Avx2FmaSteps.h"

#define VARN_KERNEL_SET avx2fma
