#pragma once

#include "platform/vdsp/VdspTypes.h"

/**
    Reductions over a strided vector (any thread). The scalar result goes
    through the pointer argument; the D forms take double.

    The index forms report the winner's offset from the start pointer in
    elements with the stride applied, so a backward scan yields 0, −1, −2 …
    as the two's-complement bit pattern of a Length.
*/
namespace vdsp
{

/** Largest element; −infinity when n = 0. */
void maxv(float const* a, Stride ia, float* c, Length n) noexcept;
void maxvD(double const* a, Stride ia, double* c, Length n) noexcept;

/** Smallest element; +infinity when n = 0. */
void minv(float const* a, Stride ia, float* c, Length n) noexcept;
void minvD(double const* a, Stride ia, double* c, Length n) noexcept;

/** Largest absolute value; 0 when n = 0. */
void maxmgv(float const* a, Stride ia, float* c, Length n) noexcept;
void maxmgvD(double const* a, Stride ia, double* c, Length n) noexcept;

/** Sum / n. */
void meanv(float const* a, Stride ia, float* c, Length n) noexcept;
void meanvD(double const* a, Stride ia, double* c, Length n) noexcept;

/** Square root of the mean of the squares. */
void rmsqv(float const* a, Stride ia, float* c, Length n) noexcept;
void rmsqvD(double const* a, Stride ia, double* c, Length n) noexcept;

/** Sum; 0 when n = 0. */
void sve(float const* a, Stride ia, float* c, Length n) noexcept;
void sveD(double const* a, Stride ia, double* c, Length n) noexcept;

/** Largest element and the offset of its first occurrence in scan order. */
void maxvi(float const* a, Stride ia, float* c, Length* index, Length n) noexcept;
void maxviD(double const* a, Stride ia, double* c, Length* index, Length n) noexcept;

/** Largest absolute value and the offset of its first occurrence in scan order. */
void maxmgvi(float const* a, Stride ia, float* c, Length* index, Length n) noexcept;
void maxmgviD(double const* a, Stride ia, double* c, Length* index, Length n) noexcept;

/** Smallest element and the offset of its first occurrence in scan order. */
void minvi(float const* a, Stride ia, float* c, Length* index, Length n) noexcept;
void minviD(double const* a, Stride ia, double* c, Length* index, Length n) noexcept;

} // namespace vdsp
