#pragma once

// The per-set model: the kernels of the model class written out in scalar
// code from their definitions, parameterised by a set's ModelParameters. Every
// product, sum and fused step is explicit and rounded where the definitions round;
// with the reference's parameters it is the reference's literal model.
//
// Plain + and × run on the thread's MXCSR like the kernels' packed forms, so
// they follow the denormal modes under test. The fused step does not trust a
// library fma for that: it flushes denormal inputs (DAZ) and tiny results
// (FTZ) itself, deciding tininess after rounding, as x86 does.

#include "tests/vector/sets/KernelSetParameters.h"

#include "vector/QVLComplex.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kernelsets::model
{

/** Denormal modes read from the thread's MXCSR. */
struct Modes
{
    bool denormalsAreZero;
    bool flushToZero;

    static Modes current()
    {
        unsigned int const csr = _mm_getcsr();
        return {(csr & 0x40u) != 0, (csr & 0x8000u) != 0};
    }
};

template <typename T>
T flushedIfDenormal(T v)
{
    return std::fpclassify(v) == FP_SUBNORMAL ? std::copysign(T(0), v) : v;
}

/**
    fma(a, b, c) rounded once, under the thread's denormal modes. With FTZ a
    result that is tiny after rounding to T's precision with unbounded exponent
    becomes a zero of its sign: a denormal result, and a result that gradual
    underflow rounds up to the smallest normal from just below it.
*/
template <typename T>
T fusedMulAdd(T a, T b, T c)
{
    Modes const modes = Modes::current();
    // The library fma, and every test here, under the IEEE default modes: with
    // DAZ set, a comparison would already count a denormal as zero.
    unsigned int const csr = _mm_getcsr();
    _mm_setcsr(csr & ~0x8040u);
    if (modes.denormalsAreZero)
    {
        a = flushedIfDenormal(a);
        b = flushedIfDenormal(b);
        c = flushedIfDenormal(c);
    }
    T r = std::fma(a, b, c);
    if (modes.flushToZero && r != T(0) && std::fabs(r) <= std::numeric_limits<T>::min())
    {
        // Scaled up, the same sum rounds to T's precision without underflow.
        constexpr int scale = sizeof(T) == 8 ? 600 : 64;
        T const aScaled = std::fabs(a) < std::fabs(b) ? std::ldexp(a, scale) : a;
        T const bScaled = std::fabs(a) < std::fabs(b) ? b : std::ldexp(b, scale);
        T const unbounded = std::fma(aScaled, bScaled, std::ldexp(c, scale));
        if (std::fabs(unbounded) < std::ldexp(std::numeric_limits<T>::min(), scale))
            r = std::copysign(T(0), r);
    }
    _mm_setcsr(csr);
    return r;
}

/** The arithmetic of one set: fused steps round once where the set fuses. */
template <typename T>
struct Arithmetic
{
    bool fused;

    /** a·b + c */
    T mulAdd(T a, T b, T c) const { return fused ? fusedMulAdd(a, b, c) : a * b + c; }
    /** a·b − c */
    T mulSub(T a, T b, T c) const { return fused ? fusedMulAdd(a, b, -c) : a * b - c; }
    /** c − a·b */
    T negMulAdd(T a, T b, T c) const { return fused ? fusedMulAdd(-a, b, c) : c - a * b; }
};

/** The lanes of one vector summed: 512-bit vectors fold the upper half onto the lower, then the pairwise tree. */
template <typename T>
T laneSum(T const* lanes, size_t count)
{
    T work[16];
    for (size_t k = 0; k < count; ++k)
        work[k] = lanes[k];
    if (count * sizeof(T) == 64)
    {
        count /= 2;
        for (size_t k = 0; k < count; ++k)
            work[k] = work[k] + work[k + count];
    }
    for (; count > 1; count /= 2)
        for (size_t k = 0; k < count / 2; ++k)
            work[k] = work[2 * k] + work[2 * k + 1];
    return work[0];
}

template <typename T>
T laneSum(std::vector<T> const& lanes)
{
    return laneSum(lanes.data(), lanes.size());
}

/** The whole-vector part of n elements with step s. */
inline unsigned wholePart(unsigned n, unsigned s)
{
    return n - n % s;
}

template <typename T>
void biquad(ModelParameters const& m, T* data, unsigned count, T const* rows, T* state, unsigned sections)
{
    Arithmetic<T> const f {m.fused};
    if (count == 0)
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        T x = data[i];
        for (unsigned j = 0; j < sections; ++j)
        {
            T const* r = rows + 6 * j;
            T const y = f.mulAdd(r[0], x, state[2 * j]);
            T const s1 = f.negMulAdd(y, r[4], f.mulAdd(r[1], x, state[2 * j + 1]));
            T const s2 = f.mulSub(r[2], x, y * r[5]);
            state[2 * j] = s1;
            state[2 * j + 1] = s2;
            x = y;
        }
        data[i] = x;
    }
}

