/*
 * Runs small worked examples through the 256-bit kernel sets and compares the results with values
 * written out in a table. A row holds a lambda that calls the kernels and returns their output
 * widened to double, the expected values, and the sets they apply to. The test picks the rows that
 * fit the current set by whether its model fuses multiply and add. Many inputs are chosen so that
 * a changed order of operations, a changed tail or a lost fusion alters the last bits.
 */
#include "tests/vector/sets/KernelSetFixture.h"
#include "tests/vector/sets/KernelSetSweep.h"

#include "vector/QVLComplex.h"

#include <climits>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace avx_set_examples_test {

using namespace kernelsets;

namespace
{

/** Which 256-bit sets a row's expected bits belong to: QVLAVX (unfused), QVLAVXFMA (fused, the bits of QVLAVX2FMA) or both. */
enum class Sets
{
    avx,
    avxFma,
    both
};

// g squared is exactly 1 + 2^-11 + 2^-24. Floats in [1, 2) are 2^-23 apart, so the last term is a
// tie and rounds to even, giving g2. Hence g * g - g2 is 0 when the product is rounded first and
// 2^-24 (tiny) when it is fused. The fused rows below rest on this.
float const g = 1.0f + 0x1p-12f;
float const g2 = 1.0f + 0x1p-11f;
float const tiny = 0x1p-24f;
float const nan = std::numeric_limits<float>::quiet_NaN();
float const inf = std::numeric_limits<float>::infinity();

using Floats = std::vector<float>;
using Results = std::vector<double>;

/** Float and int results widen to double exactly, NaN and the sign of zero included. */
Results widened(Floats const& values)
{
    return Results(values.begin(), values.end());
}

// Expands runs of count and value: {{16, a}, {1, b}} gives sixteen a, then one b, the usual shape
// of two 8-lane steps and a tail.
Results repeated(std::initializer_list<std::pair<unsigned, double>> runs)
{
    Results out;
    for (auto const& [count, value] : runs)
        out.insert(out.end(), count, value);
    return out;
}

struct Row
{
    Sets sets;
    char const* slot;
    char const* inputs;
    std::function<Results(QVLSIMD const&)> run;
    // Empty means that the bits depend on fusion; expectedFor then supplies them.
    Results expected;
};

// The result is a * w + b * (1 - w): with a = 1, b = 3 and w = 0.9, about 1.2. Where a 17th
// element is expected to differ, it is the neighbouring float, so the row pins the tail's rounding
// too.
Results crossfade(QVLSIMD const& k, unsigned n, float weight)
{
    Floats a(n, 1.0f), b(n, 3.0f), w(n, weight), out(n);
    k.vCrossfade(a.data(), b.data(), w.data(), out.data(), n);
    return widened(out);
}

/** Element i of x holds 1 + i·2^-10, so every square rounds and the order of sums shows. */
Floats squaresInput(unsigned n)
{
    Floats x(n);
    for (unsigned i = 0; i < n; ++i)
        x[i] = 1.0f + static_cast<float>(i) * 0x1p-10f;
    return x;
}

/** Four accumulators of one 32-float block, joined ((A0 + A1) + A2) + A3, then the lane tree. */
float blockSumOfSquares(Floats const& x)
{
    // Accumulator j holds elements 8j to 8j + 7, so lane 3 adds elements 3, 11, 19 and 27 in that
    // order. Float addition is not associative: the brackets are part of the expected result and
    // must not be regrouped.
    float lanes[8];
    for (unsigned k = 0; k < 8; ++k)
    {
        float a[4];
        for (unsigned j = 0; j < 4; ++j)
            a[j] = x[j * 8 + k] * x[j * 8 + k];
        lanes[k] = ((a[0] + a[1]) + a[2]) + a[3];
    }
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

Results sumSq(QVLSIMD const& k, unsigned n)
{
    Floats const x = squaresInput(n);
    float out = 0;
    k.sumSq(x.data(), &out, n);
    return {out};
}

Results splitZvMulAdd(QVLSIMD const& k, unsigned n, float factor, float re0, float im0)
{
    // The accumulators go in as re0 and im0 and are overwritten; n real parts come back, then n
    // imaginary ones. With all factors 1 and re0 = 2^-24, adding the first product to the
    // accumulator rounds to 1, and taking off the second leaves 0. An order that cancels the ones
    // without that rounding keeps 2^-24. The rows expect the latter for a full step of 8 and the
    // former for the rest, so for all of n = 5.
    Floats ar(n, factor), ai(n, factor), br(n, factor), bi(n, factor), cr(n, re0), ci(n, im0);
    k.zvMulAdd(ar.data(), ai.data(), br.data(), bi.data(), cr.data(), ci.data(), n);
    Results out = widened(cr);
    out.insert(out.end(), ci.begin(), ci.end());
    return out;
}

Results zvMulAdd2(QVLSIMD const& k, unsigned n)
{
    Floats ar(n, g), ai(n, g), br(n, g), bi(n, g), cr(n, g), ci(n, g), o1r(n, 0.0f), o1i(n, 0.0f), o2r(n, 0.0f), o2i(n, 0.0f);
    k.zvMulAdd2(ar.data(), ai.data(), br.data(), bi.data(), cr.data(), ci.data(), o1r.data(), o1i.data(), o2r.data(), o2i.data(), n);
    Results out = widened(o1r);
    out.insert(out.end(), o1i.begin(), o1i.end());
    out.insert(out.end(), o2r.begin(), o2r.end());
    out.insert(out.end(), o2i.begin(), o2i.end());
    return out;
}

/** (g + g·i)(g − g·i) over 9 elements in the interleaved, split and split in-place forms, real then imaginary parts. */
Results conjugateProducts(QVLSIMD const& k)
{
    // Nine elements make one step of 8 and a tail of 1; three forms give 27 pairs, the count that
    // expectedFor uses.
    unsigned const n = 9;
    Results out;
    std::vector<QVLComplex<float>> a(n, {g, g}), b(n, {g, -g}), c(n);
    k.zvMul(a.data(), b.data(), c.data(), n);
    for (auto const& z : c)
        out.insert(out.end(), {z.real, z.imag});
    Floats ar(n, g), ai(n, g), br(n, g), bi(n, -g), cr(n), ci(n);
    QVLSplitComplex<float> const sa {ar.data(), ai.data()}, sb {br.data(), bi.data()}, sc {cr.data(), ci.data()};
    k.zvMul(&sa, &sb, &sc, n);
    for (unsigned i = 0; i < n; ++i)
        out.insert(out.end(), {cr[i], ci[i]});
    // This call overwrites ar and ai, so it has to follow the split form that reads them as input.
    QVLSplitComplex<float> inPlace {ar.data(), ai.data()};
    k.zvMul(&inPlace, &sb, n);
    for (unsigned i = 0; i < n; ++i)
        out.insert(out.end(), {ar[i], ai[i]});
    return out;
}

Results pairsOf(unsigned count, double real, double imag)
{
    Results out;
    for (unsigned i = 0; i < count; ++i)
        out.insert(out.end(), {real, imag});
    return out;
}

std::vector<Row> const& rows()
{
    static std::vector<Row> const table {
        {Sets::both, "vThreshSignedConst", "n = 33, every x = t, k = 1",
         [](QVLSIMD const& k) {
             // An input equal to the threshold gives +k, in the four full steps and in the 33rd
             // element alike.
             Floats x(33, 0.5f), out(33);
             k.vThreshSignedConst(x.data(), 0.5f, 1.0f, out.data(), 33);
             return widened(out);
         },
         repeated({{33, 1.0}})},
        {Sets::both, "vCrossfade", "17 elements, a = 1, b = 3, g = 0.33333334", [](QVLSIMD const& k) { return crossfade(k, 17, 0.33333334f); },
         repeated({{16, 2.33333325f}, {1, 2.33333349f}})},
        {Sets::avx, "vCrossfade", "17 elements, g = 0.9", [](QVLSIMD const& k) { return crossfade(k, 17, 0.9f); },
         repeated({{16, 1.20000029f}, {1, 1.20000017f}})},
        {Sets::avxFma, "vCrossfade", "16 elements, g = 0.9", [](QVLSIMD const& k) { return crossfade(k, 16, 0.9f); },
         repeated({{16, 1.20000017f}})},
        {Sets::avx, "sumSq", "n = 33", [](QVLSIMD const& k) { return sumSq(k, 33); },
         {[] {
             // Element 32 lies outside the 32-float block, and its square joins after the block's
             // lanes have been summed. Adding it to an accumulator earlier could round
             // differently.
             Floats const x = squaresInput(33);
             return x[32] * x[32] + blockSumOfSquares(x);
         }()}},
        {Sets::avx, "sumSq", "n = 32", [](QVLSIMD const& k) { return sumSq(k, 32); }, {blockSumOfSquares(squaresInput(32))}},
        {Sets::both, "vMax, vThreshold, vClip", "(+0, -0); x = -0, t = +0; NaN with lo -1, hi 1",
         [](QVLSIMD const& k) {
             // Pins the cases that a plain comparison leaves open. For two zeros vMax gives its
             // second operand, here -0; vThreshold keeps x = -0 at a limit of +0; and vClip turns
             // NaN into the lower limit, -1.
             float const plus = 0.0f, minus = -0.0f;
             float out[3];
             k.vMax(&plus, &minus, out, 1);
             k.vThreshold(&minus, 0.0f, out + 1, 1);
             k.vClip(&nan, -1.0f, 1.0f, out + 2, 1);
             return widened({out[0], out[1], out[2]});
         },
         {-0.0, -0.0, -1.0}},
        {Sets::both, "vSignSplit", "+inf / -0 / -3 with negate",
         [](QVLSIMD const& k) {
             // Minus zero goes to the positive side with its sign kept, and its negative part is
             // +0. With negate set, -3 is stored as 3 in neg.
             Floats x {inf, -0.0f, -3.0f}, pos(3), neg(3);
             k.vSignSplit(x.data(), pos.data(), neg.data(), 3, true);
             return widened({pos[0], neg[0], pos[1], neg[1], pos[2], neg[2]});
         },
         {inf, 0.0, -0.0, 0.0, 0.0, 3.0}},
        {Sets::both, "vFloor, vFrac", "-0.5 / -1.25, +inf",
         [](QVLSIMD const& k) {
             // vFloor rounds down, so -0.5 gives -1, but vFrac cuts toward zero: -1.25 gives
             // -0.25, not 0.75. Infinity has no fraction and gives NaN.
             Floats x {-0.5f}, f {-1.25f, inf}, out(3);
             k.vFloor(x.data(), out.data(), 1);
             k.vFrac(f.data(), out.data() + 1, 2);
             return widened(out);
         },
         {-1.0, -0.25, nan}},
        {Sets::both, "vMul int by real, vsAdd int", "3 x 0.9; 2147483647 x 2.0; 2147483647 + 1",
         [](QVLSIMD const& k) {
             // The product 2.7 is truncated to 2. Twice INT_MAX does not fit an int and gives
             // INT_MIN, the x86 conversion's out-of-range result, while the integer addition wraps
             // to the same value.
             int const a[2] = {3, INT_MAX};
             float const b[2] = {0.9f, 2.0f};
             int out[3];
             k.vMul(a, b, out, 2);
             k.vsAdd(a + 1, 1, out + 2, 1);
             return Results {double(out[0]), double(out[1]), double(out[2])};
         },
         {2.0, double(INT_MIN), double(INT_MIN)}},
        {Sets::both, "vConv", "a = {1, 2, 3, 4}, n = 3, m = 2: f = {1, 1} / f = {1, 2} from its last value, stride -1",
         [](QVLSIMD const& k) {
             // Output i sums a[i + j] * f[j], so n = 3 and m = 2 read n + m - 1 = 4 inputs. With
             // stride -1 the pointer starts at the last filter value, and f is read as 2, 1: the
             // first output is 1 * 2 + 2 * 1 = 4.
             Floats a {1, 2, 3, 4}, ones {1, 1}, f {1, 2}, out(6);
             k.vConv(a.data(), 1, ones.data(), 1, out.data(), 1, 3, 2);
             k.vConv(a.data(), 1, f.data() + 1, -1, out.data() + 3, 1, 3, 2);
             return widened(out);
         },
         {3, 5, 7, 4, 7, 10}},
        {Sets::avx, "vConv", "ones, f = {1, then 2^-24 seven times}, m = 8, n = 9",
         [](QVLSIMD const& k) {
             // Adding 2^-24 to 1 is a tie that rounds back to 1, so a sum taken term by term stays
             // 1, as in the ninth output. The first eight are larger because small terms also meet
             // each other before they meet the 1: six of them make 3 * 2^-23.
             Floats a(16, 1.0f), f(8, tiny), out(9);
             f[0] = 1.0f;
             k.vConv(a.data(), 1, f.data(), 1, out.data(), 1, 9, 8);
             return widened(out);
         },
         repeated({{8, 1.0f + 3 * 0x1p-23f}, {1, 1.0}})},
        {Sets::both, "vDownsample", "x = {1, ..., 8}, D = 2, h = {0.5, 0.5}, n = 4",
         [](QVLSIMD const& k) {
             // Output i starts at x[2i]: 0.5 * 1 + 0.5 * 2 = 1.5, then 0.5 * 3 + 0.5 * 4 = 3.5.
             Floats x {1, 2, 3, 4, 5, 6, 7, 8}, h {0.5f, 0.5f}, y(4);
             k.vDownsample(x.data(), 2, h.data(), 2, y.data(), 4);
             return widened(y);
         },
         {1.5, 3.5, 5.5, 7.5}},
        {Sets::both, "vInterpQuad", "table {0, 1, 4, 9, 16} at 2.5, 3.25, 1, 0.5, -0.5",
         [](QVLSIMD const& k) {
             // The table holds squares, which a quadratic through three entries reproduces
             // exactly, so 2.5 gives 6.25. At -0.5 the first parabola is extended below the table
             // and gives 0.25.
             Floats table {0, 1, 4, 9, 16}, at {2.5f, 3.25f, 1.0f, 0.5f, -0.5f}, out(5);
             k.vInterpQuad(table.data(), at.data(), out.data(), 5);
             return widened(out);
         },
         {6.25, 10.5625, 1.0, 0.25, 0.25}},
        {Sets::both, "vPoly", "C = {1, 2, 3} at 2 and 0; N = 1",
         [](QVLSIMD const& k) {
             // Coefficients run from the highest power down: at 2 the value is 1 * 4 + 2 * 2 + 3 =
             // 11. A single coefficient is a constant, whatever the position.
             Floats c {1, 2, 3}, at {2, 0, 7}, out(5);
             k.vPoly(at.data(), c.data(), 3, out.data(), 2);
             k.vPoly(at.data(), c.data(), 1, out.data() + 2, 3);
             return widened(out);
         },
         {11, 3, 1, 1, 1}},
        {Sets::both, "vTabi, vTabiExtrp", "table {0, 10, 20, 30}, scale 1, offset 0",
         [](QVLSIMD const& k) {
             // vTabi holds the end values outside the table, so -1 gives 0 and 5 gives 30.
             // vTabiExtrp continues the end segments instead: slope 10 gives -20 at -2 and 50 at
             // 5.
             Floats table {0, 10, 20, 30}, at {-1, 1.25f, 3, 5}, beyond {-2, 5}, out(6);
             k.vTabi(at.data(), 1.0f, 0.0f, table.data(), 4, out.data(), 4);
             k.vTabiExtrp(beyond.data(), 1.0f, 0.0f, table.data(), 4, out.data() + 4, 2);
             return widened(out);
         },
         {0, 12.5, 30, 30, -20, 50}},
        {Sets::avx, "vTabi", "table {1, 7}, scale 0.1, 33 positions of 1",
         [](QVLSIMD const& k) {
             // The exact value is near 1 + 0.1 * 6 = 1.6. The first 32 results and the last are
             // neighbouring floats, which shows that the tail rounds differently from the block.
             Floats table {1, 7}, at(33, 1.0f), out(33);
             k.vTabi(at.data(), 0.1f, 0.0f, table.data(), 2, out.data(), 33);
             return widened(out);
         },
         repeated({{32, 1.60000002f}, {1, 1.59999990f}})},
        {Sets::both, "vTriNorm", "0.25, 0.75, 0.5, 2 / 0.49999997 over 9 / 9 x 8388609",
         [](QVLSIMD const& k) {
             // A triangle of period 1 with its peak of 1 at 0.5. Just below the peak the full step
             // rounds to 1.0, while the tail gives 0.99999994. 8388609 is 2^23 + 1; floats of that
             // size have no fraction, so the result is 0.
             Floats x {0.25f, 0.75f, 0.5f, 2.0f}, half(9, 0.49999997f), odd(9, 8388609.0f), out(22);
             k.vTriNorm(x.data(), out.data(), 4);
             k.vTriNorm(half.data(), out.data() + 4, 9);
             k.vTriNorm(odd.data(), out.data() + 13, 9);
             return widened(out);
         },
         repeated({{1, 0.5}, {1, 0.5}, {1, 1.0}, {1, 0.0}, {8, 1.0}, {1, 0.99999994f}, {9, 0.0}})},
        {Sets::avx, "split zvMulAdd", "all factors 1, cRe = 2^-24, cIm = 0; n = 9",
         [](QVLSIMD const& k) { return splitZvMulAdd(k, 9, 1.0f, tiny, 0.0f); },
         repeated({{8, tiny}, {1, 0.0}, {9, 2.0}})},
        {Sets::avx, "split zvMulAdd", "all factors 1, cRe = 2^-24, cIm = 0; n = 5",
         [](QVLSIMD const& k) { return splitZvMulAdd(k, 5, 1.0f, tiny, 0.0f); }, repeated({{5, 0.0}, {5, 2.0}})},
        {Sets::avx, "interleaved zvMulAdd", "a = b = 1 + 1i, c = 2^-24 + 0i, n = 9",
         [](QVLSIMD const& k) {
             // a serves as both factors: (1 + i)(1 + i) = 2i, so the real part is 2^-24 + 1 - 1
             // and shows the same order of sums as the split form.
             std::vector<QVLComplex<float>> a(9, {1.0f, 1.0f}), c(9, {tiny, 0.0f});
             k.zvMulAdd(a.data(), a.data(), c.data(), 9);
             Results out;
             for (auto const& z : c)
                 out.insert(out.end(), {z.real, z.imag});
             return out;
         },
         [] {
             Results r = pairsOf(8, tiny, 2.0);
             r.insert(r.end(), {0.0, 2.0});
             return r;
         }()},
        {Sets::both, "vMulAdd", "a = b = g, c = -(1 + 2^-11)",
         [](QVLSIMD const& k) {
             float const c = -g2;
             float out;
             k.vMulAdd(&g, &g, &c, &out, 1);
             return Results {out};
         },
         {}},
        {Sets::both, "dotProduct", "(1 + 2^-11, g) . (-1, g)",
         [](QVLSIMD const& k) {
             // The first product, -(1 + 2^-11), is exact. Adding g * g to it leaves 2^-24 if that
             // step is fused, and 0 otherwise.
             Floats a {g2, g}, b {-1.0f, g};
             float out;
             k.dotProduct(a.data(), b.data(), &out, 2);
             return Results {out};
         },
         {}},
        {Sets::both, "zvMul, all forms", "(g + g i)(g - g i)", conjugateProducts, {}},
        {Sets::both, "vBiquadProcess", "b0 = g, others 0, s1 = -(1 + 2^-11), s2 = 0, one sample g",
         [](QVLSIMD const& k) {
             // The output is b0 * x + s1 = g * g - (1 + 2^-11), so a single sample shows whether
             // that step is fused.
             float sample = g;
             float const row[6] = {g, 0, 0, 1, 0, 0};
             float state[2] = {-g2, 0};
             k.vBiquadProcess(&sample, 1, row, state, 1);
             return Results {sample};
         },
         {}},
        {Sets::avxFma, "vPoly", "N = 2, C = {g, -(1 + 2^-11)}, x = g",
         [](QVLSIMD const& k) {
             Floats c {g, -g2};
             float out;
             k.vPoly(&g, c.data(), 2, &out, 1);
             return Results {out};
         },
         {tiny}},
        {Sets::avxFma, "vDownsample", "n = 1, m = 2, h = {-1, g}, x = {1 + 2^-11, g}",
         [](QVLSIMD const& k) {
             // As in the dot product, the exact -1 term comes first and the g * g term is fused
             // onto it.
             Floats x {g2, g}, h {-1.0f, g};
             float out;
             k.vDownsample(x.data(), 1, h.data(), 2, &out, 1);
             return Results {out};
         },
         {tiny}},
        {Sets::avxFma, "split zvMulAdd", "n = 9, every factor g, accumulators 0",
         [](QVLSIMD const& k) { return splitZvMulAdd(k, 9, g, 0.0f, 0.0f); },
         repeated({{8, tiny}, {1, -tiny}, {9, 2.0f + 0x1p-10f}})},
        {Sets::avxFma, "zvMulAdd2", "n = 9, every factor g, accumulators 0", [](QVLSIMD const& k) { return zvMulAdd2(k, 9); },
         repeated({{8, tiny}, {1, -tiny}, {9, 2.0f + 0x1p-10f}, {8, tiny}, {1, -tiny}, {9, 2.0f + 0x1p-10f}})},
    };
    return table;
}

/** Rows given as `{}` above: 2^-24 where the set fuses, 0 where it rounds the product first. */
Results expectedFor(Row const& row, bool fused)
{
    if (! row.expected.empty())
        return row.expected;
    // The match is on the slot text, so renaming that row must change this string too; otherwise
    // one value would be expected for 54. The real part 2 * g * g rounds to 2 + 2^-10 either way.
    // In the imaginary part one product is rounded and the other fused, which leaves -2^-24;
    // unfused, the two cancel to 0.
    if (std::string(row.slot) == "zvMul, all forms")
        return pairsOf(27, 2.0f + 0x1p-10f, fused ? -tiny : 0.0);
    return {fused ? double(tiny) : 0.0};
}

class AvxSetExamples : public KernelSetTest
{
};

TEST_P(AvxSetExamples, WorkedExamplesGiveTheirBits)
{
    auto const& set = GetParam();
    // The rows are the 256-bit sets' with QVLAVX2FMA's steps; QVLAVX2FMA itself shares QVLAVXFMA's bits.
    if (set.lanes.floats != 8)
        GTEST_SKIP() << set.name << " does not walk the 256-bit steps of these rows";
    bool const fused = model().fused;
    for (auto const& row : rows())
    {
        // An avx row holds unfused bits and an avxFma row fused ones, so a row for the other kind
        // is passed over.
        if ((row.sets == Sets::avx && fused) || (row.sets == Sets::avxFma && ! fused))
            continue;
        SCOPED_TRACE(std::string(row.slot) + ": " + row.inputs);
        Results const actual = row.run(kernels());
        Results const expected = expectedFor(row, fused);
        // The sizes must agree before the loop, which indexes expected by the length of actual.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_TRUE(sweep::agrees(expected[i], actual[i]))
                << "element " << i << ": expected " << sweep::describe(expected[i]) << ", got " << sweep::describe(actual[i]);
    }
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(AvxSetExamples);

} // namespace

} // namespace avx_set_examples_test
