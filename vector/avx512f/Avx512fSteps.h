#pragma once

// The step table of QVLAVX512F: for each kernel the elements one step of its
// walk covers (floats, doubles), its vector width and alignment test. Only the
// rows of the slots that Avx512fSlotMap.h builds here are ever instantiated;
// the other kernels are QVLAVX2FMA's, and their rows repeat its table so that
// every row of the shared source exists. Where one type of a kernel is
// 512-bit and the other QVLAVX2FMA's (vRec, svDiv, vsAdd), the row gives the
// 512-bit type's step and the other's is unused.

#include "vector/avx512f/Avx512fLanes.h"

namespace avx512f::steps
{

// 512-bit kernels, 64-byte test.
inline constexpr KernelStep dotProduct {32, 32};
inline constexpr KernelStep dotProduct2 {32, 32};
inline constexpr KernelStep svDiv {16, 8};
inline constexpr KernelStep vAdd {16, 8};
inline constexpr KernelStep vAddMul {16, 8};
inline constexpr KernelStep vConvTapByTap {16, 8};
inline constexpr KernelStep vDownsample {16, 8};
inline constexpr KernelStep vDownsample2 {16, 8};
inline constexpr KernelStep vFill {16, 8};
inline constexpr KernelStep vMidSide {32, 16};
inline constexpr KernelStep vMul {16, 8};
inline constexpr KernelStep vPoly {16, 8};
inline constexpr KernelStep vSq {16, 8};
inline constexpr KernelStep vSub {16, 8};
inline constexpr KernelStep vTabi {32, 32};
inline constexpr KernelStep vTabiExtrp {32, 32};
inline constexpr KernelStep vsAdd {32, 16};
inline constexpr KernelStep vsDiv {16, 8};
inline constexpr KernelStep vsMul {32, 32};
inline constexpr KernelStep zvAdd {16, 8};
inline constexpr KernelStep zvMulInPlace {16, 8};
inline constexpr KernelStep zvMulAddSplit {16, 16};
inline constexpr KernelStep zvMulAdd2 {16, 8};

// QVLAVX2FMA's kernels: 256-bit vectors, 32-byte test (mask 31).
inline constexpr unsigned kNarrow = 256;
inline constexpr KernelStep vBiquadProcess {1, 1, kNarrow, 31};
inline constexpr KernelStep mean {8, 4, kNarrow, 31};
inline constexpr KernelStep sumSq {32, 16, kNarrow, 31};
inline constexpr KernelStep vAbs {8, 4, kNarrow, 31};
inline constexpr KernelStep vComplexToReal {8, 4, kNarrow, 31};
inline constexpr KernelStep vConv {8, 4, kNarrow, 31};
inline constexpr KernelStep vCopySign {8, 4, kNarrow, 31};
inline constexpr KernelStep vCrossfade {16, 8, kNarrow, 31};
inline constexpr KernelStep vDiv {8, 4, kNarrow, 31};
inline constexpr KernelStep vClip {32, 16, kNarrow, 31};
inline constexpr KernelStep vFloor {8, 4, kNarrow, 31};
inline constexpr KernelStep vFrac {8, 4, kNarrow, 31};
inline constexpr KernelStep vInterpQuad {32, 16, kNarrow, 31};
inline constexpr KernelStep vMax {8, 4, kNarrow, 31};
inline constexpr KernelStep vMaxMag {8, 4, kNarrow, 31};
inline constexpr KernelStep vMulAdd {8, 4, kNarrow, 31};
inline constexpr KernelStep vMulMul {16, 8, kNarrow, 31};
inline constexpr KernelStep vMulMulAdd {8, 4, kNarrow, 31};
inline constexpr KernelStep vNeg {8, 4, kNarrow, 31};
inline constexpr KernelStep vSignSplit {32, 16, kNarrow, 31};
inline constexpr KernelStep vSignedThreshold {8, 4, kNarrow, 31};
inline constexpr KernelStep vSubMul {16, 8, kNarrow, 31};
inline constexpr KernelStep vSubsMul {8, 4, kNarrow, 31};
inline constexpr KernelStep vThreshSignedConst {32, 16, kNarrow, 31};
inline constexpr KernelStep vThreshold {8, 4, kNarrow, 31};
inline constexpr KernelStep vTri {8, 4, kNarrow, 31};
inline constexpr KernelStep vTriNorm {8, 4, kNarrow, 31};
inline constexpr KernelStep vsAddInt {32, 32, kNarrow, 31};
inline constexpr KernelStep vsMulInt {32, 32, kNarrow, 31};
inline constexpr KernelStep vsMulAdd {16, 4, kNarrow, 31};
inline constexpr KernelStep vsMulsAdd {8, 4, kNarrow, 31};
inline constexpr KernelStep vsMulsMulAdd {8, 4, kNarrow, 31};
inline constexpr KernelStep zvMul {8, 4, kNarrow, 31};
inline constexpr KernelStep zvMulSplit {8, 4, kNarrow, 31};
inline constexpr KernelStep zvMulAdd {8, 4, kNarrow, 31};

} // namespace avx512f::steps
