// The colour-bar spectrum: analysis sizing, columns and kernel, the level and
// colour stages, peak ballistics and automatic gain, the meter stream through
// the real transport, and the drawing into raster images at both window
// scales (saved under test-images/elements/).

#include "engine/handover/SharedMeterTypes.h"
#include "platform/canvas/SkPath.h"
#include "tests/support/AllocationCounter.h"
#include "tests/ui/sketch/ElementRaster.h"
#include "tests/ui/sketch/MeterFeed.h"
#include "ui/sketch/QVLColorBars.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace color_bars_test {

namespace
{

using element_raster::ElementRaster;

constexpr int kElementId = 6;
constexpr std::uint32_t kMeterId = 6;
constexpr float kWidth = 318.0f;
constexpr float kHeight = 256.0f;
/** The filter display's range: 20 Hz and 20 kHz lie 39 points in from the edges. */
constexpr QVLRange<float> kProductRange{6.5092f, 61451.0f};
constexpr std::int32_t kBlockSize = 256;
constexpr std::int32_t kChannels = 2;

WMSketchAudioParams audioParams(double sampleRate)
{
    WMSketchAudioParams params;
    params.blockSize = kBlockSize;
    params.hostBlockSize = kBlockSize;
    params.sampleRate = sampleRate;
    params.hostSampleRate = sampleRate;
    params.numInputChannels = kChannels;
    params.numOutputChannels = kChannels;
    return params;
}

/** The colour stops the product's filter displays install in place of the defaults. */
void installProductStops(QVLColorBars& bars)
{
    bars.mHueStops = {420.0f, 420.0f, 407.449f, 394.592f, 381.122f, 360.353f, 333.46f, 300.0f,
                      266.54f, 240.31f, 225.0f, 210.0f, 194.69f, 185.08f, 178.94f, 180.0f};
    bars.mSaturationStops = {0.801f, 0.79f, 0.79f, 0.79f, 0.79f, 0.794f, 0.743f, 0.72f,
                             0.743f, 0.79f, 0.79f, 0.79f, 0.79f, 0.765f, 0.904f, 1.0f};
    bars.mLightnessStops = {0.684f, 0.514f, 0.514f, 0.514f, 0.514f, 0.58f, 0.412f, 0.308f,
                            0.412f, 0.514f, 0.514f, 0.514f, 0.514f, 0.516f, 0.51f, 0.5f};
    bars.mSaturationScale = 1.18f;
    bars.mLightnessScale = 0.94f;
}

/** A shown colour-bar element fed through the transport on meter id 6, as the panel feeds it. */
class Bars
{
public:
    explicit Bars(double sampleRate = 48000.0, QVLRange<float> range = kProductRange)
        : element(std::make_shared<QVLColorBars>(kElementId, audioParams(sampleRate), range))
    {
        element->mVisible = true;
        feed.attachAudio(element, &QVLColorBars::handleMeterData, kMeterId, kChannels, kBlockSize);
    }

    std::uint32_t frameLength() const { return element->mAnalysis->mMaxFrameLength; }

    /** Posts count samples of signal(i) on both channels in blocks, each handed over by a drain. */
    void stream(std::uint32_t count, std::function<float(std::uint32_t)> const& signal)
    {
        for (std::uint32_t start = 0; start < count; start += kBlockSize)
        {
            std::uint32_t const n = std::min<std::uint32_t>(kBlockSize, count - start);
            auto block = meter_feed::makeBlock(kChannels, n, [&](std::uint32_t, std::uint32_t i) {
                return signal(start + i);
            });
            feed.post(kMeterId, block, n);
            feed.dispatch();
        }
    }

    /**
        Empties the ring and analyses one frame holding only an impulse at
        `position`: the windowed impulse has the same magnitude in every bin,
        amplitude × w(position) / (N / 2), with w(j) = 1 − cos(2πj / N).
    */
    void impulseFrame(float amplitude, std::uint32_t position)
    {
        // Emptied without a reset, so the gain stays.
        element->mAnalysisBuffer->clear();
        stream(frameLength(), [&](std::uint32_t i) { return i == position ? amplitude : 0.0f; });
        element->advance(1.0f / 60.0f);
    }

