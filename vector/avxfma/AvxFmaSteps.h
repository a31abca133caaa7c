#pragma once

// The step table of QVLAVXFMA: QVLAVX2FMA's, except that the integer kernels
// add and multiply on 128-bit vectors, four per step, under the set's 32-byte
// alignment test. Both are exact, so the step changes no bit.

#include "vector/avxfma/AvxFmaLanes.h"

namespace avxfma::steps
{

#include "vector/avx2fma/Avx2FmaStepTable.inc"

inline constexpr KernelStep vsAddInt {16, 16, 128, 31};
inline constexpr KernelStep vsMulInt {16, 16, 128, 31};

} // namespace avxfma::steps
