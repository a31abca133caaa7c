#pragma once

// What every kernel unit of QVLAVXFMA includes before one shared kernel
// source of vector/kernels. Only units built with -mavx -mfma include this.

#include "vector/QVLSortIndex.h"
#include "vector/avxfma/AvxFmaLanes.h"
#include "vector/avxfma/AvxFmaSlots.h"
#include "vector/avxfma/AvxFmaSteps.h"

#define VARN_KERNEL_SET avxfma
