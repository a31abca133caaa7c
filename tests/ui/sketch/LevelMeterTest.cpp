// The bar meter in a control's track: blocks reach its handler through the
// real meter transport, frames are stepped by hand at 1/60 s, and the bar is
// rendered into raster images whose pixels are probed. The meters are set
// up as the panel sets them: the input meter (element 0) with its dB map,
// the gain-reduction meter (element 2) horizontal, inverted and rounded.

#include "definitions/DefinitionTables.h"
#include "definitions/WMKDisplayDefinition.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "engine/handover/SharedMeterTypes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/ui/sketch/ElementRaster.h"
#include "tests/ui/sketch/MeterFeed.h"
#include "ui/sketch/HSLColour.h"
#include "ui/sketch/QVLLevelMeter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace level_meter_test {

namespace
{

using element_raster::ElementRaster;
using meter_feed::MeterFeed;

// The attack and release coefficients expected below follow from this step, so changing it changes
// every worked number that has been through advance().
constexpr float kFrame = 1.0f / 60.0f;
constexpr std::uint32_t kBlock = 64;

/** An amplitude of `decibels` dB full scale. */
float amplitude(float decibels)
{
    // The inverse of 20 * log10(a): 0 dB gives 1 and -6 dB gives about 0.501. No finite level
    // gives exactly zero, so the cases for silence pass a literal 0.0f instead.
    return std::pow(10.0f, decibels / 20.0f);
}

/** The input meter as the panel makes it: element 0 in the track of "Drive", mapped from -24..24 dB. */
std::shared_ptr<QVLLevelMeter> inputMeter()
{
    auto meter = std::make_shared<QVLLevelMeter>(0, QVLLevelMeter::Neutral);
    // -24 dB maps to 0, -6 dB to 18 / 48 = 0.375 and 24 dB to 1. The map itself does not clamp:
    // -100 dB gives about -1.58, and the meter has to bring that back into 0..1.
    meter->mValueMapping = [](float x) { return (x + 24.0f) / 48.0f; };
    return meter;
}

/** The gain-reduction meter as the panel makes it: element 2 across the track of "Opto Amount". */
std::shared_ptr<QVLLevelMeter> gainReductionMeter()
{
    auto meter = std::make_shared<QVLLevelMeter>(2, QVLLevelMeter::Neutral);
    meter->mOrientation = QVLLevelMeter::Horizontal;
    // Inversion swaps the attack and release directions, moves the rest value to the maximum and
    // makes the bar grow from the far end of the track.
    meter->mInverted = 1;
    meter->mCapStyle = QVLLevelMeter::Round;
    meter->mShowClipping = false;
    // Half of this is the cap radius of 4.5 that the pixel probes of the gain-reduction test count
    // on.
    meter->mThickness = 9.0f;
    auto const& colour = meter->mDefinition->colour;
    // Entries 0 to 2 belong to the light scheme and are replaced here. Entries 3 to 5, used in the
    // dark scheme, keep what the Neutral preset put there.
    for (std::size_t i = 0; i < 3; ++i)
        meter->mColours[i] = SkColor4f{colour.red, colour.green, colour.blue, 0.35f};
    meter->mDecibels = true;
    meter->mMinimum = -20.0f;
    meter->mMaximum = 0.0f;
    // 0 dB maps to 1 and -20 dB to 0. As the meter is inverted, the bar covers the rest of the
    // track: -10 dB maps to 0.5 and fills half, 0 dB fills nothing.
    meter->mValueMapping = [](float x) { return (x + 20.0f) / 20.0f; };
    return meter;
}

/** A meter fed through the transport with stereo blocks of kBlock samples. */
struct FedMeter
{
    explicit FedMeter(std::shared_ptr<QVLLevelMeter> m, std::uint32_t id = 0) : meter(std::move(m)), id(id)
    {
        // This has to use the member meter, because m has already been moved from. The id must
        // match the one that post() sends under.
        feed.attachAudio(meter, &QVLLevelMeter::handleMeterData, id, 2, kBlock);
    }

    /** Posts one block whose right channel peaks at `peak` (the left one stays quieter) and drains it. */
    void send(float peak)
    {
        post(peak);
        feed.dispatch();
    }

