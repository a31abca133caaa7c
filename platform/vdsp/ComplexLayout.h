#pragma once

#include "platform/vdsp/VdspTypes.h"

/**
    Conversion between interleaved and split complex vectors (any thread).

    The interleaved stride counts scalars, so 2 walks contiguous complex values;
    the split stride counts elements of the real and imaginary arrays. Element m
    of the interleaved vector is the pair at scalar offsets m·ic and m·ic + 1.
*/
namespace vdsp
{

/** z.realp[m·iz] = c[m·ic], z.imagp[m·iz] = c[m·ic + 1] for m < n. */
void ctoz(Complex const* c, Stride ic, SplitComplex const* z, Stride iz, Length n) noexcept;
void ctozD(ComplexD const* c, Stride ic, SplitComplexD const* z, Stride iz, Length n) noexcept;

/** c[m·ic] = z.realp[m·iz], c[m·ic + 1] = z.imagp[m·iz] for m < n. */
void ztoc(SplitComplex const* z, Stride iz, Complex* c, Stride ic, Length n) noexcept;
void ztocD(SplitComplexD const* z, Stride iz, ComplexD* c, Stride ic, Length n) noexcept;

} // namespace vdsp
