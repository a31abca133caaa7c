// The sidebar's needle meter fed through the real meter transport and drawn
// on raster canvases: the scale modes' readings, the lamp, the ring's
// bookkeeping, the setters, the fonts of the display face, and probes of the
// drawn geometry. Every frame is stepped explicitly with 1/60 s.

#include "engine/handover/WMSketchAudioParams.h"
#include "platform/canvas/SkFont.h"
#include "platform/canvas/SkTextBlob.h"
#include "platform/canvas/text/FaceInstance.h"
#include "tests/support/AllocationCounter.h"
#include "tests/ui/sketch/ElementRaster.h"
#include "tests/ui/sketch/MeterFeed.h"
#include "ui/sketch/QVLVUMeter.h"
#include "ui/toolkit/text/WMKShapedText.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace vu_meter_test {

namespace
{

using element_raster::ElementRaster;
using element_raster::kDarkBackground;
using element_raster::kWindowScales;
using State = QVLSketch::SkiaDrawLayer::State;

constexpr int kSidebar = 4;
constexpr std::uint32_t kVuStream = 4;
constexpr float kFrame = 1.0f / 60.0f;
/** The editor's fallback description: stereo blocks of 256 samples at 48 kHz. */
WMSketchAudioParams const kAudio{256, 256, 48000.0, 48000.0, 2, 2, 0, 1, 1};
constexpr std::uint32_t kBlockSize = 256;
constexpr std::uint32_t kFrameSamples = 800;
/** 1.5 s: far beyond the 300 ms response, so the integrator has settled to float precision. */
constexpr int kSettle = 90;
constexpr float kWidth = 60.0f;
constexpr float kHeight = 50.0f;

/** One frame's worth of the stream: a constant per channel and an optional single-sample spike in the right one. */
struct Signal
{
    float left = 0.0f;
    float right = 0.0f;
    /** 0: none; else the right channel's sample 100 of the frame. */
    float spike = 0.0f;
    /** False: no block arrives in the frame. */
    bool arrives = true;
};

constexpr Signal kNothing{0.0f, 0.0f, 0.0f, false};

/** The meter as the panel builds it, registered for the VU stream on a real transport. */
class Sidebar
{
public:
    explicit Sidebar(bool perChannel = false)
        : meter(std::make_shared<QVLVUMeter>(kSidebar, kAudio, perChannel)),
          block(static_cast<std::uint32_t>(kAudio.numOutputChannels), kBlockSize)
    {
        feed.attachAudio(meter, &QVLVUMeter::handleMeterData, kVuStream,
                         static_cast<std::uint32_t>(kAudio.numOutputChannels), kBlockSize);
        meter->mReferenceOffset = -12.0f;
        meter->updateScaleMarks();
        meter->setFonts(12, {}, {}, 12.0f, 9.0f);
        // The host's first scheme change when it initialises the panel.
        meter->colourSchemeChanged();
    }

    /** Posts `samples` samples of the signal in blocks of at most the description's size. */
    void post(Signal const& signal, std::uint32_t samples)
    {
        for (std::uint32_t start = 0; start < samples; start += kBlockSize)
        {
            std::uint32_t const n = std::min(kBlockSize, samples - start);
            for (std::uint32_t i = 0; i < n; ++i)
            {
                block.channels[0][i] = signal.left;
                block.channels[1][i] = start + i == 100 && signal.spike != 0.0f ? signal.spike : signal.right;
            }
            feed.post(kVuStream, block, n);
        }
    }

    /** `count` frames: the frame's blocks (if any), the drain, then advance. */
    void frames(Signal const& signal, int count, std::uint32_t samplesPerFrame = kFrameSamples)
    {
        for (int f = 0; f < count; ++f)
        {
            if (signal.arrives)
                post(signal, samplesPerFrame);
            feed.dispatch();
            meter->advance(kFrame);
        }
    }

    float needle() const { return meter->mNeedlePositions[0]; }

