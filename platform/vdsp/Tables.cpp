/*
 * Reads tables at fractional positions and slides a filter along a signal. The table routines with
 * a position vector share one loop that hands each position to an interpolating lambda, which
 * splits it into a whole index and a fraction. The clamped look-up computes its own positions and
 * bounds them before using the same linear step. Correlation stands apart as a direct double loop
 * over outputs and taps.
 */
#include "platform/vdsp/Tables.h"
#include "platform/vdsp/StridedLoops.h"

#include <algorithm>

namespace
{

using vdsp::Length;
using vdsp::Stride;
using vdsp::detail::offset;

// Truncates toward zero, so 2.75 gives 2 and -0.5 gives 0. The position must fit in a Stride;
// converting NaN or an out-of-range value is undefined.
template <typename T>
Stride whole(T position)
{
    return static_cast<Stride>(position);
}

// Each position is read before its result is stored, so c may be the positions array itself at the
// same stride.
template <typename T, typename Interpolate>
void lookUp(T const* positions, Stride ip, T* c, Stride ic, Length n, Interpolate interpolate)
{
    for (Length i = 0; i < n; ++i)
        c[offset(ic, i)] = interpolate(positions[offset(ip, i)]);
}

template <typename T>
void nearestBelow(T const* table, T const* positions, Stride ip, T* c, Stride ic, Length n)
{
    lookUp(positions, ip, c, ic, n, [table](T p) { return table[whole(p)]; });
}

// Reads table[k + 1] even when f is 0, so a position exactly on an entry still needs the one after
// it.
template <typename T>
T linear(T const* table, Stride k, T f)
{
    return table[k] + f * (table[k + 1] - table[k]);
}

template <typename T>
void linearAt(T const* table, T const* positions, Stride ip, T* c, Stride ic, Length n)
{
    lookUp(positions, ip, c, ic, n, [table](T p) {
        Stride k = whole(p);
        return linear(table, k, p - static_cast<T>(k));
    });
}

template <typename T>
void quadraticAt(T const* table, T const* positions, Stride ip, T* c, Stride ic, Length n)
{
    lookUp(positions, ip, c, ic, n, [table](T p) {
        // The floor of 1 keeps table[k - 1] from reading before the table.
        Stride k = std::max(whole(p), Stride(1));
        T f = p - static_cast<T>(k);
        // The weights sum to 1. Position 0.5 gives k = 1 and f = -0.5, hence 0.375, 0.75 and
        // -0.125.
        T below = f * (f - 1) / 2, centre = 1 - f * f, above = f * (f + 1) / 2;
        return table[k - 1] * below + table[k] * centre + table[k + 1] * above;
    });
}

template <typename T>
void correlate(T const* a, Stride ia, T const* filter, Stride ifilter, T* c, Stride ic, Length n, Length taps)
{
    for (Length i = 0; i < n; ++i)
    {
        // Each total starts afresh, so zero taps store 0. Signal {1, 2, 3} with filter {1, 10}
        // gives 21, then 32.
        T total = 0;
        for (Length p = 0; p < taps; ++p)
            total += a[offset(ia, i + p)] * filter[offset(ifilter, p)];
        c[offset(ic, i)] = total;
    }
}

} // namespace

namespace vdsp
{

void vindex(float const* table, float const* positions, Stride ip, float* c, Stride ic, Length n) noexcept { nearestBelow(table, positions, ip, c, ic, n); }
void vindexD(double const* table, double const* positions, Stride ip, double* c, Stride ic, Length n) noexcept { nearestBelow(table, positions, ip, c, ic, n); }

void vlint(float const* table, float const* positions, Stride ip, float* c, Stride ic, Length n, Length) noexcept { linearAt(table, positions, ip, c, ic, n); }
void vlintD(double const* table, double const* positions, Stride ip, double* c, Stride ic, Length n, Length) noexcept { linearAt(table, positions, ip, c, ic, n); }
void vqint(float const* table, float const* positions, Stride ip, float* c, Stride ic, Length n, Length) noexcept { quadraticAt(table, positions, ip, c, ic, n); }
void vqintD(double const* table, double const* positions, Stride ip, double* c, Stride ic, Length n, Length) noexcept { quadraticAt(table, positions, ip, c, ic, n); }

void vtabi(float const* a, Stride ia, float const* scale, float const* offsetBy, float const* table, Length m, float* d, Stride id, Length n) noexcept
{
    // m must be at least 1, because both clamps read an entry.
    float const s = *scale, o = *offsetBy, top = static_cast<float>(m - 1);
    for (Length i = 0; i < n; ++i)
    {
        float p = s * a[offset(ia, i)] + o;
        float out;
        // Written as a negation so that NaN lands here too and never reaches the integer
        // conversion.
        if (! (p > 0))
            out = table[0];
        else if (p >= top)
            out = table[m - 1];
        else
        {
            // Here 0 < p < m - 1, so entry k + 1 exists. With s = 2, o = 1 and an input of 0.75, p
            // is 2.5, halfway between entries 2 and 3.
            Stride k = whole(p);
            out = linear(table, k, p - static_cast<float>(k));
        }
        d[offset(id, i)] = out;
    }
}

// With filter {1, 2, 3}, the pointer on the 3 and a stride of -1, the first output is 3·a[0] +
// 2·a[1] + a[2] at unit signal stride.
void conv(float const* a, Stride ia, float const* filter, Stride ifilter, float* c, Stride ic, Length n, Length taps) noexcept
{
    correlate(a, ia, filter, ifilter, c, ic, n, taps);
}

void convD(double const* a, Stride ia, double const* filter, Stride ifilter, double* c, Stride ic, Length n, Length taps) noexcept
{
    correlate(a, ia, filter, ifilter, c, ic, n, taps);
}

} // namespace vdsp
