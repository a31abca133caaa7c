/*
 * Scales an array through the SIMD kernel, passing n on even when zero.
 */
#include "vector/vQVL_vsMul.h"

#include "vector/QVLSIMD.h"

void vQVL_vsMul(float const* a, float s, float* out, unsigned int n)
{
    vQVL_currentSIMD->vsMul(a, s, out, n);
}

void vQVL_vsMul(double const* a, double s, double* out, unsigned int n)
{
    vQVL_currentSIMD->vsMul(a, s, out, n);
}
