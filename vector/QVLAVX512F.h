#pragma once

#include "vector/QVLSIMD.h"

/**
    The AVX-512 kernel set (any thread, on a processor with AVX-512F and FMA3):
    16 floats or 8 doubles per vector, 64-byte alignment. Its 512-bit kernels
    are its own, built for AVX-512F alone (no VL, BW or DQ); the kernels
    defined on QVLAVX2FMA's 256-bit vectors, steps and test are QVLAVX2FMA's
    own code. Only the start-up selection creates it, after checking the
    processor.
*/
class QVLAVX512F final : public QVLSIMD
{
public:
#include "vector/kernels/KernelOverrides.inc"

    ~QVLAVX512F() override;
};
