#pragma once

#include "vector/QVLSIMD.h"

/**
    The AVX-with-FMA kernel set (any thread, on a processor with AVX and FMA3):
    256-bit vectors, 32-byte alignment. Every kernel, float and double, gives
    QVLAVX2FMA's bits with AVX and FMA3 instructions alone. The start-up
    selection creates it for AVX with FMA3 but without AVX2.
*/
class QVLAVXFMA final : public QVLSIMD
{
public:
#include "vector/kernels/KernelOverrides.inc"

    ~QVLAVXFMA() override;
};