    // Queues a block without delivering it, so that a test can gather several blocks before a
    // single dispatch, as happens within one display frame.
    void post(float peak)
    {
        // Samples alternate between plus and minus a quarter of the peak; sample 32 of the right
        // channel alone is -peak. A meter that read just the left channel, or ignored negative
        // samples, would come out about 12 dB too low.
        auto const block = meter_feed::makeBlock(2, kBlock, [peak](std::uint32_t c, std::uint32_t i) {
            float const sign = i % 2 == 0 ? 1.0f : -1.0f;
            return c == 1 && i == kBlock / 2 ? -peak : sign * peak * 0.25f;
        });
        feed.post(id, block, kBlock);
    }

    std::shared_ptr<QVLLevelMeter> meter;
    std::uint32_t id;
    // Declared last and therefore destroyed first, while the meter its handler was attached for is
    // still held by the member above.
    MeterFeed feed;
};

/** Premultiplied pixels equal within tol per channel. */
void expectColour(std::array<int, 4> actual, std::array<int, 4> expected, int tol, std::string const& where)
{
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tol) << where << " channel " << c;
}

} // namespace

TEST(LevelMeterTest, lookupsAndRecordTypesFailWithTheirTexts)
{
    try
    {
        // The tables have no element 12, so the lookup in the constructor must throw. ADD_FAILURE
        // is reached if it returns normally. The text is compared exactly, including the double
        // space.
        QVLLevelMeter meter(12, QVLLevelMeter::Neutral);
        ADD_FAILURE() << "constructed";
    }
    catch (std::out_of_range const& e)
    {
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }

    QVLLevelMeter meter(0, QVLLevelMeter::Neutral);
    // The handler takes different record types through one signature and tells them apart at run
    // time. A plain float array must be refused with std::bad_cast instead of being read as an
    // audio buffer.
    SharedMeterTypes::DataArray<float> pair(2);
    pair.count = 2;
    EXPECT_THROW(meter.handleMeterData(pair), std::bad_cast);
}

TEST(LevelMeterTest, aRisingLevelUsesTheAttackAndAFallingOneTheReleaseInvertedTheOtherWayRound)
{
    // One-pole smoothing with a time constant of 10 ms for the attack and 250 ms for the release.
    // Over 1/60 s the exponents are -1.667 and -0.0667, which gives the two values asserted below.
    float const attack = std::exp(-1000.0f / 10.0f * kFrame);
    float const release = std::exp(-1000.0f / 250.0f * kFrame);
    ASSERT_NEAR(attack, 0.1889f, 1e-4f);
    ASSERT_NEAR(release, 0.9355f, 1e-4f);
    struct Case
    {
        char const* name;
        int inverted;
        float fromDb;
        float toDb;
        float coefficient;
    };
    // For an inverted meter a falling level is the one that lengthens the bar, so it takes the
    // fast coefficient and a rising level the slow one.
    Case const cases[] = {
        {"rising", 0, -40.0f, -6.0f, attack},
        {"falling", 0, -6.0f, -40.0f, release},
        {"inverted, falling", 1, -6.0f, -40.0f, attack},
        {"inverted, rising", 1, -40.0f, -6.0f, release},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        FedMeter fed(inputMeter());
        auto& meter = *fed.meter;
        meter.mInverted = c.inverted;
        // Setting the displayed value directly gives a known starting distance without having to
        // run the meter up to it first.
        meter.mDisplayed = c.fromDb;
        fed.send(amplitude(c.toDb));
        // The handler sets the target as soon as the block is dispatched, before any frame is
        // advanced. If it were wrong, the distances below would mean nothing, hence the assertion.
        ASSERT_NEAR(meter.mTarget, c.toDb, 1e-3f);
        // The signed distance to the target, which shrinks by the coefficient on each frame. In
        // the rising case it goes from -34 to about -6.42, -1.21 and -0.23 dB.
        float remaining = c.fromDb - c.toDb;
        for (int frame = 0; frame < 3; ++frame)
        {
            meter.advance(kFrame);
            remaining *= c.coefficient;
            EXPECT_NEAR(meter.mDisplayed - meter.mTarget, remaining, 1e-3f) << "frame " << frame;
        }
    }
}

