/*
 * Runs the kernels of the set under test and those of the reference set on identical inputs and
 * requires each pair of outputs to agree within a rounding-error bound. The case builders, one per
 * family of kernels, pair a function that produces the outputs with one that gives an error budget
 * for each of them, in the same order. Both redraw their inputs from fixed seeds, so a seed or
 * length changed in one must be changed in the other. The fixture turns budgets into bounds and
 * reports the first output of a run that exceeds its own.
 */
#include "tests/vector/sets/KernelSetFixture.h"
#include "tests/vector/sets/KernelSetNoise.h"

#include "vector/QVLComplex.h"
#include "vector/QVLSSE41.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace reference_bound_test {

using namespace kernelsets;

namespace
{

/** One output element's error budget: k additions over terms of total magnitude S. */
struct Budget
{
    // Counts the additions behind the output; bound() adds one more for the rounding of a product.
    // The means also count their division here.
    unsigned k;
    // Sum of the absolute values of the terms, not of the result, so cancellation between terms
    // does not shrink the allowance.
    double magnitudes;
};

/** |set − reference| ≤ 2·γ(k + 1)·S + 2·(k + 1)·λ, γ(m) = m·u / (1 − m·u). */
template <typename T>
double bound(Budget b)
{
    // The unit roundoff, half the gap between 1 and the next larger value: 2^-53 for double and
    // 2^-24 for float.
    double const u = sizeof(T) == 8 ? 0x1p-53 : 0x1p-24;
    // The formula needs m < 1. The largest count used below, 4097, gives k = 4098 for a mean, so m
    // is about 0.00024 in float.
    double const m = (b.k + 1) * u;
    // The factor 2 allows each of the two results its own error. For float with k = 1 and S = 2
    // the first part is about 2·2^-23·2 = 2^-21. The second part, in units of the smallest normal
    // number, keeps the bound above zero where the terms are tiny or zero.
    return 2.0 * (m / (1.0 - m)) * b.magnitudes + 2.0 * (b.k + 1) * double(std::numeric_limits<T>::min());
}

/** Table positions on a grid of 1/64, so that a scale of 1 or ½ and an offset of 0 or 1 keep them exact. */
template <typename T>
std::vector<T> gridPositions(size_t n, unsigned seed, int low, int high)
{
    std::mt19937 random(seed);
    // Both ends are included: low −6 and high 42 draw whole steps from −384 to 2688. Step 97 is
    // the position 1.515625, and at scale ½ with offset 1 it becomes exactly 1.7578125.
    std::uniform_int_distribution<int> steps(low * 64, high * 64);
    std::vector<T> v(n);
    for (auto& x : v)
        x = static_cast<T>(steps(random)) / T(64);
    return v;
}

// Taking a double means that magnitudes are added up in double even when T is float.
double mag(double v)
{
    return std::fabs(v);
}

/**
    One model-class slot: run(set, n) gives its outputs for count n (the inputs
    drawn inside from fixed seeds, so both sets see the same), budgets(n) the
    budget of each output.
*/
template <typename T>
struct BoundCase
{
    // Appears in the failure message, so it should tell apart the variants of one kernel.
    std::string name;
    std::function<std::vector<T>(QVLSIMD const&, unsigned n)> run;
    // Must give one budget per output of run, in the same order; the fixture compares the two by
    // index.
    std::function<std::vector<Budget>(unsigned n)> budgets;
};

// Calls budgetOf with 0 to count − 1 in order and stores the results at once, so budgetOf may
// refer to locals of the caller.
template <typename F>
std::vector<Budget> each(size_t count, F&& budgetOf)
{
    std::vector<Budget> budgets;
    for (size_t j = 0; j < count; ++j)
        budgets.push_back(budgetOf(j));
    return budgets;
}

template <typename T>
std::vector<BoundCase<T>> elementCases()
{
    using K = QVLSIMD const&;
    // Both scalars are exact in float and double, so they bring no rounding of their own; the
    // negative one makes terms of mixed sign.
    T const s1 = T(1.75), s2 = T(-0.625);
    // Each call draws a fresh vector. A temporary passed as a(n).data() lives until the end of the
    // full expression, which is long enough for the kernel call but not for a stored pointer.
    auto a = [](unsigned n) { return noise<T>(n, 1); };
    auto b = [](unsigned n) { return noise<T>(n, 2); };
    auto c = [](unsigned n) { return noise<T>(n, 3); };
    auto d = [](unsigned n) { return noise<T>(n, 4); };
    auto output = [](unsigned n) { return std::vector<T>(n); };
    auto nearHalves = [](unsigned n) {
        auto x = noise<T>(n, 5, -4.0, 4.0);
        // Every third input is put one step inside a half, alternating between just above −2.5 and
        // just below 0.5. Ways of finding the nearest integer can disagree there: in float, the
        // value just below 0.5 plus 0.5 rounds to 1, although the nearest integer is 0.
        for (size_t i = 0; i < n; i += 3)
            x[i] = std::nextafter(T(i % 2 ? 0.5 : -2.5), T(0));
        return x;
    };
    // The lambdas copy the generators and scalars, so the returned cases stay valid after this
    // function ends. For the multiply-add kernels k = 1 stands for the single addition, and S
    // holds the magnitudes of its two operands.
    return {
        {"vMulAdd", [=](K k, unsigned n) { auto y = output(n); k.vMulAdd(a(n).data(), b(n).data(), c(n).data(), y.data(), n); return y; },
         [=](unsigned n) { auto const A = a(n), B = b(n), C = c(n); return each(n, [&](size_t i) { return Budget {1, mag(A[i] * B[i]) + mag(C[i])}; }); }},
        {"vMulSub", [=](K k, unsigned n) { auto y = output(n); k.vMulSub(a(n).data(), b(n).data(), c(n).data(), y.data(), n); return y; },
         [=](unsigned n) { auto const A = a(n), B = b(n), C = c(n); return each(n, [&](size_t i) { return Budget {1, mag(A[i] * B[i]) + mag(C[i])}; }); }},
        {"vsMulAdd", [=](K k, unsigned n) { auto y = output(n); k.vsMulAdd(a(n).data(), s1, b(n).data(), y.data(), n); return y; },
         [=](unsigned n) { auto const A = a(n), B = b(n); return each(n, [&](size_t i) { return Budget {1, mag(A[i] * s1) + mag(B[i])}; }); }},
        {"vsMulsAdd", [=](K k, unsigned n) { auto y = output(n); k.vsMulsAdd(a(n).data(), s1, s2, y.data(), n); return y; },
         [=](unsigned n) { auto const A = a(n); return each(n, [&](size_t i) { return Budget {1, mag(A[i] * s1) + mag(s2)}; }); }},
        {"vMulMulAdd",
         [=](K k, unsigned n) { auto y = output(n); k.vMulMulAdd(a(n).data(), b(n).data(), c(n).data(), d(n).data(), y.data(), n); return y; },
         [=](unsigned n) {
             auto const A = a(n), B = b(n), C = c(n), D = d(n);
             // Two products but still one addition, so k stays 1.
             return each(n, [&](size_t i) { return Budget {1, mag(A[i] * B[i]) + mag(C[i] * D[i])}; });
         }},
        {"vMulMulSub",
         [=](K k, unsigned n) { auto y = output(n); k.vMulMulSub(a(n).data(), b(n).data(), c(n).data(), d(n).data(), y.data(), n); return y; },
         [=](unsigned n) {
             auto const A = a(n), B = b(n), C = c(n), D = d(n);
             // Subtracting changes no magnitude, so the budget is the same as for the sum.
             return each(n, [&](size_t i) { return Budget {1, mag(A[i] * B[i]) + mag(C[i] * D[i])}; });
         }},
        {"vsMulsMulAdd", [=](K k, unsigned n) { auto y = output(n); k.vsMulsMulAdd(a(n).data(), s1, b(n).data(), s2, y.data(), n); return y; },
         [=](unsigned n) { auto const A = a(n), B = b(n); return each(n, [&](size_t i) { return Budget {1, mag(A[i] * s1) + mag(B[i] * s2)}; }); }},
        {"vCrossfade", [=](K k, unsigned n) { auto y = output(n); k.vCrossfade(a(n).data(), b(n).data(), c(n).data(), y.data(), n); return y; },
         [=](unsigned n) {
             auto const A = a(n), B = b(n), C = c(n);
             // Three terms, a·w, b and b·w, are joined by two additions. With a = 5, b = −3 and w
             // = 0.5 they give S = 2.5 + 3 + 1.5 = 7.
             return each(n, [&](size_t i) { return Budget {2, mag(A[i] * C[i]) + mag(B[i]) + mag(B[i] * C[i])}; });
         }},
        // Near ±0.5 the two roundings of the nearest integer part; 2·|x − R(x)| stays within the bound.
        {"vTriNorm",
         [=](K k, unsigned n) {
             auto y = output(n);
             k.vTriNorm(nearHalves(n).data(), y.data(), n);
             return y;
         },
         [=](unsigned n) {
             auto const x = nearHalves(n);
             // For the float just below 0.5 the nearest integer may come out as 0 or 1, and the
             // two values of 2·|x − R| then lie 2^-23 apart. S is about 2·(0.5 + 1) = 3 there,
             // which allows about 6·2^-23.
             return each(n, [&](size_t i) { return Budget {1, 2.0 * (mag(x[i]) + std::ceil(mag(x[i])))}; });
         }},
    };
}

template <typename T>
std::vector<BoundCase<T>> polynomialCases()
{
    std::vector<BoundCase<T>> cases;
    // One coefficient is the edge case of a constant polynomial, for which k is 0.
    for (unsigned count : {1u, 2u, 5u, 17u, 64u})
    {
        // The seed depends on the count, so each polynomial length gets coefficients of its own.
        auto const coefficients = noise<T>(count, 40 + count);
        auto x = [](unsigned n) { return noise<T>(n, 6, -1.5, 1.5); };
        cases.push_back({"vPoly with " + std::to_string(count) + " coefficients",
                         [=](QVLSIMD const& k, unsigned n) {
                             std::vector<T> y(n);
                             k.vPoly(x(n).data(), coefficients.data(), count, y.data(), n);
                             return y;
                         },
                         [=](unsigned n) {
                             auto const xs = x(n);
                             return each(n, [&](size_t i) {
                                 double s = 0, power = 1;
                                 // Walks from the last coefficient, the constant term, to the
                                 // first, which has the highest power: {2, 3, 5} at x = 2 adds
                                 // 5·1, 3·2 and 2·4. The test comes before the decrement, so the
                                 // unsigned index ends cleanly after 0.
                                 for (unsigned p = count; p-- > 0;)
                                 {
                                     s += mag(coefficients[p] * power);
                                     power *= double(xs[i]);
                                 }
                                 // Joining count terms takes count − 1 additions.
                                 return Budget {count - 1, s};
                             });
                         }});
    }
    return cases;
}

template <typename T>
std::vector<BoundCase<T>> tableCases()
{
    // 37 entries make 36 the last valid position, which is the value of hi.
    auto const table = noise<T>(37, 7, -4.0, 4.0);
    unsigned const length = unsigned(table.size());
    double const hi = length - 1;
    // Clamps the position before indexing, so budgets can be asked for positions beyond either
    // end. The table is captured by copy because the cases outlive this function.
    auto entry = [table, hi](double p) { return double(table[size_t(std::clamp(p, 0.0, hi))]); };
    // The entries on both sides of a position, the fraction between them and how far outside the table it lies.
    auto interpolation = [=](double p, unsigned k) {
        // Position 4.25 gives q = 4 and f = 0.25; position 40 is clamped to 36 with f = 0, and the
        // min below keeps its right neighbour at entry 36 as well.
        double const c = std::clamp(p, 0.0, hi), q = std::trunc(c), f = c - q;
        double const a = entry(q), b = entry(std::min(q + 1, hi));
        // Distance beyond the nearer end, or 0 inside the table: −2 gives 2 and 40 gives 4.
        double const outside = std::max({0.0, -p, p - hi});
        // Magnitudes of the two entries at each end. An extrapolated value grows with the distance
        // times the slope there, so the budget must grow with it.
        double const slope = mag(table[1]) + mag(table[0]) + mag(table[length - 1]) + mag(table[length - 2]);
        return Budget {k, mag(a) + mag(b) + 2 * f * (mag(a) + mag(b)) + outside * slope + slope};
    };

    std::vector<BoundCase<T>> cases;
    struct Scaling
    {
        T scale, offset;
    };
    // Inputs from −6 to 42 reach positions −6 to 42 with the first scaling, beyond both ends of
    // the table, and −2 to 22 with the second, beyond the lower end only.
    for (auto s : {Scaling {T(1), T(0)}, Scaling {T(0.5), T(1)}})
    {
        auto x = [](unsigned n) { return gridPositions<T>(n, 8, -6, 42); };
        std::string const scaled = " at scale " + std::to_string(double(s.scale));
        cases.push_back({"vTabi" + scaled,
                         [=](QVLSIMD const& k, unsigned n) {
                             std::vector<T> y(n);
                             k.vTabi(x(n).data(), s.scale, s.offset, table.data(), length, y.data(), n);
                             return y;
                         },
                         [=](unsigned n) {
                             auto const xs = x(n);
                             // The grid keeps this position exact, so the budget is worked out for
                             // the very position asked of the kernel, with no rounding that could
                             // move it to another pair of entries.
                             return each(n, [&](size_t i) { return interpolation(double(xs[i]) * s.scale + s.offset, 2); });
                         }});
        cases.push_back({"vTabiExtrp" + scaled,
                         [=](QVLSIMD const& k, unsigned n) {
                             std::vector<T> y(n);
                             k.vTabiExtrp(x(n).data(), s.scale, s.offset, table.data(), length, y.data(), n);
                             return y;
                         },
                         [=](unsigned n) {
                             auto const xs = x(n);
                             // Counts one addition more than plain interpolation.
                             return each(n, [&](size_t i) { return interpolation(double(xs[i]) * s.scale + s.offset, 3); });
                         }});
    }
    // vInterpQuad is given no table length, so the positions themselves must stay in range. The
    // highest, 35, has entry 36 as its right neighbour, the last one in the table; raising the
    // limit needs a longer table.
    auto positions = [](unsigned n) { return gridPositions<T>(n, 9, -1, 35); };
    cases.push_back({"vInterpQuad",
                     [=](QVLSIMD const& k, unsigned n) {
                         std::vector<T> y(n);
                         k.vInterpQuad(table.data(), positions(n).data(), y.data(), n);
                         return y;
                     },
                     [=](unsigned n) {
                         auto const xs = positions(n);
                         return each(n, [&](size_t i) {
                             // The centre is never below 1, so that entry centre − 1 exists.
                             // Position 0.5 therefore has centre 1 and f = −0.5, and position −1
                             // has f = −2.
                             double const x = xs[i], centre = std::max(std::trunc(x), 1.0), f = x - centre;
                             // A parabola through three neighbouring entries weighs the outer ones
                             // by (f² ± f) / 2 and the centre by 1 − f². Here each weight is
                             // replaced by one at least as large: for f = 0.5, 0.75 for both
                             // neighbours and 1.25 for the centre.
                             double const s = (mag(f) + f * f) * (mag(entry(centre - 1)) + mag(entry(centre + 1))) + (1 + f * f) * mag(entry(centre));
                             return Budget {5, 2 * s + mag(f) + f * f};
                         });
                     }});
    return cases;
}

template <typename T>
std::vector<BoundCase<T>> complexCases()
{
    using K = QVLSIMD const&;
    // Gives a generator for one real or imaginary part; parts 0 to 7 use seeds 20 to 27, so all of
    // them differ.
    auto part = [](unsigned seed) { return [seed](unsigned n) { return noise<T>(n, 20 + seed); }; };
    auto ar = part(0), ai = part(1), br = part(2), bi = part(3), cr = part(4), ci = part(5), dr = part(6), di = part(7);
    // Outputs 0 … n−1 are the real parts of x·y (+ c), n … 2n−1 the imaginary parts.
    auto productBudgets = [](std::vector<T> const& xr, std::vector<T> const& xi, std::vector<T> const& yr, std::vector<T> const& yi,
                             std::vector<T> const& zr, std::vector<T> const& zi, bool accumulates) {
        size_t const n = xr.size();
        return each(2 * n, [&](size_t j) {
            // With n = 3, output 4 is the imaginary part of element 1.
            size_t const i = j % n;
            double const products = j < n ? mag(xr[i] * yr[i]) + mag(xi[i] * yi[i]) : mag(xr[i] * yi[i]) + mag(xi[i] * yr[i]);
            // Adding onto z brings one more addition and one more term; without accumulation the z
            // vectors are passed but not read.
            return Budget {accumulates ? 2u : 1u, products + (accumulates ? mag(j < n ? zr[i] : zi[i]) : 0.0)};
        });
    };
    auto productBudget = [=](bool accumulates) {
        // The vectors drawn here live until productBudgets has returned, and it returns finished
        // budgets, so no reference to them is kept.
        return [=](unsigned n) { return productBudgets(ar(n), ai(n), br(n), bi(n), cr(n), ci(n), accumulates); };
    };
    auto interleave = [](std::vector<T> const& re, std::vector<T> const& im) {
        std::vector<QVLComplex<T>> z(re.size());
        for (size_t i = 0; i < re.size(); ++i)
            z[i] = {re[i], im[i]};
        return z;
    };
    // Puts all real parts before all imaginary parts, the order in which productBudgets lists its
    // outputs.
    auto split = [](std::vector<QVLComplex<T>> const& z) {
        std::vector<T> out(2 * z.size());
        for (size_t i = 0; i < z.size(); ++i)
        {
            out[i] = z[i].real;
            out[z.size() + i] = z[i].imag;
        }
        return out;
    };
    // The first vector is taken by value, so the second can be appended without changing the
    // caller's.
    auto joined = [](std::vector<T> re, std::vector<T> const& im) {
        re.insert(re.end(), im.begin(), im.end());
        return re;
    };
    return {
        {"zvMul of complexes",
         [=](K k, unsigned n) {
             std::vector<QVLComplex<T>> y(n);
             k.zvMul(interleave(ar(n), ai(n)).data(), interleave(br(n), bi(n)).data(), y.data(), n);
             return split(y);
         },
         productBudget(false)},
        {"zvMul split",
         [=](K k, unsigned n) {
             auto xr = ar(n), xi = ai(n), yr = br(n), yi = bi(n);
             std::vector<T> zr(n), zi(n);
             // The split structures hold only pointers; the vectors above own the storage and must
             // outlive the call.
             QVLSplitComplex<T> const x {xr.data(), xi.data()}, y {yr.data(), yi.data()}, z {zr.data(), zi.data()};
             k.zvMul(&x, &y, &z, n);
             return joined(zr, zi);
         },
         productBudget(false)},
        {"zvMul split in place",
         [=](K k, unsigned n) {
             auto xr = ar(n), xi = ai(n), yr = br(n), yi = bi(n);
             // x is both input and output here, so the result is read back from xr and xi.
             QVLSplitComplex<T> x {xr.data(), xi.data()};
             QVLSplitComplex<T> const y {yr.data(), yi.data()};
             k.zvMul(&x, &y, n);
             return joined(xr, xi);
         },
         productBudget(false)},
        {"zvMulAdd of complexes",
         [=](K k, unsigned n) {
             // Holds the values to add to on entry and the sums afterwards, so it must be a named
             // vector and not a temporary.
             auto c = interleave(cr(n), ci(n));
             k.zvMulAdd(interleave(ar(n), ai(n)).data(), interleave(br(n), bi(n)).data(), c.data(), n);
             return split(c);
         },
         productBudget(true)},
        {"zvMulAdd split",
         [=](K k, unsigned n) {
             auto zr = cr(n), zi = ci(n);
             k.zvMulAdd(ar(n).data(), ai(n).data(), br(n).data(), bi(n).data(), zr.data(), zi.data(), n);
             return joined(zr, zi);
         },
         productBudget(true)},
        {"zvMulAdd2",
         [=](K k, unsigned n) {
             auto zr = cr(n), zi = ci(n), wr = dr(n), wi = di(n);
             // Two products share the factor (br, bi): (ar, ai) is added onto z and (ci, dr) onto
             // w. ci and dr are drawn afresh as inputs, so they do not overlap the accumulators zi
             // and wr that start with the same values.
             k.zvMulAdd2(ar(n).data(), ai(n).data(), ci(n).data(), dr(n).data(), br(n).data(), bi(n).data(), zr.data(), zi.data(),
                         wr.data(), wi.data(), n);
             return joined(joined(zr, zi), joined(wr, wi));
         },
         [=](unsigned n) {
             auto first = productBudgets(ar(n), ai(n), br(n), bi(n), cr(n), ci(n), true);
             // Mirrors the second product of the call: factors (ci, dr) and (br, bi), start values
             // (dr, di). Its 2·n budgets follow those of the first.
             auto const second = productBudgets(ci(n), dr(n), br(n), bi(n), dr(n), di(n), true);
             first.insert(first.end(), second.begin(), second.end());
             return first;
         }},
    };
}

template <typename T>
std::vector<BoundCase<T>> filterCases(unsigned width)
{
    std::vector<BoundCase<T>> cases;
    // Filter lengths on both sides of the vector width and beyond twice that: width 4 gives 1, 3,
    // 4, 5 and 11. The width must be at least 2, or width − 1 would ask for a filter without taps.
    for (unsigned taps : {1u, width - 1, width, width + 1, 2 * width + 3})
    {
        auto const filter = noise<T>(taps, 30 + taps);
        // Long enough for steps of up to 3: the last element read is (n − 1)·3 + taps − 1. For n =
        // 9 and 4 taps that is index 27 of 31 elements. A larger factor below needs a larger
        // multiple here.
        auto signal = [taps](unsigned n, unsigned seed) { return noise<T>(3 * size_t(n) + taps, seed); };
        // One channel, or with `channels` 2 a second one from the next seed.
        auto budget = [=](unsigned step, unsigned seed, unsigned channels = 1) {
            return [=](unsigned n) {
                std::vector<Budget> budgets;
                for (unsigned channel = 0; channel < channels; ++channel)
                {
                    // The seed rises by one per channel, which must match the seeds that the
                    // two-channel run passes for its signals.
                    auto const x = signal(n, seed + channel);
                    for (size_t i = 0; i < n; ++i)
                    {
                        double s = 0;
                        for (unsigned p = 0; p < taps; ++p)
                            s += mag(double(x[i * step + p]) * double(filter[p]));
                        // k = taps counts the additions of a sum that starts from zero.
                        budgets.push_back({taps, s});
                    }
                }
                return budgets;
            };
        };
        std::string const named = " of " + std::to_string(taps) + " taps";
        cases.push_back({"vConv" + named,
                         [=](QVLSIMD const& k, unsigned n) {
                             std::vector<T> y(n);
                             k.vConv(signal(n, 11).data(), 1, filter.data(), 1, y.data(), 1, n, taps);
                             return y;
                         },
                         budget(1, 11)});
        cases.push_back({"vConv reversed" + named,
                         [=](QVLSIMD const& k, unsigned n) {
                             std::vector<T> reversed(filter.rbegin(), filter.rend()), y(n);
                             // The pointer goes to the last element of the reversed copy, which is
                             // filter[0], and the stride −1 walks back from there. The taps are
                             // thus used in their original order, and the forward budget applies
                             // unchanged.
                             k.vConv(signal(n, 11).data(), 1, reversed.data() + taps - 1, -1, y.data(), 1, n, taps);
                             return y;
                         },
                         budget(1, 11)});
        for (unsigned factor : {1u, 2u, 3u})
        {
            std::string const decimated = named + " by " + std::to_string(factor);
            cases.push_back({"vDownsample" + decimated,
                             [=](QVLSIMD const& k, unsigned n) {
                                 std::vector<T> y(n);
                                 k.vDownsample(signal(n, 12).data(), int(factor), filter.data(), taps, y.data(), n);
                                 return y;
                             },
                             budget(factor, 12)});
            cases.push_back({"vDownsample2" + decimated,
                             [=](QVLSIMD const& k, unsigned n) {
                                 std::vector<T> y(n), z(n);
                                 k.vDownsample2(signal(n, 12).data(), signal(n, 13).data(), int(factor), filter.data(), taps, y.data(),
                                                z.data(), n);
                                 // The second channel follows the first, as in the budget's loop
                                 // over channels.
                                 y.insert(y.end(), z.begin(), z.end());
                                 return y;
                             },
                             budget(factor, 12, 2)});
        }
    }
    return cases;
}

template <typename T>
std::vector<BoundCase<T>> reductionCases()
{
    using K = QVLSIMD const&;
    auto a = [](unsigned n) { return noise<T>(n, 50); };
    auto b = [](unsigned n) { return noise<T>(n, 51); };
    auto c = [](unsigned n) { return noise<T>(n, 52); };
    // Adds the terms in double, so that the magnitudes of a float reduction are hardly affected by
    // rounding.
    auto sum = [](unsigned n, auto&& term) {
        double s = 0;
        for (unsigned i = 0; i < n; ++i)
            s += term(i);
        return s;
    };
    return {
        // The mean divides the sum of magnitudes by n and rounds once more.
        {"mean", [=](K k, unsigned n) { std::vector<T> y(1); k.mean(a(n).data(), y.data(), n); return y; },
         [=](unsigned n) {
             auto const x = a(n);
             // Needs n of at least 1 because of the division; the counts used below begin at 1.
             return each(1, [&](size_t) { return Budget {n + 1, sum(n, [&](unsigned i) { return mag(x[i]); }) / n}; });
         }},
        {"meanSq", [=](K k, unsigned n) { std::vector<T> y(1); k.meanSq(a(n).data(), y.data(), n); return y; },
         [=](unsigned n) {
             auto const x = a(n);
             return each(1, [&](size_t) { return Budget {n + 1, sum(n, [&](unsigned i) { return double(x[i]) * x[i]; }) / n}; });
         }},
        {"sumSq", [=](K k, unsigned n) { std::vector<T> y(1); k.sumSq(a(n).data(), y.data(), n); return y; },
         [=](unsigned n) {
             auto const x = a(n);
             // The terms are squares, so S is the sum itself. The factor is widened first and the
             // product is formed in double.
             return each(1, [&](size_t) { return Budget {n, sum(n, [&](unsigned i) { return double(x[i]) * x[i]; })}; });
         }},
        {"dotProduct", [=](K k, unsigned n) { std::vector<T> y(1); k.dotProduct(a(n).data(), b(n).data(), y.data(), n); return y; },
         [=](unsigned n) {
             auto const x = a(n), y = b(n);
             return each(1, [&](size_t) { return Budget {n, sum(n, [&](unsigned i) { return mag(double(x[i]) * y[i]); })}; });
         }},
        {"dotProduct2",
         [=](K k, unsigned n) {
             std::vector<T> y(2);
             k.dotProduct2(a(n).data(), b(n).data(), c(n).data(), &y[0], &y[1], n);
             return y;
         },
         [=](unsigned n) {
             auto const x = a(n), y = b(n), z = c(n);
             // Output 0 pairs the first input with the third, output 1 the second with the third.
             return each(2, [&](size_t j) { return Budget {n, sum(n, [&](unsigned i) { return mag(double(j == 0 ? x[i] : y[i]) * z[i]); })}; });
         }},
    };
}

// Adds the comparison with the reference to the shared fixture, written once for both element
// types.
class ReferenceBound : public KernelSetTest
{
protected:
    template <typename T>
    void expectWithinTheBound(std::vector<BoundCase<T>> const& cases, std::vector<unsigned> const& counts)
    {
        QVLSSE41 const reference;
        for (auto const& c : cases)
            for (unsigned n : counts)
            {
                // Both calls use the same count and redraw the same inputs, so a difference
                // between the results comes from the kernels alone.
                auto const mine = c.run(kernels(), n), theirs = c.run(reference, n);
                auto const budgets = c.budgets(n);
                // Guards the indexing below. A failure leaves this function and skips its
                // remaining cases, but the caller goes on with the next family.
                ASSERT_EQ(budgets.size(), mine.size()) << c.name;
                for (size_t j = 0; j < mine.size(); ++j)
                {
                    Budget const budget = budgets[j];
                    double const difference = std::fabs(double(mine[j]) - double(theirs[j]));
                    // Written as a negated ≤ so that a NaN difference fails too: a NaN in either
                    // result, or equal infinities in both, would slip through a plain > test.
                    if (! (difference <= bound<T>(budget)))
                    {
                        ADD_FAILURE() << c.name << ", count " << n << ", output " << j << ": " << double(mine[j]) << " against the reference's "
                                      << double(theirs[j]) << ", " << difference << " apart; the bound is " << bound<T>(budget);
                        // One report per case and count is enough; the next count is still tested.
                        break;
                    }
                }
            }
    }

    template <typename T>
    void everyModelClassSlot()
    {
        std::vector<unsigned> const counts {1, 7, 9, 16, 33, 70, 1000, 4097};
        expectWithinTheBound(elementCases<T>(), counts);
        expectWithinTheBound(polynomialCases<T>(), counts);
        expectWithinTheBound(tableCases<T>(), counts);
        expectWithinTheBound(complexCases<T>(), counts);
        expectWithinTheBound(reductionCases<T>(), counts);
        // The filter lengths are placed around the larger of the set's two filter widths. The list
        // of counts is shorter because the work grows with count times taps.
        expectWithinTheBound(filterCases<T>(std::max(model().convWidth.of<T>(), model().downsampleWidth.of<T>())), {1, 9, 33, 70, 1000});
    }
};

TEST_P(ReferenceBound, EveryModelClassSlotStaysWithinTheBoundInFloat)
{
    everyModelClassSlot<float>();
}

TEST_P(ReferenceBound, EveryModelClassSlotStaysWithinTheBoundInDouble)
{
    everyModelClassSlot<double>();
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(ReferenceBound);

} // namespace

} // namespace reference_bound_test
