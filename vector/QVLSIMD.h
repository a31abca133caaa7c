#pragma once

#include "vector/QVLComplex.h"

/**
    The kernel interface behind every vector operation (any thread).

    Implementations hold no state: every operation is const, takes caller-owned
    plain pointers and an unsigned 32-bit element count, allocates nothing and
    tests no argument. An output may be the very same array as an input; other
    overlaps are not supported. The operations, their contracts beyond these
    and their order (the dispatch order every kernel set follows) are those of
    vector/kernels/KernelOperations.inc.
*/
class QVLSIMD
{
public:
#define VARN_KERNEL_OPERATION(slot, result, name, parameters, arguments) virtual result name parameters const = 0;
#define VARN_FRAME_OPERATION(slot, result, name, parameters, arguments) virtual result name parameters const = 0;
#include "vector/kernels/KernelOperations.inc"

    virtual ~QVLSIMD();
};

/** The process-wide current kernel: installed by the earliest static initialiser, never null afterwards unless the processor lacks SSE4.1. */
extern QVLSIMD* vQVL_currentSIMD;