template <typename T>
T mean(ModelParameters const& m, T const* x, unsigned n)
{
    unsigned const w = m.meanLanes.of<T>();
    std::vector<T> acc(w, T(0));
    unsigned const whole = wholePart(n, w);
    for (unsigned i = 0; i < whole; ++i)
        acc[i % w] = acc[i % w] + x[i];
    T h = laneSum(acc);
    for (unsigned i = whole; i < n; ++i)
        h = h + x[i];
    return h / static_cast<T>(n);
}

/** Σ u[i]·v[i] with K = step / lanes fused accumulators, their lane-wise join, the lane sum and a separate fused tail. */
template <typename T>
T sumOfProducts(ModelParameters const& m, Steps lanes, Steps step, T const* u, T const* v, unsigned n)
{
    Arithmetic<T> const f {m.fused};
    unsigned const w = lanes.of<T>(), b = step.of<T>(), k = b / w;
    std::vector<std::vector<T>> acc(k, std::vector<T>(w, T(0)));
    unsigned const whole = wholePart(n, b);
    for (unsigned i = 0; i < whole; ++i)
    {
        auto& lane = acc[(i % b) / w][i % w];
        lane = f.mulAdd(u[i], v[i], lane);
    }
    std::vector<T> joined = acc[0];
    for (unsigned j = 1; j < k; ++j)
        for (unsigned l = 0; l < w; ++l)
            joined[l] = joined[l] + acc[j][l];
    T const h = laneSum(joined);
    if (whole == n)
        return h;
    T t = 0;
    for (unsigned i = whole; i < n; ++i)
        t = f.mulAdd(u[i], v[i], t);
    return h + t;
}

template <typename T>
T sumSq(ModelParameters const& m, T const* x, unsigned n)
{
    return sumOfProducts(m, m.sumSqLanes, m.sumSqStep, x, x, n);
}

template <typename T>
T dotProduct(ModelParameters const& m, T const* a, T const* b, unsigned n)
{
    return sumOfProducts(m, m.dotLanes, m.dotStep, a, b, n);
}

template <typename T>
T dotProduct2(ModelParameters const& m, T const* a, T const* c, unsigned n)
{
    return sumOfProducts(m, m.dotLanes, m.dot2Step, a, c, n);
}

/** w·a + (1 − w)·b: ((a·w) + b) − b·w over the whole vectors, ((w·a) − (w·b)) + b in the tail. */
template <typename T>
void crossfade(ModelParameters const& m, T const* a, T const* b, T const* w, T* out, unsigned n)
{
    Arithmetic<T> const f {m.fused};
    unsigned const whole = wholePart(n, m.crossfadeStep.of<T>());
    for (unsigned i = 0; i < n; ++i)
        out[i] = i < whole ? f.negMulAdd(b[i], w[i], f.mulAdd(a[i], w[i], b[i])) : f.mulSub(w[i], a[i], w[i] * b[i]) + b[i];
}

/** The power sum: constant term first, each power the previous times x. */
template <typename T>
void polynomial(ModelParameters const& m, T const* x, T const* coefficients, unsigned count, T* out, unsigned n)
{
    Arithmetic<T> const f {m.fused};
    if (count == 0 || count > 64)
        return;
    for (unsigned i = 0; i < n; ++i)
    {
        T h = coefficients[count - 1];
        T p = x[i];
        for (unsigned k = count - 1; k-- > 0;)
        {
            h = f.mulAdd(p, coefficients[k], h);
            p = x[i] * p;
        }
        out[i] = h;
    }
}

