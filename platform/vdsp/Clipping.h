#pragma once

#include "platform/vdsp/VdspTypes.h"

/** Thresholds, clipping and fractional parts over strided vectors (any thread). */
namespace vdsp
{

/** c = a if a ≥ *t, else *t. */
void vthr(float const* a, Stride ia, float const* t, float* c, Stride ic, Length n) noexcept;
void vthrD(double const* a, Stride ia, double const* t, double* c, Stride ic, Length n) noexcept;

/** c = a if a ≥ *t, else 0. */
void vthres(float const* a, Stride ia, float const* t, float* c, Stride ic, Length n) noexcept;
void vthresD(double const* a, Stride ia, double const* t, double* c, Stride ic, Length n) noexcept;

/** d = *c if a ≥ *t, else −*c. */
void vthrsc(float const* a, Stride ia, float const* t, float const* c, float* d, Stride id, Length n) noexcept;

/** d = *low if a < *low, *high if a > *high, else a (NaN passes through). */
void vclip(float const* a, Stride ia, float const* low, float const* high, float* d, Stride id, Length n) noexcept;
void vclipD(double const* a, Stride ia, double const* low, double const* high, double* d, Stride id, Length n) noexcept;

/** c = a − trunc(a): the fractional part with the sign of a. */
void vfrac(float const* a, Stride ia, float* c, Stride ic, Length n) noexcept;
void vfracD(double const* a, Stride ia, double* c, Stride ic, Length n) noexcept;

} // namespace vdsp