    std::shared_ptr<QVLVUMeter> meter;
    meter_feed::MeterFeed feed;
    QVLAudioBuffer<float> block;
};

/** Where the number with this text lies on the meter's current scale. */
float numberPosition(QVLVUMeter const& meter, std::string const& text)
{
    auto const& numbers = meter.mScale.numbers;
    auto const found = std::find_if(numbers.begin(), numbers.end(), [&](auto const& n) { return n.text == text; });
    EXPECT_NE(found, numbers.end()) << text;
    if (found == numbers.end())
        return std::numeric_limits<float>::quiet_NaN();
    auto const& range = meter.mResponse == QVLVUMeter::Level ? meter.mScale.levelRange : meter.mScale.gainRange;
    return (found->value - range.first) / (range.second - range.first);
}

/** The pivot and needle length of the sidebar's 60 x 50 points. */
constexpr SkPoint kPivot{30.0f, 53.84f};
constexpr float kRadius = 38.41f;
constexpr std::array<int, 3> kSidebarGrey{0x1E, 0x1E, 0x1E};
/** Around the label, clear of the ticks, the lamp and a needle at the left end. */
SkRect const kLabelArea = SkRect::MakeLTRB(19.0f, 24.0f, 41.0f, 38.5f);

/**
    The meter drawn twice over the sidebar's background at one scale: as
    shown, and with metering off (the scale layer alone). Their difference is
    what the needle layer adds.
*/
class Drawn
{
public:
    Drawn(QVLVUMeter& meter, float scale)
        : shown(kWidth, kHeight, scale, kDarkBackground), scaleOnly(kWidth, kHeight, scale, kDarkBackground)
    {
        shown.draw(meter);
        meter.mMeteringOn = false;
        scaleOnly.draw(meter);
        meter.mMeteringOn = true;
    }

    /** How much the needle layer brightens the device pixel (red channel). */
    int needleLayer(int x, int y) const { return shown.pixel(x, y)[0] - scaleOnly.pixel(x, y)[0]; }

    /** needleLayer at the pixel covering the point (x, y). */
    int needleLayerAt(SkPoint p) const
    {
        float const s = shown.scale();
        return needleLayer(static_cast<int>(std::floor(p.fX * s)), static_cast<int>(std::floor(p.fY * s)));
    }

    /** The largest needleLayer within one device pixel of the point: the hairline tolerance. */
    int needleLayerNear(SkPoint p) const
    {
        float const s = shown.scale();
        int const cx = static_cast<int>(std::floor(p.fX * s));
        int const cy = static_cast<int>(std::floor(p.fY * s));
        int strongest = 0;
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                strongest = std::max(strongest, needleLayer(x, y));
        return strongest;
    }

    ElementRaster shown;
    ElementRaster scaleOnly;
};

/** Device pixels inside a box of points that pass a test, as a box in points (empty: none). */
struct Ink
{
    float left = std::numeric_limits<float>::max();
    float top = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    float bottom = std::numeric_limits<float>::lowest();
    /** Centroid weighted by the test's strength. */
    float centreX = 0.0f;
    float centreY = 0.0f;
    bool found = false;
};

template <typename Strength>
Ink inkIn(ElementRaster const& raster, SkRect box, Strength strength, int threshold)
{
    Ink ink;
    float const s = raster.scale();
    double weight = 0.0, sumX = 0.0, sumY = 0.0;
    for (int y = static_cast<int>(box.fTop * s); y < static_cast<int>(box.fBottom * s); ++y)
        for (int x = static_cast<int>(box.fLeft * s); x < static_cast<int>(box.fRight * s); ++x)
        {
            int const w = strength(x, y);
            if (w < threshold)
                continue;
            ink.found = true;
            ink.left = std::min(ink.left, static_cast<float>(x) / s);
            ink.right = std::max(ink.right, static_cast<float>(x + 1) / s);
            ink.top = std::min(ink.top, static_cast<float>(y) / s);
            ink.bottom = std::max(ink.bottom, static_cast<float>(y + 1) / s);
            weight += w;
            sumX += w * (x + 0.5) / s;
            sumY += w * (y + 0.5) / s;
        }
    if (ink.found)
    {
        ink.centreX = static_cast<float>(sumX / weight);
        ink.centreY = static_cast<float>(sumY / weight);
    }
    return ink;
}

SkPoint along(SkPoint from, SkPoint to, float distance)
{
    float const length = SkPoint::Distance(from, to);
    return {from.fX + (to.fX - from.fX) * distance / length, from.fY + (to.fY - from.fY) * distance / length};
}

} // namespace

