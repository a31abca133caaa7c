#pragma once

// What every kernel unit of the reference set includes before one shared
// kernel source of vector/kernels.

#include "vector/QVLSortIndex.h"
#include "vector/sse41/Sse41Lanes.h"
#include "vector/sse41/Sse41Slots.h"
#include "vector/sse41/Sse41Steps.h"

#define VARN_KERNEL_SET sse41
