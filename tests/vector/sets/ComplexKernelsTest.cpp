/*
 * Checks complex addition, multiplication, multiply-add and de-interleaving kernels bit for bit
 * against scalar models. operations() lists each kernel form with its array widths, permitted
 * aliasings, call and per-element model; sweep() allocates the arrays, runs the call, recomputes
 * the elements from a snapshot taken beforehand and compares. The reference set is held to the
 * literal formulas in this namespace, other sets to the models in kernelsets::model. Multiply-adds
 * take an extra flag, since elements in whole vector steps are grouped differently from the tail.
 * Further tests use small worked numbers.
 */
#include "tests/vector/sets/FoldedKernelTest.h"
#include "tests/vector/KernelTestSupport.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace complex_kernels_test {

// Complex kernels against literal scalar models. Every operation is described
// by its arrays (inputs, then outputs; interleaved arrays hold two values per
// element), a call and a per-element model, and runs through one sweep over
// counts, alignments and the in-place uses it allows.

using namespace kerneltest;

using kernelsets::currentArithmetic;
using kernelsets::currentIsReference;
using kernelsets::currentKernels;
using kernelsets::currentModel;
using kernelsets::ModelParameters;

namespace
{

/** Whether element i of n lies in the whole steps, where the multiply-accumulates group differently from the tail. */
template <typename T>
bool inBody(kernelsets::Steps ModelParameters::*step, unsigned int i, unsigned int n)
{
    if (step == nullptr)
        return false;
    unsigned const s = (currentModel().*step).template of<T>();
    // Integer division rounds n down to whole steps: with n = 5 and s = 4, elements 0 to 3 are
    // body and element 4 is tail.
    return i < n / s * s;
}

template <typename T>
QVLComplex<T>* complexes(T* p)
{
    // Relies on QVLComplex<T> being laid out as the real part followed directly by the imaginary
    // part, the same as two neighbouring values of an interleaved array.
    return reinterpret_cast<QVLComplex<T>*>(p);
}

// ---- Literal models -------------------------------------------------------

template <typename T>
struct Product
{
    T re, im;
};

template <typename T>
Product<T> multiply(T ar, T ai, T br, T bi)
{
    return {ar * br - ai * bi, ar * bi + ai * br};
}

/** c + a·b as the split forms group it: body aRe·bRe + (cRe − aIm·bIm), tail (aRe·bRe + cRe) − aIm·bIm. */
template <typename T>
Product<T> multiplyAddSplit(T ar, T ai, T br, T bi, T cr, T ci, bool body)
{
    if (body)
        return {ar * br + (cr - ai * bi), ar * bi + (ai * br + ci)};
    return {(ar * br + cr) - ai * bi, (ar * bi + ai * br) + ci};
}

/** c + a·b as the interleaved form groups it: body c + (a·b), tail as the split tail. */
template <typename T>
Product<T> multiplyAddInterleaved(T ar, T ai, T br, T bi, T cr, T ci, bool body)
{
    if (body)
        return {cr + (ar * br - ai * bi), ci + (ar * bi + ai * br)};
    return {(ar * br + cr) - ai * bi, (ar * bi + ai * br) + ci};
}

// ---- The running set: the reference's literal models, the per-set model elsewhere

template <typename T>
Product<T> setMultiply(T ar, T ai, T br, T bi)
{
    // The reference set must match the plain formula, with each product rounded. Other sets may
    // combine steps, so their expected value comes from the arithmetic that belongs to the set.
    if (currentIsReference())
        return multiply(ar, ai, br, bi);
    Product<T> p;
    kernelsets::model::complexProduct(currentArithmetic<T>(), ar, ai, br, bi, p.re, p.im);
    return p;
}

template <typename T>
Product<T> setMultiplyAddSplit(T ar, T ai, T br, T bi, T cr, T ci, bool body)
{
    if (currentIsReference())
        return multiplyAddSplit(ar, ai, br, bi, cr, ci, body);
    // accumulateSplit() updates cr and ci in place; they are this function's own copies, so the
    // caller's accumulators do not change.
    kernelsets::model::accumulateSplit(currentArithmetic<T>(), body, ar, ai, br, bi, cr, ci);
    return {cr, ci};
}

template <typename T>
Product<T> setMultiplyAddInterleaved(T ar, T ai, T br, T bi, T cr, T ci, bool body)
{
    if (currentIsReference())
        return multiplyAddInterleaved(ar, ai, br, bi, cr, ci, body);
    // The interleaved and split forms share one tail formula, so only the body is worked out here:
    // the complete product first, then the accumulator.
    if (! body)
        return setMultiplyAddSplit(ar, ai, br, bi, cr, ci, false);
    auto const p = setMultiply(ar, ai, br, bi);
    return {p.re + cr, p.im + ci};
}

// ---- Operation table ------------------------------------------------------

template <typename T>
struct Operation
{
    char const* name;
    std::vector<unsigned int> inputWidths;  // values per element of each read-only array
    std::vector<unsigned int> outputWidths; // of each written array (accumulators are read too)
    std::vector<std::vector<std::pair<unsigned int, unsigned int>>> aliasings; // each: (output j, input q) pairs
    // Receives one pointer per array, inputs first and then outputs, followed by the number of
    // complex elements.
    std::function<void(QVLSIMD const&, std::vector<T*> const&, unsigned int)> call;
    // On entry out holds what the output arrays held before the call, which is how accumulators
    // reach the model; on return it holds the expected values.
    std::function<void(std::vector<T> const& in, std::vector<T>& out, bool body)> model;
    /** The set's step in complex elements where whole steps group differently from the tail. */
    kernelsets::Steps ModelParameters::*step = nullptr;
};

// To add a kernel, append an entry whose pointer indices in call follow inputWidths and then
// outputWidths. A model sees the same order flattened to values, so for input widths {2, 2} in[2]
// and in[3] are the second operand.
template <typename T>
std::vector<Operation<T>> operations()
{
    using P = std::vector<T*>;
    using V = std::vector<T>;
    auto const apart = std::vector<std::pair<unsigned int, unsigned int>> {};
    auto store = [](V& out, Product<T> p, size_t at = 0) { out[at] = p.re; out[at + 1] = p.im; };
    return {
        {"vComplexToReal interleaved", {2}, {1, 1}, {apart, {{0, 0}}},
         [](QVLSIMD const& k, P const& p, unsigned int n) { k.vComplexToReal(static_cast<T const*>(p[0]), p[1], p[2], n); },
         [](V const& in, V& out, bool) { out = {in[0], in[1]}; }},
        {"vComplexToReal QVLComplex", {2}, {1, 1}, {apart},
         [](QVLSIMD const& k, P const& p, unsigned int n) { k.vComplexToReal(complexes(p[0]), p[1], p[2], n); },
         [](V const& in, V& out, bool) { out = {in[0], in[1]}; }},
        {"zvAdd", {1, 1, 1, 1}, {1, 1}, {apart, {{0, 0}, {1, 1}}, {{0, 2}, {1, 3}}},
         [](QVLSIMD const& k, P const& p, unsigned int n) { k.zvAdd(p[0], p[1], p[2], p[3], p[4], p[5], n); },
         [](V const& in, V& out, bool) { out = {in[0] + in[2], in[1] + in[3]}; }},
        {"zvMul QVLComplex", {2, 2}, {2}, {apart, {{0, 0}}, {{0, 1}}},
         [](QVLSIMD const& k, P const& p, unsigned int n) { k.zvMul(complexes(p[0]), complexes(p[1]), complexes(p[2]), n); },
         [=](V const& in, V& out, bool) { store(out, setMultiply(in[0], in[1], in[2], in[3])); }},
        {"zvMul split", {1, 1, 1, 1}, {1, 1}, {apart, {{0, 0}, {1, 1}}, {{0, 2}, {1, 3}}},
         [](QVLSIMD const& k, P const& p, unsigned int n) {
             QVLSplitComplex<T> const a {p[0], p[1]}, b {p[2], p[3]}, c {p[4], p[5]};
             k.zvMul(&a, &b, &c, n);
         },
         [=](V const& in, V& out, bool) { store(out, setMultiply(in[0], in[1], in[2], in[3])); }},
        {"zvMul split in place", {1, 1, 1, 1}, {1, 1}, {{{0, 0}, {1, 1}}},
         [](QVLSIMD const& k, P const& p, unsigned int n) {
             // The first operand is also the result, so it is built from the output pointers. The
             // only aliasing listed maps outputs 0 and 1 onto inputs 0 and 1, which makes p[4]
             // equal p[0] and p[5] equal p[1]; with separate arrays the kernel would read the
             // output's filler instead of the first operand.
             QVLSplitComplex<T> a {p[4], p[5]};
             QVLSplitComplex<T> const b {p[2], p[3]};
             k.zvMul(&a, &b, n);
         },
         [=](V const& in, V& out, bool) { store(out, setMultiply(in[0], in[1], in[2], in[3])); }},
        {"zvMulAdd QVLComplex", {2, 2}, {2}, {apart},
         [](QVLSIMD const& k, P const& p, unsigned int n) { k.zvMulAdd(complexes(p[0]), complexes(p[1]), complexes(p[2]), n); },
         [=](V const& in, V& out, bool body) { store(out, setMultiplyAddInterleaved(in[0], in[1], in[2], in[3], out[0], out[1], body)); },
         &ModelParameters::zvMulAddStep},
        {"zvMulAdd split", {1, 1, 1, 1}, {1, 1}, {apart},
         [](QVLSIMD const& k, P const& p, unsigned int n) { k.zvMulAdd(p[0], p[1], p[2], p[3], p[4], p[5], n); },
         [=](V const& in, V& out, bool body) { store(out, setMultiplyAddSplit(in[0], in[1], in[2], in[3], out[0], out[1], body)); },
         &ModelParameters::zvMulAddSplitStep},
        {"zvMulAdd2", {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1}, {apart},
         [](QVLSIMD const& k, P const& p, unsigned int n) { k.zvMulAdd2(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], n); },
         [=](V const& in, V& out, bool body) {
             // Both products use in[4] and in[5] as second factor. out holds two complex
             // accumulators back to back, hence the offsets 0 and 2.
             store(out, setMultiplyAddSplit(in[0], in[1], in[4], in[5], out[0], out[1], body), 0);
             store(out, setMultiplyAddSplit(in[2], in[3], in[4], in[5], out[2], out[3], body), 2);
         },
         &ModelParameters::zvMulAdd2Step},
    };
}