template <typename T>
void triangleNormalised(ModelParameters const& m, T const* x, T* out, unsigned n)
{
    T const integral = sizeof(T) == 8 ? T(4503599627370496.0) : T(8388608.0f);
    T const belowHalf = sizeof(T) == 8 ? T(0.49999999999999994) : T(0.49999997f);
    unsigned const whole = wholePart(n, m.triNormStep.of<T>());
    for (unsigned i = 0; i < n; ++i)
    {
        T const v = x[i];
        if (! m.triNormByFloor)
        {
            out[i] = std::fabs(T(2) * (v - std::nearbyint(v)));
        }
        else if (i < whole)
        {
            T const d = v - std::floor(v + T(0.5));
            out[i] = std::fabs(v) >= integral ? v - v : std::fabs(d + d);
        }
        else
        {
            T const d = std::trunc(v + std::copysign(belowHalf, v)) - v;
            out[i] = std::fabs(d + d);
        }
    }
}

/** The processor's max and min: the second operand on equality and NaN. */
template <typename T>
T maxOf(T a, T b)
{
    return a > b ? a : b;
}

template <typename T>
T minOf(T a, T b)
{
    return a < b ? a : b;
}

template <typename T>
struct TableArgs
{
    T const* x;
    T scale;
    T offset;
    T const* table;
    unsigned length;
};

/** fma(1 − f, t[k], f·t[k + 1]) at 0 ≤ p < n − 1, as the tails interpolate. */
template <typename T>
T tailInterpolation(Arithmetic<T> const& f, TableArgs<T> const& t, T p)
{
    T const k = std::trunc(p);
    T const r = p - k;
    unsigned q = static_cast<unsigned>(k);
    if (q > t.length - 2)
        q = t.length - 2;
    return f.mulAdd(T(1) - r, t.table[q], r * t.table[q + 1]);
}

/** The clamped position's entries below and above, as the blocks fetch them. */
template <typename T>
void blockEntries(TableArgs<T> const& t, T p, T& c, T& a, T& b, bool& atLast)
{
    T const hi = static_cast<T>(t.length - 1);
    c = minOf(maxOf(p, T(0)), hi);
    T const k = std::trunc(c);
    atLast = k >= hi;
    unsigned const q = atLast ? t.length - 1 : static_cast<unsigned>(k);
    a = t.table[q];
    b = t.table[q < t.length - 1 ? q + 1 : q];
    c = c - k;
}

template <typename T>
void tableLookup(ModelParameters const& m, TableArgs<T> const& t, T* out, unsigned n)
{
    Arithmetic<T> const f {m.fused};
    if (t.length == 0)
        return;
    T const hi = static_cast<T>(t.length - 1);
    unsigned const whole = wholePart(n, m.tabiStep.of<T>());
    for (unsigned i = 0; i < n; ++i)
    {
        T const p = f.mulAdd(t.x[i], t.scale, t.offset);
        if (i < whole)
        {
            T fraction, a, b;
            bool atLast;
            blockEntries(t, p, fraction, a, b, atLast);
            out[i] = atLast ? a : f.mulAdd(b - a, fraction, a);
        }
        else
        {
            out[i] = p < T(0) ? t.table[0] : p < hi ? tailInterpolation(f, t, p) : t.table[t.length - 1];
        }
    }
}

template <typename T>
void tableLookupExtrapolated(ModelParameters const& m, TableArgs<T> const& t, T* out, unsigned n)
{
    Arithmetic<T> const f {m.fused};
    if (t.length < 2)
        return;
    T const hi = static_cast<T>(t.length - 1);
    T const first = t.table[1] - t.table[0];
    T const last = t.table[t.length - 1] - t.table[t.length - 2];
    unsigned const whole = wholePart(n, m.tabiExtrpStep.of<T>());
    for (unsigned i = 0; i < n; ++i)
    {
        T const p = f.mulAdd(t.x[i], t.scale, t.offset);
        if (i < whole)
        {
            T fraction, a, b;
            bool atLast;
            blockEntries(t, p, fraction, a, b, atLast);
            T const lo = p - maxOf(p, T(0));
            T const up = p - minOf(p, hi);
            T const s = a + f.mulAdd(last, up, first * lo);
            out[i] = atLast ? s : f.mulAdd(fraction, b - a, s);
        }
        else if (p < T(0))
            out[i] = f.mulAdd(p, first, t.table[0]);
        else if (p < hi)
            out[i] = tailInterpolation(f, t, p);
        else
            out[i] = f.mulAdd(p - hi, last, t.table[t.length - 1]);
    }
}