TEST(VUMeterTest, anElementIdWithoutDefinitionIsRefusedWithTheMapText)
{
    try
    {
        QVLVUMeter meter(12, kAudio, false);
        ADD_FAILURE() << "constructed";
    }
    catch (std::out_of_range const& e)
    {
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

TEST(VUMeterTest, aTwoNumberRecordIsRefusedWithBadCast)
{
    auto meter = std::make_shared<QVLVUMeter>(kSidebar, kAudio, false);
    meter_feed::MeterFeed feed;
    feed.attachPair(meter, &QVLVUMeter::handleMeterData);
    feed.postPair(-12.0f, 256.0f);
    EXPECT_THROW(feed.dispatch(), std::bad_cast);
}

TEST(VUMeterTest, scaleModesReadTheirStreamsOnTheirScales)
{
    enum class Reading
    {
        needle,
        integrator,
        lamp,
        stored,
    };
    struct Step
    {
        Signal signal;
        int frames;
        std::uint32_t samplesPerFrame = kFrameSamples;
    };
    struct Case
    {
        char const* name;
        /** Empty: no scale mode yet, as the panel leaves the meter before the first "VU Meter Mode" value. */
        std::optional<std::uint32_t> mode;
        std::vector<Step> steps;
        Reading reading;
        float expected;
        float tolerance;
        /** The scale number the needle settles on, if any. */
        char const* number = nullptr;
    };
    float const minus3dB = -0.70794578f;
    float const lampAfterOnePeak = 1.0f - 0.21544339f;
    Case const cases[] = {
        // Level: the channels combine by their largest magnitude.
        {"mode 0: an RMS of -3 dBFS settles on 0", 0u, {{{0.3f, minus3dB}, kSettle}}, Reading::needle, 0.77714f, 1e-4f,
         "0"},
        {"mode 0: 0 dBFS reaches full scale", 0u, {{{1.0f, -1.0f}, kSettle}}, Reading::needle, 1.0f, 1e-4f},
        {"mode 0: the needle holds while nothing arrives", 0u, {{{minus3dB, minus3dB}, kSettle}, {kNothing, 30}},
         Reading::needle, 0.77714f, 1e-4f, "0"},
        {"mode 1: an RMS of 0.05 settles on 5", 1u, {{{0.05f, -0.02f}, kSettle}}, Reading::needle, 0.51121f, 1e-4f,
         "5"},
        {"mode 1: full scale is an RMS of 0.1223", 1u, {{{0.12232071f, 0.0f}, kSettle}}, Reading::needle, 1.0f, 2e-4f},
        {"mode 1: an RMS of 0.11 stays below full scale", 1u, {{{0.11f, 0.0f}, kSettle}}, Reading::needle, 0.92346f,
         1e-4f},
        {"mode 1: a block peak of 0.1 raises the lamp", 1u, {{{0.0f, 0.0f, 0.1f}, 1}}, Reading::lamp, lampAfterOnePeak,
         1e-6f},
        {"mode 1: a peak just under 0.1 leaves it dark", 1u, {{{0.0f, 0.0f, 0.0999f}, 1}}, Reading::lamp, 0.0f, 0.0f},
        // Gain: the channels combine by their smallest value, the deepest reduction.
        {"mode 2: a gain of 0.1 settles on 20", 2u, {{{0.1f, 1.0f}, kSettle}}, Reading::needle, 0.14980f, 1e-4f, "20"},
        {"mode 2: a gain of 1 pins the right end", 2u, {{{1.0f, 1.0f}, kSettle}}, Reading::needle, 1.0f, 0.0f},
        {"mode 2: the lamp stays dark at full scale and peak 1", 2u, {{{1.0f, 1.0f, 1.0f}, kSettle}}, Reading::lamp,
         0.0f, 0.0f},
        {"mode 2: a drop takes the response time", 2u, {{{0.5f, 0.5f}, kSettle}, {{0.1f, 1.0f}, 1}}, Reading::needle,
         0.53033f, 1e-4f},
        // A single sample at 0.1 in one channel is the frame's deepest reduction; the rest of the frame is not integrated.
        {"mode 3: a drop shows in full within the same frame", 3u, {{{0.5f, 0.5f}, kSettle}, {{0.5f, 0.5f, 0.1f}, 1}},
         Reading::needle, 0.14980f, 1e-4f, "20"},
        // 300 ms leave 1 % of the step from 0.01 to 0.25 in the mean square.
        {"mode 3: the recovery takes 300 ms", 3u, {{{0.1f, 0.1f}, kSettle}, {{0.5f, 0.5f}, 18}}, Reading::integrator,
         0.25f - 0.24f * 0.01f, 0.24f * 0.0005f},
        {"lamp: one frame at a peak of 1.0 in mode 0", 0u, {{{0.0f, 0.0f, 1.0f}, 1}}, Reading::lamp, lampAfterOnePeak,
         1e-6f},
        {"lamp: falls by 0.92611873 per frame without peaks", 0u, {{{0.0f, 0.0f, 1.0f}, 1}, {kNothing, 3}},
         Reading::lamp, lampAfterOnePeak * 0.92611873f * 0.92611873f * 0.92611873f, 1e-6f},
        {"a frame at 48 kHz takes 800 of 1000 stored samples", 0u, {{{0.2f, 0.2f}, 1, 1000}}, Reading::stored, 200.0f,
         0.0f},
        {"the next frame takes the 200 left", 0u, {{{0.2f, 0.2f}, 1, 1000}, {kNothing, 1}}, Reading::stored, 0.0f,
         0.0f},
        // Offset -12 with both ranges empty at u(0) = 10^(-12/20) = 0.2512.
        {"no mode: silence rests at the left end", std::nullopt, {{{0.0f, 0.0f}, kSettle}}, Reading::needle, 0.0f,
         0.0f},
        {"no mode: an RMS above 0.2512 goes to the right end", std::nullopt, {{{0.26f, 0.26f}, kSettle}},
         Reading::needle, 1.0f, 0.0f},
        {"no mode: an RMS below 0.2512 stays at the left end", std::nullopt, {{{0.24f, 0.24f}, kSettle}},
         Reading::needle, 0.0f, 0.0f},
        // Threshold 1 and a needle at full scale lights the lamp too: it rises every frame.
        {"no mode: the needle at the right end lights the lamp", std::nullopt, {{{0.26f, 0.26f}, kSettle}},
         Reading::lamp, 1.0f, 1e-6f},
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sidebar sidebar;
        if (c.mode)
            sidebar.meter->setScaleMode(*c.mode);
        for (auto const& step : c.steps)
            sidebar.frames(step.signal, step.frames, step.samplesPerFrame);

        auto const& meter = *sidebar.meter;
        float const actual = c.reading == Reading::needle       ? meter.mNeedlePositions[0]
                             : c.reading == Reading::integrator ? meter.mIntegrators[0]
                             : c.reading == Reading::lamp       ? meter.mLight
                                                                : static_cast<float>(meter.mRing->fill);
        EXPECT_NEAR(actual, c.expected, c.tolerance);
        if (c.number != nullptr)
        {
            EXPECT_NEAR(numberPosition(meter, c.number), c.expected, 1e-4f);
        }
    }
}

TEST(VUMeterTest, perChannelNeedlesFollowTheirOwnChannels)
{
    Sidebar sidebar(true);
    sidebar.meter->setScaleMode(0);
    sidebar.frames({-0.70794578f, 0.0f}, kSettle);
    ASSERT_EQ(sidebar.meter->mNeedlePositions.size(), 2u);
    EXPECT_NEAR(sidebar.meter->mNeedlePositions[0], 0.77714f, 1e-4f);
    EXPECT_EQ(sidebar.meter->mNeedlePositions[1], 0.0f);
}

TEST(VUMeterTest, aFullRingDropsItsOldestSamplesForANewBlock)
{
    Sidebar sidebar;
    auto& meter = *sidebar.meter;
    meter.setScaleMode(0);
    // 256 x ceil(1600 / 256) = 1792 places. Before any frame, a ramp arrives in
    // blocks of 100 and then 7 x 256 samples: the last block finds 156 places
    // free and pushes out the oldest 100 samples, no more.
    std::uint32_t const capacity = 1792;
    ASSERT_EQ(meter.mRing->capacity, capacity);
    std::uint32_t sent = 0;
    for (std::uint32_t const n : {100u, 256u, 256u, 256u, 256u, 256u, 256u, 256u})
    {
        for (std::uint32_t i = 0; i < n; ++i, ++sent)
        {
            float const sample = static_cast<float>(sent) / 4096.0f;
            sidebar.block.channels[0][i] = sample;
            sidebar.block.channels[1][i] = -sample;
        }
        sidebar.feed.post(kVuStream, sidebar.block, n);
    }
    sidebar.feed.dispatch();
    EXPECT_EQ(meter.mRing->fill, capacity);

    meter.advance(kFrame);
    EXPECT_EQ(meter.mRing->fill, capacity - kFrameSamples);
    // The frame integrated the oldest samples kept: 100 to 899.
    EXPECT_EQ(meter.mBlock.channels[0][0], 100.0f / 4096.0f);
    EXPECT_EQ(meter.mBlock.channels[0][kFrameSamples - 1], 899.0f / 4096.0f);
}

TEST(VUMeterTest, settersChangeOnlyWhatTheyAreGiven)
{
    Sidebar sidebar;
    auto& meter = *sidebar.meter;
    meter.setScaleMode(0);
    sidebar.frames({0.5f, 0.5f, 1.0f}, 3);
    ASSERT_GT(meter.mLight, 0.0f);
    sidebar.post({0.5f, 0.5f}, 300);
    sidebar.feed.dispatch();
    ElementRaster raster(kWidth, kHeight, 1.0f);
    raster.draw(meter);
    ASSERT_EQ(meter.mLayers[0].mState, State::clean);

    meter.setLabel("vu");
    EXPECT_EQ(meter.mLayers[0].mState, State::clean) << "the same label";

    auto const scale = meter.mScale;
    auto const integrator = meter.mIntegrators[0];
    auto const light = meter.mLight;
    meter.setScaleMode(4);
    EXPECT_EQ(meter.mLayers[0].mState, State::clean) << "mode 4";
    EXPECT_EQ(meter.mResponse, QVLVUMeter::Level);
    EXPECT_EQ(meter.mReferenceOffset, -3.0f);
    EXPECT_EQ(meter.mPower, 0.73f);
    EXPECT_EQ(meter.mLightOnPeakOnly, 1);
    EXPECT_EQ(meter.mLabel, "vu");
    EXPECT_EQ(meter.mScale.majorTicks, scale.majorTicks);
    EXPECT_EQ(meter.mScale.levelRange.second, scale.levelRange.second);
    EXPECT_EQ(meter.mIntegrators[0], integrator);
    EXPECT_EQ(meter.mLight, light);
    EXPECT_EQ(meter.mRing->fill, 300u);

    meter.setLabel("dB");
    EXPECT_EQ(meter.mLayers[0].mState, State::dirty) << "a new label";

    // A real mode change starts afresh, and the level range stays as mode 0 left it.
    meter.setScaleMode(2);
    EXPECT_EQ(meter.mIntegrators[0], 0.0f);
    EXPECT_EQ(meter.mLight, 0.0f);
    EXPECT_EQ(meter.mRing->fill, 0u);
    EXPECT_EQ(meter.mLabel, "gr");
    EXPECT_EQ(meter.mScaleDb.levelRange.first, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(meter.mScaleDb.levelRange.second, 3.0f);
    EXPECT_EQ(meter.mScaleDb.gainRange.second, -0.6f);
}

TEST(VUMeterTest, handlersAndAdvanceAllocateNothingPerFrame)
{
    for (bool const perChannel : {false, true})
    {
        for (std::uint32_t mode = 0; mode < 4; ++mode)
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (perChannel ? ", per channel" : ""));
            Sidebar sidebar(perChannel);
            sidebar.meter->setScaleMode(mode);
            sidebar.frames({0.3f, 0.2f, 1.0f}, 1);
            long allocations = 0;
            {
                AllocationCounter::Scope scope;
                sidebar.frames({0.3f, 0.2f, 1.0f}, 20);
                sidebar.frames(kNothing, 2);
                allocations = scope.allocations();
            }
            EXPECT_EQ(allocations, 0);
            // The frames did arrive and were integrated.
            EXPECT_GT(sidebar.meter->mIntegrators[0], 0.01f);
        }
    }
}

TEST(VUMeterTest, fontsCoverEveryTextOfEveryModeAndTakeTheSidebarColour)
{
    Sidebar sidebar;
    auto& meter = *sidebar.meter;
    auto const display = SkFont(typefaceForFontId(12), 12.0f).instance();
    ASSERT_NE(display, nullptr);

    // Shaped as drawn: every glyph must come from the display face, none from a fallback, none missing.
    auto const expectCovered = [&](std::string const& text, juce::WMKTextStyle const& style) {
        SCOPED_TRACE(text);
        juce::WMKShapedText line;
        line.shape(text, style, SkPoint{0.0f, 0.0f});
        ASSERT_NE(line.blob, nullptr);
        SkTextBlob::Iter runs(*line.blob);
        SkTextBlob::Iter::Run run;
        int glyphs = 0;
        while (runs.next(&run))
        {
            auto const face = run.fFont.instance();
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->path(), display->path());
            for (int g = 0; g < run.fGlyphCount; ++g)
                EXPECT_NE(run.fGlyphIndices[g], 0);
            glyphs += run.fGlyphCount;
        }
        EXPECT_EQ(glyphs, static_cast<int>(text.size()));
    };
    for (std::uint32_t mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE(mode);
        meter.setScaleMode(mode);
        expectCovered(meter.mLabel, meter.mLabelStyle);
        for (auto const& number : meter.mScale.numbers)
            expectCovered(number.text, meter.mNumberStyle);
    }
    expectCovered("dB", meter.mLabelStyle);

    // White at 40 %: 0.4 x 255 = 102 = 0x66, also for styles built after the scheme change.
    EXPECT_EQ(meter.mNumberStyle.colour, 0x66ffffffu);
    EXPECT_EQ(meter.mLabelStyle.colour, 0x66ffffffu);
    meter.setFonts(12, {}, {}, 12.0f, 9.0f);
    EXPECT_EQ(meter.mLabelStyle.colour, 0x66ffffffu);
    EXPECT_EQ(meter.mNumberStyle.font.getSize(), 9.0f);
    EXPECT_EQ(meter.mLabelStyle.font.getSize(), 12.0f);

    // Until the first scheme change the styles carry the transparent text colour.
    QVLVUMeter const fresh(kSidebar, kAudio, false);
    EXPECT_EQ(fresh.mLabelStyle.colour, 0u);
    EXPECT_EQ(fresh.mNumberStyle.colour, 0u);
}

