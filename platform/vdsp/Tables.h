#pragma once

#include "platform/vdsp/VdspTypes.h"

/**
    Table look-up, interpolation and correlation (any thread). Positions are
    fractional indices into the table; apart from vtabi, nothing bounds them,
    so the caller keeps every position where the entries it needs exist.
*/
namespace vdsp
{

/** c = table[trunc(position)]. */
void vindex(float const* table, float const* positions, Stride ip, float* c, Stride ic, Length n) noexcept;
void vindexD(double const* table, double const* positions, Stride ip, double* c, Stride ic, Length n) noexcept;

/**
    Linear interpolation: k = trunc(position), f = position − k,
    c = table[k] + f · (table[k + 1] − table[k]). The table length is not used
    to bound positions.
*/
void vlint(float const* table, float const* positions, Stride ip, float* c, Stride ic, Length n, Length tableLength) noexcept;
void vlintD(double const* table, double const* positions, Stride ip, double* c, Stride ic, Length n, Length tableLength) noexcept;

/**
    Three-point Lagrange interpolation about k = max(trunc(position), 1), f = position − k:
    c = table[k − 1]·f(f − 1)/2 + table[k]·(1 − f²) + table[k + 1]·f(f + 1)/2.
    Positions below 1 extrapolate from the first three entries.
*/
void vqint(float const* table, float const* positions, Stride ip, float* c, Stride ic, Length n, Length tableLength) noexcept;
void vqintD(double const* table, double const* positions, Stride ip, double* c, Stride ic, Length n, Length tableLength) noexcept;

/**
    Clamped table look-up: p = *scale · a + *offset; p ≤ 0 (or NaN) gives
    table[0], p ≥ m − 1 gives table[m − 1], otherwise linear interpolation
    between the neighbouring entries.
*/
void vtabi(float const* a, Stride ia, float const* scale, float const* offset, float const* table, Length m, float* d, Stride id, Length n) noexcept;

/**
    c[i] = Σ_{p < taps} a[i + p] · filter[p], with strides applied: a correlation
    for a positive filter stride; a negative one with the pointer on the last
    tap gives convolution. The signal holds n + taps − 1 elements.
*/
void conv(float const* a, Stride ia, float const* filter, Stride ifilter, float* c, Stride ic, Length n, Length taps) noexcept;
void convD(double const* a, Stride ia, double const* filter, Stride ifilter, double* c, Stride ic, Length n, Length taps) noexcept;

} // namespace vdsp
