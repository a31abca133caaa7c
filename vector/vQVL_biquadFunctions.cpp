/*
 * Filters, copies and clears float or double arrays, each overload pair sharing one template.
 * Filtering goes through the current SIMD kernel; copying and clearing call the C library directly
 * and need no kernel. Counts are elements, not bytes.
 */
#include "vector/vQVL.h"

#include "vector/QVLSIMD.h"

#include <cstring>

namespace
{

template <typename T>
void biquadProcess(T* data, unsigned int count, T const* rows, T* state, unsigned int numSections)
{
    // With no sections, data is left unchanged and the kernel pointer is not read.
    if (numSections == 0)
        return;
    vQVL_currentSIMD->vBiquadProcess(data, count, rows, state, numSections);
}

// memcpy and memset take no null pointer even for zero bytes, and callers pass
// empty arrays as null.
template <typename T>
void copy(T const* src, T* dst, unsigned int count)
{
    // memcpy requires that src and dst do not overlap.
    if (count > 0)
        std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(T));
}

template <typename T>
void zero(T* data, unsigned int count)
{
    // All-zero bytes are +0.0 in IEEE float and double, so a byte fill works.
    if (count > 0)
        std::memset(data, 0, static_cast<std::size_t>(count) * sizeof(T));
}

} // namespace

void vQVL_vBiquadProcess(float* data, unsigned int count, float const* rows, float* state, unsigned int numSections)
{
    biquadProcess(data, count, rows, state, numSections);
}

void vQVL_vBiquadProcess(double* data, unsigned int count, double const* rows, double* state, unsigned int numSections)
{
    biquadProcess(data, count, rows, state, numSections);
}

void vQVL_vCopy(float const* src, float* dst, unsigned int count)
{
    copy(src, dst, count);
}

void vQVL_vCopy(double const* src, double* dst, unsigned int count)
{
    copy(src, dst, count);
}

void vQVL_vClr(float* data, unsigned int count)
{
    zero(data, count);
}

void vQVL_vClr(double* data, unsigned int count)
{
    zero(data, count);
}
