#pragma once

// The kernel slots QVLAVX512F builds in its own AVX-512F units; every other
// kernel slot it takes unchanged from QVLAVX2FMA's units (the kernels defined
// on the 256-bit vectors, steps and alignment test of QVLAVX2FMA). Slots are
// named as vector/kernels/KernelOperations.inc names them; the frame slots are
// the set's own.
//
// Defines VARN_KERNEL_BUILDS and VARN_KERNEL_SLOT_SET for a set that maps its
// slots this way: its own units in VARN_KERNEL_SET, the others in
// VARN_KERNEL_NARROW_SET.

#define VARN_AVX512F_OWNS_svDivF ~, 1
#define VARN_AVX512F_OWNS_vAddInPlaceF ~, 1
#define VARN_AVX512F_OWNS_vAddInPlaceD ~, 1
#define VARN_AVX512F_OWNS_vAddF ~, 1
#define VARN_AVX512F_OWNS_vAddD ~, 1
#define VARN_AVX512F_OWNS_vAddMulF ~, 1
#define VARN_AVX512F_OWNS_vAddMulD ~, 1
#define VARN_AVX512F_OWNS_dotProductF ~, 1
#define VARN_AVX512F_OWNS_dotProductD ~, 1
#define VARN_AVX512F_OWNS_dotProduct2F ~, 1
#define VARN_AVX512F_OWNS_dotProduct2D ~, 1
#define VARN_AVX512F_OWNS_vDownsampleF ~, 1
#define VARN_AVX512F_OWNS_vDownsampleD ~, 1
#define VARN_AVX512F_OWNS_vDownsample2F ~, 1
#define VARN_AVX512F_OWNS_vDownsample2D ~, 1
#define VARN_AVX512F_OWNS_vFillF ~, 1
#define VARN_AVX512F_OWNS_vFillD ~, 1
#define VARN_AVX512F_OWNS_vMidSideF ~, 1
#define VARN_AVX512F_OWNS_vMidSideD ~, 1
#define VARN_AVX512F_OWNS_vMulInPlaceF ~, 1
#define VARN_AVX512F_OWNS_vMulInPlaceD ~, 1
#define VARN_AVX512F_OWNS_vMulF ~, 1
#define VARN_AVX512F_OWNS_vMulD ~, 1
#define VARN_AVX512F_OWNS_vPolyF ~, 1
#define VARN_AVX512F_OWNS_vPolyD ~, 1
#define VARN_AVX512F_OWNS_vRecF ~, 1
#define VARN_AVX512F_OWNS_vsDivF ~, 1
#define VARN_AVX512F_OWNS_vsDivD ~, 1
#define VARN_AVX512F_OWNS_vSubF ~, 1
#define VARN_AVX512F_OWNS_vSubD ~, 1
#define VARN_AVX512F_OWNS_vsAddF ~, 1
#define VARN_AVX512F_OWNS_vsMulF ~, 1
#define VARN_AVX512F_OWNS_vsMulD ~, 1
#define VARN_AVX512F_OWNS_vSqInPlaceF ~, 1
#define VARN_AVX512F_OWNS_vSqInPlaceD ~, 1
#define VARN_AVX512F_OWNS_vSqF ~, 1
#define VARN_AVX512F_OWNS_vSqD ~, 1
#define VARN_AVX512F_OWNS_vTabiF ~, 1
#define VARN_AVX512F_OWNS_vTabiD ~, 1
#define VARN_AVX512F_OWNS_vTabiExtrpF ~, 1
#define VARN_AVX512F_OWNS_vTabiExtrpD ~, 1
#define VARN_AVX512F_OWNS_zvAddF ~, 1
#define VARN_AVX512F_OWNS_zvAddD ~, 1
#define VARN_AVX512F_OWNS_zvMulSplitInPlaceF ~, 1
#define VARN_AVX512F_OWNS_zvMulSplitInPlaceD ~, 1
#define VARN_AVX512F_OWNS_zvMulAddSplitF ~, 1
#define VARN_AVX512F_OWNS_zvMulAddSplitD ~, 1
#define VARN_AVX512F_OWNS_zvMulAdd2F ~, 1
#define VARN_AVX512F_OWNS_zvMulAdd2D ~, 1
#define VARN_AVX512F_OWNS_vConvTapByTapF ~, 1
#define VARN_AVX512F_OWNS_vConvTapByTapD ~, 1
#define VARN_AVX512F_OWNS_vConvTapByTap2F ~, 1
#define VARN_AVX512F_OWNS_vConvTapByTap2D ~, 1

// VARN_KERNEL_BUILDS(slot) is 1 for a slot listed above and 0 for any other:
// a listed slot's name expands to "~, 1", which puts the 1 second in the
// argument list; an unlisted name stays one argument and leaves the 0 second.
#define VARN_KERNEL_BUILDS(slot) VARN_AVX512F_SECOND(VARN_AVX512F_OWNS_##slot, 0, ~)
#define VARN_AVX512F_SECOND(...) VARN_AVX512F_SECOND_OF(__VA_ARGS__)
#define VARN_AVX512F_SECOND_OF(first, second, ...) second

#define VARN_KERNEL_SLOT_SET(slot) VARN_AVX512F_SET_OF(VARN_KERNEL_BUILDS(slot))
#define VARN_AVX512F_SET_OF(wide) VARN_AVX512F_SET_OF_EXPANDED(wide)
#define VARN_AVX512F_SET_OF_EXPANDED(wide) VARN_AVX512F_SET_##wide
#define VARN_AVX512F_SET_0 VARN_KERNEL_NARROW_SET
#define VARN_AVX512F_SET_1 VARN_KERNEL_SET
