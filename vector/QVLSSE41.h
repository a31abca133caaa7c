#pragma once

#include "vector/QVLSIMD.h"

/**
    The SSE4.1 kernel set (any thread): the reference whose results define every
    kernel operation. 128-bit bodies with scalar tails; no fused multiply-add,
    exact division, max/min with the second operand winning on ties and NaN.
*/
class QVLSSE41 final : public QVLSIMD
{
public:
#include "vector/kernels/KernelOverrides.inc"

    ~QVLSSE41() override;
};
