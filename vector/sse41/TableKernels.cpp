#include "vector/QVLSSE41.h"
#include "vector/sse41/Sse41Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Table look-up, quadratic interpolation and polynomial kernels of the
// reference set.
//
// The look-ups and the quadratic interpolation compute positions with whole
// vectors, read the table one entry at a time (SSE4.1 has no gather) and
// interpolate with whole vectors again. Their element-by-element tail uses a
// different but algebraically equal arrangement of the same terms, so body and
// tail may differ in the last bit; both arrangements are part of the defined
// result and the wider kernel sets reproduce them.

namespace
{

using sse41::Access;
using sse41::allAligned;
using sse41::walk;

template <typename T>
using Stack = sse41::Lanes<T, Access::aligned>;

template <typename T>
using Vec = typename Stack<T>::Vec;

/** A caller's table of M ≥ 1 entries, with its last index M − 1 as a count and as T. */
template <typename T>
struct Table
{
    T const* values;
    unsigned int last;
    T top;

    Table(T const* v, unsigned int length) : values(v), last(length - 1), top(static_cast<T>(length - 1)) {}

    /** Index of a whole, non-negative position clamped to the last index. Comparing in T
        first keeps the index in range even where M − 1 is not exact in T. */
    unsigned int indexAt(T whole) const { return whole >= top ? last : static_cast<unsigned int>(whole); }

    /** (1 − r)·T[q] + r·T[q + 1] for 0 ≤ v < M − 1, as the tail evaluates it. */
    T interpolate(T v) const
    {
        T const whole = std::trunc(v);
        T const r = v - whole;
        // The bound only bites where M − 1 rounds up in T (float tables beyond 2^24 entries).
        unsigned int const q = std::min(static_cast<unsigned int>(whole), last - 1);
        return (T(1) - r) * values[q] + r * values[q + 1];
    }
};

/** One vector of look-up positions and the table entries on either side of each. */
template <typename T>
struct Lookup
{
    Vec<T> position; // x·a + b
    Vec<T> fraction; // the position clamped to [0, M − 1] minus its whole part q
    Vec<T> atLast;   // all ones where q is the last index
    Vec<T> below;    // T[q]
    Vec<T> above;    // T[q + 1]; T[q] again at the last index, so nothing past the table is read
};

/** A NaN position clamps to 0: max(v, 0) yields its second operand on NaN. */
template <typename T, typename L>
Lookup<T> lookUp(L, T const* x, T a, T b, Table<T> const& table)
{
    Lookup<T> s;
    auto const top = L::broadcast(table.top);
    s.position = L::add(L::mul(L::load(x), L::broadcast(a)), L::broadcast(b));
    auto const clamped = L::min(L::max(s.position, L::zero()), top);
    auto const whole = L::trunc(clamped);
    s.fraction = L::sub(clamped, whole);
    s.atLast = L::greaterEqual(whole, top);

    alignas(16) T wholes[Stack<T>::width], below[Stack<T>::width], above[Stack<T>::width];
    Stack<T>::store(wholes, whole);
    for (unsigned int j = 0; j < Stack<T>::width; ++j)
    {
        unsigned int const q = table.indexAt(wholes[j]);
        below[j] = table.values[q];
        above[j] = table.values[q < table.last ? q + 1 : q];
    }
    s.below = Stack<T>::load(below);
    s.above = Stack<T>::load(above);
    return s;
}

// vTabi with M = 0 has no entry to return: it writes nothing.
template <typename T>
void tableLookup(T const* x, T a, T b, T const* values, unsigned int length, T* out, unsigned int n)
{
    if (length == 0)
        return;
    Table<T> const table(values, length);

    auto body = [=](unsigned int i, auto L) {
        auto const s = lookUp(L, x + i, a, b, table);
        auto const inside = L.add(s.below, L.mul(L.sub(s.above, s.below), s.fraction));
        L.store(out + i, L.select(s.atLast, s.below, inside));
    };
    // A NaN position fails both tests and takes the last entry here.
    auto tail = [=](unsigned int i, auto) {
        T const v = x[i] * a + b;
        out[i] = v < T(0) ? values[0] : v < table.top ? table.interpolate(v) : values[table.last];
    };
    walk<T, 16, 8>(n, allAligned(x, values, out), body, tail);
}

// vTabiExtrp needs two entries for its end slopes; with M < 2 it writes nothing.
template <typename T>
void tableLookupExtrapolated(T const* x, T a, T b, T const* values, unsigned int length, T* out, unsigned int n)
{
    if (length < 2)
        return;
    Table<T> const table(values, length);
    T const lowSlope = values[1] - values[0];
    T const highSlope = values[table.last] - values[table.last - 1];

    // Branch-free: outside the table exactly one slope term is non-zero and the
    // fraction is 0 or absent; inside both slope terms are 0.
    auto body = [=](unsigned int i, auto L) {
        auto const s = lookUp(L, x + i, a, b, table);
        auto const v = s.position;
        auto const lowLine = L.mul(L.sub(v, L.max(v, L.zero())), L.broadcast(lowSlope));
        auto const highLine = L.mul(L.sub(v, L.min(v, L.broadcast(table.top))), L.broadcast(highSlope));
        auto const base = L.add(L.add(lowLine, highLine), s.below);
        auto const inside = L.mul(L.sub(s.above, s.below), s.fraction);
        L.store(out + i, L.select(s.atLast, base, L.add(base, inside)));
    };
    // A NaN position fails both tests and stays NaN through the upper line.
    auto tail = [=](unsigned int i, auto) {
        T const v = x[i] * a + b;
        if (v < T(0))
            out[i] = v * lowSlope + values[0];
        else if (v < table.top)
            out[i] = table.interpolate(v);
        else
            out[i] = (v - table.top) * highSlope + values[table.last];
    };
    walk<T, 16, 8>(n, allAligned(x, values, out), body, tail);
}

/** T[k − 1], T[k] and T[k + 1] around each whole position k of one vector. */
template <typename T>
struct Neighbours
{
    Vec<T> prev, mid, next;
};

template <typename T>
Neighbours<T> neighboursOf(T const* table, Vec<T> centre)
{
    alignas(16) T centres[Stack<T>::width], prev[Stack<T>::width], mid[Stack<T>::width], next[Stack<T>::width];
    Stack<T>::store(centres, centre);
    for (unsigned int j = 0; j < Stack<T>::width; ++j)
    {
        auto const k = static_cast<std::size_t>(centres[j]);
        prev[j] = table[k - 1];
        mid[j] = table[k];
        next[j] = table[k + 1];
    }
    return {Stack<T>::load(prev), Stack<T>::load(mid), Stack<T>::load(next)};
}

// The centre is trunc(x) raised to at least 1, so positions below 1 extrapolate
// the parabola through T[0], T[1], T[2]; max yields its second operand on NaN,
// so a NaN position reads those entries too. The table has no length here and
// positions cannot be checked: the caller keeps every position below
// (table length − 1) so that T[centre + 1] exists.
template <typename T>
void interpolateQuadratic(T const* table, T const* positions, T* out, unsigned int n)
{
    auto body = [=](unsigned int i, auto L) {
        auto const x = L.load(positions + i);
        auto const centre = L.max(L.trunc(x), L.broadcast(T(1)));
        auto const f = L.sub(x, centre);
        auto const t = neighboursOf(table, centre);
        auto const f2 = L.mul(f, f);
        auto const sides = L.mul(L.add(L.mul(L.add(f, f2), t.next), L.mul(L.sub(f2, f), t.prev)), L.broadcast(T(0.5)));
        L.store(out + i, L.add(sides, L.sub(t.mid, L.mul(f2, t.mid))));
    };
    auto tail = [=](unsigned int i, auto) {
        T const x = positions[i];
        T const whole = std::trunc(x);
        T const centre = whole > T(1) ? whole : T(1);
        T const f = x - centre;
        T const f2 = f * f;
        auto const k = static_cast<std::size_t>(centre);
        out[i] = ((f2 - f) * table[k - 1] + (f + f2) * table[k + 1]) * T(0.5) + (T(1) - f2) * table[k];
    };
    walk<T, 16, 8>(n, allAligned(table, positions, out), body, tail);
}

constexpr unsigned int kMaxCoefficients = 64;

/**
    Sum of powers in increasing order (not Horner): each power is the previous
    one times x. Coefficients come highest power first. With no coefficients,
    or more than the working table holds, nothing is written.
*/
template <typename T>
void polynomial(T const* x, T const* coefficients, unsigned int count, T* out, unsigned int n)
{
    if (count == 0 || count > kMaxCoefficients)
        return;
    Vec<T> terms[kMaxCoefficients]; // terms[k] multiplies x^k
    for (unsigned int k = 0; k < count; ++k)
        terms[k] = Stack<T>::broadcast(coefficients[count - 1 - k]);

    walk<T, 4, 2>(n, allAligned(x, coefficients, out), [&terms, x, out, count](unsigned int i, auto L) {
        auto const v = L.load(x + i);
        auto sum = terms[0];
        auto power = v;
        for (unsigned int k = 1; k < count; ++k)
        {
            sum = L.add(sum, L.mul(power, terms[k]));
            power = L.mul(v, power);
        }
        L.store(out + i, sum);
    });
}

} // namespace

