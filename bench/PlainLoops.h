#pragma once

// Plain loops over the kernel-set benchmark's operations, compiled at -O3
// once with the reference set's flags and once with each wider set's, so a
// kernel is compared with what the compiler makes of the same loop for the
// same processor.

namespace plainloops
{

struct Loops
{
    void (*add)(float const* a, float const* b, float* out, unsigned n);
    void (*scalarMul)(float const* a, float s, float* out, unsigned n);
    void (*clip)(float const* x, float lo, float hi, float* out, unsigned n);
    void (*divide)(float const* a, float const* b, float* out, unsigned n);
    float (*dotProduct)(float const* a, float const* b, unsigned n);
    void (*complexMultiplyInPlace)(float* ar, float* ai, float const* br, float const* bi, unsigned n);
    void (*tableLookup)(float const* x, float const* table, unsigned length, float* out, unsigned n);
    void (*downsample)(float const* x, int factor, float const* h, unsigned taps, float* y, unsigned n);
    void (*biquad)(float* data, unsigned n, float const* rows, float* state, unsigned sections);
};

Loops const& withReferenceFlags();
Loops const& withAvx2FmaFlags();
Loops const& withAvx512fFlags();
Loops const& withAvxFlags();
Loops const& withAvxFmaFlags();

} // namespace plainloops
