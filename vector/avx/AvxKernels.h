#pragma once

// What every kernel unit of QVLAVX includes before one shared kernel
// source of vector/kernels. Only units built with -mavx include this.

#include "vector/QVLSortIndex.h"
#include "vector/avx/AvxLanes.h"
#include "vector/avx/AvxSlots.h"
#include "vector/avx/AvxSteps.h"

#define VARN_KERNEL_SET avx
