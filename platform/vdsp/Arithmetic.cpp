/*
 * Divides, adds, scales, negates, compares and blends strided vectors element by element. The
 * public functions hold no loop of their own: they pass pointers, strides and a small per-element
 * operation to map1, map2 or map3, chosen by the number of input vectors. Scalars that arrive by
 * address are copied to locals before the loop starts. The templates at the top carry the
 * operations that float and double forms share by name, and no state outlives a call.
 */
#include "platform/vdsp/Arithmetic.h"
#include "platform/vdsp/StridedLoops.h"

#include <cmath>

namespace
{

using vdsp::detail::map1;
using vdsp::detail::map2;
using vdsp::detail::map3;

// The comparison is false when either value is NaN, so b comes back: larger(NaN, 1) is 1 but
// larger(1, NaN) is NaN. Equal values also give b, which shows only in the sign of a zero.
// Swapping the operands or using std::fmax would change these results.
template <typename T>
T larger(T a, T b)
{
    return a > b ? a : b;
}

// Follows the same rule as larger: a NaN on either side, or a tie, selects b.
template <typename T>
T smaller(T a, T b)
{
    return a < b ? a : b;
}

// Signs are dropped before the comparison, so the result is never negative: -5 and 3 give 5, not
// -5.
template <typename T>
T largerMagnitude(T a, T b)
{
    return larger(std::fabs(a), std::fabs(b));
}

// For 3 and 4 this is the root of 9 + 16, which is 5. The squares are formed in T, so a square
// beyond the range of T makes the result infinite even where the root itself would fit.
template <typename T>
T distance(T a, T b)
{
    return std::sqrt(a * a + b * b);
}

} // namespace

