// The FFT convolver against direct convolution: the direct path is the
// platform's correlation bit for bit, the transform path agrees with an
// extended-precision sum, and the switch between them sits where the cost
// formula puts it.

#include "tests/support/AllocationCounter.h"
#include "dsp/fir/QVLFFTConvolver.h"

#include "platform/vdsp/Tables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace fft_convolver_test {

namespace
{

// Values are drawn in double and then rounded to T, so one seed gives the float and double tests
// the same sequence up to rounding.
template <typename T>
std::vector<T> noise(uint32_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<T> v(n);
    for (auto& x : v)
        x = static_cast<T>(dist(rng));
    return v;
}

/** Output n = Σ input[n + p] · taps[p], in long double. */
template <typename T>
std::vector<long double> exactCorrelation(std::vector<T> const& input, std::vector<T> const& taps, uint32_t length)
{
    // The sums start at zero because the vector value-initialises its elements. The input must
    // hold length + taps.size() - 1 samples, as the last output reads that far.
    std::vector<long double> out(length);
    for (uint32_t n = 0; n < length; ++n)
        for (size_t p = 0; p < taps.size(); ++p)
            out[n] += static_cast<long double>(input[n + p]) * taps[p];
    return out;
}

// The two overloads let the templated check call the single or double routine through one name.
// Taps are read forwards with stride 1, which makes this a correlation in the same order as
// exactCorrelation.
void platformCorrelation(float const* in, float const* taps, float* out, uint32_t n, uint32_t nTaps)
{
    vdsp::conv(in, 1, taps, 1, out, 1, n, nTaps);
}

void platformCorrelation(double const* in, double const* taps, double* out, uint32_t n, uint32_t nTaps)
{
    vdsp::convD(in, 1, taps, 1, out, 1, n, nTaps);
}

// The convolver keeps its internal state between calls, so a test can reuse one object to look for
// carry-over. As in the reference, input must extend taps - 1 samples beyond length.
template <typename T>
std::vector<T> runConvolver(QVLFFTConvolver<T>& convolver, std::vector<T> const& input, uint32_t length)
{
    std::vector<T> out(length);
    convolver.convolve(input.data(), out.data(), length);
    return out;
}

struct ThresholdCase
{
    uint32_t taps;
    /** First run length on the transform path; 0: every run is direct. */
    uint32_t threshold;
};

// Each length is compared twice: bit for bit with the platform's correlation to tell which path
// ran, and within a tolerance of the long double sum to show that either path is accurate.
template <typename T>
void checkBothSidesOfThreshold(ThresholdCase c, double tolerance)
{
    SCOPED_TRACE(testing::Message() << "taps " << c.taps << " threshold " << c.threshold);
    std::vector<T> const taps = noise<T>(c.taps, 1);
    QVLFFTConvolver<T> convolver;
    convolver.init(c.taps);
    convolver.setKernel(taps.data(), c.taps, true);

    // This is the smallest power of two not below the tap count: 261 and 385 taps both give 512,
    // and 33 taps give 64.
    uint32_t const hop = std::bit_ceil(2 * c.taps) / 2;
    std::vector<uint32_t> lengths {1, 2, 3 * hop + 17};
    // The lengths enclose the switch point and then go one output past one and two hops, where a
    // further block supplies a single sample. The last one ends in a partial block of 17.
    if (c.threshold > 0)
        lengths = {1, c.threshold - 1, c.threshold, c.threshold + 1, hop + 1, 2 * hop + 1, 3 * hop + 17};
    // The longest run needs 3 * hop + 17 + taps - 1 input samples, which this covers for any hop
    // of at least 16. For 261 taps that is 1813 of 2309.
    std::vector<T> const input = noise<T>(4 * hop + c.taps, 2);

    for (uint32_t length : lengths)
    {
        SCOPED_TRACE(length);
        std::vector<T> const out = runConvolver(convolver, input, length);
        std::vector<T> direct(length);
        platformCorrelation(input.data(), taps.data(), direct.data(), length, c.taps);
        std::vector<long double> const exact = exactCorrelation(input, taps, length);

        bool const directPath = c.threshold == 0 || length < c.threshold;
        // Equality is required below the threshold and inequality from it onwards: the transform
        // rounds differently, so identical output there would mean the direct path had run.
        EXPECT_EQ(out == direct, directPath);
        for (uint32_t n = 0; n < length; ++n)
            ASSERT_NEAR(static_cast<double>(out[n]), static_cast<double>(exact[n]), tolerance) << "output " << n;
    }
}

// Thresholds from the cost formula: F = 2 in double, 1.33 in float; a kernel
// shorter than about 8·log2(hop) taps gives a negative value, so every run is direct.
TEST(FftConvolver, MatchesDirectConvolutionOnBothSidesOfItsThreshold)
{
    // With 33 taps the hop is 64, and 8·log2(64) = 48 exceeds the tap count, hence the 0. With 261
    // taps the hop is 512, and 8·9 = 72 lies well below it.
    for (auto c : {ThresholdCase {261, 779}, ThresholdCase {385, 471}, ThresholdCase {33, 0}})
        checkBothSidesOfThreshold<double>(c, 1e-12);
    // The float thresholds are the double ones scaled by 1.33 / 2: 779 gives about 518 and 471
    // about 313.
    for (auto c : {ThresholdCase {261, 518}, ThresholdCase {385, 313}, ThresholdCase {33, 0}})
        checkBothSidesOfThreshold<float>(c, 3e-5);
}

TEST(FftConvolver, KernelOrderFlagGivesTheSameFilter)
{
    constexpr uint32_t taps = 200;
    std::vector<double> correlationOrder = noise<double>(taps, 3);
    std::vector<double> convolutionOrder(correlationOrder.rbegin(), correlationOrder.rend());
    std::vector<double> const input = noise<double>(4000, 4);

    QVLFFTConvolver<double> reversed, plain;
    reversed.init(taps);
    plain.init(taps);
    reversed.setKernel(correlationOrder.data(), taps, true);
    plain.setKernel(convolutionOrder.data(), taps, false);
    // 10 lies below and 3000 above every nonzero threshold in the cases above. Exact equality is
    // expected because both objects end up with the same taps in the same order.
    for (uint32_t length : {10u, 3000u})
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(runConvolver(reversed, input, length), runConvolver(plain, input, length));
    }
}

