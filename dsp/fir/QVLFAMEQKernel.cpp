/*
 * Builds kernels that initially pass input through unchanged.
 */
#include "dsp/fir/QVLFAMEQKernel.h"

QVLFAMEQKernel::QVLFAMEQKernel(uint32_t count) : numTaps(count), taps(count, true)
{
    // An empty kernel has no tap 0.
    if (count > 0)
        taps[0] = 1.0f;
}
