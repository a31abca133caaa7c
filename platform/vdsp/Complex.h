#pragma once

#include "platform/vdsp/VdspTypes.h"

/** Complex vector arithmetic over split vectors (any thread). */
namespace vdsp
{

/** c[i] = modulus of a[i]. */
void zvabs(SplitComplex const* a, Stride ia, float* c, Stride ic, Length n) noexcept;
void zvabsD(SplitComplexD const* a, Stride ia, double* c, Stride ic, Length n) noexcept;

/**
    c[i] = a[i] × b[i]; a negative `conjugate` multiplies by the conjugate of
    a[i] instead. The output may be the very same split arrays as an input.
*/
void zvmul(SplitComplex const* a, Stride ia, SplitComplex const* b, Stride ib, SplitComplex const* c, Stride ic, Length n, int conjugate) noexcept;

} // namespace vdsp
