// Short-time Fourier analysis: spectrum scaling and layout against a plain
// DFT, the Hann and Kaiser windows, where each band's frame lies in the block,
// rows per channel, failures, the colour-bar view's way of driving it, and an
// allocation-free analysis.

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"

#include "dsp/buffers/QVLCircularBuffer.h"
#include "dsp/spectrum/QVLMultirateSTFT.h"
#include "dsp/spectrum/QVLSingleSTFT.h"
#include "dsp/spectrum/QVLSpectrumCartesian.h"
#include "dsp/spectrum/QVLSpectrumPolar.h"

#include "vector/vQVL.h"
#include "vector/vQVL_FFT.h"
#include "vector/QVLMathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace spectrum_analysis_test {

namespace
{

using STFT = QVLMultirateSTFT<float>;
using Signal = std::vector<float>;
using measures::uniformNoise;

using QVLMath::kTwoPi;
constexpr uint32_t kHann = 0;
constexpr uint32_t kKaiser = 1;
// Modes 0 and 1 apply the window, while 2 and 3 take the frame as it is; the tests expect both
// modes of a pair to give the same spectrum.
constexpr uint32_t kWindowed = 1;
constexpr uint32_t kUnwindowed = 3;

// Derives the band count from the list of lengths, so the two agree unless a test edits the result
// afterwards. A hop of 0 stands for a quarter of the block, for example 64 for a block of 256.
STFT::Config makeConfig(uint32_t maxFrameLength, std::vector<uint32_t> lengths, uint32_t windowMode, uint32_t windowKind,
                        uint32_t hopSize = 0)
{
    STFT::Config config;
    // The size has to be read before `lengths` is moved into the configuration further down; after
    // the move the vector may be empty and the count would be 0.
    config.numBands = static_cast<uint32_t>(lengths.size());
    config.maxFrameLength = maxFrameLength;
    config.hopSize = hopSize == 0 ? maxFrameLength / 4 : hopSize;
    config.frameLengths = std::move(lengths);
    config.windowMode = windowMode;
    config.windowKind = windowKind;
    return config;
}

// Points into the spectrum's own storage, so the next transform() of the same channel overwrites
// the values seen through it. A test that compares two calls has to copy the row first.
float const* realRow(STFT const& stft, uint32_t band, uint32_t channel)
{
    return stft.mSpectra[band]->mFirst.channels[channel];
}

float const* imagRow(STFT const& stft, uint32_t band, uint32_t channel)
{
    return stft.mSpectra[band]->mSecond.channels[channel];
}

/** cos(2π·k·j/n + phase), amplitude 1; k·j is reduced mod n first so long signals stay exact. */
Signal cosineOnBin(uint32_t length, uint32_t k, uint32_t n, double phase = 0.0, uint64_t start = 0)
{
    Signal x(length);
    // `start` is 64 bits wide, which makes the whole product 64-bit, so it does not wrap in a long
    // stream. With k = 93, n = 4096 and start = 512, the first sample has 47616 mod 4096 = 2560, a
    // phase of 0.625 turns, and so continues the block before it.
    for (uint32_t j = 0; j < length; ++j)
        x[j] = static_cast<float>(std::cos(kTwoPi * static_cast<double>((k * (start + j)) % n) / n + phase));
    return x;
}

/** The window the analysis should use, from the textbook formulas, scaled to mean 1. */
std::vector<double> modelWindow(uint32_t kind, uint32_t n)
{
    std::vector<double> w(n);
    for (uint32_t j = 0; j < n; ++j)
    {
        // The Hann formula divides by n and is periodic: it starts at 0 and the closing 0 would be
        // sample n. The Kaiser formula divides by n − 1 and is symmetric, with t running from −1
        // to 1, so it needs n of at least 2.
        if (kind == kHann)
            w[j] = 0.5 * (1.0 - std::cos(kTwoPi * j / n));
        else
        {
            // Rounding can push 1 − t² slightly below 0 at the ends, where the square root would
            // give NaN; the max() below prevents that.
            double const t = 2.0 * j / (n - 1) - 1.0;
            w[j] = std::cyl_bessel_i(0.0, 8.168141 * std::sqrt(std::max(0.0, 1.0 - t * t)));
        }
    }
    // Dividing by the mean also removes any constant factor, which is why the Kaiser branch can
    // leave out its usual division by the Bessel value at the centre. For Hann the raw mean is
    // 0.5, so the result is 1 − cos(2πj/n).
    double mean = 0.0;
    for (double v : w)
        mean += v / n;
    for (double& v : w)
        v /= mean;
    return w;
}

/** Bins 0 … n/2 of DFT(frame · window) / (n/2), in double. */
std::vector<std::complex<double>> modelSpectrum(float const* frame, std::vector<double> const& window)
{
    auto const n = static_cast<uint32_t>(window.size());
    std::vector<std::complex<double>> bins(n / 2 + 1);
    // A direct sum over all samples for each bin, slow but independent of the FFT under test.
    // Reducing k·j modulo n keeps the angle within one turn, so large products lose no precision
    // in the trigonometric functions.
    for (uint32_t k = 0; k <= n / 2; ++k)
    {
        std::complex<double> sum = 0.0;
        for (uint32_t j = 0; j < n; ++j)
            sum += frame[j] * window[j] * std::polar(1.0, -kTwoPi * static_cast<double>((static_cast<uint64_t>(k) * j) % n) / n);
        // With this scale a cosine of amplitude 1 on an inner bin reads 1, because half of its
        // energy sits in the mirrored bin. Bins 0 and n/2 have no mirror and read twice the
        // amplitude.
        bins[k] = sum / (n / 2.0);
    }
    return bins;
}

/** The window as the analysis applies it, recovered from the spectrum of a constant 1 by an inverse FFT. */
std::vector<float> recoveredWindow(STFT& stft, uint32_t band)
{
    // Inverts bins = n/2 + 1; for example, 5 bins give a frame of 8.
    uint32_t const n = stft.mSpectra[band]->mNumBins * 2 - 2;
    // The whole block is filled with ones, so the band sees ones wherever its frame lies, and the
    // windowed frame is the window itself. The call overwrites the spectra of channel 0 in all
    // bands.
    Signal ones(stft.mMaxFrameLength, 1.0f);
    stft.transform(ones.data(), 0);
    float const* re = realRow(stft, band, 0);
    float const* im = imagRow(stft, band, 0);
    std::vector<float> packedRe(n / 2), packedIm(n / 2), window(n);
    for (uint32_t k = 0; k < n / 2; ++k)
    {
        // Multiplying by n/2 undoes the scale of the analysis and restores the plain DFT sums.
        packedRe[k] = re[k] * (n / 2.0f);
        packedIm[k] = im[k] * (n / 2.0f);
    }
    // The inverse takes n/2 complex values. Bin 0 has no imaginary part, so its imaginary slot
    // carries the real value of bin n/2; without this line that bin would be lost and the window
    // would come back with an alternating error.
    packedIm[0] = re[n / 2] * (n / 2.0f);
    vQVL_FFT::Inv_CtoR<float> inverse(n);
    inverse.execute(packedRe.data(), packedIm.data(), window.data());
    return window;
}

// ---------------------------------------------------------------- scaling

TEST(SpectrumAnalysis, ConstantOnEightPointHannReadsTwoAtDcAndMinusOneBeside)
{
    STFT stft(1, 8, makeConfig(8, {8}, kWindowed, kHann));
    Signal ones(8, 1.0f);
    stft.transform(ones.data(), 0);

    // The scaled window is 1 − cos(2πj/8). Its sum of 8 divided by n/2 = 4 gives 2 in bin 0, and
    // the cosine adds −4/4 = −1 in bin 1.
    float const expected[] = {2.0f, -1.0f, 0.0f, 0.0f, 0.0f};
    // Stops the test here if the row has another length, since the loop below reads five bins.
    ASSERT_EQ(stft.mSpectra[0]->mNumBins, 5u);
    for (uint32_t k = 0; k < 5; ++k)
    {
        EXPECT_NEAR(realRow(stft, 0, 0)[k], expected[k], 1e-6) << "bin " << k;
        EXPECT_NEAR(imagRow(stft, 0, 0)[k], 0.0f, 1e-6) << "bin " << k;
    }
}

struct CosineCase
{
    uint32_t windowMode;
    // Expected real parts of bins 9, 10 and 11; the other bins must read 0.
    float below, centre, above;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// its messages, in place of a dump of raw bytes.
void PrintTo(CosineCase const& c, std::ostream* os)
{
    *os << "windowMode " << c.windowMode;
}

class CosineOnBinTen : public ::testing::TestWithParam<CosineCase>
{
};

TEST_P(CosineOnBinTen, ReadsItsAmplitudeWithTheWindowsSidelobes)
{
    auto const c = GetParam();
    STFT stft(1, 64, makeConfig(64, {64}, c.windowMode, kHann));
    Signal x = cosineOnBin(64, 10, 64);
    stft.transform(x.data(), 0);

    for (uint32_t k = 0; k <= 32; ++k)
    {
        // Ten whole periods fit the frame, so nothing leaks by itself. The window multiplies the
        // signal by 1 − cos θ, and (1 − cos θ)·cos 10θ = cos 10θ − ½ cos 9θ − ½ cos 11θ, which
        // gives the −0.5 on both sides.
        float expected = k == 9 ? c.below : k == 10 ? c.centre : k == 11 ? c.above : 0.0f;
        EXPECT_NEAR(realRow(stft, 0, 0)[k], expected, 2e-6) << "bin " << k;
        EXPECT_NEAR(imagRow(stft, 0, 0)[k], 0.0f, 2e-6) << "bin " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowModes, CosineOnBinTen,
                         ::testing::Values(CosineCase {0, -0.5f, 1.0f, -0.5f}, CosineCase {1, -0.5f, 1.0f, -0.5f},
                                           CosineCase {2, 0.0f, 1.0f, 0.0f}, CosineCase {3, 0.0f, 1.0f, 0.0f}));

struct ModelCase
{
    uint32_t maxFrameLength;
    uint32_t frameLength;
    uint32_t windowMode;
    uint32_t windowKind;
};

void PrintTo(ModelCase const& c, std::ostream* os)
{
    *os << "block " << c.maxFrameLength << ", frame " << c.frameLength << ", windowMode " << c.windowMode << ", windowKind "
        << c.windowKind;
}

class MatchesScaledDft : public ::testing::TestWithParam<ModelCase>
{
};

// Two different blocks through one object: the second call must leave no trace
// of the first, and the real bins 0 and n/2 must have exact zero imaginary parts.
TEST_P(MatchesScaledDft, InEveryBinAfterEveryCall)
{
    auto const c = GetParam();
    STFT stft(1, 256, makeConfig(c.maxFrameLength, {c.frameLength}, c.windowMode, c.windowKind));
    uint32_t const n = c.frameLength;
    // Without a window the model uses weights of 1, which already have mean 1, so the same scale
    // applies in both branches.
    auto const window = c.windowMode < 2 ? modelWindow(c.windowKind, n) : std::vector<double>(n, 1.0);
    // First sample of the centred frame: a frame of 8 in a block of 4096 starts at (4096 − 8)/2 =
    // 2044.
    uint32_t const offset = (c.maxFrameLength - n) / 2;

    for (unsigned seed : {1u, 2u})
    {
        Signal x = uniformNoise<float>(c.maxFrameLength, seed);
        stft.transform(x.data(), 0);
        auto const expected = modelSpectrum(x.data() + offset, window);
        float const* re = realRow(stft, 0, 0);
        float const* im = imagRow(stft, 0, 0);
        for (uint32_t k = 0; k <= n / 2; ++k)
        {
            EXPECT_NEAR(re[k], expected[k].real(), 2e-5) << "bin " << k << ", seed " << seed;
            EXPECT_NEAR(im[k], expected[k].imag(), 2e-5) << "bin " << k << ", seed " << seed;
        }
        EXPECT_EQ(im[0], 0.0f);
        EXPECT_EQ(im[n / 2], 0.0f);
    }
}

// Covers the shortest frame, 2, which has only the two purely real bins, frames much shorter than
// their block, both window kinds, and three frames that fill the block.
INSTANTIATE_TEST_SUITE_P(Layouts, MatchesScaledDft,
                         ::testing::Values(ModelCase {2, 2, kUnwindowed, kHann}, ModelCase {16, 16, kWindowed, kHann},
                                           ModelCase {4096, 8, 2, kHann}, ModelCase {256, 64, 0, kKaiser},
                                           ModelCase {512, 512, kWindowed, kHann}));

TEST(SpectrumAnalysis, NyquistCosineLandsInTheLastRealBin)
{
    STFT stft(1, 16, makeConfig(16, {16}, kUnwindowed, kHann));
    // On bin n/2 the cosine alternates between 1 and −1. Each product with the bin's own factor is
    // 1, so the sum is 16, and 16/8 reads 2.
    Signal x = cosineOnBin(16, 8, 16);
    stft.transform(x.data(), 0);
    EXPECT_NEAR(realRow(stft, 0, 0)[8], 2.0f, 1e-6);
    EXPECT_NEAR(realRow(stft, 0, 0)[0], 0.0f, 1e-6);
    EXPECT_EQ(imagRow(stft, 0, 0)[8], 0.0f);
}

// ---------------------------------------------------------------- windows

TEST(SpectrumAnalysis, KaiserWindowHasMeanOneIsSymmetricAndPeaksInTheMiddle)
{
    constexpr uint32_t n = 1024;
    STFT stft(1, n, makeConfig(n, {n}, kWindowed, kKaiser));
    auto const w = recoveredWindow(stft, 0);

    // recoveredWindow() left the spectrum of the constant 1 in row 0, so bin 0 can be read here
    // without another transform.
    EXPECT_NEAR(realRow(stft, 0, 0)[0], 2.0f, 1e-5) << "a constant 1 reads twice the window's mean";
    for (uint32_t j = 0; j < n / 2; ++j)
        ASSERT_NEAR(w[j], w[n - 1 - j], 1e-5) << "sample " << j;
    auto const peak = static_cast<uint32_t>(std::max_element(w.begin(), w.end()) - w.begin());
    // An even symmetric window has two equal middle samples, 511 and 512, and rounding decides
    // which of them max_element() finds.
    EXPECT_TRUE(peak == 511 || peak == 512) << "peak at " << peak;
    EXPECT_GT(w[511], w[510]);
    EXPECT_GT(w[512], w[513]);

    auto const model = modelWindow(kKaiser, n);
    // The stride of 31 touches both ends of the window, since 33 · 31 = 1023, and avoids a regular
    // binary pattern of positions.
    for (uint32_t j = 0; j < n; j += 31)
        EXPECT_NEAR(w[j], model[j], 1e-4) << "sample " << j;
}

TEST(SpectrumAnalysis, HannWindowIsPeriodicWithMeanOne)
{
    STFT stft(1, 8, makeConfig(8, {8}, kWindowed, kHann));
    auto const w = recoveredWindow(stft, 0);
    // Sample 0 is 0 and sample 4 is 2, while sample 7 equals sample 1. A symmetric Hann would have
    // a second 0 at sample 7 and fail here.
    for (uint32_t j = 0; j < 8; ++j)
        EXPECT_NEAR(w[j], 1.0 - std::cos(kTwoPi * j / 8), 1e-6) << "sample " << j;
}

// ---------------------------------------------------------------- frames in the block

struct PlacementCase
{
    uint32_t maxFrameLength;
    std::vector<uint32_t> lengths;
    // Runs parallel to `lengths`: entry i is the first block sample that band i reads.
    std::vector<uint32_t> firstSamples;
};

// With an unwindowed ramp x[j] = j, bin 0 of a frame starting at f reads
// 2·mean = 2f + n − 1, so a frame off by one sample misses by 2.
TEST(SpectrumAnalysis, EveryBandReadsTheCentredPartOfTheBlock)
{
    // The first samples are (block − length)/2 rounded down. The block of 11 tests that rounding:
    // (11 − 8)/2 gives 1 and (11 − 2)/2 gives 4.
    PlacementCase const cases[] = {
        {4096, {4096, 1024, 8, 2}, {0, 1536, 2044, 2047}},
        {11, {8, 2}, {1, 4}},
    };
    for (auto const& c : cases)
    {
        STFT stft(1, c.maxFrameLength, makeConfig(c.maxFrameLength, c.lengths, kUnwindowed, kHann));
        Signal ramp(c.maxFrameLength);
        for (uint32_t j = 0; j < c.maxFrameLength; ++j)
            ramp[j] = static_cast<float>(j);
        stft.transform(ramp.data(), 0);
        for (uint32_t band = 0; band < c.lengths.size(); ++band)
        {
            // For the band of 1024 this is 2 · 1536 + 1024 − 1 = 4095. The tolerance of 0.25
            // leaves room for float rounding of such sums and stays far below the error of 2 for a
            // shifted frame.
            float const expected = 2.0f * c.firstSamples[band] + c.lengths[band] - 1.0f;
            EXPECT_NEAR(realRow(stft, band, 0)[0], expected, 0.25f) << "block " << c.maxFrameLength << ", band " << band;
            EXPECT_EQ(stft.mSpectra[band]->mNumBins, c.lengths[band] / 2 + 1);
        }
    }
}

// ---------------------------------------------------------------- rows and state

TEST(SpectrumAnalysis, EachChannelOverwritesOnlyItsOwnRowInEveryBand)
{
    STFT stft(2, 64, makeConfig(64, {64, 16}, kUnwindowed, kHann));
    // The two signals occupy different bins, 10 and 0, so a transform that touched the other
    // channel's row would show in the checks below.
    Signal onBinTen = cosineOnBin(64, 10, 64);
    Signal constant(64, 0.25f);
    stft.transform(onBinTen.data(), 0);
    stft.transform(constant.data(), 1);

    EXPECT_NEAR(realRow(stft, 0, 0)[10], 1.0f, 1e-6);
    EXPECT_NEAR(realRow(stft, 0, 0)[0], 0.0f, 1e-6);
    EXPECT_NEAR(realRow(stft, 0, 1)[0], 0.5f, 1e-6);
    EXPECT_NEAR(realRow(stft, 0, 1)[10], 0.0f, 1e-6);
    EXPECT_NEAR(realRow(stft, 1, 1)[0], 0.5f, 1e-6);
    // Band 1 sees only 16 samples, in which the cosine makes 2.5 periods. Its energy spreads
    // around bins 2 and 3 with a phase set by the frame's start, so the test only asks for a clear
    // amount in bin 2.
    EXPECT_GT(std::abs(realRow(stft, 1, 0)[2]) + std::abs(imagRow(stft, 1, 0)[2]), 0.1f) << "band 1 row 0 lost the cosine";
}

// The spectra depend on the block alone: not on earlier calls, not on the hop.
TEST(SpectrumAnalysis, KeepsNoStateBetweenCallsAndIgnoresTheHop)
{
    STFT stft(1, 256, makeConfig(256, {256, 32}, kWindowed, kHann, 64));
    STFT otherHop(1, 256, makeConfig(256, {256, 32}, kWindowed, kHann, 1));
    Signal a = uniformNoise<float>(256, 7);
    Signal b = uniformNoise<float>(256, 8);

    stft.transform(a.data(), 0);
    // A copy of the 256/2 + 1 = 129 real values, because the following transforms write into the
    // same row.
    std::vector<float> first(realRow(stft, 0, 0), realRow(stft, 0, 0) + 129);
    stft.transform(b.data(), 0);
    stft.transform(a.data(), 0);
    otherHop.transform(a.data(), 0);
    for (uint32_t k = 0; k < 129; ++k)
    {
        // Exact equality is right here: the same block goes through the same arithmetic, so any
        // difference would come from retained state.
        ASSERT_EQ(realRow(stft, 0, 0)[k], first[k]) << "bin " << k;
        ASSERT_EQ(realRow(otherHop, 0, 0)[k], first[k]) << "bin " << k;
    }
}

TEST(SpectrumAnalysis, SpectraStartAtZeroInTheShapeAsked)
{
    QVLSpectrum::Cartesian<float> cartesian(2, 5);
    QVLSpectrum::Polar<float> polar(3, 7);
    EXPECT_EQ(cartesian.mNumChannels, 2u);
    EXPECT_EQ(cartesian.mNumBins, 5u);
    EXPECT_EQ(polar.mFirst.numChannels, 3u);
    EXPECT_EQ(polar.mSecond.numSamples, 7u);
    for (auto const* buffer : {&cartesian.mFirst, &cartesian.mSecond})
        for (uint32_t c = 0; c < 2; ++c)
            EXPECT_TRUE(std::all_of(buffer->channels[c], buffer->channels[c] + 5, [](float v) { return v == 0.0f; }));
}

// ---------------------------------------------------------------- failures

struct FailureCase
{
    char const* what;
    STFT::Config config;
    // True when a std::runtime_error is expected, false for a std::invalid_argument. Neither type
    // derives from the other, so the order of the two handlers does not matter.
    bool runtimeError;
    char const* message;
};

TEST(SpectrumAnalysis, RefusesConfigurationsItCannotAnalyse)
{
    auto mismatched = makeConfig(64, {64, 32}, kWindowed, kHann);
    // makeConfig() set 2 from the two lengths; 3 makes the count disagree with the list.
    mismatched.numBands = 3;
    // The messages also fix the order of the checks. Length 0 is reported as no power of two
    // although it is below 2 as well, whereas 1 and 128 are powers of two and fail on the range.
    FailureCase const cases[] = {
        {"length 48", makeConfig(64, {64, 48}, kWindowed, kHann), true, "vQVL_FFT: FFT length is not a power of two"},
        {"length 0", makeConfig(64, {0}, kWindowed, kHann), true, "vQVL_FFT: FFT length is not a power of two"},
        {"longer than the block", makeConfig(64, {128}, kWindowed, kHann), false,
         "QVLMultirateSTFT: frame length must be from 2 up to maxFrameLength"},
        {"length 1", makeConfig(64, {1}, kWindowed, kKaiser), false,
         "QVLMultirateSTFT: frame length must be from 2 up to maxFrameLength"},
        {"fewer lengths than bands", mismatched, false, "QVLMultirateSTFT: frameLengths must hold numBands entries"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            STFT stft(1, 64, c.config);
            ADD_FAILURE() << "built";
        }
        catch (std::runtime_error const& e)
        {
            EXPECT_TRUE(c.runtimeError);
            EXPECT_STREQ(e.what(), c.message);
        }
        catch (std::invalid_argument const& e)
        {
            EXPECT_FALSE(c.runtimeError);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// ---------------------------------------------------------------- in use

// As the colour-bar view drives it: a ring of twice the frame, analysed from
// the read position whenever a frame is held, then advanced by 800 samples
// (48 kHz / 60). A cosine on bin k keeps magnitude 1 and its phase follows
// the read position: 2π·k·position/n.
TEST(SpectrumAnalysis, ViewDrivenFromARingFollowsTheSignalPhase)
{
    constexpr uint32_t n = 4096, k = 93, block = 512, step = 800;
    auto config = makeConfig(n, {n}, kWindowed, kHann);
    QVLSingleSTFT<float> stft(1, block, config);
    QVLCircularBuffer<float> ring(1, 2 * n, false);
    // Three bins are enough: the conversion below takes k − 1, k and k + 1 only, so index 1 is the
    // cosine's own bin.
    QVLSpectrum::Polar<float> polar(1, 3);

    uint64_t written = 0, consumed = 0;
    int analyses = 0;
    for (int b = 0; b < 40; ++b)
    {
        Signal x = cosineOnBin(block, k, n, 0.0, written);
        float const* source[] = {x.data()};
        ASSERT_TRUE(ring.write(source, 0, block));
        written += block;
        if (ring.fill < stft.mMaxFrameLength)
            continue;

        // The transform reads 4096 consecutive samples from this pointer, also when readIndex is
        // less than that from the ring's end, so the test depends on the ring offering the held
        // samples as one stretch.
        stft.transform(ring.channels[0].data() + ring.readIndex, 0);
        vQVL_vCartToPolar(realRow(stft, 0, 0) + k - 1, imagRow(stft, 0, 0) + k - 1, polar.mFirst.channels[0],
                          polar.mSecond.channels[0], 3);
        // After 800 consumed samples, 93 · 800 mod 4096 = 672, which is 0.164 turns or about 1.03
        // radians. remainder() brings the angle into the range from −π to π.
        double const expectedPhase = std::remainder(kTwoPi * static_cast<double>((k * consumed) % n) / n, kTwoPi);
        EXPECT_NEAR(polar.mFirst.channels[0][1], 1.0f, 1e-4) << "at " << consumed;
        EXPECT_NEAR(polar.mFirst.channels[0][0], 0.5f, 1e-4) << "at " << consumed;
        EXPECT_NEAR(polar.mFirst.channels[0][2], 0.5f, 1e-4) << "at " << consumed;
        // The difference is wrapped once more, so that a phase near π and one near −π count as
        // close.
        EXPECT_NEAR(std::remainder(polar.mSecond.channels[0][1] - expectedPhase, kTwoPi), 0.0, 1e-3) << "at " << consumed;
        // Here at least 4096 samples are held, so the step is the full 800. That is more than the
        // 512 written per block, which keeps the ring from filling up.
        uint32_t const advance = std::min(ring.fill, step);
        ring.consume(advance);
        consumed += advance;
        ++analyses;
    }
    EXPECT_GT(analyses, 10);
    EXPECT_GT(written, 2u * n) << "the ring should have wrapped";
}

TEST(SpectrumAnalysis, TransformAllocatesNothing)
{
    STFT stft(2, 512, makeConfig(2048, {2048, 512, 64}, kWindowed, kKaiser));
    Signal x = uniformNoise<float>(2048, 3);
    // The first call stays outside the counted scope. What is measured is a repeated call on
    // channel 0 and the first one on channel 1, across three bands.
    stft.transform(x.data(), 0);
    AllocationCounter::Scope scope;
    stft.transform(x.data(), 0);
    stft.transform(x.data(), 1);
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace spectrum_analysis_test