// The output ring keeps the previous call's blocks; none of them may leak in.
TEST(FftConvolver, EachCallDependsOnlyOnItsOwnInput)
{
    constexpr uint32_t taps = 261;
    std::vector<float> const kernel = noise<float>(taps, 5);
    std::vector<float> const first = noise<float>(5000, 6);
    std::vector<float> const second(first.begin() + 1234, first.end());

    QVLFFTConvolver<float> used, fresh;
    for (auto* c : {&used, &fresh})
    {
        c->init(taps);
        c->setKernel(kernel.data(), taps, true);
    }
    // Two runs of different lengths, both beyond the 518 threshold for this kernel, leave old
    // transform output behind before the compared call. The fresh convolver has none, so any
    // leftover would break the exact match.
    runConvolver(used, first, 4000);
    runConvolver(used, first, 1500);
    EXPECT_EQ(runConvolver(used, second, 3000), runConvolver(fresh, second, 3000));
}

TEST(FftConvolver, LoadingAndConvolvingAllocateNothing)
{
    constexpr uint32_t taps = 385;
    std::vector<double> const kernel = noise<double>(taps, 7);
    std::vector<double> const input = noise<double>(6000, 8);
    std::vector<double> out(5000);
    QVLFFTConvolver<double> convolver;
    convolver.init(taps);

    // Counting starts after init and after the vectors are built, so only loading and convolving
    // are measured. For 385 taps in double the threshold is 471, so the run of 100 takes the
    // direct path and the run of 5000 the transform path.
    AllocationCounter::Scope scope;
    convolver.setKernel(kernel.data(), taps, false);
    convolver.convolve(input.data(), out.data(), 100);
    convolver.convolve(input.data(), out.data(), 5000);
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace fft_convolver_test
