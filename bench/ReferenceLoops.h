#pragma once

// Plain loops the compiler vectorises at -O3 for the same target as the
// kernels; the kernels' benchmarks compare against them.

namespace referenceloops
{
void mulAdd(float const* a, float const* b, float const* c, float* out, unsigned int n);
void scalarMul(float const* a, float s, float* out, unsigned int n);
float dotProduct(float const* a, float const* b, unsigned int n);
float sumOfSquares(float const* x, unsigned int n);

/** A dependent chain of one multiply, one subtract and one add per step: the latency a biquad section's feedback path cannot beat. */
float feedbackChain(float x, float a, float b, float c, unsigned int steps);
} // namespace referenceloops