TEST(LevelMeterTest, theClipAmountLightsAtFullScaleAndFadesBelowItUnlessTheBallisticsAreOff)
{
    struct Case
    {
        char const* name;
        bool ballistics;
        float startClip;
        float peak;
        float clipAfterFrame;
    };
    // The clip light fades with a time constant of one second, so a frame keeps about 0.983 of it.
    // Lighting uses the 10 ms attack instead: from 0 it reaches 1 - 0.1889 = 0.811 in one frame,
    // and from 0.5 it reaches 0.906.
    float const fade = std::exp(-kFrame);
    Case const cases[] = {
        {"0 dB lights it", true, 0.0f, 1.0f, 0.811f},
        {"+6 dB lights it", true, 0.0f, 2.0f, 0.811f},
        {"0 dB from half lit", true, 0.5f, 1.0f, 1.0f - 0.5f * 0.18888f},
        {"-0.1 dB fades it", true, 0.811f, amplitude(-0.1f), 0.811f * fade},
        {"silence fades it", true, 1.0f, 0.0f, fade},
        {"without ballistics it stays, lit", false, 0.3f, 1.0f, 0.3f},
        {"without ballistics it stays, dark", false, 0.3f, 0.0f, 0.3f},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        FedMeter fed(inputMeter());
        auto& meter = *fed.meter;
        meter.mUseBallistics = c.ballistics;
        meter.mClipAmount = c.startClip;
        fed.send(c.peak);
        meter.advance(kFrame);
        EXPECT_NEAR(meter.mClipAmount, c.clipAfterFrame, 1e-3f);
        if (!c.ballistics)
        {
            // With the ballistics off the displayed value is the target itself, not an approach to
            // it, so the comparison is exact.
            EXPECT_EQ(meter.mDisplayed, meter.mTarget);
        }
    }
}

TEST(LevelMeterTest, theBarFractionComesFromTheMapTheParameterScaleOrTheLevelItself)
{
    struct Case
    {
        char const* name;
        int element;
        bool inputMap;
        bool ignoreScale;
        float peak;
        float level;
        float fraction;
    };
    // NaN compares false with everything, so it can slip through a maximum or a clamp. The case
    // below expects it to end at the floor like silence.
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // Drive's scale places -6 dB at 94 / 200 = 0.47, a straight line over -100..100; Output Gain's
    // places it at 18 / 48 = 0.375 over -24..24. Levels are held at the lower end of the range,
    // but +30 dB stays 30 as a level and just its fraction is limited, from 1.125 to 1.
    Case const cases[] = {
        {"input map, -6 dB", 0, true, false, amplitude(-6.0f), -6.0f, 0.375f},
        {"input map, -120 dB clamped to Drive's -100", 0, true, false, amplitude(-120.0f), -100.0f, 0.0f},
        {"input map, silence", 0, true, false, 0.0f, -100.0f, 0.0f},
        {"input map, NaN", 0, true, false, nan, -100.0f, 0.0f},
        {"input map, +30 dB", 0, true, false, amplitude(30.0f), 30.0f, 1.0f},
        {"Drive's scale, -6 dB", 0, false, false, amplitude(-6.0f), -6.0f, 0.47f},
        {"Output Gain's scale, -6 dB", 1, false, false, amplitude(-6.0f), -6.0f, 0.375f},
        {"Output Gain's scale, -30 dB clamped", 1, false, false, amplitude(-30.0f), -24.0f, 0.0f},
        {"the level itself", 1, false, true, amplitude(0.5f), 0.5f, 0.5f},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto meter = std::make_shared<QVLLevelMeter>(c.element, QVLLevelMeter::Neutral);
        if (c.inputMap)
            meter->mValueMapping = [](float x) { return (x + 24.0f) / 48.0f; };
        // With this set and no map, the level in dB is used directly as the fraction: 0.5 dB fills
        // half of the bar.
        meter->mIgnoreParameterScale = c.ignoreScale;
        meter->mUseBallistics = false;
        FedMeter fed(meter, static_cast<std::uint32_t>(c.element));
        fed.send(c.peak);
        meter->advance(kFrame);
        EXPECT_NEAR(meter->mTarget, c.level, 1e-3f);
        EXPECT_NEAR(meter->mFraction, c.fraction, 1e-5f);
    }
}

