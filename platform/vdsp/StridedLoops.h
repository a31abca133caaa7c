#pragma once

#include "platform/vdsp/VdspTypes.h"

/**
    Element-wise loop shapes shared by the vdsp routines (internal).

    Each loop has a unit-stride branch that the compiler can vectorise and a
    general branch for any signed strides. Every element is read before its
    output is written, so an output may be the very same array as an input.
*/
namespace vdsp::detail
{

inline Stride offset(Stride stride, Length i)
{
    return static_cast<Stride>(i) * stride;
}

template <typename In, typename Out, typename Op>
void map1(In const* a, Stride ia, Out* c, Stride ic, Length n, Op op)
{
    if (ia == 1 && ic == 1)
    {
        for (Length i = 0; i < n; ++i)
            c[i] = op(a[i]);
        return;
    }
    for (Length i = 0; i < n; ++i)
        c[offset(ic, i)] = op(a[offset(ia, i)]);
}

template <typename T, typename Op>
void map2(T const* a, Stride ia, T const* b, Stride ib, T* c, Stride ic, Length n, Op op)
{
    if (ia == 1 && ib == 1 && ic == 1)
    {
        for (Length i = 0; i < n; ++i)
            c[i] = op(a[i], b[i]);
        return;
    }
    for (Length i = 0; i < n; ++i)
        c[offset(ic, i)] = op(a[offset(ia, i)], b[offset(ib, i)]);
}

template <typename T, typename Op>
void map3(T const* a, Stride ia, T const* b, Stride ib, T const* c, Stride ic, T* d, Stride id, Length n, Op op)
{
    if (ia == 1 && ib == 1 && ic == 1 && id == 1)
    {
        for (Length i = 0; i < n; ++i)
            d[i] = op(a[i], b[i], c[i]);
        return;
    }
    for (Length i = 0; i < n; ++i)
        d[offset(id, i)] = op(a[offset(ia, i)], b[offset(ib, i)], c[offset(ic, i)]);
}

} // namespace vdsp::detail