TEST(VUMeterTest, needlesRunFromThePivotToTheirTips)
{
    struct Case
    {
        char const* name;
        float position;
        SkPoint tip;
    };
    Case const cases[] = {
        {"left-end", 0.0f, {4.05f, 25.52f}},
        {"middle", 0.5f, {30.0f, 15.43f}},
        {"right-end", 1.0f, {55.95f, 25.52f}},
    };
    for (float const scale : kWindowScales)
        for (auto const& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << " at scale " << scale);
            Sidebar sidebar;
            auto& meter = *sidebar.meter;
            meter.setScaleMode(0);
            meter.mNeedlePositions[0] = c.position;
            Drawn const drawn(meter, scale);
            drawn.shown.save(std::string("vu-meter-needle-") + c.name);

            EXPECT_NEAR(SkPoint::Distance(kPivot, c.tip), kRadius, 0.02f);
            // From just outside the hub to the tip; the hub hides the rest.
            for (float const distance : {10.0f, 20.0f, 30.0f, kRadius - 1.0f})
                EXPECT_GE(drawn.needleLayerNear(along(kPivot, c.tip, distance)), 80) << distance;
            EXPECT_LE(drawn.needleLayerAt(along(kPivot, c.tip, kRadius + 1.5f)), 8) << "beyond the tip";
            SkPoint const middle = along(kPivot, c.tip, 25.0f);
            SkPoint const across{(c.tip.fY - kPivot.fY) / kRadius * 2.5f, -(c.tip.fX - kPivot.fX) / kRadius * 2.5f};
            EXPECT_LE(drawn.needleLayerAt({middle.fX + across.fX, middle.fY + across.fY}), 8) << "beside";
            EXPECT_LE(drawn.needleLayerAt({middle.fX - across.fX, middle.fY - across.fY}), 8) << "beside";
        }
}

