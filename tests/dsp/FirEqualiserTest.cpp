// The FIR equaliser: identity and pure delay for flat responses, kernel
// changes and their crossfades measured on the output, response resampling
// from points, the double entry, long host blocks cut onto the engine's grid,
// and the audio thread's allocation-free path.

#include "tests/support/AllocationCounter.h"
#include "tests/dsp/ConvolutionReference.h"
#include "tests/support/SignalMeasures.h"

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/fir/QVLFAMEQ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fir_equaliser_test {

namespace
{

using convtest::Signal;
using measures::magnitudeDb;
using measures::uniformNoise;
using Equaliser = QVLFAMEQ<float, double>;

constexpr double kRate = 48000.0;
constexpr double kHalfDb = -6.020599913279624; // gain 0.5
constexpr double kDoubleDb = 6.020599913279624; // gain 2
constexpr double kQuarterDb = -12.041199826559248; // gain 0.25

std::unique_ptr<Equaliser> makeEqualiser(uint32_t L, bool linearPhase, uint32_t maxBlock, uint32_t channels = 2)
{
    auto eq = std::make_unique<Equaliser>();
    eq->prepare(QVLAudioConfigM{maxBlock, kRate, nullptr, channels}, L, linearPhase, 1.0);
    return eq;
}

void setConstant(Equaliser& eq, double db)
{
    std::vector<double> const gains(eq.getNumPoints(), db);
    eq.setResponse(gains.data());
}

/** Something to do before the block that starts at a given sample. */
struct Event
{
    std::size_t at;
    std::function<void()> action;
};

/** Runs whole signals through the float entry in blocks of the pattern's sizes, firing due events before each block. */
std::vector<Signal> run(Equaliser& eq, std::vector<Signal> const& inputs, std::vector<uint32_t> const& pattern,
                        std::vector<Event> events = {}, std::vector<bool>* flags = nullptr)
{
    auto const channels = static_cast<uint32_t>(inputs.size());
    std::size_t const length = inputs[0].size();
    uint32_t const largest = *std::max_element(pattern.begin(), pattern.end());
    QVLAudioBuffer<float> buffer(channels, largest);
    std::vector<Signal> outputs(channels, Signal(length));
    std::size_t next = 0;
    for (std::size_t position = 0, call = 0; position < length; ++call)
    {
        for (; next < events.size() && events[next].at <= position; ++next)
            events[next].action();
        auto const n = static_cast<uint32_t>(std::min<std::size_t>(pattern[call % pattern.size()], length - position));
        for (uint32_t c = 0; c < channels; ++c)
            std::copy_n(inputs[c].begin() + position, n, buffer.channels[c]);
        bool const flag = eq.process(buffer, n);
        if (flags != nullptr)
            flags->push_back(flag);
        for (uint32_t c = 0; c < channels; ++c)
            std::copy_n(buffer.channels[c], n, outputs[c].begin() + position);
        position += n;
    }
    return outputs;
}

/** The equaliser's impulse response over its kernel length, measured in whole grid blocks. */
Signal impulseResponse(Equaliser& eq, uint32_t L)
{
    Signal impulse(L, 0.0f);
    impulse[0] = 1.0f;
    return run(eq, {impulse}, {128})[0];
}

/** A falling shelf with a bell, in dB over the equaliser's points. */
std::vector<double> shelfAndBell(uint32_t points)
{
    std::vector<double> db(points);
    for (uint32_t i = 0; i < points; ++i)
    {
        double const x = static_cast<double>(i) / points;
        double const bell = (x - 0.02) / 0.01;
        db[i] = -9.0 / (1.0 + std::exp(-(x - 0.2) * 30.0)) + 8.0 * std::exp(-bell * bell);
    }
    return db;
}

// ------------------------------------------------------------ flat responses

struct FlatRow
{
    char const* name;
    uint32_t L;
    bool linearPhase;
};

void PrintTo(FlatRow const& row, std::ostream* os)
{
    *os << row.name;
}

class FirEqualiserFlat : public ::testing::TestWithParam<FlatRow>
{
};

// Minimum phase bypasses (engine) or runs the unit impulse (direct form), both
// exact; linear phase delays by H, exactly on the direct form and to rounding
// where the delayed tap lies in the engine's transformed tail.
TEST_P(FirEqualiserFlat, PassesUnchangedInMinimumPhaseAndDelaysByHalfTheLengthInLinearPhase)
{
    FlatRow const& row = GetParam();
    auto eq = makeEqualiser(row.L, row.linearPhase, 64);
    eq->setResponse(nullptr);
    std::vector<Signal> const x = {uniformNoise<float>(row.L + 2000, 11), uniformNoise<float>(row.L + 2000, 12)};
    std::vector<bool> flags;
    auto const y = run(*eq, x, {64}, {}, &flags);

    std::size_t const delay = row.linearPhase ? row.L / 2 : 0;
    float const tolerance = (row.linearPhase && row.L > 256) ? 1e-6f : 0.0f;
    for (uint32_t c = 0; c < 2; ++c)
        for (std::size_t t = 0; t < x[c].size(); ++t)
            ASSERT_NEAR(y[c][t], t < delay ? 0.0f : x[c][t - delay], tolerance) << "channel " << c << " sample " << t;
    EXPECT_TRUE(std::all_of(flags.begin(), flags.end(), [&](bool f) { return f == row.linearPhase; }));
}

INSTANTIATE_TEST_SUITE_P(Kernels, FirEqualiserFlat,
                         ::testing::Values(FlatRow{"engine_minimum", 4096, false}, FlatRow{"engine_linear", 4096, true},
                                           FlatRow{"direct_minimum", 128, false}, FlatRow{"direct_linear", 128, true}),
                         [](auto const& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ kernel changes

// Hosts may reset a freshly prepared equaliser before its first block, and the
// response may arrive before or after that reset; neither turns the first
// kernel into a crossfade from the unit impulse.
TEST(FirEqualiser, FirstKernelAfterPrepareIsHeardFromTheFirstBlock)
{
    enum class Reset
    {
        none,
        beforeResponse,
        afterResponse
    };
    for (uint32_t L : {64u, 1024u})
        for (Reset reset : {Reset::none, Reset::beforeResponse, Reset::afterResponse})
        {
            SCOPED_TRACE(testing::Message() << L << " taps, reset " << static_cast<int>(reset));
            auto eq = makeEqualiser(L, false, 64);
            if (reset == Reset::beforeResponse)
                eq->reset();
            setConstant(*eq, kHalfDb);
            if (reset == Reset::afterResponse)
                eq->reset();
            std::vector<Signal> const x = {uniformNoise<float>(640, 13), uniformNoise<float>(640, 14)};
            auto const y = run(*eq, x, {64});
            for (uint32_t c = 0; c < 2; ++c)
                for (std::size_t t = 0; t < x[c].size(); ++t)
                    ASSERT_NEAR(y[c][t], 0.5f * x[c][t], 1e-5f) << "sample " << t;
        }
}

// A reset after playing silences the engines and keeps the loaded kernel, so
// the same input renders as it did after prepare.
TEST(FirEqualiser, RenderAfterResetRepeatsTheFirstRender)
{
    for (uint32_t L : {64u, 1024u})
    {
        SCOPED_TRACE(L);
        auto eq = makeEqualiser(L, false, 64);
        auto const shelf = shelfAndBell(eq->getNumPoints());
        eq->reset();
        eq->setResponse(shelf.data());
        std::vector<Signal> const x = {uniformNoise<float>(L + 640, 16), uniformNoise<float>(L + 640, 17)};
        auto const first = run(*eq, x, {64});
        eq->reset();
        EXPECT_EQ(run(*eq, x, {64}), first);
    }
}

constexpr std::size_t kChangeAt = 640; // ten blocks of 64

/** The first sample from which the output stays within 2e-4 of value to the end. */
std::size_t settledFrom(Signal const& y, float value)
{
    std::size_t t = y.size();
    while (t > 0 && std::fabs(y[t - 1] - value) < 2e-4f)
        --t;
    return t;
}

struct FadeRow
{
    char const* name;
    uint32_t L;
    bool linearPhase;
    double fadeMs; // negative: the default
    std::size_t endsAfter; // samples from the change to the end of the fade at the output
};

void PrintTo(FadeRow const& row, std::ostream* os)
{
    *os << row.name;
}

class FirEqualiserFade : public ::testing::TestWithParam<FadeRow>
{
};

// Constant responses make the kernels pure gains, so a DC input shows the
// crossfade position itself: 0.5·(1 − x) + 2·x, x delayed by H in linear phase.
TEST_P(FirEqualiserFade, EndsOnTime)
{
    FadeRow const& row = GetParam();
    auto eq = makeEqualiser(row.L, row.linearPhase, 64);
    setConstant(*eq, kHalfDb);
    if (row.fadeMs >= 0.0)
        eq->setFadeTime(row.fadeMs);
    std::size_t const end = kChangeAt + row.endsAfter;
    Signal const dc(end + 1500, 1.0f);
    auto const y = run(*eq, {dc, dc}, {64}, {{kChangeAt, [&] { setConstant(*eq, kDoubleDb); }}});

    std::size_t const delay = row.linearPhase ? row.L / 2 : 0;
    EXPECT_NEAR(y[0][kChangeAt + delay], 0.5f, 1e-3f);
    float const halfway = y[0][(kChangeAt + delay + end) / 2];
    EXPECT_GT(halfway, 1.0f);
    EXPECT_LT(halfway, 1.5f);
    std::size_t const settled = settledFrom(y[0], 2.0f);
    EXPECT_GE(settled, end - 32);
    EXPECT_LE(settled, end);

    // No click anywhere: the steepest step of the eased curve is 2.25 / ramp length.
    double const ramp = (row.fadeMs >= 0.0 ? row.fadeMs : 75.0) * kRate / 1000.0;
    EXPECT_LT(measures::largestStep(y[0], kChangeAt + 1, y[0].size()), 3.0 / ramp);
}

INSTANTIATE_TEST_SUITE_P(Kernels, FirEqualiserFade,
                         ::testing::Values(FadeRow{"minimum_75ms", 1024, false, -1.0, 3600},
                                           FadeRow{"linear_75ms", 1024, true, -1.0, 3600 + 512},
                                           FadeRow{"direct_20ms", 128, false, 20.0, 960}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(FirEqualiser, ChangeDuringAFadeWaitsForItsEnd)
{
    auto eq = makeEqualiser(1024, false, 64);
    setConstant(*eq, kHalfDb);
    Signal const dc(kChangeAt + 8500, 1.0f);
    auto const y = run(*eq, {dc, dc}, {64},
                       {{kChangeAt, [&] { setConstant(*eq, kDoubleDb); }}, {kChangeAt + 1280, [&] { setConstant(*eq, kQuarterDb); }}})[0];

    // The first fade runs its course to 2 and holds it until it has ended ...
    for (std::size_t t = kChangeAt + 1; t < kChangeAt + 3600; ++t)
        ASSERT_GE(y[t], y[t - 1] - 1e-6f) << "sample " << t;
    for (std::size_t t = kChangeAt + 3610; t < kChangeAt + 3700; ++t)
        ASSERT_NEAR(y[t], 2.0f, 2e-4f) << "sample " << t;
    // ... then the waiting response fades in over another 75 ms.
    EXPECT_GT(y[kChangeAt + 3712 + 1800], 0.5f);
    EXPECT_LT(y[kChangeAt + 3712 + 1800], 1.75f);
    std::size_t const settled = settledFrom(y, 0.25f);
    EXPECT_GE(settled, kChangeAt + 3712 + 3600 - 32);
    EXPECT_LE(settled, kChangeAt + 3712 + 3600 + 64);
}

TEST(FirEqualiser, ZeroFadeTimeSwitchesAtTheNextBlock)
{
    auto eq = makeEqualiser(1024, false, 64);
    setConstant(*eq, kHalfDb);
    eq->setFadeTime(0.0);
    Signal const dc(kChangeAt + 256, 1.0f);
    auto const y = run(*eq, {dc, dc}, {64}, {{kChangeAt, [&] { setConstant(*eq, kDoubleDb); }}})[0];
    for (std::size_t t = kChangeAt - 64; t < kChangeAt; ++t)
        ASSERT_NEAR(y[t], 0.5f, 1e-5f) << "sample " << t;
    for (std::size_t t = kChangeAt; t < y.size(); ++t)
        ASSERT_NEAR(y[t], 2.0f, 1e-5f) << "sample " << t;
}

// ------------------------------------------------------------ responses from points

TEST(FirEqualiser, SinglePointGivesAFlatResponseAtItsGain)
{
    auto eq = makeEqualiser(1024, false, 64);
    double frequency = 1000.0;
    double const gain = kHalfDb;
    eq->setResponseFromPoints(&frequency, &gain, 1);
    Signal const x = uniformNoise<float>(2000, 15);
    auto const y = run(*eq, {x, x}, {64})[1];
    for (std::size_t t = 0; t < x.size(); ++t)
        ASSERT_NEAR(y[t], 0.5f * x[t], 1e-5f) << "sample " << t;
}

TEST(FirEqualiser, PointsAreInterpolatedInLogFrequencyAndHeldBeyondTheEnds)
{
    constexpr uint32_t L = 4096;
    auto eq = makeEqualiser(L, false, 128, 1);
    double frequencies[] = {100.0, 10000.0, 30000.0};
    double const gains[] = {0.0, -12.0, -12.0};
    eq->setResponseFromPoints(frequencies, gains, 3);
    EXPECT_EQ(frequencies[2], kRate / 2.0);

    Signal const h = impulseResponse(*eq, L);
    EXPECT_NEAR(magnitudeDb(h, 20.0, kRate), 0.0, 0.2);
    EXPECT_NEAR(magnitudeDb(h, 1000.0, kRate), -6.0, 0.2); // the logarithmic midpoint
    EXPECT_NEAR(magnitudeDb(h, 18000.0, kRate), -12.0, 0.2);
}

TEST(FirEqualiser, PointFrequenciesStepByTheRateOverTheLength)
{
    auto eq = makeEqualiser(1024, false, 64);
    ASSERT_EQ(eq->getNumPoints(), 512u);
    std::vector<double> f(512);
    eq->getPointFrequencies(f.data());
    EXPECT_EQ(f[0], 0.0);
    EXPECT_EQ(f[1], kRate / 1024.0);
    EXPECT_EQ(f[511], 511.0 * kRate / 1024.0);
}

TEST(FirEqualiser, RefusesKernelLengthsThatAreNotPowersOfTwo)
{
    Equaliser eq;
    EXPECT_THROW(eq.prepare(QVLAudioConfigM{64, kRate, nullptr, 2}, 3000, false, 1.0), std::invalid_argument);
}

// ------------------------------------------------------------ double entry

TEST(FirEqualiser, DoubleEntryCopiesBackOnlyWhatItChanged)
{
    auto eq = makeEqualiser(1024, false, 64);
    QVLAudioBuffer<double> stereo(2, 64);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t t = 0; t < 64; ++t)
            stereo.channels[c][t] = 0.1 * (t + 1) * (c == 0 ? 1.0 : -1.0); // not representable in float

    QVLAudioBuffer<double> const original = stereo;
    EXPECT_FALSE(eq->process(stereo, 64));
    for (uint32_t c = 0; c < 2; ++c)
        EXPECT_TRUE(std::equal(stereo.channels[c], stereo.channels[c] + 64, original.channels[c]));

    setConstant(*eq, kHalfDb);
    eq->setFadeTime(0.0);
    EXPECT_TRUE(eq->process(stereo, 64));
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t t = 0; t < 64; ++t)
            EXPECT_NEAR(stereo.channels[c][t], 0.5 * original.channels[c][t], 1e-5 * std::fabs(original.channels[c][t]));

    // One channel feeds both and takes the first back.
    QVLAudioBuffer<double> mono(1, 64);
    std::fill_n(mono.channels[0], 64, 1.0);
    EXPECT_TRUE(eq->process(mono, 64));
    EXPECT_NEAR(mono.channels[0][63], 0.5, 1e-5);
}

// A buffer with fewer channels than prepared goes through a copy that spreads
// its one channel (or fills the first ones), in the float entry as in the
// double one; a kernel change on the way exercises the crossfade too.
TEST(FirEqualiser, MonoBufferThroughAStereoEqualiserMatchesItsFirstChannel)
{
    for (uint32_t L : {64u, 1024u})
    {
        SCOPED_TRACE(L);
        auto mono = makeEqualiser(L, false, 64);
        auto stereo = makeEqualiser(L, false, 64);
        Signal const x = uniformNoise<float>(L + 6000, 18);
        auto const shelf = shelfAndBell(mono->getNumPoints());
        auto const monoOut = run(*mono, {x}, {64}, {{kChangeAt, [&] { mono->setResponse(shelf.data()); }}});
        auto const stereoOut = run(*stereo, {x, x}, {64}, {{kChangeAt, [&] { stereo->setResponse(shelf.data()); }}});
        EXPECT_EQ(monoOut[0], stereoOut[0]);
    }
}

// ------------------------------------------------------------ long host blocks

struct LongBlocks
{
    std::string name;
    std::vector<uint32_t> sizes;
};

void PrintTo(LongBlocks const& blocks, std::ostream* os)
{
    *os << "blocks " << blocks.name;
}

class FirEqualiserCutting : public ::testing::TestWithParam<std::tuple<uint32_t, LongBlocks>>
{
};

struct CuttingCase
{
    std::vector<Signal> inputs;
    std::vector<std::vector<double>> expected;
    double bound = 0.0;
};

/** The response's kernel as measured on the grid, and the inputs convolved with it in double. */
CuttingCase const& cuttingCaseFor(uint32_t L)
{
    static std::map<uint32_t, CuttingCase> cache;
    auto [it, added] = cache.try_emplace(L);
    CuttingCase& c = it->second;
    if (!added)
        return c;
    auto eq = makeEqualiser(L, false, 512, 1);
    auto const response = shelfAndBell(eq->getNumPoints());
    eq->setResponse(response.data());
    Signal const h = impulseResponse(*eq, L);
    c.bound = convtest::absSum(h.data(), L);
    c.inputs = {uniformNoise<float>(L + 1500, 21), uniformNoise<float>(L + 1500, 22)};
    for (auto const& x : c.inputs)
        c.expected.push_back(convtest::convolve(x, h.data(), L));
    return c;
}

// Blocks beyond the engine's 128 samples are cut so that the first piece
// completes the engine's input block and the rest fall on its grid.
TEST_P(FirEqualiserCutting, LongHostBlocksEqualDirectConvolution)
{
    auto const& [L, blocks] = GetParam();
    CuttingCase const& c = cuttingCaseFor(L);
    auto eq = makeEqualiser(L, false, 512);
    auto const response = shelfAndBell(eq->getNumPoints());
    eq->setResponse(response.data());
    auto const y = run(*eq, c.inputs, blocks.sizes);
    for (uint32_t ch = 0; ch < 2; ++ch)
        EXPECT_LE(convtest::largestError(y[ch], c.expected[ch]), 2e-7 * c.bound) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(HostBlocks, FirEqualiserCutting,
                         ::testing::Combine(::testing::Values(4096u, 8192u),
                                            ::testing::Values(LongBlocks{"300", {300}}, LongBlocks{"512", {512}},
                                                              LongBlocks{"changing", {512, 300, 1, 64, 129, 512, 7, 256, 200}})),
                         [](auto const& info) {
                             return "taps" + std::to_string(std::get<0>(info.param)) + "_blocks" + std::get<1>(info.param).name;
                         });

// ------------------------------------------------------------ real-time path

// Designs run on the audio thread when a response arrives (or a fade ends);
// they allocate nothing either.
TEST(FirEqualiser, ProcessingDesignAndResetAllocateNothing)
{
    struct Row
    {
        uint32_t L;
        bool linearPhase;
    };
    for (Row const row : {Row{1024, false}, Row{1024, true}, Row{128, false}})
    {
        SCOPED_TRACE(testing::Message() << row.L << (row.linearPhase ? " linear" : " minimum"));
        auto eq = makeEqualiser(row.L, row.linearPhase, 300);
        auto const shelf = shelfAndBell(eq->getNumPoints());
        std::vector<double> const half(eq->getNumPoints(), kHalfDb);
        std::vector<double> const twice(eq->getNumPoints(), kDoubleDb);
        QVLAudioBuffer<float> buffer(2, 300);
        QVLAudioBuffer<double> doubles(2, 300);
        std::fill_n(buffer.channels[0], 300, 0.5f);

        AllocationCounter::Scope scope;
        eq->setResponse(half.data());
        for (int block = 0; block < 5; ++block)
            eq->process(buffer, 300);
        eq->setResponse(shelf.data());
        for (int block = 0; block < 5; ++block)
            eq->process(buffer, 300 - block);
        eq->setResponse(twice.data()); // waits for the running fade
        for (int block = 0; block < 40; ++block)
            eq->process(buffer, 300);
        eq->reset();
        eq->process(doubles, 300);
        EXPECT_EQ(scope.allocations(), 0);
    }
}

} // namespace

} // namespace fir_equaliser_test