    /** The flat magnitude that impulseFrame(amplitude, position) gives. */
    float flatMagnitude(float amplitude, std::uint32_t position) const
    {
        double const n = frameLength();
        double const w = 1.0 - std::cos(2.0 * std::numbers::pi * position / n);
        return static_cast<float>(amplitude * w / (n / 2.0));
    }

    /** An impulse at the frame's centre whose flat magnitude is `magnitude`. */
    void flatFrame(float magnitude)
    {
        impulseFrame(magnitude * static_cast<float>(frameLength()) / 4.0f, frameLength() / 2);
    }

    /** One frame of silence: a frame's worth of zeros arrives, then the frame is analysed. */
    void silentFrame()
    {
        stream(800, [](std::uint32_t) { return 0.0f; });
        element->advance(1.0f / 60.0f);
    }

    meter_feed::MeterFeed feed;
    std::shared_ptr<QVLColorBars> element;
};

/** The column of the element nearest to frequency (Hz) for a range. */
std::uint32_t columnAt(double frequency, QVLRange<float> range, std::uint32_t columns)
{
    double const position = std::log(frequency / range.first) / std::log(range.second / static_cast<double>(range.first));
    return static_cast<std::uint32_t>(std::lround(position * (columns - 1)));
}

void expectColour(SkColor4f const& actual, SkColor4f const& expected, float tolerance, std::string const& what)
{
    EXPECT_NEAR(actual.fR, expected.fR, tolerance) << what;
    EXPECT_NEAR(actual.fG, expected.fG, tolerance) << what;
    EXPECT_NEAR(actual.fB, expected.fB, tolerance) << what;
    EXPECT_NEAR(actual.fA, expected.fA, tolerance) << what;
}

/** The area under a response-like curve (a broad bump around 1 kHz), closed along the bottom edge. */
SkPath areaUnderCurve()
{
    SkPath path;
    for (int x = 0; x <= 318; ++x)
    {
        float const u = (static_cast<float>(x) - 175.0f) / 60.0f;
        float const y = 150.0f - 90.0f * std::exp(-u * u);
        if (x == 0)
            path.moveTo(0.0f, y);
        else
            path.lineTo(static_cast<float>(x), y);
    }
    path.lineTo(kWidth, kHeight);
    path.lineTo(0.0f, kHeight);
    path.close();
    return path;
}

/** Where areaUnderCurve's curve lies at x. */
float curveY(float x)
{
    float const u = (x - 175.0f) / 60.0f;
    return 150.0f - 90.0f * std::exp(-u * u);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction: analysis size, columns, kernel, tilt

TEST(ColorBarsConstruction, ElementWithoutDefinitionIsRefusedWithMapAtText)
{
    try
    {
        QVLColorBars bars(99, audioParams(48000.0), kProductRange);
        FAIL() << "built an element without a display definition";
    }
    catch (std::out_of_range const& error)
    {
        EXPECT_STREQ(error.what(), "map::at:  key not found");
    }
}

TEST(ColorBarsConstruction, AnalysisLengthAndFrameStepFollowTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        std::uint32_t frameLength;
        std::uint32_t samplesPerFrame;
    };
    Case const cases[] = {
        {44100.0, 4096, 735}, {48000.0, 4096, 800}, {88200.0, 8192, 1470},
        {96000.0, 8192, 1600}, {176400.0, 16384, 2940}, {192000.0, 16384, 3200},
    };
    for (auto const& c : cases)
    {
        Bars bars(c.sampleRate);
        auto const& ring = *bars.element->mAnalysisBuffer;
        EXPECT_EQ(bars.frameLength(), c.frameLength) << c.sampleRate;
        // The ring starts full of silence, twice a frame.
        EXPECT_EQ(ring.capacity, 2 * c.frameLength) << c.sampleRate;
        EXPECT_EQ(ring.fill, ring.capacity) << c.sampleRate;
        // The argument is not used: a frame is always a 60th of a second of audio.
        bars.element->advance(0.5f);
        EXPECT_EQ(ring.capacity - ring.fill, c.samplesPerFrame) << c.sampleRate;
    }
}

TEST(ColorBarsConstruction, ProductRangeAt48kHzAnalysesBinsUpToNyquistAndFadesTheColumnsAbove)
{
    Bars bars;
    auto& e = *bars.element;
    ASSERT_EQ(e.mNumColumns, 319u);
    EXPECT_EQ(e.mFirstBin, 0);
    EXPECT_EQ(e.mSpectrum->mNumBins, 2049u);
    EXPECT_EQ(e.mColumnBins[0], 0);

    bars.flatFrame(0.5f);
    int const last = 2048;
    std::uint32_t firstAbove = 0;
    for (std::uint32_t i = 1; i < e.mNumColumns && firstAbove == 0; ++i)
        if (e.mColumnBins[i] > last)
            firstAbove = i;
    // The first column past the last bin lies above 24 kHz, the one before it does not.
    ASSERT_GT(firstAbove, 0u);
    EXPECT_GT(kProductRange.first * std::pow(kProductRange.second / kProductRange.first, firstAbove / 318.0), 24000.0);
    EXPECT_LT(kProductRange.first * std::pow(kProductRange.second / kProductRange.first, (firstAbove - 1) / 318.0), 24000.0);
    EXPECT_NEAR(e.mColumnPeaks[firstAbove - 1], 0.5f, 1e-4f);
    for (std::uint32_t i = firstAbove; i < e.mNumColumns; ++i)
        EXPECT_NEAR(e.mColumnPeaks[i] / e.mColumnPeaks[i - 1], 0.8656f, 1e-4f) << "column " << i;
}

TEST(ColorBarsConstruction, FirstColumnOnABinEdgeStaysOnTheFirstAnalysedBin)
{
    // 23.4375 Hz is exactly bin 2 at 48 kHz; exp(log(f)) lands a hair below it.
    Bars bars(48000.0, {23.4375f, 20000.0f});
    auto& e = *bars.element;
    EXPECT_EQ(e.mFirstBin, 2);
    for (std::uint32_t i = 0; i < e.mNumColumns; ++i)
        ASSERT_GE(e.mColumnBins[i], 0) << "column " << i;
    bars.flatFrame(0.25f);
    EXPECT_NEAR(e.mColumnPeaks[0], 0.25f, 1e-4f);
}

TEST(ColorBarsConstruction, KernelHasItsShapeAndSumsToOne)
{
    Bars bars;
    auto const& kernel = bars.element->mKernel;
    ASSERT_EQ(kernel.size(), 11u);
    EXPECT_NEAR(kernel[5], 0.79239f, 1e-5f);
    EXPECT_NEAR(kernel[4], 0.37236f, 1e-5f);
    EXPECT_NEAR(kernel[6], 0.37236f, 1e-5f);
    float sum = 0.0f;
    for (std::uint32_t k = 0; k < 11; ++k)
    {
        sum += kernel[k];
        EXPECT_FLOAT_EQ(kernel[k], kernel[10 - k]) << k;
        if (k < 4 || k > 6)
        {
            EXPECT_LT(kernel[k], 0.0f) << k;
        }
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

TEST(ColorBarsConstruction, TiltRisesFrom127Hz)
{
    struct Case
    {
        QVLRange<float> range;
        std::uint32_t column;
        float tiltDb;
    };
    Case const cases[] = {
        {{6.5092f, 61451.0f}, 0, 0.0f},      // far below 127 Hz
        {{20.0f, 126.9f}, 318, 0.0f},        // just below
        {{20.0f, 200.0f}, 318, 2.9487f},     // above: 4.5 log2(10) - 12
        {{1000.0f, 2000.0f}, 0, 13.397f},    // 1 kHz
        {{20.0f, 20000.0f}, 318, 32.846f},   // 20 kHz
    };
    for (auto const& c : cases)
    {
        Bars bars(48000.0, c.range);
        EXPECT_NEAR(bars.element->mTilt[c.column], c.tiltDb, 2e-3f) << c.range.first << " .. " << c.range.second;
    }
}

// ---------------------------------------------------------------------------
// Levels and colours

TEST(ColorBarsLevels, SilenceLeavesEveryColumnTransparentWhite)
{
    Bars bars;
    auto& e = *bars.element;
    for (auto const& colour : e.mColours)
        expectColour(colour, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, "before the first frame");
    // The ring starts full of zeros: the first frame analyses silence.
    e.advance(1.0f / 60.0f);
    for (std::uint32_t i = 0; i < e.mNumColumns; ++i)
    {
        EXPECT_EQ(e.mLevels[i], 0.0f) << i;
        expectColour(e.mColours[i], {1.0f, 1.0f, 1.0f, 0.0f}, 0.0f, "column " + std::to_string(i));
    }
}

TEST(ColorBarsLevels, FlatMinus60dBWithoutTiltIsHalfLevel)
{
    Bars bars;
    auto& e = *bars.element;
    installProductStops(e);
    // Rises complete within the frame, so the level is the magnitude's own.
    e.mAttack = 0.0f;
    bars.flatFrame(0.001f);
    std::uint32_t checked = 0;
    for (std::uint32_t i = 0; i < e.mNumColumns && e.mTilt[i] == 0.0f; ++i, ++checked)
    {
        EXPECT_NEAR(e.mLevels[i], 0.5f, 1e-5f) << i;
        expectColour(e.mColours[i], {0.9336f, 0.7687f, 0.0328f, 0.0893f}, 1e-4f, "column " + std::to_string(i));
    }
    EXPECT_GT(checked, 100u);
}

TEST(ColorBarsLevels, LevelPicksColourAndOpacityFromTheRamp)
{
    // A loud flat spectrum clips to 0 dB in every column, so each column's
    // tilt alone sets its level: (tilt + 120) / 120.
    struct Case
    {
        float tiltDb;
        float level;
        SkColor4f colour;
    };
    Case const cases[] = {
        {0.0f, 1.0f, {0.0f, 0.94f, 0.94f, 1.0f}},                 // top stop, opaque cyan
        {-60.0f, 0.5f, {0.9336f, 0.7687f, 0.0328f, 0.0893f}},     // position 1.875, near yellow
        {-96.0f, 0.2f, {-1.0f, -1.0f, -1.0f, 0.0023f}},           // the quietest visible level
        {-96.001f, 0.19999f, {1.0f, 1.0f, 1.0f, 0.0f}},           // just below it: transparent
        {-130.0f, 0.0f, {1.0f, 1.0f, 1.0f, 0.0f}},
    };
    Bars bars;
    auto& e = *bars.element;
    installProductStops(e);
    for (std::uint32_t i = 0; i < e.mNumColumns; ++i)
        e.mTilt[i] = -200.0f;
    std::uint32_t column = 20;
    for (auto const& c : cases)
    {
        e.mTilt[column] = c.tiltDb;
        column += 60;
    }
    bars.flatFrame(2.0f);

    column = 20;
    for (auto const& c : cases)
    {
        std::string const what = "tilt " + std::to_string(c.tiltDb);
        EXPECT_NEAR(e.mLevels[column], c.level, 1e-5f) << what;
        auto const& colour = e.mColours[column];
        if (c.colour.fR < 0.0f)
        {
            EXPECT_NEAR(colour.fA, c.colour.fA, 1e-4f) << what;
        }
        else
        {
            expectColour(colour, c.colour, 1e-4f, what);
        }
        column += 60;
    }
}

// ---------------------------------------------------------------------------
// Peak ballistics and automatic gain

TEST(ColorBarsBallistics, PeakRisesWithinAFrameAndFallsBy819PerMillePerFrame)
{
    Bars bars;
    auto& e = *bars.element;
    // The impulse sits in the first 800 samples: the next frame no longer sees it.
    std::uint32_t const position = 700;
    bars.impulseFrame(1.0f, position);
    float const peak = bars.flatMagnitude(1.0f, position);
    std::uint32_t const column = 100;
    EXPECT_NEAR(e.mColumnPeaks[column], peak, peak * 1e-4f);
    EXPECT_NEAR(e.mSmoothedPeaks[column] / peak, 0.993214f, 1e-5f);

    float previous = e.mSmoothedPeaks[column];
    for (int frame = 0; frame < 3; ++frame)
    {
        bars.stream(800, [](std::uint32_t) { return 0.0f; });
        e.advance(1.0f / 60.0f);
        EXPECT_EQ(e.mColumnPeaks[column], 0.0f);
        EXPECT_NEAR(e.mSmoothedPeaks[column] / previous, 0.8189637f, 1e-6f) << frame;
        previous = e.mSmoothedPeaks[column];
    }
}

TEST(ColorBarsBallistics, AutoGainRisesSlowlyToThirtyDecibelsAndDropsAtOnce)
{
    // Every column lies below Nyquist, so a flat spectrum gives flat levels.
    Bars bars(48000.0, {20.0f, 20000.0f});
    auto& e = *bars.element;
    e.mAutoGain = true;
    float const ceiling = 1.0f / 0.03162278f;

    bars.silentFrame();
    EXPECT_NEAR(e.mGain - 1.0f, (ceiling - 1.0f) * 0.0190053f, 1e-4f);
    float previous = e.mGain;
    bars.silentFrame();
    EXPECT_NEAR(e.mGain - previous, (ceiling - previous) * 0.0190053f, 1e-4f);

    for (int frame = 0; frame < 600; ++frame)
    {
        bars.silentFrame();
        ASSERT_LE(e.mGain, ceiling) << frame;
    }
    EXPECT_NEAR(e.mGain, ceiling, 0.01f);

    // A frame whose loudest level is 0.5 brings the gain to 2 at once.
    e.mAttack = 0.0f;
    bars.flatFrame(0.5f);
    EXPECT_NEAR(e.mGain, 2.0f, 1e-3f);
    EXPECT_NEAR(e.mLevels[10], 1.0f, 1e-4f);
}

// ---------------------------------------------------------------------------
// The meter stream

TEST(ColorBarsStream, TwoFloatRecordIsRefusedWithBadCast)
{
    auto element = std::make_shared<QVLColorBars>(kElementId, audioParams(48000.0), kProductRange);
    element->mVisible = true;
    meter_feed::MeterFeed feed;
    feed.attachPair(element, &QVLColorBars::handleMeterData);
    feed.postPair(-6.0f, 256.0f);
    EXPECT_THROW(feed.dispatch(), std::bad_cast);
}

TEST(ColorBarsStream, BlocksArriveAsTheirChannelAverageAndPushOutTheOldestSamples)
{
    Bars bars;
    auto const& ring = *bars.element->mAnalysisBuffer;
    auto const start = ring.readIndex;
    auto block = meter_feed::makeBlock(kChannels, 200, [](std::uint32_t c, std::uint32_t i) {
        return c == 0 ? 1.0f + static_cast<float>(i) : 3.0f;
    });
    bars.feed.post(kMeterId, block, 200);
    bars.feed.dispatch();

    // The full ring made room by dropping the 200 oldest samples.
    EXPECT_EQ(ring.fill, ring.capacity);
    EXPECT_EQ(ring.readIndex, (start + 200) % ring.capacity);
    float const* held = ring.channels[0].data() + ring.readIndex;
    EXPECT_EQ(held[ring.fill - 201], 0.0f);
    for (std::uint32_t i = 0; i < 200; ++i)
        ASSERT_FLOAT_EQ(held[ring.fill - 200 + i], (1.0f + static_cast<float>(i) + 3.0f) / 2.0f) << i;
}

TEST(ColorBarsStream, HiddenElementIgnoresBlocksAndAVisibilityChangeStartsAfresh)
{
    Bars bars;
    auto& e = *bars.element;
    auto const& ring = *e.mAnalysisBuffer;
    e.advance(1.0f / 60.0f);
    auto const fill = ring.fill;
    auto const readIndex = ring.readIndex;

    e.mVisible = false;
    bars.stream(512, [](std::uint32_t) { return 1.0f; });
    EXPECT_EQ(ring.fill, fill);
    EXPECT_EQ(ring.readIndex, readIndex);

    e.mGain = 4.0f;
    e.mVisible = true;
    e.visibilityChanged();
    EXPECT_EQ(ring.fill, 0u);
    EXPECT_EQ(ring.readIndex, 0u);
    EXPECT_EQ(ring.writeIndex, 0u);
    EXPECT_EQ(e.mGain, 1.0f);

    // Until a full frame has arrived again the colours hold.
    auto const held = e.mColours[50];
    e.mColours[50] = {0.25f, 0.5f, 0.75f, 1.0f};
    bars.stream(4000, [](std::uint32_t) { return 0.0f; });
    e.advance(1.0f / 60.0f);
    expectColour(e.mColours[50], {0.25f, 0.5f, 0.75f, 1.0f}, 0.0f, "held");
    bars.stream(96, [](std::uint32_t) { return 0.0f; });
    e.advance(1.0f / 60.0f);
    expectColour(e.mColours[50], held, 0.0f, "analysed again");
}

TEST(ColorBarsStream, HandlerAndAdvanceAllocateNothingPerFrame)
{
    Bars bars;
    auto& e = *bars.element;
    e.mAutoGain = true;
    std::vector<QVLAudioBuffer<float>> blocks;
    for (int b = 0; b < 4; ++b)
        blocks.push_back(meter_feed::makeBlock(kChannels, 200, [b](std::uint32_t c, std::uint32_t i) {
            return std::sin(0.13f * static_cast<float>(200 * b + i)) * (c == 0 ? 0.8f : 0.4f);
        }));
    for (int frame = 0; frame < 20; ++frame)
    {
        for (auto const& block : blocks)
            bars.feed.post(kMeterId, block, 200);
        AllocationCounter::Scope scope;
        bars.feed.dispatch();
        e.advance(1.0f / 60.0f);
        ASSERT_EQ(scope.allocations(), 0) << frame;
    }
    // The frames were analysed: the sine near 1 kHz shows.
    EXPECT_GT(e.mColours[175].fA, 0.0f);
}

// ---------------------------------------------------------------------------
// Drawing

TEST(ColorBarsDrawing, EmptyClipPathPaintsNothingWhileTheAnalysisRuns)
{
    for (float const scale : element_raster::kWindowScales)
    {
        Bars bars;
        auto& e = *bars.element;
        bars.flatFrame(1.0f);
        EXPECT_EQ(e.mColours[100].fA, 1.0f);

        ElementRaster raster(kWidth, kHeight, scale);
        raster.draw(e);
        raster.save("colorbars-empty-clip");
        for (int y = 0; y < raster.height(); y += 7)
            for (int x = 0; x < raster.width(); x += 5)
                ASSERT_EQ(raster.pixel(x, y)[3], 0) << x << ", " << y;
        EXPECT_TRUE(e.mBitmap.drawsNothing());

        e.mClipPath = areaUnderCurve();
        raster.draw(e);
        EXPECT_EQ(raster.alphaAt(100.5f, 250.5f), 255);
    }
}

TEST(ColorBarsDrawing, FullScaleSineAt1kHzColoursItsColumnsUnderTheClipPath)
{
    for (float const scale : element_raster::kWindowScales)
    {
        Bars bars;
        auto& e = *bars.element;
        installProductStops(e);
        e.mClipPath = areaUnderCurve();
        double const step = 2.0 * std::numbers::pi * 1000.0 / 48000.0;
        std::uint32_t t = 0;
        // The ring starts with two analysis frames of silence ahead of the
        // tone, and the tone's onset lights every column until the release
        // has taken it away: a second of tone.
        for (int frame = 0; frame < 60; ++frame)
        {
            bars.stream(800, [&](std::uint32_t i) { return static_cast<float>(std::sin(step * (t + i))); });
            t += 800;
            e.advance(1.0f / 60.0f);
        }

        ElementRaster raster(kWidth, kHeight, scale);
        raster.draw(e);
        raster.save("colorbars-sine-1k");
        for (float const x : {173.5f, 175.5f, 176.5f})
        {
            float const below = curveY(x) + 10.0f;
            auto const pixel = raster.at(x, below);
            EXPECT_EQ(pixel[3], 255) << x;
            // The top of the ramp: cyan.
            EXPECT_NEAR(pixel[0], 0, 3) << x;
            EXPECT_NEAR(pixel[1], 240, 3) << x;
            EXPECT_NEAR(pixel[2], 240, 3) << x;
            EXPECT_EQ(raster.alphaAt(x, curveY(x) - 3.0f), 0) << x;
        }
        // Far from the tone nothing shows.
        EXPECT_EQ(raster.alphaAt(20.5f, 250.5f), 0);
        EXPECT_EQ(raster.alphaAt(300.5f, 250.5f), 0);
    }
}

TEST(ColorBarsDrawing, BitmapSpansTheColumnsFromEdgeToEdge)
{
    // Column i red i / 318: each device pixel shows its share of the ramp,
    // and the end pixels keep the end columns' colours.
    for (float const scale : element_raster::kWindowScales)
    {
        Bars bars;
        auto& e = *bars.element;
        for (std::uint32_t i = 0; i < e.mNumColumns; ++i)
            e.mColours[i] = {static_cast<float>(i) / 318.0f, 0.0f, 1.0f, 1.0f};
        // The end columns stand out: green at the left edge, pure red at the right.
        e.mColours[0] = {0.0f, 1.0f, 1.0f, 1.0f};
        e.mColours[318] = {1.0f, 0.0f, 0.0f, 1.0f};
        SkPath all;
        all.addRect(SkRect::MakeWH(kWidth, kHeight));
        e.mClipPath = all;

        ElementRaster raster(kWidth, kHeight, scale);
        raster.draw(e);
        raster.save("colorbars-ramp");
        int const last = raster.width() - 1;
        ASSERT_EQ(e.mBitmap.width(), raster.width());
        int const y = raster.height() / 2;
        for (int const x : {last / 4, last / 2, 3 * last / 4})
        {
            auto const pixel = raster.pixel(x, y);
            EXPECT_NEAR(pixel[0], std::lround(255.0 * x / last), 1) << x;
            EXPECT_EQ(pixel[2], 255) << x;
            EXPECT_EQ(pixel[3], 255) << x;
        }
        EXPECT_EQ(raster.pixel(0, y), (std::array<int, 4>{0, 255, 255, 255}));
        EXPECT_EQ(raster.pixel(last, y), (std::array<int, 4>{255, 0, 0, 255}));
    }
}

TEST(ColorBarsDrawing, BitmapOnePixelWideTakesColumnZero)
{
    Bars bars;
    auto& e = *bars.element;
    for (auto& colour : e.mColours)
        colour = {0.0f, 0.0f, 1.0f, 1.0f};
    e.mColours[0] = {1.0f, 0.0f, 0.0f, 1.0f};
    SkPath all;
    all.addRect(SkRect::MakeWH(kWidth, kHeight));
    e.mClipPath = all;

    ElementRaster raster(1.0f, kHeight, 1.0f);
    raster.draw(e);
    ASSERT_EQ(e.mBitmap.width(), 1);
    auto const pixel = raster.pixel(0, 100);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
}

TEST(ColorBarsDrawing, BitmapIsAllocatedOnceAndKeptAcrossDraws)
{
    Bars bars;
    auto& e = *bars.element;
    e.mClipPath = areaUnderCurve();
    ElementRaster first(kWidth, kHeight, 2.0f);
    first.draw(e);
    SkPixmap pixmap;
    ASSERT_TRUE(e.mBitmap.peekPixels(&pixmap));
    void const* const pixels = pixmap.addr();
    int const width = pixmap.width();
    EXPECT_EQ(width, 636);

    for (float const scale : {2.0f, 1.0f, 2.0f})
    {
        e.advance(1.0f / 60.0f);
        ElementRaster raster(kWidth, kHeight, scale);
        raster.draw(e);
        ASSERT_TRUE(e.mBitmap.peekPixels(&pixmap));
        EXPECT_EQ(pixmap.addr(), pixels) << scale;
        EXPECT_EQ(pixmap.width(), width) << scale;
        EXPECT_EQ(pixmap.height(), 1) << scale;
    }
}

TEST(ColorBarsDrawing, RealisticSpectrumUnderAResponseCurve)
{
    // Pinkish noise (white noise through a gentle low-pass) with a few tones,
    // as a mix might look, in both schemes' backgrounds.
    struct Scheme
    {
        char const* name;
        SkColor background;
    };
    Scheme const schemes[] = {{"light", element_raster::kLightBackground}, {"dark", element_raster::kDarkBackground}};
    Bars bars;
    auto& e = *bars.element;
    installProductStops(e);
    e.mClipPath = areaUnderCurve();
    std::uint32_t seed = 12345;
    float lowPassed = 0.0f;
    std::uint32_t t = 0;
    auto const sample = [&](std::uint32_t i) {
        seed = seed * 1664525u + 1013904223u;
        float const white = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        lowPassed = 0.97f * lowPassed + 0.03f * white;
        double const s = static_cast<double>(t + i) / 48000.0;
        return 0.6f * lowPassed + 0.02f * white
               + static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 110.0 * s)
                                    + 0.1 * std::sin(2.0 * std::numbers::pi * 2500.0 * s)
                                    + 0.02 * std::sin(2.0 * std::numbers::pi * 9000.0 * s));
    };
    for (int frame = 0; frame < 30; ++frame)
    {
        bars.stream(800, sample);
        t += 800;
        e.advance(1.0f / 60.0f);
    }
    for (auto const& scheme : schemes)
        for (float const scale : element_raster::kWindowScales)
        {
            ElementRaster raster(kWidth, kHeight, scale, scheme.background);
            raster.draw(e);
            raster.save(std::string("colorbars-mix-") + scheme.name);
            // The 110 Hz tone shows under the curve; above the curve the background stays.
            auto const tone = columnAt(110.0, kProductRange, e.mNumColumns);
            EXPECT_GT(e.mColours[tone].fA, 0.5f);
            auto const above = raster.at(static_cast<float>(tone) + 0.5f, curveY(static_cast<float>(tone)) - 3.0f);
            EXPECT_EQ(above[3], 255);
            EXPECT_EQ(above[0], static_cast<int>((scheme.background >> 16) & 0xff));
        }
}

// The editor draws no frame for bars at rest: they move while a column's
// colour changes, and not while the analysis sees the same silence again.
TEST(ColorBarsTest, theBarsMoveOnlyWhileAColumnsColourChanges)
{
    Bars bars;
    auto const tone = [](std::uint32_t i) { return 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 1000.0f * static_cast<float>(i) / 48000.0f); };
    bars.stream(bars.frameLength(), tone);
    bars.element->advance(1.0f / 60.0f);
    EXPECT_TRUE(bars.element->isMoving()) << "a tone colours its columns";

    int framesToRest = 0;
    while (bars.element->isMoving() && framesToRest < 600)
    {
        bars.stream(800, [](std::uint32_t) { return 0.0f; });
        bars.element->advance(1.0f / 60.0f);
        ++framesToRest;
    }
    EXPECT_LT(framesToRest, 600) << "the bars never came to rest in silence";
    for (int f = 0; f < 60; ++f)
    {
        bars.stream(800, [](std::uint32_t) { return 0.0f; });
        bars.element->advance(1.0f / 60.0f);
        EXPECT_FALSE(bars.element->isMoving()) << "silent frame " << f;
    }
}

} // namespace color_bars_test
