#pragma once

// The step table of QVLAVX2FMA: for each kernel the elements one step of its
// walk covers (floats, doubles), as the set's Parts give them. Every kernel
// runs on 256-bit vectors with the 32-byte alignment test.

#include "vector/avx2fma/Avx2FmaLanes.h"

namespace avx2fma::steps
{

inline constexpr KernelStep vBiquadProcess {1, 1};
inline constexpr KernelStep mean {8, 4};
inline constexpr KernelStep sumSq {32, 16};
inline constexpr KernelStep dotProduct {16, 16};
inline constexpr KernelStep dotProduct2 {16, 16};
inline constexpr KernelStep svDiv {8, 4};
inline constexpr KernelStep vAbs {8, 4};
inline constexpr KernelStep vAdd {8, 4};
inline constexpr KernelStep vAddMul {8, 4};
inline constexpr KernelStep vComplexToReal {8, 4};
inline constexpr KernelStep vConv {8, 4};
inline constexpr KernelStep vCopySign {8, 4};
inline constexpr KernelStep vCrossfade {16, 8};
inline constexpr KernelStep vDiv {8, 4};
inline constexpr KernelStep vClip {32, 16};
inline constexpr KernelStep vDownsample {8, 4};
inline constexpr KernelStep vDownsample2 {8, 4};
inline constexpr KernelStep vFill {8, 4};
inline constexpr KernelStep vFloor {8, 4};
inline constexpr KernelStep vFrac {8, 4};
inline constexpr KernelStep vInterpQuad {32, 16};
inline constexpr KernelStep vMax {8, 4};
inline constexpr KernelStep vMaxMag {8, 4};
inline constexpr KernelStep vMidSide {16, 8};
inline constexpr KernelStep vMul {8, 4};
inline constexpr KernelStep vMulAdd {8, 4};
inline constexpr KernelStep vMulMul {16, 8};
inline constexpr KernelStep vMulMulAdd {8, 4};
inline constexpr KernelStep vNeg {8, 4};
inline constexpr KernelStep vPoly {8, 4};
inline constexpr KernelStep vSignSplit {32, 16};
inline constexpr KernelStep vSignedThreshold {8, 4};
inline constexpr KernelStep vSq {8, 4};
inline constexpr KernelStep vSub {8, 4};
inline constexpr KernelStep vSubMul {16, 8};
inline constexpr KernelStep vSubsMul {8, 4};
inline constexpr KernelStep vTabi {32, 16};
inline constexpr KernelStep vTabiExtrp {32, 16};
inline constexpr KernelStep vThreshSignedConst {32, 16};
inline constexpr KernelStep vThreshold {8, 4};
inline constexpr KernelStep vTri {8, 4};
inline constexpr KernelStep vTriNorm {8, 4};
inline constexpr KernelStep vsAdd {16, 16};
inline constexpr KernelStep vsAddInt {32, 32};
inline constexpr KernelStep vsDiv {8, 4};
inline constexpr KernelStep vsMul {32, 16};
inline constexpr KernelStep vsMulInt {32, 32};
inline constexpr KernelStep vsMulAdd {16, 4};
inline constexpr KernelStep vsMulsAdd {8, 4};
inline constexpr KernelStep vsMulsMulAdd {8, 4};
inline constexpr KernelStep zvAdd {8, 4};
inline constexpr KernelStep zvMul {8, 4};
inline constexpr KernelStep zvMulSplit {8, 4};
inline constexpr KernelStep zvMulInPlace {8, 4};
inline constexpr KernelStep zvMulAdd {8, 4};
inline constexpr KernelStep zvMulAddSplit {8, 8};
inline constexpr KernelStep zvMulAdd2 {8, 4};

} // namespace avx2fma::steps
