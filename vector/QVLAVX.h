#pragma once

#include "vector/QVLSIMD.h"

/**
    The AVX kernel set (any thread, on a processor with AVX): 256-bit vectors,
    32-byte alignment, no fused multiply-add anywhere. It walks every kernel
    with QVLAVX2FMA's steps, accumulators and tail forms, each fused step a
    rounded product and a rounded sum, so the kernels without another order of
    sums or another split between blocks and tail give the reference set's
    bits. The start-up selection creates it for AVX without FMA3.
*/
class QVLAVX final : public QVLSIMD
{
public:
#include "vector/kernels/KernelOverrides.inc"

    ~QVLAVX() override;
};
