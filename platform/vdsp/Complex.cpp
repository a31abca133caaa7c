/*
 * Computes moduli and products of complex vectors whose real and imaginary parts lie in separate
 * arrays. One stride per vector serves both of its arrays, and offset turns a stride and an index
 * into a position.
 */
#include "platform/vdsp/Complex.h"
#include "platform/vdsp/StridedLoops.h"

#include <cmath>

namespace
{

using vdsp::Length;
using vdsp::Stride;
using vdsp::detail::offset;

// T is deduced from the output pointer and Split from the input, so one body serves both
// precisions.
template <typename T, typename Split>
void modulus(Split const* a, Stride ia, T* c, Stride ic, Length n)
{
    T const* re = a->realp;
    T const* im = a->imagp;
    for (Length i = 0; i < n; ++i)
    {
        T x = re[offset(ia, i)], y = im[offset(ia, i)];
        c[offset(ic, i)] = std::sqrt(x * x + y * y);
    }
}

} // namespace

namespace vdsp
{

void zvabs(SplitComplex const* a, Stride ia, float* c, Stride ic, Length n) noexcept { modulus(a, ia, c, ic, n); }
void zvabsD(SplitComplexD const* a, Stride ia, double* c, Stride ic, Length n) noexcept { modulus(a, ia, c, ic, n); }

void zvmul(SplitComplex const* a, Stride ia, SplitComplex const* b, Stride ib, SplitComplex const* c, Stride ic, Length n, int conjugate) noexcept
{
    // Only a negative flag conjugates; 0 and positive values give the plain product. For 1+2i and
    // 3+4i the plain result is -5+10i, and with the conjugate of the first it is 11-2i.
    float const sign = conjugate < 0 ? -1.0f : 1.0f;
    float const *ar = a->realp, *ai = a->imagp, *br = b->realp, *bi = b->imagp;
    float *cr = c->realp, *ci = c->imagp;
    // Both parts of the product are formed before either is stored, for the in-place case.
    auto multiply = [&](Stride ja, Stride jb, Stride jc) {
        float xr = ar[ja], xi = sign * ai[ja], yr = br[jb], yi = bi[jb];
        float re = xr * yr - xi * yi;
        float im = xr * yi + xi * yr;
        cr[jc] = re;
        ci[jc] = im;
    };
    // Contiguous data takes a loop with plain indices. It runs the same multiply as the strided
    // loop, so the two paths must stay equivalent.
    if (ia == 1 && ib == 1 && ic == 1)
    {
        for (Stride i = 0; i < static_cast<Stride>(n); ++i)
            multiply(i, i, i);
        return;
    }
    for (Length i = 0; i < n; ++i)
        multiply(offset(ia, i), offset(ib, i), offset(ic, i));
}

} // namespace vdsp
