/*
 * Applies limits to strided vectors and extracts fractional parts. Small factory templates build a
 * closure around the limits, and map1 runs it over the elements. Limits are read through their
 * pointers once, before the loop, so an output that overlaps them cannot change them midway.
 */
#include "platform/vdsp/Clipping.h"
#include "platform/vdsp/StridedLoops.h"

#include <cmath>

namespace
{

using vdsp::detail::map1;

// The closure captures by value because it outlives this call's parameter; a reference would
// dangle. NaN fails the >= test and so becomes the threshold.
template <typename T>
auto floorAt(T threshold)
{
    return [threshold](T x) { return x >= threshold ? x : threshold; };
}

// A value equal to the threshold is kept, and NaN becomes 0 since it fails the comparison.
template <typename T>
auto zeroBelow(T threshold)
{
    return [threshold](T x) { return x >= threshold ? x : T(0); };
}

// The low limit is tested first and wins if the limits are crossed: with low 5 and high 1, an
// input of 3 gives 5.
template <typename T>
auto clipTo(T low, T high)
{
    return [low, high](T x) { return x < low ? low : (x > high ? high : x); };
}

// A closure rather than a function pointer, so that the loop inlines and vectorises it.
template <typename T>
auto fraction()
{
    return [](T x) { return x - std::trunc(x); };
}

} // namespace

namespace vdsp
{

void vthr(float const* a, Stride ia, float const* t, float* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, floorAt(*t)); }
void vthrD(double const* a, Stride ia, double const* t, double* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, floorAt(*t)); }
void vthres(float const* a, Stride ia, float const* t, float* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, zeroBelow(*t)); }
void vthresD(double const* a, Stride ia, double const* t, double* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, zeroBelow(*t)); }

void vthrsc(float const* a, Stride ia, float const* t, float const* c, float* d, Stride id, Length n) noexcept
{
    // With *t = 0.5 and *c = 2, an input of 0.5 gives 2 and 0.4 gives -2. NaN takes the low value.
    float const threshold = *t, high = *c, low = -*c;
    map1(a, ia, d, id, n, [=](float x) { return x >= threshold ? high : low; });
}

void vclip(float const* a, Stride ia, float const* low, float const* high, float* d, Stride id, Length n) noexcept
{
    map1(a, ia, d, id, n, clipTo(*low, *high));
}

void vclipD(double const* a, Stride ia, double const* low, double const* high, double* d, Stride id, Length n) noexcept
{
    map1(a, ia, d, id, n, clipTo(*low, *high));
}

void vfrac(float const* a, Stride ia, float* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, fraction<float>()); }
void vfracD(double const* a, Stride ia, double* c, Stride ic, Length n) noexcept { map1(a, ia, c, ic, n, fraction<double>()); }

} // namespace vdsp
