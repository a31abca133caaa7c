#include "vector/QVLSSE41.h"
#include "vector/sse41/Sse41Lanes.h"

// Crossfade and mid/side of the reference set.

namespace
{

using sse41::allAligned;
using sse41::walk;

/**
    w·a + (1 − w)·b without forming 1 − w. The body and the tail group the
    terms differently; both orders are part of the defined result, since the
    wider kernel sets reproduce them element for element.
*/
template <typename T>
void crossfade(T const* a, T const* b, T const* w, T* out, unsigned int n)
{
    auto body = [=](unsigned int i, auto L) {
        auto const x = L.load(a + i), y = L.load(b + i), f = L.load(w + i);
        L.store(out + i, L.sub(L.add(L.mul(x, f), y), L.mul(y, f)));
    };
    auto tail = [=](unsigned int i, auto) { out[i] = ((a[i] * w[i]) - (w[i] * b[i])) + b[i]; };
    walk<T, 8, 4>(n, allAligned(a, b, w, out), body, tail);
}

/** Both inputs of element i are read before either output is written, so sum and diff may be a and b. */
template <typename T>
void midSide(T const* a, T const* b, T* sum, T* diff, unsigned int n, bool half)
{
    bool const aligned = allAligned(a, b, sum, diff);
    if (half)
    {
        // The halving follows the sum, so an overflowing sum stays infinite.
        walk<T, 8, 4>(n, aligned, [=](unsigned int i, auto L) {
            auto const x = L.load(a + i), y = L.load(b + i), h = L.broadcast(T(0.5));
            L.store(sum + i, L.mul(L.add(x, y), h));
            L.store(diff + i, L.mul(L.sub(x, y), h));
        });
    }
    else
    {
        walk<T, 8, 4>(n, aligned, [=](unsigned int i, auto L) {
            auto const x = L.load(a + i), y = L.load(b + i);
            L.store(sum + i, L.add(x, y));
            L.store(diff + i, L.sub(x, y));
        });
    }
}

} // namespace

void QVLSSE41::vCrossfade(float const* a, float const* b, float const* w, float* out, unsigned int n) const
{
    crossfade(a, b, w, out, n);
}

void QVLSSE41::vCrossfade(double const* a, double const* b, double const* w, double* out, unsigned int n) const
{
    crossfade(a, b, w, out, n);
}

void QVLSSE41::vMidSide(float const* a, float const* b, float* sum, float* diff, unsigned int n, bool half) const
{
    midSide(a, b, sum, diff, n, half);
}

void QVLSSE41::vMidSide(double const* a, double const* b, double* sum, double* diff, unsigned int n, bool half) const
{
    midSide(a, b, sum, diff, n, half);
}
