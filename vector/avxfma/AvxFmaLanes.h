#pragma once

// The AVX-with-FMA lanes (any thread, on a processor with AVX and FMA3):
// QVLAVXFMA's 256-bit float and double vectors and 128-bit integer vectors,
// over which the shared kernel bodies in vector/kernels are compiled. Only
// units built with -mavx -mfma include this.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace avxfma
{

constexpr unsigned kVectorBits = 256;

/** FMA3: each fused step of the shared bodies rounds once. */
constexpr bool kFusedSteps = true;

#include "vector/kernels/KernelFrame.inc"
#include "vector/avx/AvxLanes.inc"

} // namespace avxfma
