#pragma once

// The step table of QVLAVX2FMA: for each kernel the elements one step of its
// walk covers (floats, doubles), as the set defines them. Every kernel
// runs on 256-bit vectors with the 32-byte alignment test.

#include "vector/avx2fma/Avx2FmaLanes.h"

namespace avx2fma::steps
{

#include "vector/avx2fma/Avx2FmaStepTable.inc"

inline constexpr KernelStep vsAddInt {32, 32};
inline constexpr KernelStep vsMulInt {32, 32};

} // namespace avx2fma::steps