// ---- Sweep ----------------------------------------------------------------

/** Which arrays sit one element off the 16-byte boundary (index over inputs then outputs). */
enum class Placement
{
    allAligned,
    allOff,
    firstOff,
    lastOff
};

bool isOff(Placement p, size_t index, size_t lastIndex)
{
    return p == Placement::allOff || (p == Placement::firstOff && index == 0) || (p == Placement::lastOff && index == lastIndex);
}

template <typename T>
void sweep(QVLSIMD const& kernels, Operation<T> const& op, unsigned int n, Placement placement,
           std::vector<std::pair<unsigned int, unsigned int>> const& aliasing)
{
    std::vector<unsigned int> widths = op.inputWidths;
    widths.insert(widths.end(), op.outputWidths.begin(), op.outputWidths.end());
    size_t const inputs = op.inputWidths.size();

    // A deque does not move its elements when it grows at the end, so the data pointers collected
    // in the loop stay valid.
    std::deque<GuardedBuffer<T>> buffers;
    std::vector<T*> pointers;
    for (size_t a = 0; a < widths.size(); ++a)
    {
        // Output arrays are filled with random values too, because the multiply-adds read them as
        // accumulators. An output that is later aliased leaves its own buffer unused.
        buffers.emplace_back(randomValues<T>(n * widths[a], unsigned(31 * n + a)), isOff(placement, a, widths.size() - 1));
        pointers.push_back(buffers.back().data());
    }
    std::vector<size_t> source(widths.size()); // the buffer each array argument really is
    for (size_t a = 0; a < widths.size(); ++a)
        source[a] = a;
    for (auto [j, q] : aliasing)
    {
        // Redirecting both the pointer and source keeps the later steps right: the expected values
        // are read from, and the result is looked up in, the input's buffer.
        pointers[inputs + j] = pointers[q];
        source[inputs + j] = q;
    }
    // Taken before the call, since an aliased output overwrites the input that its expected values
    // depend on.
    std::vector<std::vector<T>> before;
    for (auto const& b : buffers)
        before.push_back(b.values());

    op.call(kernels, pointers, n);

    // Expected results, element by element, from the values each element read.
    std::vector<std::vector<T>> expected(op.outputWidths.size());
    for (unsigned int i = 0; i < n; ++i)
    {
        std::vector<T> in, out;
        for (size_t a = 0; a < widths.size(); ++a)
            for (unsigned int w = 0; w < widths[a]; ++w)
                (a < inputs ? in : out).push_back(before[source[a]][i * widths[a] + w]);
        op.model(in, out, inBody<T>(op.step, i, n));
        // at is advanced before j, so it grows by the width just consumed; for widths {1, 1} the
        // outputs start at 0 and 1.
        for (size_t j = 0, at = 0; j < op.outputWidths.size(); at += op.outputWidths[j], ++j)
            for (unsigned int w = 0; w < op.outputWidths[j]; ++w)
                expected[j].push_back(out[at + w]);
    }

    for (size_t j = 0; j < op.outputWidths.size(); ++j)
    {
        auto actual = buffers[source[inputs + j]].values();
        // An output sharing a wider input fills only part of that buffer: vComplexToReal in place
        // writes n values into an array of 2n, and the rest is not compared.
        actual.resize(n * op.outputWidths[j]);
        EXPECT_TRUE(bitsEqual(expected[j], actual)) << "output " << j;
    }
    for (size_t a = 0; a < widths.size(); ++a)
    {
        // Aliased inputs count as written. The spare buffer of an aliased output does not appear
        // in source, so it must keep its contents.
        bool const written = std::find(source.begin() + long(inputs), source.end(), a) != source.end();
        if (! written)
        {
            EXPECT_TRUE(bitsEqual(before[a], buffers[a].values())) << "array " << a << " changed";
        }
        EXPECT_TRUE(buffers[a].guardsIntact()) << "array " << a;
    }
}

