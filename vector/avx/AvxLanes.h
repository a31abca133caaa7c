#pragma once

// The AVX lanes (any thread, on a processor with AVX): QVLAVX's 256-bit
// float and double vectors and 128-bit integer vectors, over which the shared
// kernel bodies in vector/kernels are compiled. Only units built with -mavx
// include this.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace avx
{

constexpr unsigned kVectorBits = 256;

/** No FMA3: each fused step of the shared bodies is a rounded product and a rounded sum. */
constexpr bool kFusedSteps = false;

#include "vector/kernels/KernelFrame.inc"
#include "vector/avx/AvxLanes.inc"

} // namespace avx
