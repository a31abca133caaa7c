/*
 * Holds one compile-time constant per kernel, pairing its float step with its double step. Apart
 * from the single-element entry, a step is a whole number of 128-bit vectors of four floats or two
 * doubles. ReductionKernels.cpp and TableKernels.cpp fix their own steps through accumulator
 * counts and walk arguments, so a change has to be made in both places.
 */
#pragma once

// The step table of the reference set: for each kernel the elements one step
// of its walk covers (floats, doubles). Every kernel runs on 128-bit vectors
// with the 16-byte alignment test.

#include "vector/sse41/Sse41Lanes.h"

namespace sse41::steps
{

inline constexpr KernelStep vBiquadProcess {1, 1};
inline constexpr KernelStep mean {4, 2};
// Four accumulators of one vector each: 4·4 = 16 floats, 4·2 = 8 doubles. For 21 floats the body
// sums 16 and the tail sums 5 apart, so another step could change the rounding.
inline constexpr KernelStep sumSq {16, 8};
// Two accumulators for floats and four for doubles: 2·4 and 4·2 both come to 8.
inline constexpr KernelStep dotProduct {8, 8};
inline constexpr KernelStep dotProduct2 {8, 8};
inline constexpr KernelStep svDiv {4, 2};
inline constexpr KernelStep vAbs {4, 2};
inline constexpr KernelStep vAdd {4, 2};
inline constexpr KernelStep vAddMul {4, 2};
inline constexpr KernelStep vComplexToReal {4, 2};
inline constexpr KernelStep vConv {4, 2};
inline constexpr KernelStep vConvTapByTap {4, 2};
inline constexpr KernelStep vCopySign {4, 2};
inline constexpr KernelStep vCrossfade {8, 4};
inline constexpr KernelStep vDiv {4, 2};
inline constexpr KernelStep vClip {16, 8};
inline constexpr KernelStep vDownsample {4, 2};
inline constexpr KernelStep vDownsample2 {4, 2};
inline constexpr KernelStep vFill {4, 2};
inline constexpr KernelStep vFloor {4, 2};
inline constexpr KernelStep vFrac {4, 2};
inline constexpr KernelStep vInterpQuad {16, 8};
inline constexpr KernelStep vMax {4, 2};
inline constexpr KernelStep vMaxMag {4, 2};
inline constexpr KernelStep vMidSide {8, 4};
inline constexpr KernelStep vMul {4, 2};
inline constexpr KernelStep vMulAdd {4, 2};
inline constexpr KernelStep vMulMul {8, 4};
inline constexpr KernelStep vMulMulAdd {4, 2};
inline constexpr KernelStep vNeg {4, 2};
inline constexpr KernelStep vPoly {4, 2};
inline constexpr KernelStep vSignSplit {16, 8};
inline constexpr KernelStep vSignedThreshold {4, 2};
inline constexpr KernelStep vSq {4, 2};
inline constexpr KernelStep vSub {4, 2};
inline constexpr KernelStep vSubMul {8, 4};
inline constexpr KernelStep vSubsMul {4, 2};
// Body and tail round differently, and a NaN position takes the first entry in the body but the
// last in the tail, so the step also affects results.
inline constexpr KernelStep vTabi {16, 8};
inline constexpr KernelStep vTabiExtrp {16, 8};
inline constexpr KernelStep vThreshSignedConst {4, 2};
inline constexpr KernelStep vThreshold {4, 2};
inline constexpr KernelStep vTri {4, 2};
inline constexpr KernelStep vTriNorm {4, 2};
inline constexpr KernelStep vsAdd {8, 8};
inline constexpr KernelStep vsAddInt {16, 16};
inline constexpr KernelStep vsDiv {4, 2};
inline constexpr KernelStep vsMul {16, 8};
inline constexpr KernelStep vsMulInt {16, 16};
// Two vectors of floats but only one of doubles.
inline constexpr KernelStep vsMulAdd {8, 2};
inline constexpr KernelStep vsMulsAdd {4, 2};
inline constexpr KernelStep vsMulsMulAdd {4, 2};
inline constexpr KernelStep zvAdd {4, 2};
inline constexpr KernelStep zvMul {4, 2};
inline constexpr KernelStep zvMulSplit {4, 2};
inline constexpr KernelStep zvMulInPlace {4, 2};
inline constexpr KernelStep zvMulAdd {4, 2};
inline constexpr KernelStep zvMulAddSplit {4, 2};
inline constexpr KernelStep zvMulAdd2 {4, 2};

} // namespace sse41::steps
