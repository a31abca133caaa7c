#pragma once

#include "platform/vdsp/VdspTypes.h"

/**
    Element-wise arithmetic over strided vectors (any thread). Scalars come by
    address; the D forms take double. An output may be the very same array as
    an input.
*/
namespace vdsp
{

/** c = a / b. The divisor comes first. */
void vdiv(float const* b, Stride ib, float const* a, Stride ia, float* c, Stride ic, Length n) noexcept;
void vdivD(double const* b, Stride ib, double const* a, Stride ia, double* c, Stride ic, Length n) noexcept;

/** c = a / *s. */
void vsdiv(float const* a, Stride ia, float const* s, float* c, Stride ic, Length n) noexcept;
void vsdivD(double const* a, Stride ia, double const* s, double* c, Stride ic, Length n) noexcept;

/** c = a + b in 32-bit integers, wrapping on overflow. */
void vaddi(int const* a, Stride ia, int const* b, Stride ib, int* c, Stride ic, Length n) noexcept;

/** c = a + b. */
void vadd(float const* a, Stride ia, float const* b, Stride ib, float* c, Stride ic, Length n) noexcept;
void vaddD(double const* a, Stride ia, double const* b, Stride ib, double* c, Stride ic, Length n) noexcept;

/** d = (a + b) · *s. */
void vasm(float const* a, Stride ia, float const* b, Stride ib, float const* s, float* d, Stride id, Length n) noexcept;
void vasmD(double const* a, Stride ia, double const* b, Stride ib, double const* s, double* d, Stride id, Length n) noexcept;

/** d = a · *s + *c, rounded after the product and again after the sum. */
void vsmsa(float const* a, Stride ia, float const* s, float const* c, float* d, Stride id, Length n) noexcept;
void vsmsaD(double const* a, Stride ia, double const* s, double const* c, double* d, Stride id, Length n) noexcept;

/** d = a · b − c. */
void vmsb(float const* a, Stride ia, float const* b, Stride ib, float const* c, Stride ic, float* d, Stride id, Length n) noexcept;
void vmsbD(double const* a, Stride ia, double const* b, Stride ib, double const* c, Stride ic, double* d, Stride id, Length n) noexcept;

/** c = −a. */
void vneg(float const* a, Stride ia, float* c, Stride ic, Length n) noexcept;
void vnegD(double const* a, Stride ia, double* c, Stride ic, Length n) noexcept;

/** c = |a|. */
void vabs(float const* a, Stride ia, float* c, Stride ic, Length n) noexcept;
void vabsD(double const* a, Stride ia, double* c, Stride ic, Length n) noexcept;

/** c = (a > b) ? a : b. */
void vmax(float const* a, Stride ia, float const* b, Stride ib, float* c, Stride ic, Length n) noexcept;
void vmaxD(double const* a, Stride ia, double const* b, Stride ib, double* c, Stride ic, Length n) noexcept;

/** c = (a < b) ? a : b. */
void vmin(float const* a, Stride ia, float const* b, Stride ib, float* c, Stride ic, Length n) noexcept;
void vminD(double const* a, Stride ia, double const* b, Stride ib, double* c, Stride ic, Length n) noexcept;

/** c = the larger of |a| and |b|. */
void vmaxmg(float const* a, Stride ia, float const* b, Stride ib, float* c, Stride ic, Length n) noexcept;
void vmaxmgD(double const* a, Stride ia, double const* b, Stride ib, double* c, Stride ic, Length n) noexcept;

/** d = a + *s · (b − a): *s = 0 gives a, *s = 1 gives b. */
void vintb(float const* a, Stride ia, float const* b, Stride ib, float const* s, float* d, Stride id, Length n) noexcept;
void vintbD(double const* a, Stride ia, double const* b, Stride ib, double const* s, double* d, Stride id, Length n) noexcept;

/** c = √(a² + b²). */
void vdist(float const* a, Stride ia, float const* b, Stride ib, float* c, Stride ic, Length n) noexcept;
void vdistD(double const* a, Stride ia, double const* b, Stride ib, double* c, Stride ic, Length n) noexcept;

} // namespace vdsp