TEST(VUMeterTest, theLampGlowsAtItsPlaceWithItsBrightness)
{
    SkPoint const lamp{30.0f, 43.0f};
    for (float const scale : kWindowScales)
        for (float const light : {0.0f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << "light " << light << " at scale " << scale);
            Sidebar sidebar;
            auto& meter = *sidebar.meter;
            meter.setScaleMode(0);
            meter.mNeedlePositions[0] = 0.0f;
            meter.mLight = light;
            Drawn const drawn(meter, scale);
            drawn.shown.save(light > 0.0f ? "vu-meter-lamp-lit" : "vu-meter-lamp-dark");

            // Half-transparent white over the sidebar's grey: 30 + 0.5 x 225.
            int const inside = light > 0.0f ? 112 : 0;
            EXPECT_NEAR(drawn.needleLayerAt(lamp), inside, 4);
            for (SkPoint const d : {SkPoint{1.5f, 0.0f}, SkPoint{-1.5f, 0.0f}, SkPoint{0.0f, 1.5f}, SkPoint{0.0f, -1.5f}})
            {
                EXPECT_NEAR(drawn.needleLayerAt({lamp.fX + d.fX, lamp.fY + d.fY}), inside, 4) << "inside";
                EXPECT_LE(drawn.needleLayerAt({lamp.fX + d.fX * 7.0f / 3.0f, lamp.fY + d.fY * 7.0f / 3.0f}), 3)
                    << "outside";
            }
            // The rim at radius 2.5 shows also while the lamp is dark.
            EXPECT_GE(drawn.needleLayerNear({lamp.fX + 2.5f, lamp.fY}), 15);
        }
}

