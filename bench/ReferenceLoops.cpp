/*
 * Stateless float loops over the caller's arrays, which must hold at least n elements; with n at
 * zero nothing is written and both reductions return 0.
 */
#include "bench/ReferenceLoops.h"

namespace referenceloops
{

void mulAdd(float const* a, float const* b, float const* c, float* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = a[i] * b[i] + c[i];
}

void scalarMul(float const* a, float s, float* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = a[i] * s;
}

// Without reassociation the compiler keeps one sequential sum; four
// explicit partial sums give it the same freedom the kernel has.
float dotProduct(float const* a, float const* b, unsigned int n)
{
    float s[8] = {};
    unsigned int i = 0;
    // Testing i + 8 rather than n - 8 avoids unsigned wrap when n is below 8; n = 19 takes blocks
    // at 0 and 8, leaving 16 to 18 for the tail.
    for (; i + 8 <= n; i += 8)
        for (unsigned int k = 0; k < 8; ++k)
            s[k] += a[i + k] * b[i + k];
    float sum = ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

float sumOfSquares(float const* x, unsigned int n)
{
    float s[16] = {};
    unsigned int i = 0;
    for (; i + 16 <= n; i += 16)
        for (unsigned int k = 0; k < 16; ++k)
            s[k] += x[i + k] * x[i + k];
    // The lanes are folded in index order, so rounding can differ from one running sum.
    float sum = 0;
    for (float v : s)
        sum += v;
    for (; i < n; ++i)
        sum += x[i] * x[i];
    return sum;
}

float feedbackChain(float x, float a, float b, float c, unsigned int steps)
{
    // Each step needs the previous x, so steps cannot run side by side.
    for (unsigned int i = 0; i < steps; ++i)
        x = (x * a - b) + c;
    return x;
}

} // namespace referenceloops