namespace vdsp
{

void vdiv(float const* b, Stride ib, float const* a, Stride ia, float* c, Stride ic, Length n) noexcept
{
    // The parameter list has the divisor first, but map2 is given a first so that x is the
    // dividend: a = 6 and b = 3 store 2. Passing the vectors on in parameter order would invert
    // the quotient.
    map2(a, ia, b, ib, c, ic, n, [](float x, float y) { return x / y; });
}

void vdivD(double const* b, Stride ib, double const* a, Stride ia, double* c, Stride ic, Length n) noexcept
{
    map2(a, ia, b, ib, c, ic, n, [](double x, double y) { return x / y; });
}

void vsdiv(float const* a, Stride ia, float const* s, float* c, Stride ic, Length n) noexcept
{
    // Reading the divisor once keeps it fixed even if the output overwrites *s. The loop divides
    // rather than multiplying by a reciprocal, which would round twice and could change the last
    // bit.
    float const divisor = *s;
    map1(a, ia, c, ic, n, [divisor](float x) { return x / divisor; });
}

void vsdivD(double const* a, Stride ia, double const* s, double* c, Stride ic, Length n) noexcept
{
    double const divisor = *s;
    map1(a, ia, c, ic, n, [divisor](double x) { return x / divisor; });
}

void vaddi(int const* a, Stride ia, int const* b, Stride ib, int* c, Stride ic, Length n) noexcept
{
    // Unsigned addition wraps where signed overflow would be undefined.
    map2(a, ia, b, ib, c, ic, n, [](int x, int y) { return static_cast<int>(static_cast<unsigned int>(x) + static_cast<unsigned int>(y)); });
}

void vadd(float const* a, Stride ia, float const* b, Stride ib, float* c, Stride ic, Length n) noexcept
{
    map2(a, ia, b, ib, c, ic, n, [](float x, float y) { return x + y; });
}

void vaddD(double const* a, Stride ia, double const* b, Stride ib, double* c, Stride ic, Length n) noexcept
{
    map2(a, ia, b, ib, c, ic, n, [](double x, double y) { return x + y; });
}

void vasm(float const* a, Stride ia, float const* b, Stride ib, float const* s, float* d, Stride id, Length n) noexcept
{
    // The sum is formed before scaling: 1 and 2 with a scale of 0.5 give 1.5.
    float const scale = *s;
    map2(a, ia, b, ib, d, id, n, [scale](float x, float y) { return (x + y) * scale; });
}

void vasmD(double const* a, Stride ia, double const* b, Stride ib, double const* s, double* d, Stride id, Length n) noexcept
{
    double const scale = *s;
    map2(a, ia, b, ib, d, id, n, [scale](double x, double y) { return (x + y) * scale; });
}

void vsmsa(float const* a, Stride ia, float const* s, float const* c, float* d, Stride id, Length n) noexcept
{
    // Both scalars are fetched before any output is written. Using std::fma in the loop would
    // round once instead of twice and alter results.
    float const scale = *s, add = *c;
    map1(a, ia, d, id, n, [scale, add](float x) { return x * scale + add; });
}

void vsmsaD(double const* a, Stride ia, double const* s, double const* c, double* d, Stride id, Length n) noexcept
{
    double const scale = *s, add = *c;
    map1(a, ia, d, id, n, [scale, add](double x) { return x * scale + add; });
}

void vmsb(float const* a, Stride ia, float const* b, Stride ib, float const* c, Stride ic, float* d, Stride id, Length n) noexcept
{
    // The third vector is subtracted from the product: 2, 3 and 4 give 2.
    map3(a, ia, b, ib, c, ic, d, id, n, [](float x, float y, float z) { return x * y - z; });
}

void vmsbD(double const* a, Stride ia, double const* b, Stride ib, double const* c, Stride ic, double* d, Stride id, Length n) noexcept
{
    map3(a, ia, b, ib, c, ic, d, id, n, [](double x, double y, double z) { return x * y - z; });
}

void vneg(float const* a, Stride ia, float* c, Stride ic, Length n) noexcept
{
    // Negation flips the sign of zero too, so 0 becomes -0; writing 0 - x instead would give +0.
    map1(a, ia, c, ic, n, [](float x) { return -x; });
}

void vnegD(double const* a, Stride ia, double* c, Stride ic, Length n) noexcept
{
    map1(a, ia, c, ic, n, [](double x) { return -x; });
}

void vabs(float const* a, Stride ia, float* c, Stride ic, Length n) noexcept
{
    map1(a, ia, c, ic, n, [](float x) { return std::fabs(x); });
}

void vabsD(double const* a, Stride ia, double* c, Stride ic, Length n) noexcept
{
    map1(a, ia, c, ic, n, [](double x) { return std::fabs(x); });
}

void vmax(float const* a, Stride ia, float const* b, Stride ib, float* c, Stride ic, Length n) noexcept
{
    // The order of a and b matters here, because larger returns its second argument on NaN and on
    // ties.
    map2(a, ia, b, ib, c, ic, n, larger<float>);
}

void vmaxD(double const* a, Stride ia, double const* b, Stride ib, double* c, Stride ic, Length n) noexcept
{
    map2(a, ia, b, ib, c, ic, n, larger<double>);
}

void vmin(float const* a, Stride ia, float const* b, Stride ib, float* c, Stride ic, Length n) noexcept
{
    map2(a, ia, b, ib, c, ic, n, smaller<float>);
}

void vminD(double const* a, Stride ia, double const* b, Stride ib, double* c, Stride ic, Length n) noexcept
{
    map2(a, ia, b, ib, c, ic, n, smaller<double>);
}

void vmaxmg(float const* a, Stride ia, float const* b, Stride ib, float* c, Stride ic, Length n) noexcept
{
    map2(a, ia, b, ib, c, ic, n, largerMagnitude<float>);
}

void vmaxmgD(double const* a, Stride ia, double const* b, Stride ib, double* c, Stride ic, Length n) noexcept
{
    map2(a, ia, b, ib, c, ic, n, largerMagnitude<double>);
}

void vintb(float const* a, Stride ia, float const* b, Stride ib, float const* s, float* d, Stride id, Length n) noexcept
{
    // The weight is not clamped: from 2 to 6, 0.25 gives 3 and 1.5 extrapolates to 8.
    float const t = *s;
    map2(a, ia, b, ib, d, id, n, [t](float x, float y) { return x + t * (y - x); });
}

void vintbD(double const* a, Stride ia, double const* b, Stride ib, double const* s, double* d, Stride id, Length n) noexcept
{
    double const t = *s;
    map2(a, ia, b, ib, d, id, n, [t](double x, double y) { return x + t * (y - x); });
}

void vdist(float const* a, Stride ia, float const* b, Stride ib, float* c, Stride ic, Length n) noexcept
{
    map2(a, ia, b, ib, c, ic, n, distance<float>);
}

void vdistD(double const* a, Stride ia, double const* b, Stride ib, double* c, Stride ic, Length n) noexcept
{
    map2(a, ia, b, ib, c, ic, n, distance<double>);
}

} // namespace vdsp
