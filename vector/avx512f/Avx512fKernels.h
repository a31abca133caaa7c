#pragma once

// What every kernel unit of QVLAVX512F includes before one shared kernel
// source of vector/kernels: it builds only the slots of Avx512fSlotMap.h that
// are its own. Only units built with -mavx512f -mfma include this.

#include "vector/QVLSortIndex.h"
#include "vector/avx512f/Avx512fSlotMap.h"
#include "vector/avx512f/Avx512fLanes.h"
#include "vector/avx512f/Avx512fSlots.h"
#include "vector/avx512f/Avx512fSteps.h"

#define VARN_KERNEL_SET avx512f