class ComplexKernels : public kernelsets::FoldedKernelTest
{
};

VARN_TEST_P_OVER_ELEMENT_TYPES(ComplexKernels, EveryOperationMatchesItsModel)
{
    using T = TypeParam;
    for (auto const& op : operations<T>())
        for (size_t v = 0; v < op.aliasings.size(); ++v)
            for (unsigned int n : kCounts)
                for (Placement p : {Placement::allAligned, Placement::allOff, Placement::firstOff, Placement::lastOff})
                {
                    SCOPED_TRACE(::testing::Message() << op.name << " aliasing=" << v << " n=" << n << " placement=" << int(p));
                    sweep(currentKernels(), op, n, p, op.aliasings[v]);
                }
}

// ---- Worked examples ------------------------------------------------------

/** Runs every product form over five copies of a·b (a vector block and the tail). */
template <typename T>
void expectEveryProductForm(QVLSIMD const& k, Product<T> a, Product<T> b, Product<T> expected)
{
    unsigned int const n = 5;
    std::vector<T> ar(n, a.re), ai(n, a.im), br(n, b.re), bi(n, b.im), re(n), im(n);
    std::vector<QVLComplex<T>> za(n, {a.re, a.im}), zb(n, {b.re, b.im}), zc(n);
    // Captures re and im by reference, so each form has to leave its result there before the call.
    auto expectAll = [&](char const* form) {
        EXPECT_TRUE(bitsEqual(std::vector<T>(n, expected.re), re)) << form;
        EXPECT_TRUE(bitsEqual(std::vector<T>(n, expected.im), im)) << form;
    };

    k.zvMul(za.data(), zb.data(), zc.data(), n);
    k.vComplexToReal(zc.data(), re.data(), im.data(), n);
    expectAll("QVLComplex");

    QVLSplitComplex<T> const sa {ar.data(), ai.data()}, sb {br.data(), bi.data()}, sc {re.data(), im.data()};
    k.zvMul(&sa, &sb, &sc, n);
    expectAll("split");

    // The in-place form destroys its first operand, so a is copied into the result arrays and ar
    // and ai stay intact for the forms below.
    re = ar;
    im = ai;
    QVLSplitComplex<T> inPlace {re.data(), im.data()};
    k.zvMul(&inPlace, &sb, n);
    expectAll("split in place");

    // Starting from zero accumulators, the multiply-add reduces to the bare product, so the same
    // expected value applies.
    std::vector<T> accRe(n, T(0)), accIm(n, T(0));
    k.zvMulAdd(ar.data(), ai.data(), br.data(), bi.data(), accRe.data(), accIm.data(), n);
    re = accRe;
    im = accIm;
    expectAll("zvMulAdd split");

    std::vector<QVLComplex<T>> acc(n, {T(0), T(0)});
    k.zvMulAdd(za.data(), zb.data(), acc.data(), n);
    k.vComplexToReal(acc.data(), re.data(), im.data(), n);
    expectAll("zvMulAdd QVLComplex");
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ComplexKernels, ProductIsNeverConjugated)
{
    using T = TypeParam;
    // (1 + 2i)(3 + 4i) has real part 3 - 8 and imaginary part 4 + 6; conjugating the second factor
    // would give 11 + 2i.
    expectEveryProductForm<T>(currentKernels(), {1, 2}, {3, 4}, {-5, 10});
    // Multiplying by −i turns by −90°: 1 + 2i → 2 − i.
    expectEveryProductForm<T>(currentKernels(), {1, 2}, {0, -1}, {2, -1});
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ComplexKernels, MultiplyAddTwiceSharesTheThirdOperand)
{
    using T = TypeParam;
    unsigned int const n = 5;
    // With a = 1 + i, b = 2 and c = i, the results are a·c = -1 + i and b·c = 2i, so mixed-up
    // operands or outputs show.
    std::vector<T> aRe(n, 1), aIm(n, 1), bRe(n, 2), bIm(n, 0), cRe(n, 0), cIm(n, 1);
    std::vector<T> o1Re(n, 0), o1Im(n, 0), o2Re(n, 0), o2Im(n, 0);
    currentKernels().zvMulAdd2(aRe.data(), aIm.data(), bRe.data(), bIm.data(), cRe.data(), cIm.data(),
                            o1Re.data(), o1Im.data(), o2Re.data(), o2Im.data(), n);
    EXPECT_TRUE(bitsEqual(std::vector<T>(n, -1), o1Re));
    EXPECT_TRUE(bitsEqual(std::vector<T>(n, 1), o1Im));
    EXPECT_TRUE(bitsEqual(std::vector<T>(n, 0), o2Re));
    EXPECT_TRUE(bitsEqual(std::vector<T>(n, 2), o2Im));
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ComplexKernels, SplitsInterleavedValues)
{
    using T = TypeParam;
    std::vector<T> const z {1, 2, 3, 4};
    std::vector<T> re(2), im(2);
    currentKernels().vComplexToReal(z.data(), re.data(), im.data(), 2);
    EXPECT_EQ(re, (std::vector<T> {1, 3}));
    EXPECT_EQ(im, (std::vector<T> {2, 4}));
}