TEST(LevelMeterTest, everyBlockOfAFrameCountsAndAFrameWithoutBlocksKeepsTheTarget)
{
    // The transient comes first, in the middle and last, because its place among the blocks of a
    // frame must not matter. A meter that kept just the newest block would fail for 0 and 5.
    for (int const loud : {0, 5, 11})
    {
        SCOPED_TRACE(loud);
        FedMeter fed(inputMeter());
        auto& meter = *fed.meter;
        // A frame at 48 kHz with 64-sample host blocks: twelve blocks, one of them a full-scale transient.
        for (int block = 0; block < 12; ++block)
            fed.post(block == loud ? 1.0f : amplitude(-40.0f));
        fed.feed.dispatch();
        meter.advance(kFrame);
        EXPECT_NEAR(meter.mTarget, 0.0f, 1e-4f);
        // One frame of attack from dark gives 0.811, so this fails if the full-scale block was
        // lost or treated as below 0 dB.
        EXPECT_GT(meter.mClipAmount, 0.8f);

        // The next frame's blocks start a new gathering: the transient no longer counts.
        for (int block = 0; block < 12; ++block)
            fed.post(amplitude(-40.0f + static_cast<float>(block)));
        fed.feed.dispatch();
        meter.advance(kFrame);
        // The blocks rise from -40 to -40 + 11 = -29 dB, and the loudest of them sets the target.
        EXPECT_NEAR(meter.mTarget, -29.0f, 1e-3f);

        // Nothing was posted, so this delivers no block. The frame must keep the last target and
        // not take the absence of data for silence.
        fed.feed.dispatch();
        meter.advance(kFrame);
        EXPECT_NEAR(meter.mTarget, -29.0f, 1e-3f);
    }
}

TEST(LevelMeterTest, resetReturnsToTheRestValueAndTheNextBlockReplacesIt)
{
    FedMeter fed(gainReductionMeter(), 2);
    auto& meter = *fed.meter;
    fed.send(amplitude(-12.0f));
    // Target and displayed value both jump to 0 dB, the maximum of this inverted meter, with no
    // release in between.
    meter.reset();
    EXPECT_EQ(meter.mTarget, 0.0f);
    EXPECT_EQ(meter.mDisplayed, 0.0f);
    // The inverted meter rests at its maximum; a block after the reset must not be held under it.
    fed.send(amplitude(-10.0f));
    EXPECT_NEAR(meter.mTarget, -10.0f, 1e-3f);
}

TEST(LevelMeterTest, coloursBlendThroughHueSaturationLightnessAndAlpha)
{
    struct Case
    {
        char const* name;
        SkColor4f a;
        SkColor4f b;
        float t;
        SkColor4f expected;
    };
    SkColor4f const grey{0.5f, 0.5f, 0.5f, 1.0f};
    SkColor4f const blue{0.0f, 0.0f, 1.0f, 1.0f};
    SkColor4f const hue350{1.0f, 0.0f, 1.0f / 6.0f, 1.0f};
    SkColor4f const hue10{1.0f, 1.0f / 6.0f, 0.0f, 1.0f};
    SkColor4f const darkGreen{0.0f, 0.5f, 0.0f, 1.0f};
    SkColor4f const paleGreen{0.625f, 0.875f, 0.625f, 0.5f};
    // Grey has no hue of its own and takes the other colour's. Blue and grey halfway have
    // saturation 0.5 and lightness 0.5, hence 0.25 and 0.75. Hues go the short way round the
    // circle: a quarter from 350 to 10 is 355, not 265. The two greens average to saturation 0.75
    // and lightness 0.5.
    Case const cases[] = {
        {"grey start takes the blue hue", grey, blue, 0.5f, {0.25f, 0.25f, 0.75f, 1.0f}},
        {"grey end takes the blue hue", blue, grey, 0.5f, {0.25f, 0.25f, 0.75f, 1.0f}},
        {"350 to 10 meets at 0", hue350, hue10, 0.5f, {1.0f, 0.0f, 0.0f, 1.0f}},
        {"350 to 10, a quarter: 355", hue350, hue10, 0.25f, {1.0f, 0.0f, 1.0f / 12.0f, 1.0f}},
        {"10 to 350, a quarter: 5", hue10, hue350, 0.25f, {1.0f, 1.0f / 12.0f, 0.0f, 1.0f}},
        {"saturation, lightness and alpha halfway", darkGreen, paleGreen, 0.5f, {0.125f, 0.875f, 0.125f, 0.75f}},
        {"t = 0 is the start", darkGreen, paleGreen, 0.0f, darkGreen},
        {"t = 1 is the end", darkGreen, paleGreen, 1.0f, paleGreen},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkColor4f const blended = blendColoursHSL(c.a, c.b, c.t);
        EXPECT_NEAR(blended.fR, c.expected.fR, 1e-5f);
        EXPECT_NEAR(blended.fG, c.expected.fG, 1e-5f);
        EXPECT_NEAR(blended.fB, c.expected.fB, 1e-5f);
        EXPECT_NEAR(blended.fA, c.expected.fA, 1e-5f);
    }
}

