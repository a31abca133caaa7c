/*
 * Checks the mean, sum-of-squares and dot-product kernels bit for bit, since the order of
 * floating-point additions decides the stored result. A literal model sums the body in blocks of
 * parallel partial sums and then deals with the tail; it gives the expected value while the
 * reference set runs, and other sets are held to the model configured for them. A table of cases
 * pairs each kernel call with both models, and one sweep runs that table over many counts and
 * buffer placements. Further tests pin down empty input, negative zero and short sums worked by
 * hand.
 */
#include "tests/vector/sets/FoldedKernelTest.h"

#include "tests/vector/KernelTestSupport.h"

#include <cmath>
#include <functional>
#include <random>

namespace reduction_kernels_test {

using namespace kerneltest;

using kernelsets::currentIsReference;
using kernelsets::currentKernels;
using kernelsets::currentModel;

namespace
{

// 4 lanes for float and 2 for double, so one vector holds 16 bytes with either type. The block
// shapes below are built on this.
template <typename T>
constexpr unsigned int kLanes = sizeof(T) == sizeof(float) ? 4 : 2;

/** K accumulators of L lanes: the body is summed in blocks of K·L elements. */
struct Shape
{
    unsigned int accumulators;
    unsigned int lanes;
};

// One accumulator, so a block is a single vector: 4 floats or 2 doubles.
template <typename T>
Shape meanShape() { return {1, kLanes<T>}; }

// Four accumulators make blocks of 16 floats or 8 doubles; 37 floats then split into a body of 32
// and a tail of 5.
template <typename T>
Shape sumSqShape() { return {4, kLanes<T>}; }

// The accumulator count balances the lane count: 2·4 floats or 4·2 doubles, a block of 8 elements
// for both types.
template <typename T>
Shape dotShape() { return {kLanes<T> == 4 ? 2u : 4u, kLanes<T>}; }

// Index of the first tail element, the largest multiple of the block size that is not above n: 37
// with blocks of 16 gives 32, and 15 gives 0.
unsigned int bodyEnd(unsigned int n, Shape s)
{
    unsigned int const b = s.accumulators * s.lanes;
    return n / b * b;
}

/** H: partial sums per block position, combined lane by lane over the accumulators, then across lanes. */
template <typename T>
T modelBodySum(std::vector<T> const& terms, Shape s)
{
    unsigned int const b = s.accumulators * s.lanes;
    // Each position starts at +0, so an input shorter than one block has the body sum +0.
    std::vector<T> partial(b, T(0));
    for (unsigned int m = 0; m < bodyEnd(static_cast<unsigned int>(terms.size()), s); m += b)
        for (unsigned int i = 0; i < b; ++i)
            partial[i] = partial[i] + terms[m + i];

    std::vector<T> v(s.lanes);
    for (unsigned int l = 0; l < s.lanes; ++l)
    {
        // Lane l takes positions l, L + l, 2·L + l and so on, adding the accumulators in ascending
        // order. Another order can change the last bits and with them the expected value.
        v[l] = partial[l];
        for (unsigned int j = 1; j < s.accumulators; ++j)
            v[l] = v[l] + partial[j * s.lanes + l];
    }
    // Neighbouring lanes are paired first: lane sums 0, 2, 2, 2 give (0 + 2) + (2 + 2) = 6.
    return s.lanes == 4 ? (v[0] + v[1]) + (v[2] + v[3]) : v[0] + v[1];
}

/** H alone without a tail, else H + s with s summing the tail terms from +0. */
template <typename T>
T modelSeparateTailSum(std::vector<T> const& terms, Shape s)
{
    auto const n = static_cast<unsigned int>(terms.size());
    T const h = modelBodySum(terms, s);
    if (bodyEnd(n, s) == n)
        return h;
    // The tail has its own running sum, so small tail terms can build up before they meet a large
    // body sum.
    T tail = 0;
    for (unsigned int i = bodyEnd(n, s); i < n; ++i)
        tail = tail + terms[i];
    return h + tail;
}

// Each product is rounded to T and stored before any addition, so the literal models describe
// separate multiply and add steps, not fused ones.
template <typename T>
std::vector<T> products(std::vector<T> const& a, std::vector<T> const& b)
{
    std::vector<T> p(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        p[i] = a[i] * b[i];
    return p;
}

// Unlike the separate-tail sums, the tail is added element by element onto the body sum, and the
// division comes last. With n = 0 this is 0 / 0, a NaN.
template <typename T>
T modelMean(std::vector<T> const& x)
{
    auto const n = static_cast<unsigned int>(x.size());
    T r = modelBodySum(x, meanShape<T>());
    for (unsigned int i = bodyEnd(n, meanShape<T>()); i < n; ++i)
        r = r + x[i];
    return r / static_cast<T>(n);
}

template <typename T>
T modelSumSq(std::vector<T> const& x)
{
    return modelSeparateTailSum(products(x, x), sumSqShape<T>());
}

template <typename T>
using Inputs = std::vector<std::vector<T>>;

template <typename T>
unsigned size(std::vector<T> const& v)
{
    return static_cast<unsigned>(v.size());
}

namespace model = kernelsets::model;

/** One reduction: how to call it and what the literal model says it stores. */
template <typename T>
struct ReductionCase
{
    char const* name;
    unsigned int numInputs;
    unsigned int numOutputs;
    // The signature has room for two outputs in every case; a run for a one-output kernel ignores
    // the second pointer.
    std::function<void(QVLSIMD const&, std::vector<T const*> const&, T*, T*, unsigned int)> run;
    std::function<std::vector<T>(Inputs<T> const&)> model;
    /** What the running set's model stores (its lanes, steps and fused steps). */
    std::function<std::vector<T>(Inputs<T> const&)> setModel;
};

// Both model functions must return exactly numOutputs values, because they are compared as whole
// vectors with the trimmed kernel output.
template <typename T>
std::vector<ReductionCase<T>> reductionCases()
{
    return {
        {"mean", 1, 1,
         [](QVLSIMD const& k, auto const& in, T* out, T*, unsigned int n) { k.mean(in[0], out, n); },
         [](Inputs<T> const& in) { return std::vector<T> {modelMean(in[0])}; },
         [](Inputs<T> const& in) { return std::vector<T> {model::mean(currentModel(), in[0].data(), size(in[0]))}; }},
        {"meanSq", 1, 1,
         [](QVLSIMD const& k, auto const& in, T* out, T*, unsigned int n) { k.meanSq(in[0], out, n); },
         [](Inputs<T> const& in) {
             return std::vector<T> {modelSumSq(in[0]) / static_cast<T>(in[0].size())};
         },
         [](Inputs<T> const& in) {
             return std::vector<T> {model::sumSq(currentModel(), in[0].data(), size(in[0])) / static_cast<T>(in[0].size())};
         }},
        {"sumSq", 1, 1,
         [](QVLSIMD const& k, auto const& in, T* out, T*, unsigned int n) { k.sumSq(in[0], out, n); },
         [](Inputs<T> const& in) { return std::vector<T> {modelSumSq(in[0])}; },
         [](Inputs<T> const& in) { return std::vector<T> {model::sumSq(currentModel(), in[0].data(), size(in[0]))}; }},
        {"dotProduct", 2, 1,
         [](QVLSIMD const& k, auto const& in, T* out, T*, unsigned int n) { k.dotProduct(in[0], in[1], out, n); },
         [](Inputs<T> const& in) {
             return std::vector<T> {modelSeparateTailSum(products(in[0], in[1]), dotShape<T>())};
         },
         [](Inputs<T> const& in) {
             return std::vector<T> {model::dotProduct(currentModel(), in[0].data(), in[1].data(), size(in[0]))};
         }},
        {"dotProduct2", 3, 2,
         [](QVLSIMD const& k, auto const& in, T* outA, T* outB, unsigned int n) {
             k.dotProduct2(in[0], in[1], in[2], outA, outB, n);
         },
         [](Inputs<T> const& in) {
             // Both outputs share the third input as their second factor, and each is summed on
             // its own in the block shape of the plain dot product.
             return std::vector<T> {modelSeparateTailSum(products(in[0], in[2]), dotShape<T>()),
                                    modelSeparateTailSum(products(in[1], in[2]), dotShape<T>())};
         },
         [](Inputs<T> const& in) {
             return std::vector<T> {model::dotProduct2(currentModel(), in[0].data(), in[2].data(), size(in[0])),
                                    model::dotProduct2(currentModel(), in[1].data(), in[2].data(), size(in[0]))};
         }},
    };
}

class ReductionKernels : public kernelsets::FoldedKernelTest
{
};

VARN_TEST_P_OVER_ELEMENT_TYPES(ReductionKernels, MatchTheBlockedSummationOrderBitForBit)
{
    using T = TypeParam;
    for (auto const& c : reductionCases<T>())
        for (unsigned int n : kCounts)
            for (bool offByOne : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << c.name << " n=" << n << " offByOne=" << offByOne);
                Inputs<T> values;
                std::vector<GuardedBuffer<T>> buffers;
                for (unsigned int i = 0; i < c.numInputs; ++i)
                {
                    // At most three inputs are drawn per case, so 17·n + i gives every input of
                    // every count its own seed.
                    values.push_back(spreadValues<T>(n, 17 * n + i));
                    buffers.emplace_back(values.back(), offByOne);
                }
                // Pointers are collected only after the last buffer is added, since growing the
                // vector may move the buffers already in it.
                std::vector<T const*> pointers;
                for (auto const& b : buffers)
                    pointers.push_back(b.data());

                // A stale value in the output must be overwritten, never accumulated.
                std::vector<T> out {T(777), T(777)};
                c.run(currentKernels(), pointers, &out[0], &out[1], n);
                // Drops the second slot of one-output cases, which still holds 777 and has no
                // counterpart in the model's result.
                out.resize(c.numOutputs);

                EXPECT_TRUE(bitsEqual(currentIsReference() ? c.model(values) : c.setModel(values), out));
                for (auto const& b : buffers)
                    EXPECT_TRUE(b.guardsIntact());
            }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ReductionKernels, EmptyInputStoresZeroSumsAndNaNMeans)
{
    using T = TypeParam;
    T const none[1] = {T(1)};
    T out[2] = {T(777), T(777)};

    currentKernels().sumSq(none, out, 0);
    EXPECT_TRUE(bitsEqual(T(0), out[0]));
    // The stale value is put back so that the zero left by the previous kernel cannot pass for a
    // result of the next one.
    out[0] = T(777);
    currentKernels().dotProduct(none, none, out, 0);
    EXPECT_TRUE(bitsEqual(T(0), out[0]));
    out[0] = T(777);
    currentKernels().dotProduct2(none, none, none, &out[0], &out[1], 0);
    EXPECT_TRUE(bitsEqual(T(0), out[0]));
    EXPECT_TRUE(bitsEqual(T(0), out[1]));
    currentKernels().mean(none, out, 0);
    EXPECT_TRUE(std::isnan(out[0]));
    // Needed here because the NaN stored by mean would otherwise satisfy the check on meanSq.
    out[0] = T(777);
    currentKernels().meanSq(none, out, 0);
    EXPECT_TRUE(std::isnan(out[0]));
}

// The sum starts from +0, and +0 + (−0) is +0, so the sign of the only element is lost before the
// division by 1.
VARN_TEST_P_OVER_ELEMENT_TYPES(ReductionKernels, MeanOfNegativeZeroIsPositiveZero)
{
    using T = TypeParam;
    T const x[1] = {T(-0.0)};
    T out = T(777);
    currentKernels().mean(x, &out, 1);
    EXPECT_TRUE(bitsEqual(T(0), out));
}

// Worked sums whose value exposes the order of the additions: a sequential sum
// would lose the small terms against the large ones.
TEST_P(ReductionKernels, FloatDotProductKeepsSmallTermsInSeparateLanes)
{
    float const big = 16777216.0f; // 2^24
    // With 2 accumulators of 4 lanes, lane 0 gets 2^24 − 2^24 = 0 and the other lanes 1 + 1 = 2
    // each, 6 in total. Added in sequence, the first three ones would round away and leave 3.
    std::vector<float> const a {big, 1, 1, 1, -big, 1, 1, 1};
    std::vector<float> const ones(8, 1.0f);
    float out = 0;
    currentKernels().dotProduct(a.data(), ones.data(), &out, 8);
    EXPECT_EQ(out, currentIsReference() ? 6.0f : model::dotProduct(currentModel(), a.data(), ones.data(), 8));

    float outA = 0, outB = 0;
    currentKernels().dotProduct2(a.data(), ones.data(), ones.data(), &outA, &outB, 8);
    EXPECT_EQ(outA, currentIsReference() ? 6.0f : model::dotProduct2(currentModel(), a.data(), ones.data(), 8));
    EXPECT_EQ(outB, 8.0f);
}

TEST_P(ReductionKernels, DoubleDotProductSumsEvenAndOddPositionsApart)
{
    double const big = 9007199254740992.0; // 2^53
    // With 4 accumulators of 2 lanes, the even positions give 2^53 + 1 − 2^53 + 1 = 1, as the
    // first 1 rounds away, and the odd ones give 4, hence 5.
    std::vector<double> const a {big, 1, 1, 1, -big, 1, 1, 1};
    std::vector<double> const ones(8, 1.0);
    double out = 0;
    currentKernels().dotProduct(a.data(), ones.data(), &out, 8);
    EXPECT_EQ(out, currentIsReference() ? 5.0 : model::dotProduct(currentModel(), a.data(), ones.data(), 8));

    double outA = 0, outB = 0;
    // The large terms now go through the second input, so the other output is tested for its order
    // of additions too.
    currentKernels().dotProduct2(ones.data(), a.data(), ones.data(), &outA, &outB, 8);
    EXPECT_EQ(outA, 8.0);
    EXPECT_EQ(outB, currentIsReference() ? 5.0 : model::dotProduct2(currentModel(), a.data(), ones.data(), 8));
}

TEST_P(ReductionKernels, FloatMeanAddsTheTailOntoTheBodySumOneByOne)
{
    float const big = 16777216.0f; // 2^24
    struct Case
    {
        std::vector<float> x;
        float mean;
    };
    // Each tail 1 added on its own to 2^24 rounds away; summed first they would count.
    Case const cases[] = {
        {{1, 1, 1, 1, big}, 3355444.0f},
        {{big, 0, 0, 0, 1, 1, 1}, big / 7.0f},
    };
    for (auto const& c : cases)
    {
        float out = 0;
        currentKernels().mean(c.x.data(), &out, static_cast<unsigned int>(c.x.size()));
        float const expected = currentIsReference() ? c.mean : model::mean(currentModel(), c.x.data(), size(c.x));
        EXPECT_EQ(out, expected) << "n=" << c.x.size();
    }
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(ReductionKernels);

} // namespace

} // namespace reduction_kernels_test