TEST(VUMeterTest, theLabelSitsCentredOnItsBaselineAt36)
{
    struct Case
    {
        std::uint32_t mode;
        char const* label;
    };
    Case const cases[] = {{0, "vu"}, {1, "%"}, {2, "dB"}};
    for (float const scale : kWindowScales)
        for (auto const& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.label << " at scale " << scale);
            Sidebar sidebar;
            auto& meter = *sidebar.meter;
            meter.setScaleMode(c.mode);
            meter.setLabel(c.label);
            Drawn const drawn(meter, scale);
            drawn.shown.save(std::string("vu-meter-label-mode-") + std::to_string(c.mode));

            float const width = meter.mLabelStyle.font.measureText(c.label, std::strlen(c.label), SkTextEncoding::kUTF8);
            Ink const ink = inkIn(
                drawn.shown, kLabelArea,
                [&](int x, int y) { return drawn.needleLayer(x, y); }, 40);
            ASSERT_TRUE(ink.found);
            EXPECT_NEAR(ink.bottom, 36.0f, 1.0f);
            EXPECT_GE(ink.left, 30.0f - width / 2.0f - 1.0f);
            EXPECT_LE(ink.right, 30.0f + width / 2.0f + 1.0f);
            EXPECT_NEAR(ink.centreX, 30.0f, 1.5f);
        }
}