template <typename T>
void interpolateQuadratic(ModelParameters const& m, T const* table, T const* positions, T* out, unsigned n)
{
    Arithmetic<T> const f {m.fused};
    unsigned const whole = wholePart(n, m.interpQuadStep.of<T>());
    for (unsigned i = 0; i < n; ++i)
    {
        T const x = positions[i];
        T const centre = i < whole ? maxOf(std::trunc(x), T(1)) : (std::trunc(x) > T(1) ? std::trunc(x) : T(1));
        auto const k = static_cast<size_t>(centre);
        T const d = x - centre;
        T const d2 = d * d;
        T const sides = f.mulAdd(d2 - d, table[k - 1], (d + d2) * table[k + 1]);
        T const middle = i < whole ? f.negMulAdd(d2, table[k], table[k]) : (T(1) - d2) * table[k];
        out[i] = f.mulAdd(T(0.5), sides, middle);
    }
}

/** (ar + i·ai)(br + i·bi): the products with ai rounded alone, those with ar fused onto them. */
template <typename T>
void complexProduct(Arithmetic<T> const& f, T ar, T ai, T br, T bi, T& re, T& im)
{
    re = f.mulSub(ar, br, ai * bi);
    im = f.mulAdd(ar, bi, ai * br);
}

/** c += a·b: the vector grouping, or the tail grouping. */
template <typename T>
void accumulateSplit(Arithmetic<T> const& f, bool vectorPart, T ar, T ai, T br, T bi, T& cr, T& ci)
{
    T re, im;
    if (vectorPart)
    {
        re = f.mulAdd(ar, br, f.negMulAdd(ai, bi, cr));
        im = f.mulAdd(ar, bi, f.mulAdd(ai, br, ci));
    }
    else
    {
        re = f.negMulAdd(ai, bi, f.mulAdd(ar, br, cr));
        im = f.mulAdd(ar, bi, ai * br) + ci;
    }
    cr = re;
    ci = im;
}

template <typename T>
void multiplyAddInterleaved(ModelParameters const& m, T const* a, T const* b, T* c, unsigned n)
{
    Arithmetic<T> const f {m.fused};
    unsigned const whole = wholePart(n, m.zvMulAddStep.of<T>());
    for (unsigned i = 0; i < n; ++i)
    {
        T const ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
        if (i < whole)
        {
            T re, im;
            complexProduct(f, ar, ai, br, bi, re, im);
            c[2 * i] = re + c[2 * i];
            c[2 * i + 1] = im + c[2 * i + 1];
        }
        else
            accumulateSplit(f, false, ar, ai, br, bi, c[2 * i], c[2 * i + 1]);
    }
}

template <typename T>
void multiplyAddSplit(ModelParameters const& m, Steps step, T const* ar, T const* ai, T const* br, T const* bi, T* cr, T* ci, unsigned n)
{
    Arithmetic<T> const f {m.fused};
    unsigned const whole = wholePart(n, step.of<T>());
    for (unsigned i = 0; i < n; ++i)
        accumulateSplit(f, i < whole, ar[i], ai[i], br[i], bi[i], cr[i], ci[i]);
}

/** One FIR output chain per output: W-lane accumulators over whole groups, then the remaining taps; tails are single chains. */
template <typename T>
void fir(ModelParameters const& m, unsigned width, T const* x, long step, T const* h, long tapStride, unsigned taps, T* out, unsigned n)
{
    Arithmetic<T> const f {m.fused};
    unsigned const groups = wholePart(n, width);
    unsigned const vectorTaps = wholePart(taps, width);
    auto input = [&](unsigned o, unsigned p) { return x[static_cast<long>(o) * step + p]; };
    auto tap = [&](unsigned p) { return h[static_cast<long>(p) * tapStride]; };
    for (unsigned o = 0; o < n; ++o)
    {
        T value = 0;
        unsigned first = 0;
        if (o < groups)
        {
            T lanes[16] = {};
            for (unsigned p = 0; p < vectorTaps; ++p)
                lanes[p % width] = f.mulAdd(input(o, p), tap(p), lanes[p % width]);
            value = laneSum(lanes, width);
            first = vectorTaps;
        }
        for (unsigned p = first; p < taps; ++p)
            value = f.mulAdd(input(o, p), tap(p), value);
        out[o] = value;
    }
}

} // namespace kernelsets::model
