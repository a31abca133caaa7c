#pragma once

#include "vector/QVLArray.h"

#include <cstdint>

/**
    The taps of one FIR kernel in convolution order, tap 0 first (built on the
    preparing thread, rewritten by its owner on the audio thread without
    reallocation). A new kernel is the unit impulse at tap 0.
*/
struct QVLFAMEQKernel
{
    /** numTaps zeroed taps with a 1 at tap 0; throws std::bad_alloc. */
    explicit QVLFAMEQKernel(uint32_t numTaps);

    uint32_t numTaps;
    QVLArray<float> taps;
    /** The taps are a single unit impulse. */
    bool identity = true;
};
