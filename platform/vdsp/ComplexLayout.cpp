/*
 * Moves complex values between one interleaved array and a pair of separate arrays. The public
 * functions view the interleaved side as plain scalars and hand over to split or join, which are
 * mirror images of each other.
 */
#include "platform/vdsp/ComplexLayout.h"

namespace vdsp
{
namespace
{

// The interleaved side is addressed as scalars: its stride counts them, and
// callers hand in plain sample arrays viewed as complex values.
template <typename T>
void split(T const* c, Stride ic, T* re, T* im, Stride iz, Length n)
{
    // The common contiguous layout gets fixed offsets. The general loop would touch the same
    // elements: for m = 3 both read c[6] and c[7].
    if (ic == 2 && iz == 1)
    {
        for (Length m = 0; m < n; ++m)
        {
            re[m] = c[2 * m];
            im[m] = c[2 * m + 1];
        }
        return;
    }
    for (Length m = 0; m < n; ++m)
    {
        // The index is converted first so that the offsets are computed in the type of the
        // strides. With ic = 4, element 3 is read from c[12] and c[13].
        Stride s = static_cast<Stride>(m);
        re[s * iz] = c[s * ic];
        im[s * iz] = c[s * ic + 1];
    }
}

// Any change to the offsets here must be matched in split, or a round trip no longer restores the
// data.
template <typename T>
void join(T const* re, T const* im, Stride iz, T* c, Stride ic, Length n)
{
    if (ic == 2 && iz == 1)
    {
        for (Length m = 0; m < n; ++m)
        {
            c[2 * m] = re[m];
            c[2 * m + 1] = im[m];
        }
        return;
    }
    for (Length m = 0; m < n; ++m)
    {
        Stride s = static_cast<Stride>(m);
        c[s * ic] = re[s * iz];
        c[s * ic + 1] = im[s * iz];
    }
}

} // namespace

void ctoz(Complex const* c, Stride ic, SplitComplex const* z, Stride iz, Length n) noexcept
{
    // The cast relies on a complex value being two adjacent scalars, real part first. The const on
    // z covers the pair of pointers, not the arrays they point to, which are written here.
    split(reinterpret_cast<float const*>(c), ic, z->realp, z->imagp, iz, n);
}

void ctozD(ComplexD const* c, Stride ic, SplitComplexD const* z, Stride iz, Length n) noexcept
{
    split(reinterpret_cast<double const*>(c), ic, z->realp, z->imagp, iz, n);
}

void ztoc(SplitComplex const* z, Stride iz, Complex* c, Stride ic, Length n) noexcept
{
    join(z->realp, z->imagp, iz, reinterpret_cast<float*>(c), ic, n);
}

void ztocD(SplitComplexD const* z, Stride iz, ComplexD* c, Stride ic, Length n) noexcept
{
    join(z->realp, z->imagp, iz, reinterpret_cast<double*>(c), ic, n);
}

} // namespace vdsp
