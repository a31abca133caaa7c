#include "tests/vector/sets/FoldedKernelTest.h"

#include "tests/vector/KernelTestSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <random>

namespace fir_kernels_test {

using namespace kerneltest;

using kernelsets::currentIsReference;
using kernelsets::currentKernels;
using kernelsets::currentModel;

namespace
{

template <typename T>
constexpr unsigned int kLanes = sizeof(T) == sizeof(float) ? 4 : 2;

std::vector<unsigned int> const kTapCounts {0, 1, 3, 4, 5, 8, 9};

/**
    One output in the kernels' order. Inside a whole block of outputs: one
    partial sum per lane over the taps below the last multiple of the lane
    count, combined in a fixed order, then the leftover taps one by one.
    After the last block: a running sum from zero.
*/
template <typename T>
T modelOutput(std::function<T(unsigned int)> const& product, unsigned int taps, bool inWholeBlock)
{
    T y = 0;
    unsigned int p = 0;
    if (inWholeBlock)
    {
        constexpr unsigned int lanes = kLanes<T>;
        std::vector<T> s(lanes, T(0));
        for (; p < taps / lanes * lanes; ++p)
            s[p % lanes] = s[p % lanes] + product(p);
        y = lanes == 4 ? (s[0] + s[1]) + (s[2] + s[3]) : s[0] + s[1];
    }
    for (; p < taps; ++p)
        y = y + product(p);
    return y;
}

/** y[n] = Σ x[n · step + p] · tap(p), n = 0 … count−1. */
template <typename T>
std::vector<T> modelFir(std::vector<T> const& x, unsigned int step, std::function<T(unsigned int)> const& tap,
                        unsigned int taps, unsigned int count)
{
    unsigned int const blockEnd = count / kLanes<T> * kLanes<T>;
    std::vector<T> y(count);
    for (unsigned int n = 0; n < count; ++n)
        y[n] = modelOutput<T>([&](unsigned int p) { return x[n * step + p] * tap(p); }, taps, n < blockEnd);
    return y;
}

/** Values the kernel reads for count outputs of taps taps, one output every step inputs. */
unsigned int inputLength(unsigned int count, unsigned int step, unsigned int taps)
{
    return count > 0 && taps > 0 ? (count - 1) * step + taps : 0;
}

/** The running set's model of count outputs: the reference's literal model, or the per-set model over `width` lanes. */
template <typename T>
std::vector<T> setFir(std::vector<T> const& x, unsigned int step, T const* filter, long filterStride, unsigned int taps,
                      unsigned int count, kernelsets::Steps kernelsets::ModelParameters::*width)
{
    if (currentIsReference())
        return modelFir<T>(x, step, [&](unsigned int p) { return filter[static_cast<std::ptrdiff_t>(p) * filterStride]; }, taps, count);
    std::vector<T> y(count);
    kernelsets::model::fir(currentModel(), (currentModel().*width).template of<T>(), x.data(), step, filter, filterStride, taps, y.data(), count);
    return y;
}

/** An output buffer pre-filled with a stale value, so that every unwritten element shows. */
template <typename T>
GuardedBuffer<T> staleOutput(unsigned int count, bool offByOne)
{
    return GuardedBuffer<T>(std::vector<T>(count, T(777)), offByOne);
}

class FirKernels : public kernelsets::FoldedKernelTest
{
};

// Filter strides: +1 correlates, −1 (pointing at the last tap) convolves, and
// any other stride picks every |stride|-th value of the tap array.
VARN_TEST_P_OVER_ELEMENT_TYPES(FirKernels, ConvMatchesTheModelForEveryFilterStride)
{
    using T = TypeParam;
    for (int filterStride : {1, -1, 3, -2})
        for (unsigned int taps : kTapCounts)
            for (unsigned int count : kCounts)
                for (bool offByOne : {false, true})
                    for (int ioStride : {1, 2})
                    {
                        SCOPED_TRACE(::testing::Message() << "filterStride=" << filterStride << " taps=" << taps
                                                          << " N=" << count << " offByOne=" << offByOne
                                                          << " ioStride=" << ioStride);
                        auto const spacing = static_cast<unsigned int>(std::abs(filterStride));
                        unsigned int const tapArrayLength = taps > 0 ? (taps - 1) * spacing + 1 : 0;
                        GuardedBuffer<T> tapArray(spreadValues<T>(tapArrayLength, 3 * taps + 1), offByOne);
                        T const* filter = filterStride > 0 ? tapArray.data() : tapArray.data() + tapArrayLength - 1;

                        auto const signalValues = spreadValues<T>(inputLength(count, 1, taps), count + 7 * taps);
                        GuardedBuffer<T> signal(signalValues, offByOne);
                        auto out = staleOutput<T>(count, offByOne);

                        currentKernels().vConv(signal.data(), ioStride, filter, filterStride, out.data(), ioStride, count, taps);

                        auto const expected = setFir<T>(signalValues, 1, filter, filterStride, taps, count, &kernelsets::ModelParameters::convWidth);
                        EXPECT_TRUE(bitsEqual(expected, out.values()));
                        EXPECT_TRUE(out.guardsIntact());
                        EXPECT_TRUE(signal.guardsIntact());
                        EXPECT_TRUE(tapArray.guardsIntact());
                    }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(FirKernels, DownsampleOneAndTwoChannelsMatchTheModel)
{
    using T = TypeParam;
    for (unsigned int factor : {1u, 2u, 3u})
        for (unsigned int taps : kTapCounts)
            for (unsigned int count : kCounts)
                for (bool offByOne : {false, true})
                {
                    SCOPED_TRACE(::testing::Message() << "D=" << factor << " taps=" << taps << " N=" << count
                                                      << " offByOne=" << offByOne);
                    auto const hValues = spreadValues<T>(taps, 5 * taps + factor);
                    GuardedBuffer<T> h(hValues, offByOne);
                    unsigned int const length = inputLength(count, factor, taps);
                    auto const x1Values = spreadValues<T>(length, 11 * count + taps);
                    auto const x2Values = spreadValues<T>(length, 13 * count + taps + 1);
                    GuardedBuffer<T> x1(x1Values, offByOne), x2(x2Values, offByOne);
                    auto single = staleOutput<T>(count, offByOne);
                    auto y1 = staleOutput<T>(count, offByOne);
                    auto y2 = staleOutput<T>(count, offByOne);

                    auto const d = static_cast<int>(factor);
                    currentKernels().vDownsample(x1.data(), d, h.data(), taps, single.data(), count);
                    currentKernels().vDownsample2(x1.data(), x2.data(), d, h.data(), taps, y1.data(), y2.data(), count);

                    using kernelsets::ModelParameters;
                    EXPECT_TRUE(bitsEqual(setFir<T>(x1Values, factor, hValues.data(), 1, taps, count, &ModelParameters::downsampleWidth),
                                          single.values()));
                    EXPECT_TRUE(bitsEqual(setFir<T>(x1Values, factor, hValues.data(), 1, taps, count, &ModelParameters::downsample2Width),
                                          y1.values()));
                    EXPECT_TRUE(bitsEqual(setFir<T>(x2Values, factor, hValues.data(), 1, taps, count, &ModelParameters::downsample2Width),
                                          y2.values()));
                    for (auto const* b : {&h, &x1, &x2, &single, &y1, &y2})
                        EXPECT_TRUE(b->guardsIntact());
                }
}

VARN_TEST_P_OVER_ELEMENT_TYPES(FirKernels, DownsampleByOneEqualsCorrelation)
{
    using T = TypeParam;
    // Only a set whose decimator sums over as many lanes as its correlation.
    if (currentModel().downsampleWidth.template of<T>() != currentModel().convWidth.template of<T>())
        return;
    unsigned int const taps = 9;
    for (unsigned int count : kCounts)
    {
        SCOPED_TRACE(::testing::Message() << "N=" << count);
        auto const h = spreadValues<T>(taps, 1);
        auto const x = spreadValues<T>(inputLength(count, 1, taps), count);
        std::vector<T> decimated(count), correlated(count);
        currentKernels().vDownsample(x.data(), 1, h.data(), taps, decimated.data(), count);
        currentKernels().vConv(x.data(), 1, h.data(), 1, correlated.data(), 1, count, taps);
        EXPECT_TRUE(bitsEqual(correlated, decimated));
    }
}

// The tap-by-tap convolution keeps each output's sums in the order of one
// scaling by the last tap followed by a scaled addition per tap across the
// whole run (vsMul, then vsMulAdd from the second-to-last tap down), so it
// must give exactly those kernels' bits in every set, whatever the run length.
VARN_TEST_P_OVER_ELEMENT_TYPES(FirKernels, ConvTapByTapEqualsScalingThenScaledAdditions)
{
    using T = TypeParam;
    // Tap counts on both sides of each set's width; runs of whole, partial and several vector blocks.
    for (unsigned int taps : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 33u, 256u})
        for (unsigned int count : {1u, 3u, 4u, 7u, 16u, 17u, 31u, 64u, 65u, 100u, 128u, 200u})
            for (bool offByOne : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << "taps=" << taps << " N=" << count << " offByOne=" << offByOne);
                GuardedBuffer<T> tapArray(spreadValues<T>(taps, 3 * taps + 1), offByOne);
                auto const signalValues = spreadValues<T>(inputLength(count, 1, taps), count + 7 * taps);
                GuardedBuffer<T> signal(signalValues, offByOne);
                auto out = staleOutput<T>(count, offByOne);

                currentKernels().vConvTapByTap(signal.data(), tapArray.data(), taps, out.data(), count);

                std::vector<T> expected(count, T(777));
                if (taps > 0)
                {
                    T const* h = tapArray.data();
                    currentKernels().vsMul(signalValues.data(), h[taps - 1], expected.data(), count);
                    for (unsigned int p = 1; p < taps; ++p)
                        currentKernels().vsMulAdd(signalValues.data() + p, h[taps - 1 - p], expected.data(), expected.data(), count);
                }
                EXPECT_TRUE(bitsEqual(expected, out.values()));
                EXPECT_TRUE(out.guardsIntact());
                EXPECT_TRUE(signal.guardsIntact());
                EXPECT_TRUE(tapArray.guardsIntact());
            }
}

// Silence through taps that are all negative: every product is −0, and only a
// sum that starts from the first product, not from +0, stays −0.
VARN_TEST_P_OVER_ELEMENT_TYPES(FirKernels, ConvTapByTapStartsEachSumFromItsFirstProduct)
{
    using T = TypeParam;
    for (unsigned int taps : {1u, 8u, 17u, 256u})
    {
        SCOPED_TRACE(::testing::Message() << "taps=" << taps);
        unsigned int const count = 130;
        std::vector<T> const negative(taps, T(-0.5));
        std::vector<T> const silence(inputLength(count, 1, taps), T(0));
        std::vector<T> out(count, T(777));
        currentKernels().vConvTapByTap(silence.data(), negative.data(), taps, out.data(), count);
        EXPECT_TRUE(bitsEqual(std::vector<T>(count, T(-0.0)), out));
    }
}

// Two channels through one filter give each channel's outputs exactly as the
// one-channel kernel does, for runs that fill the shared blocks, leave a tail
// to each channel alone, or are too short to share; the guards catch a shared
// block reaching past either channel's run.
VARN_TEST_P_OVER_ELEMENT_TYPES(FirKernels, ConvTapByTapOfTwoChannelsEqualsEachChannelAlone)
{
    using T = TypeParam;
    for (unsigned int taps : {0u, 1u, 5u, 16u, 17u, 256u})
        for (unsigned int count : {1u, 15u, 16u, 31u, 32u, 64u, 65u, 100u, 128u, 200u})
            for (bool offByOne : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << "taps=" << taps << " N=" << count << " offByOne=" << offByOne);
                GuardedBuffer<T> tapArray(spreadValues<T>(taps, 3 * taps + 1), offByOne);
                auto const valuesA = spreadValues<T>(inputLength(count, 1, taps), count + 7 * taps);
                auto const valuesB = spreadValues<T>(inputLength(count, 1, taps), 5 * count + 11 * taps + 3);
                GuardedBuffer<T> signalA(valuesA, offByOne);
                GuardedBuffer<T> signalB(valuesB, !offByOne);
                auto outA = staleOutput<T>(count, offByOne);
                auto outB = staleOutput<T>(count, !offByOne);

                currentKernels().vConvTapByTap2(signalA.data(), signalB.data(), tapArray.data(), taps, outA.data(), outB.data(), count);

                std::vector<T> aloneA(count, T(777));
                std::vector<T> aloneB(count, T(777));
                currentKernels().vConvTapByTap(valuesA.data(), tapArray.data(), taps, aloneA.data(), count);
                currentKernels().vConvTapByTap(valuesB.data(), tapArray.data(), taps, aloneB.data(), count);
                EXPECT_TRUE(bitsEqual(aloneA, outA.values()));
                EXPECT_TRUE(bitsEqual(aloneB, outB.values()));
                EXPECT_TRUE(outA.guardsIntact());
                EXPECT_TRUE(outB.guardsIntact());
                EXPECT_TRUE(signalA.guardsIntact());
                EXPECT_TRUE(signalB.guardsIntact());
                EXPECT_TRUE(tapArray.guardsIntact());
            }
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(FirKernels);

} // namespace

} // namespace fir_kernels_test