TEST(VUMeterTest, numbersStandAboveTheArcAlongTheirAngles)
{
    struct Case
    {
        char const* name;
        float position;
    };
    // One "0" upright at the middle, one tilted a quarter of the way from the left end.
    Case const cases[] = {{"upright", 0.5f}, {"tilted", 0.25f}};
    for (float const scale : kWindowScales)
    {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        Sidebar sidebar;
        auto& meter = *sidebar.meter;
        // A scale of plain amplitude on 0 to 1, as an owner may set it up.
        meter.mScaleDb = {};
        meter.mScaleDb.levelRange = {-std::numeric_limits<float>::infinity(), 0.0f};
        for (auto const& c : cases)
            meter.mScaleDb.numbers.push_back({20.0f * std::log10(c.position), "0"});
        meter.mReferenceOffset = 0.0f;
        meter.mPower = 1.0f;
        meter.updateScaleMarks();
        meter.mMeteringOn = false;
        ElementRaster raster(kWidth, kHeight, scale, kDarkBackground);
        raster.draw(meter);
        raster.save("vu-meter-numbers");

        SkFontMetrics metrics;
        meter.mNumberStyle.font.getMetrics(&metrics);
        ASSERT_GT(metrics.fCapHeight, 0.0f);
        float const width = meter.mNumberStyle.font.measureText("0", 1, SkTextEncoding::kUTF8);
        auto const brightness = [&](int x, int y) { return raster.pixel(x, y)[0] - kSidebarGrey[0]; };
        for (auto const& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The anchor lies on the number's angle at radius + 6; the glyph is centred on it by width and cap height.
            float const angle = c.position * 1.4835298f - 0.7417649f;
            SkPoint const anchor{kPivot.fX + (kRadius + 6.0f) * std::sin(angle),
                                 kPivot.fY - (kRadius + 6.0f) * std::cos(angle)};
            // Clear of the arc, 6 points below the anchor.
            Ink const ink = inkIn(raster, SkRect::MakeXYWH(anchor.fX - 4.5f, anchor.fY - 4.5f, 9.0f, 9.0f),
                                  brightness, 30);
            ASSERT_TRUE(ink.found);
            EXPECT_NEAR(ink.centreX, anchor.fX, 1.0f);
            EXPECT_NEAR(ink.centreY, anchor.fY, 1.0f);
            if (c.position == 0.5f)
            {
                EXPECT_NEAR(ink.bottom, anchor.fY + metrics.fCapHeight / 2.0f, 1.0f);
                EXPECT_GE(ink.left, anchor.fX - width / 2.0f - 1.0f);
                EXPECT_LE(ink.right, anchor.fX + width / 2.0f + 1.0f);
            }
        }
    }
}

