#include "vector/QVLSSE41.h"

// Cascade of second-order sections in transposed direct form II, in place.
// Row: b0 b1 b2 a0 a1 a2 (a0 unread, feedback subtracted); state: s1 s2 per section.

namespace
{

// Runs one section over the whole block with its state in registers. Each
// section's output depends only on its own input sequence, so running the
// sections one after another over the block gives exactly the samples and
// state of running every sample through all sections in turn.
template <typename T>
void runSection(T* samples, unsigned int count, T const* row, T* state)
{
    T const b0 = row[0], b1 = row[1], b2 = row[2], a1 = row[4], a2 = row[5];
    T s1 = state[0], s2 = state[1];
    for (unsigned int i = 0; i < count; ++i)
    {
        T const x = samples[i];
        T const y = b0 * x + s1;
        s1 = (x * b1 + s2) - a1 * y;
        s2 = b2 * x - a2 * y;
        samples[i] = y;
    }
    state[0] = s1;
    state[1] = s2;
}

template <typename T>
void runCascade(T* samples, unsigned int count, T const* rows, T* state, unsigned int numSections)
{
    if (count == 0)
        return;
    for (unsigned int k = 0; k < numSections; ++k)
        runSection(samples, count, rows + 6 * k, state + 2 * k);
}

} // namespace

void QVLSSE41::vBiquadProcess(double* samples, unsigned int count, double const* rows, double* state, unsigned int numSections) const
{
    runCascade(samples, count, rows, state, numSections);
}

void QVLSSE41::vBiquadProcess(float* samples, unsigned int count, float const* rows, float* state, unsigned int numSections) const
{
    runCascade(samples, count, rows, state, numSections);
}