TEST(LevelMeterTest, theParameterColourPresetDarkensTheAccentAndKeepsTheDarkSchemesAtLeastMidDark)
{
    using Colour = WMKParameterDefinition::Colour;
    struct Case
    {
        char const* name;
        Colour normal;
        Colour dark;
        float normalLightness;
        float darkLightness;
    };
    // The light scheme halves the accent's lightness and caps it at 0.3; the dark scheme keeps it
    // but raises it to at least 0.3. Drive's accent has lightness (195 + 34) / 510 = 0.449, so it
    // gives 0.2245 and 0.449. In the second case 0.95 halves to 0.475 and is capped, and 0.1 is
    // raised.
    Case const cases[] = {
        {"Drive's accent", {195 / 255.0f, 34 / 255.0f, 102 / 255.0f}, {195 / 255.0f, 34 / 255.0f, 102 / 255.0f},
         229 / 510.0f * 0.5f, 229 / 510.0f},
        {"light accents are held at 0.3", {1.0f, 0.9f, 0.9f}, {0.15f, 0.05f, 0.1f}, 0.3f, 0.3f},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A full copy of the table, so that the override differs from the normal definitions in
        // one accent colour. It lives on the heap and must outlast the time it is installed.
        auto definitions = std::make_unique<DefinitionTableOverride::Definitions>();
        for (std::size_t i = 0; i < definitions->size(); ++i)
            (*definitions)[i] = parameterDefinitions[i];
        (*definitions)[1].accentColour = {c.normal, c.dark};
        // Removes the override on leaving the scope, even if the meter's constructor throws.
        // Otherwise later tests would read a table that has been freed.
        struct Installed
        {
            explicit Installed(DefinitionTableOverride::Definitions const* d)
            {
                DefinitionTableOverride::installDefinitions(d);
            }
            ~Installed() { DefinitionTableOverride::installDefinitions(nullptr); }
        };
        // The override is in place just while the meter is built, which is enough because the
        // constructor already fills mColours from the accent.
        auto const meter = [&] {
            Installed const installed(definitions.get());
            return std::make_unique<QVLLevelMeter>(0, QVLLevelMeter::ParameterColour);
        }();

        struct Expected
        {
            std::size_t index;
            Colour source;
            float lightness;
            float alpha;
        };
        // Entries 0 and 1 come from the normal accent, 3 and 4 from the dark one. Entries 2 and 5
        // are the clip colours, which are checked separately because they do not follow the
        // accent.
        Expected const expected[] = {
            {0, c.normal, c.normalLightness, 0.5f}, {1, c.normal, c.normalLightness, 0.5f},
            {3, c.dark, c.darkLightness, 0.5f},     {4, c.dark, c.darkLightness, 0.5f},
        };
        for (auto const& e : expected)
        {
            SCOPED_TRACE(e.index);
            HSLColour const source = rgbToHsl({e.source.red, e.source.green, e.source.blue, 1.0f});
            HSLColour const colour = rgbToHsl(meter->mColours[e.index]);
            EXPECT_NEAR(colour.lightness, e.lightness, 1e-5f);
            EXPECT_NEAR(colour.hue, source.hue, 1e-2f);
            EXPECT_NEAR(colour.saturation, source.saturation, 1e-4f);
            EXPECT_EQ(colour.alpha, e.alpha);
        }
        EXPECT_EQ(meter->mColours[2].fR, 1.0f);
        EXPECT_EQ(meter->mColours[5].fA, 0.6f);
    }
}