void QVLSSE41::vInterpQuad(float const* table, float const* positions, float* out, unsigned int n) const
{
    interpolateQuadratic(table, positions, out, n);
}

void QVLSSE41::vInterpQuad(double const* table, double const* positions, double* out, unsigned int n) const
{
    interpolateQuadratic(table, positions, out, n);
}

void QVLSSE41::vPoly(float const* x, float const* coefficients, unsigned int count, float* out, unsigned int n) const
{
    polynomial(x, coefficients, count, out, n);
}

void QVLSSE41::vPoly(double const* x, double const* coefficients, unsigned int count, double* out, unsigned int n) const
{
    polynomial(x, coefficients, count, out, n);
}

void QVLSSE41::vTabi(float const* x, float scale, float offset, float const* table, unsigned int tableLength, float* out, unsigned int n) const
{
    tableLookup(x, scale, offset, table, tableLength, out, n);
}

void QVLSSE41::vTabi(double const* x, double scale, double offset, double const* table, unsigned int tableLength, double* out, unsigned int n) const
{
    tableLookup(x, scale, offset, table, tableLength, out, n);
}

void QVLSSE41::vTabiExtrp(float const* x, float scale, float offset, float const* table, unsigned int tableLength, float* out, unsigned int n) const
{
    tableLookupExtrapolated(x, scale, offset, table, tableLength, out, n);
}

void QVLSSE41::vTabiExtrp(double const* x, double scale, double offset, double const* table, unsigned int tableLength, double* out, unsigned int n) const
{
    tableLookupExtrapolated(x, scale, offset, table, tableLength, out, n);
}
