#pragma once

#include "vector/QVLSIMD.h"

/**
    The AVX2-with-FMA kernel set (any thread, on a processor with AVX2 and
    FMA3): 256-bit vectors, 32-byte alignment. Element-wise, selection and copy
    kernels give the reference set's bits; the kernels whose products meet
    sums fuse them, with the steps, accumulators and tail forms defined for each.
    Only the start-up selection creates it, after checking the processor.
*/
class QVLAVX2FMA final : public QVLSIMD
{
public:
#include "vector/kernels/KernelOverrides.inc"

    ~QVLAVX2FMA() override;
};