TEST(LevelMeterTest, theInputBarIsEightWideAndGrowsUpFromTheTrackBottom)
{
    struct Case
    {
        char const* name;
        bool dark;
        float peak;
        float clip;
        std::array<int, 4> colour;
    };
    // Black or white at half alpha; a clip amount of 1 is the clip colour itself.
    Case const cases[] = {
        {"light", false, amplitude(-6.0f), 0.0f, {0, 0, 0, 128}},
        {"dark", true, amplitude(-6.0f), 0.0f, {128, 128, 128, 128}},
        {"light clipping", false, 1.0f, 1.0f, {128, 0, 0, 128}},
        {"dark clipping", true, 1.0f, 1.0f, {153, 77, 77, 153}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        FedMeter fed(inputMeter());
        auto& meter = *fed.meter;
        meter.mDarkScheme = c.dark;
        meter.mUseBallistics = false;
        // With the ballistics off, advance() leaves the clip amount alone, so the value set here
        // is the one that is drawn.
        meter.mClipAmount = c.clip;
        fed.send(c.peak);
        meter.advance(kFrame);
        // The track runs from 18 down to 225, 207 high. At -6 dB the fraction 0.375 puts the top
        // at 147.375, at 0 dB it is 121.5. The bar spans 27.5 to 35.5 across, and the probes keep
        // about a pixel away from its edges to avoid antialiased ones.
        float const top = 225.0f - 207.0f * meter.mFraction;
        for (float const scale : element_raster::kWindowScales)
        {
            SCOPED_TRACE(scale);
            ElementRaster raster(63, 266, scale);
            raster.draw(meter);
            expectColour(raster.at(31.5f, 200.0f), c.colour, 1, "middle");
            expectColour(raster.at(28.5f, 224.5f), c.colour, 1, "bottom left");
            expectColour(raster.at(34.5f, top + 1.0f), c.colour, 1, "top right");
            EXPECT_EQ(raster.alphaAt(26.5f, 200.0f), 0) << "left of the bar";
            EXPECT_EQ(raster.alphaAt(36.5f, 200.0f), 0) << "right of the bar";
            EXPECT_EQ(raster.alphaAt(31.5f, 225.5f), 0) << "below the track";
            EXPECT_EQ(raster.alphaAt(31.5f, top - 1.0f), 0) << "above the bar";

            // The probes need a transparent raster, where alpha 0 proves that nothing was drawn.
            // The picture is therefore drawn separately on an opaque scheme background.
            ElementRaster picture(63, 266, scale, c.dark ? element_raster::kDarkBackground
                                                         : element_raster::kLightBackground);
            picture.draw(meter);
            picture.save(std::string("level-meter-input-") + (c.dark ? "dark" : "light")
                         + (c.clip > 0.0f ? "-clipping" : ""));
        }
    }
}

TEST(LevelMeterTest, theGainReductionBarGrowsLeftFromTheTrackEndWithRoundEnds)
{
    struct Probe
    {
        float x;
        float y;
        bool filled;
    };
    struct Case
    {
        char const* name;
        float decibels;
        std::vector<Probe> probes;
    };
    // Track 16..208 across the element, bar 16.5..25.5 down, centre line y 21, cap radius 4.5.
    Case const cases[] = {
        {"0 dB: no reduction, nothing drawn", 0.0f, {{200.0f, 21.0f, false}, {210.0f, 21.0f, false}}},
        {"-10 dB: half of 192 + 9, square far end",
         -10.0f,
         {{113.0f, 17.0f, true},
          {113.0f, 24.5f, true},
          {111.0f, 21.0f, false},
          {150.0f, 15.5f, false},
          {150.0f, 26.0f, false},
          {210.0f, 21.0f, true},
          {212.0f, 17.0f, false},
          {212.0f, 24.0f, false},
          {213.0f, 21.0f, false}}},
        {"-19.4 dB: just short of the far cap",
         -19.4f,
         {{18.5f, 17.0f, true}, {14.5f, 21.0f, false}}},
        {"-20 dB: full length, both ends round",
         -20.0f,
         {{12.5f, 21.0f, true}, {12.0f, 16.5f, false}, {10.5f, 21.0f, false}, {210.0f, 21.0f, true}}},
    };
    // The full bar is 192 + 9 = 201 long, from 11.5 to 212.5. At -10 dB it is 100.5 long and ends
    // at 112, between the probes at 111 and 113. At -19.4 dB it is about 195 long, under the 196.5
    // at which the far end turns round, so its corner at 18.5, 17 is still filled.
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        FedMeter fed(gainReductionMeter(), 2);
        auto& meter = *fed.meter;
        meter.mUseBallistics = false;
        fed.send(amplitude(c.decibels));
        meter.advance(kFrame);
        for (float const scale : element_raster::kWindowScales)
        {
            SCOPED_TRACE(scale);
            ElementRaster raster(224, 42, scale);
            raster.draw(meter);
            for (auto const& p : c.probes)
            {
                std::string const where = std::to_string(p.x) + ", " + std::to_string(p.y);
                if (!p.filled)
                {
                    EXPECT_EQ(raster.alphaAt(p.x, p.y), 0) << where;
                    continue;
                }
                // Dividing the alpha out lets the probe be compared with the plain colour. At an
                // alpha of 89 the stored 8-bit channels are coarse, which is why the tolerance is
                // 3.
                auto const colour = raster.unpremultipliedAt(p.x, p.y);
                // Opto purple (128, 64, 191) at alpha 0.35; a red/blue swap would read (191, 64, 128).
                expectColour(colour, {128, 64, 191, 89}, 3, where);
            }
            std::string const name = "level-meter-gain-reduction-" + std::to_string(static_cast<int>(-c.decibels * 10));
            ElementRaster light(224, 42, scale, element_raster::kLightBackground);
            light.draw(meter);
            light.save(name + "-light");
            meter.mDarkScheme = true;
            ElementRaster dark(224, 42, scale, element_raster::kDarkBackground);
            dark.draw(meter);
            dark.save(name + "-dark");
            // The flag must be back to light before the next scale, as the probes expect the
            // purple that was set for the light scheme alone.
            meter.mDarkScheme = false;
        }
    }
    // The far end turns round once the bar is longer than the track and one radius.
    EXPECT_NEAR(196.5f / 201.0f, 0.978f, 1e-3f);
}

