#pragma once

// What both emulated sets include before the kernel frame (test code).

#include "tests/vector/emu/EmuFusedMultiplyAdd.h"
#include "vector/QVLComplex.h"
#include "vector/QVLSortIndex.h"

#include <smmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// Every row of a set's step table, so an emulated set can take its set's rows.
#define VARN_EMU_STEP_ROWS(X) \
    X(vBiquadProcess) \
    X(mean) \
    X(sumSq) \
    X(dotProduct) \
    X(dotProduct2) \
    X(svDiv) \
    X(vAbs) \
    X(vAdd) \
    X(vAddMul) \
    X(vComplexToReal) \
    X(vConv) \
    X(vConvTapByTap) \
    X(vCopySign) \
    X(vCrossfade) \
    X(vDiv) \
    X(vClip) \
    X(vDownsample) \
    X(vDownsample2) \
    X(vFill) \
    X(vFloor) \
    X(vFrac) \
    X(vInterpQuad) \
    X(vMax) \
    X(vMaxMag) \
    X(vMidSide) \
    X(vMul) \
    X(vMulAdd) \
    X(vMulMul) \
    X(vMulMulAdd) \
    X(vNeg) \
    X(vPoly) \
    X(vSignSplit) \
    X(vSignedThreshold) \
    X(vSq) \
    X(vSub) \
    X(vSubMul) \
    X(vSubsMul) \
    X(vTabi) \
    X(vTabiExtrp) \
    X(vThreshSignedConst) \
    X(vThreshold) \
    X(vTri) \
    X(vTriNorm) \
    X(vsAdd) \
    X(vsAddInt) \
    X(vsDiv) \
    X(vsMul) \
    X(vsMulInt) \
    X(vsMulAdd) \
    X(vsMulsAdd) \
    X(vsMulsMulAdd) \
    X(zvAdd) \
    X(zvMul) \
    X(zvMulSplit) \
    X(zvMulInPlace) \
    X(zvMulAdd) \
    X(zvMulAddSplit) \
    X(zvMulAdd2)

// Inside an emulated set's steps namespace: the row of the real set's table.
#define VARN_EMU_STEP_ROW_FROM(set, name) \
    inline constexpr KernelStep name {set::steps::name.floatStep, set::steps::name.doubleStep, set::steps::name.bits, set::steps::name.alignMask};
