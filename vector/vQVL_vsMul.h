#pragma once

/** out[i] = a[i] × s for i < n, through the current kernel (any thread). out may be a. */
void vQVL_vsMul(float const* a, float s, float* out, unsigned int n);
void vQVL_vsMul(double const* a, double s, double* out, unsigned int n);