TEST(VUMeterTest, withMeteringOffOnlyTheScaleRemains)
{
    for (float const scale : kWindowScales)
    {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        Sidebar sidebar;
        auto& meter = *sidebar.meter;
        meter.setScaleMode(0);
        meter.mNeedlePositions[0] = 0.5f;
        meter.mLight = 1.0f;
        meter.mMeteringOn = false;
        ElementRaster raster(kWidth, kHeight, scale, kDarkBackground);
        raster.draw(meter);
        raster.save("vu-meter-metering-off");

        auto const rgb = [&](SkPoint p) {
            auto const pixel = raster.at(p.fX, p.fY);
            return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
        };
        // Needle, lamp and label: the background alone.
        EXPECT_EQ(rgb({30.0f, 30.0f}), kSidebarGrey) << "needle";
        EXPECT_EQ(rgb({30.0f, 43.0f}), kSidebarGrey) << "lamp";
        Ink const label = inkIn(raster, kLabelArea,
                                [&](int x, int y) { return raster.pixel(x, y)[0] - kSidebarGrey[0]; }, 10);
        EXPECT_FALSE(label.found) << "label";
        // The hub in the needle colour and the arc at 40 % white.
        EXPECT_EQ(rgb({30.0f, 49.0f}), (std::array<int, 3>{255, 255, 255})) << "hub";
        SkPoint const onArc{kPivot.fX + kRadius * std::sin(-0.6f), kPivot.fY - kRadius * std::cos(-0.6f)};
        int strongest = 0;
        for (float dy = -1.0f; dy <= 1.0f; dy += 0.5f)
            strongest = std::max(strongest, raster.at(onArc.fX, onArc.fY + dy)[0] - kSidebarGrey[0]);
        EXPECT_GE(strongest, 20) << "arc";
    }
}

TEST(VUMeterTest, picturesOfEveryScaleModeOnTheSidebar)
{
    struct Case
    {
        std::uint32_t mode;
        Signal signal;
        /** The panel gives the gain-reduction mode its own label. */
        char const* label;
        bool lampLit;
    };
    Case const cases[] = {
        {0, {0.4f, -0.4f, 1.0f}, nullptr, true},
        {1, {0.05f, 0.05f, 0.1f}, nullptr, true},
        {2, {0.5f, 1.0f, 1.0f}, "dB", false},
        {3, {0.5f, 0.6f}, nullptr, false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        Sidebar sidebar;
        auto& meter = *sidebar.meter;
        meter.setScaleMode(c.mode);
        if (c.label != nullptr)
            meter.setLabel(c.label);
        sidebar.frames(c.signal, kSettle);
        EXPECT_GT(sidebar.needle(), 0.3f);
        EXPECT_LT(sidebar.needle(), 0.7f);
        EXPECT_EQ(meter.mLight > 0.5f, c.lampLit);
        for (float const scale : kWindowScales)
        {
            ElementRaster raster(kWidth, kHeight, scale, kDarkBackground);
            raster.draw(meter);
            raster.save("vu-meter-mode-" + std::to_string(c.mode));
        }
    }
}

// The editor draws no frame while the meter rests: it says it moves while a
// needle or the lamp changes, and not once both have settled, also while
// silent blocks keep arriving.
TEST(VUMeterTest, itMovesOnlyWhileANeedleOrTheLampChanges)
{
    Sidebar sidebar;
    sidebar.frames(Signal{0.8f, 0.8f, 1.5f, true}, 3);
    EXPECT_TRUE(sidebar.meter->isMoving()) << "a tone with a peak moves the needle and lights the lamp";

    int framesToRest = 0;
    while (sidebar.meter->isMoving() && framesToRest < 2000)
    {
        sidebar.frames(Signal{}, 1);
        ++framesToRest;
    }
    // The lamp's fall reaches nothing visible long before it reaches zero.
    EXPECT_LE(framesToRest, 120) << "needle and lamp took over two seconds of silence to rest";
    EXPECT_EQ(sidebar.needle(), 0.0f);
    for (int f = 0; f < 120; ++f)
    {
        sidebar.frames(Signal{}, 1);
        EXPECT_FALSE(sidebar.meter->isMoving()) << "silent frame " << f;
        sidebar.frames(kNothing, 1);
        EXPECT_FALSE(sidebar.meter->isMoving()) << "frame without a block " << f;
    }
}

} // namespace vu_meter_test
