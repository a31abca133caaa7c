#pragma once

#include "platform/vdsp/VdspTypes.h"

/** Copies, type conversions, fills, clears and reversal (any thread). */
namespace vdsp
{

/**
    y[i·incY] = x[i·incX] for i < n, counts and increments as plain ints. A
    negative increment walks that vector from its far end, so element 0 is at
    (1 − n)·inc from the pointer.
*/
void scopy(int n, float const* x, int incX, float* y, int incY) noexcept;
void dcopy(int n, double const* x, int incX, double* y, int incY) noexcept;

/** 32-bit integers to floating point, rounded to nearest. */
void vflt32(int const* a, Stride ia, float* c, Stride ic, Length n) noexcept;
void vflt32D(int const* a, Stride ia, double* c, Stride ic, Length n) noexcept;

/**
    Floating point to integers. fix truncates toward zero; fixr rounds to
    nearest with halves to even. Values beyond the target range saturate to
    its limits, NaN becomes 0.
*/
void vfix32(float const* a, Stride ia, int* c, Stride ic, Length n) noexcept;
void vfix32D(double const* a, Stride ia, int* c, Stride ic, Length n) noexcept;
void vfixr32(float const* a, Stride ia, int* c, Stride ic, Length n) noexcept;
void vfixr32D(double const* a, Stride ia, int* c, Stride ic, Length n) noexcept;
void vfix16(float const* a, Stride ia, short* c, Stride ic, Length n) noexcept;
void vfix16D(double const* a, Stride ia, short* c, Stride ic, Length n) noexcept;
void vfixr16(float const* a, Stride ia, short* c, Stride ic, Length n) noexcept;
void vfixr16D(double const* a, Stride ia, short* c, Stride ic, Length n) noexcept;

/** Double to float (rounded to nearest) and float to double (exact). */
void vdpsp(double const* a, Stride ia, float* c, Stride ic, Length n) noexcept;
void vspdp(float const* a, Stride ia, double* c, Stride ic, Length n) noexcept;

/** c[i·ic] = 0. */
void vclr(float* c, Stride ic, Length n) noexcept;
void vclrD(double* c, Stride ic, Length n) noexcept;

/** c[i·ic] = *a. */
void vfilli(int const* a, int* c, Stride ic, Length n) noexcept;

/** Reverses the n strided elements in place. */
void vrvrs(float* c, Stride ic, Length n) noexcept;
void vrvrsD(double* c, Stride ic, Length n) noexcept;

} // namespace vdsp