TEST(LevelMeterTest, anArcSweepsFromLowerLeftClockwiseOrFromLowerRightBack)
{
    struct Case
    {
        char const* name;
        int inverted;
        float fraction;
        float angleDegrees;
        bool filled;
    };
    // The arc covers 270 degrees, from 135 at the lower left over the top to 45 at the lower
    // right. A third reaches 225, so 180 is filled and 270 is not. Inverted, two thirds leaves the
    // last third filled, from 45 back to 315, which takes in 0 but not 270.
    Case const cases[] = {
        {"a third: left side", 0, 1.0f / 3.0f, 180.0f, true},
        {"a third: not the top", 0, 1.0f / 3.0f, 270.0f, false},
        {"full: lower right", 0, 1.0f, 40.0f, true},
        {"full: not the bottom", 0, 1.0f, 90.0f, false},
        {"inverted two thirds: right side", 1, 2.0f / 3.0f, 0.0f, true},
        {"inverted two thirds: not the top", 1, 2.0f / 3.0f, 270.0f, false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto meter = std::make_shared<QVLLevelMeter>(0, QVLLevelMeter::Neutral);
        meter->mOrientation = QVLLevelMeter::Arc;
        meter->mInverted = c.inverted;
        meter->mUseBallistics = false;
        // Together with the decibels switched off and a minimum of 0, this makes the block's peak
        // amplitude the fraction itself, so each case can state its fraction directly.
        meter->mIgnoreParameterScale = true;
        meter->mDecibels = false;
        meter->mMinimum = 0.0f;
        FedMeter fed(meter);
        fed.send(c.fraction);
        meter->advance(kFrame);
        ASSERT_NEAR(meter->mFraction, c.fraction, 1e-6f);
        // The track 0, 18, 63 x 207 inset by 2: centre (31.5, 121.5), radii 29.5 and 101.5.
        float const angle = c.angleDegrees * 3.14159265f / 180.0f;
        // Y grows downwards in the raster, so increasing angles run clockwise: 90 degrees is the
        // bottom and 270 the top. The point at 180 degrees is (2, 121.5).
        float const x = 31.5f + 29.5f * std::cos(angle);
        float const y = 121.5f + 101.5f * std::sin(angle);
        ElementRaster raster(63, 266, 2.0f);
        raster.draw(*meter);
        if (c.filled)
            EXPECT_GT(raster.alphaAt(x, y), 60);
        else
            EXPECT_EQ(raster.alphaAt(x, y), 0);
    }
}

TEST(LevelMeterTest, theHandlerAndTheFrameAllocateNothing)
{
    auto meter = inputMeter();
    SharedMeterTypes::QVLAudioBufferMeter<float> record(2, kBlock);
    record.numSamples = kBlock;
    record.buffer->channels[1][7] = 0.5f;
    // One block and one frame run before counting starts, so that anything set up on first use is
    // left out. Calling the handler directly also keeps the transport's own allocations out of the
    // count.
    meter->handleMeterData(record);
    meter->advance(kFrame);

    AllocationCounter::Scope scope;
    for (int frame = 0; frame < 10; ++frame)
    {
        for (int block = 0; block < 12; ++block)
            meter->handleMeterData(record);
        meter->advance(kFrame);
    }
    EXPECT_EQ(scope.allocations(), 0);
    // Confirms that the counted calls really metered the record: a peak of 0.5 is 20 * log10(0.5)
    // = -6.0206 dB.
    EXPECT_NEAR(meter->mTarget, -6.0206f, 1e-3f);
}

// The bar is marked for drawing only when it would look different: the
// editor draws no frame for a meter at rest.
TEST(LevelMeterTest, theBarIsMarkedForDrawingOnlyWhileItChanges)
{
    using State = QVLSketch::SkiaDrawLayer::State;
    FedMeter fed(inputMeter());
    auto& meter = *fed.meter;
    // The range the mapping covers, as the panel sets it.
    meter.mMinimum = -24.0f;
    meter.mMaximum = 24.0f;
    auto& layer = meter.mLayers[0];
    // Clears the layer's state, optionally sends a silent block, advances one frame and tells
    // whether that marked the layer again.
    auto const frame = [&](bool block) {
        layer.mState = State::clean;
        if (block)
            fed.send(0.0f);
        meter.advance(kFrame);
        return layer.mState != State::clean;
    };

    fed.send(amplitude(-6.0f));
    // Cleared after the block was sent, so a mark seen below comes from the frame and not from the
    // handler or the setup.
    layer.mState = State::clean;
    meter.advance(kFrame);
    EXPECT_NE(layer.mState, State::clean) << "a new level moves the bar";

    int framesToRest = 0;
    // The limit ends the loop if the bar keeps creeping towards its target without settling, and
    // the check after it then reports the failure.
    while (frame(true) && framesToRest < 3000)
        ++framesToRest;
    EXPECT_GT(framesToRest, 10) << "the release takes a while";
    EXPECT_LT(framesToRest, 3000) << "the bar never came to rest in silence";
    // Each round runs two frames, one with a silent block and one with none, since neither may
    // wake a bar that has come to rest.
    for (int f = 0; f < 300; ++f)
    {
        EXPECT_FALSE(frame(true)) << "silent frame " << f;
        EXPECT_FALSE(frame(false)) << "frame without a block " << f;
    }
}

} // namespace level_meter_test