// With five float elements the first four form a block and the fifth is the
// tail; for these values the two groupings round to different results.
TEST_P(ComplexKernels, MultiplyAddBodyAndTailGroupDifferently)
{
    unsigned int const n = 5;
    // Sets other than the reference are compared with their own model, because the literal results
    // further down hold for separately rounded products.
    if (! currentIsReference())
    {
        std::vector<float> aRe(n, 1e4f), aIm(n, 1), bRe(n, 1e4f), bIm(n, 3), cRe(n, 5), cIm(n, 0);
        // The accumulators are both input and output, so the model works on copies made before the
        // kernel runs.
        auto eRe = cRe, eIm = cIm;
        kernelsets::model::multiplyAddSplit(currentModel(), currentModel().zvMulAddSplitStep, aRe.data(), aIm.data(), bRe.data(),
                                            bIm.data(), eRe.data(), eIm.data(), n);
        currentKernels().zvMulAdd(aRe.data(), aIm.data(), bRe.data(), bIm.data(), cRe.data(), cIm.data(), n);
        EXPECT_TRUE(bitsEqual(eRe, cRe) && bitsEqual(eIm, cIm));

        std::vector<QVLComplex<float>> a(n, {1, 1}), b(n, {1, 1}), c(n, {1e-8f, 0});
        auto e = c;
        kernelsets::model::multiplyAddInterleaved(currentModel(), &a[0].real, &b[0].real, &e[0].real, n);
        currentKernels().zvMulAdd(a.data(), b.data(), c.data(), n);
        for (unsigned i = 0; i < n; ++i)
            EXPECT_TRUE(sameBits(e[i].real, c[i].real) && sameBits(e[i].imag, c[i].imag)) << i;
        return;
    }
    {
        // Split: 1e8 + (5 − 3) stays 1e8; (1e8 + 5) − 3 rounds up to 100000008.
        std::vector<float> aRe(n, 1e4f), aIm(n, 1), bRe(n, 1e4f), bIm(n, 3), cRe(n, 5), cIm(n, 0);
        currentKernels().zvMulAdd(aRe.data(), aIm.data(), bRe.data(), bIm.data(), cRe.data(), cIm.data(), n);
        EXPECT_EQ(cRe[0], 1e8f);
        // Index 3 is the last element of the block and index 4 the tail. Floats just above 1e8 are
        // 8 apart, so adding 2 is lost while adding 5 rounds up to 8.
        EXPECT_EQ(cRe[3], 1e8f);
        EXPECT_EQ(cRe[4], 100000008.0f);
    }
    {
        // Interleaved: 1e-8 + (1 − 1) keeps 1e-8; (1 + 1e-8) − 1 loses it.
        std::vector<QVLComplex<float>> a(n, {1, 1}), b(n, {1, 1}), c(n, {1e-8f, 0});
        currentKernels().zvMulAdd(a.data(), b.data(), c.data(), n);
        EXPECT_EQ(c[0].real, 1e-8f);
        EXPECT_EQ(c[3].real, 1e-8f);
        // Floats just above 1 are about 1.2e-7 apart, so 1 + 1e-8 rounds back to 1 and the
        // subtraction leaves 0.
        EXPECT_EQ(c[4].real, 0.0f);
    }
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(ComplexKernels);

} // namespace

} // namespace complex_kernels_test
