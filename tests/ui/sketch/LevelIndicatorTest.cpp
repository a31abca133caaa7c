// The level indicator's marker: {level, samples} records reach its handler
// through the real meter transport (id 8) or go straight to addLevel as the
// panel's update sends them; windows, readings on the parameter's grid, the
// marker's glide and fade, and its drawing, probed in raster images. The
// indicators are set up as the panel sets them: the calibration readout
// (element 8, under the "Calibration Trim" track) and the filter trim
// indicator (element 7, right of the "Filter Trim" track).

#include "definitions/DefinitionTables.h"
#include "definitions/WMKDisplayDefinition.h"
#include "engine/handover/SharedMeterTypes.h"
#include "engine/handover/WMSketchAudioParams.h"
#include "tests/support/AllocationCounter.h"
#include "tests/ui/sketch/ElementRaster.h"
#include "tests/ui/sketch/MeterFeed.h"
#include "ui/sketch/QVLLevelIndicator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace level_indicator_test {

namespace
{

using element_raster::ElementRaster;

// One display frame in seconds, the step handed to advance. 15 frames make 0.25 s and 60 make 1 s,
// which is how the fade and glide expectations below are worked out.
constexpr float kFrame = 1.0f / 60.0f;
// Its negative is the level that stands for no signal.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The rate turns sample counts into time: at 48 kHz a 512-sample block lasts 10.67 ms, so twelve
// are needed to fill a window of 0.125 s. Changing the rate or block size here shifts the block
// counts in the stream and allocation tests.
WMSketchAudioParams audioAt48k()
{
    WMSketchAudioParams params;
    params.sampleRate = 48000.0;
    params.hostSampleRate = 48000.0;
    params.blockSize = 512;
    params.hostBlockSize = 512;
    return params;
}

/** The calibration readout as the panel makes it. */
std::shared_ptr<QVLLevelIndicator> calibrationIndicator()
{
    auto indicator = std::make_shared<QVLLevelIndicator>(8, audioAt48k(), 0.0f);
    indicator->mSide = QVLLevelIndicator::Bottom;
    indicator->mVertical = false;
    // The mode is set after construction, when the constructor's reset has already begun the first
    // window in another mode. No second reset follows, so the tests using this helper rely on a
    // mode change taking effect in the running window.
    indicator->mMode = QVLLevelIndicator::MinHold;
    // The time constant of the glide, not its full length: after 3 s the marker has covered about
    // 63 % of the way.
    indicator->mPositionTimeMs = 3000.0f;
    return indicator;
}

/** A filter trim indicator as the section wrapper makes it. */
std::shared_ptr<QVLLevelIndicator> trimIndicator()
{
    auto indicator = std::make_shared<QVLLevelIndicator>(7, audioAt48k(), 0.0f);
    indicator->mSide = QVLLevelIndicator::Right;
    indicator->mVertical = true;
    indicator->mMode = QVLLevelIndicator::Mean;
    indicator->mPositionTimeMs = 250.0f;
    return indicator;
}

/** Closes one window per value: each measurement covers the whole 0.125 s. */
void closeWindows(QVLLevelIndicator& indicator, std::vector<float> const& values)
{
    // 0.125 is exact in binary, so a single call fills an empty window. If time has already
    // gathered, the first value joins that window instead of getting one of its own.
    for (float const value : values)
        indicator.addLevel(value, 0.125f);
}

/** Advances until the marker has reached its target (within a millionth). */
void settle(QVLLevelIndicator& indicator)
{
    // The cap of 3600 frames is 60 s, twenty time constants of the slowest marker here, so the
    // loop ends even if the target is never reached. It reports nothing in that case; callers that
    // depend on the position assert it. A marker already on its target gets no frame at all and so
    // stays invisible after construction, which is why callers close a window off the middle
    // first.
    for (int frame = 0; frame < 60 * 60 && std::fabs(indicator.mShownPosition - indicator.mTargetPosition) > 1e-6f;
         ++frame)
        indicator.advance(kFrame);
}

/** Every pixel of the two rasters within tol per channel. */
bool samePixels(ElementRaster const& a, ElementRaster const& b, int tol = 0)
{
    // The loops run over the size of the first raster, so both must be made with the same size and
    // scale.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (std::size_t c = 0; c < 4; ++c)
                if (std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[c]) > tol)
                    return false;
    return true;
}

// Looks at alpha alone, so it is meant for rasters made without a background colour.
bool blank(ElementRaster const& raster)
{
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            if (raster.pixel(x, y)[3] != 0)
                return false;
    return true;
}

/** The element's size in points. */
std::pair<float, float> sizeOf(QVLLevelIndicator const& indicator)
{
    // Taken from the definition the indicator looked up, so a raster made with it matches the
    // element being drawn.
    return {indicator.mDefinition->bounds.width, indicator.mDefinition->bounds.height};
}

} // namespace

TEST(LevelIndicatorTest, lookupsAndRecordTypesFailWithTheirTexts)
{
    struct Case
    {
        int element;
        char const* text;
    };
    // Element 12 has no definition; element 3 (the title) has no linked parameter.
    Case const cases[] = {{12, "map::at:  key not found"}, {3, "QVLChecked: value not valid"}};
    // Both failures are caught through the common base class, since only their texts matter here.
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.element);
        try
        {
            QVLLevelIndicator indicator(c.element, audioAt48k(), 0.0f);
            ADD_FAILURE() << "constructed";
        }
        catch (std::exception const& e)
        {
            EXPECT_STREQ(e.what(), c.text);
        }
    }

    QVLLevelIndicator indicator(8, audioAt48k(), 0.0f);
    SharedMeterTypes::QVLAudioBufferMeter<float> block(2, 64);
    block.numSamples = 64;
    // The handler takes {level, samples} records; a block meter is another record type, and the
    // failed cast has to surface as an exception instead of being read as a level.
    EXPECT_THROW(indicator.handleMeterData(block), std::bad_cast);
}

TEST(LevelIndicatorTest, blocksOfTheStreamCloseAWindowEveryEighthOfASecondAndTheNewestTwelveCount)
{
    auto indicator = std::make_shared<QVLLevelIndicator>(8, audioAt48k(), 0.0f);
    meter_feed::MeterFeed feed;
    feed.attachPair(indicator, &QVLLevelIndicator::handleMeterData);
    // 512-sample blocks at 48 kHz: the 12th reaches 0.128 s and closes the window.
    for (int block = 1; block <= 12; ++block)
    {
        feed.postPair(-6.0f, 512.0f);
        feed.dispatch();
        // Eleven blocks are 5632 samples or 0.117 s, still short of the window; the twelfth makes
        // 6144 samples or 0.128 s.
        ASSERT_EQ(indicator->mWindowHistory.size(), block < 12 ? 0u : 1u) << block;
    }
    EXPECT_FLOAT_EQ(indicator->mReadout, -6.0f);
    // The 3 ms beyond 0.125 s are not carried over, so every later window also takes exactly
    // twelve blocks.
    EXPECT_EQ(indicator->mWindowSeconds, 0.0);

    // Windows 1 to 13 (max-hold): the 13th drops the first, the reading covers 2 to 13.
    for (int window = 1; window <= 13; ++window)
    {
        for (int block = 0; block < 12; ++block)
            feed.postPair(static_cast<float>(window) - 6.0f, 512.5f); // a count is truncated to whole samples
        // Here twelve records wait in the feed and arrive in one dispatch, where the loop above
        // delivered them one at a time.
        feed.dispatch();
    }
    // Counting the -6 dB window closed above, fourteen have closed by now. Window 12 pushes out
    // that first one and window 13 pushes out window 1, which leaves -4 at the front and 7 at the
    // back.
    ASSERT_EQ(indicator->mWindowHistory.size(), 12u);
    EXPECT_FLOAT_EQ(indicator->mWindowHistory.front(), 2.0f - 6.0f);
    EXPECT_FLOAT_EQ(indicator->mWindowHistory.back(), 13.0f - 6.0f);
}

TEST(LevelIndicatorTest, theReadingIsTheWindowsMaximumMeanOrMinimumOnTheParametersGrid)
{
    struct Case
    {
        char const* name;
        QVLLevelIndicator::Mode mode;
        std::vector<float> windows;
        float readout;
        float position;
    };
    // Parameter 32: -18..18 dB on a 0.1 grid, position (x + 18) / 36.
    Case const cases[] = {
        {"min-hold", QVLLevelIndicator::MinHold, {2.0f, -1.0f, 3.0f}, -1.0f, 17.0f / 36.0f},
        {"max-hold", QVLLevelIndicator::MaxHold, {2.0f, -1.0f, 3.0f}, 3.0f, 21.0f / 36.0f},
        {"mean 1.3333334 onto the grid", QVLLevelIndicator::Mean, {2.0f, -1.0f, 3.0f}, 1.3f, 19.3f / 36.0f},
        {"4.96 rounds up", QVLLevelIndicator::MaxHold, {4.96f}, 5.0f, 0.6388889f},
        {"-3.25 rounds away from zero", QVLLevelIndicator::MaxHold, {-3.25f}, -3.3f, 14.7f / 36.0f},
        {"20 lies beyond the range", QVLLevelIndicator::MaxHold, {20.0f}, 20.0f, 1.0f},
        {"-30 lies below it", QVLLevelIndicator::MinHold, {-30.0f}, -30.0f, 0.0f},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        QVLLevelIndicator indicator(8, audioAt48k(), 0.0f);
        indicator.mMode = c.mode;
        // Starts the window afresh in the mode just set, so the result does not depend on a mode
        // change inside a running window.
        indicator.reset();
        closeWindows(indicator, c.windows);
        EXPECT_FLOAT_EQ(indicator.mReadout, c.readout);
        // Only the position is limited to 0..1. A level of 20 still reads 20 while the marker
        // stops at the end of its track.
        EXPECT_NEAR(indicator.mTargetPosition, c.position, 1e-6f);
    }
}

TEST(LevelIndicatorTest, theGridFollowsTheDescriptorsMagnitudeRules)
{
    struct Case
    {
        char const* name;
        bool logSteps;
        bool finerBelowTen;
        float level;
        float readout;
    };
    // The levels far outside -18..18 work here because the reading itself is not limited to the
    // range. With a basic step of 0.1, 1234.4 is rounded to whole units, and 4.966 to hundredths.
    Case const cases[] = {
        {"tenfold step from 1000", true, false, 1234.4f, 1234.0f},
        {"below 1000 the step stays", true, false, 123.44f, 123.4f},
        {"a tenth of the step below 10", false, true, 4.966f, 4.97f},
        {"from 10 the step stays", false, true, 14.966f, 15.0f},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A copy of the whole table, so that parameter 32 can be altered without touching the
        // shared one.
        auto descriptors = dspParameterDescriptors;
        descriptors[32].logSteps = c.logSteps;
        descriptors[32].finerBelowTen = c.finerBelowTen;
        // Installs the altered table for one pass of the loop and takes it out again in the
        // destructor, also when the pass ends early. It is declared after the table it points to,
        // so it is destroyed first and the installed pointer never outlives the table.
        struct Installed
        {
            explicit Installed(DefinitionTableOverride::Descriptors const* d)
            {
                DefinitionTableOverride::installDescriptors(d);
            }
            ~Installed() { DefinitionTableOverride::installDescriptors(nullptr); }
        } const installed(&descriptors);
        // Must be built after the table is installed, so that its parameter lookup finds the
        // altered descriptor.
        QVLLevelIndicator indicator(8, audioAt48k(), 0.0f);
        closeWindows(indicator, {c.level});
        EXPECT_FLOAT_EQ(indicator.mReadout, c.readout);
    }
}

// Records can cover different lengths of time, so a plain average of the levels would be wrong:
// for 0, 3 and 8 dB it would give 3.67 instead of 2.8.
TEST(LevelIndicatorTest, theMeanWeighsEachLevelByTheTimeItCovers)
{
    QVLLevelIndicator indicator(8, audioAt48k(), 0.0f);
    indicator.mMode = QVLLevelIndicator::Mean;
    indicator.reset();
    // 0.05 s at 0 dB, 0.05 s at 3 dB and 0.025 s at 8 dB: (0.15 + 0.2) / 0.125 = 2.8 dB for the window.
    indicator.addLevel(0.0f, 0.05f);
    indicator.addLevel(3.0f, 0.05f);
    indicator.addLevel(8.0f, 0.025f);
    ASSERT_EQ(indicator.mWindowHistory.size(), 1u);
    EXPECT_NEAR(indicator.mWindowHistory.back(), 2.8f, 1e-5f);
    // A measurement of no duration at the start of a window counts for nothing once time has gathered.
    indicator.addLevel(9.0f, 0.0f);
    indicator.addLevel(3.0f, 0.125f);
    // Two windows, not three: the measurement without duration closes none by itself.
    ASSERT_EQ(indicator.mWindowHistory.size(), 2u);
    EXPECT_FLOAT_EQ(indicator.mWindowHistory.back(), 3.0f);
}

TEST(LevelIndicatorTest, theFirstWindowReadsInTheModeTheOwnerSetAfterConstruction)
{
    // The constructor's reset starts the window for max-hold; the panel then asks for min-hold and vice versa.
    struct Case
    {
        QVLLevelIndicator::Mode from;
        QVLLevelIndicator::Mode to;
    };
    for (auto const& c : {Case{QVLLevelIndicator::MaxHold, QVLLevelIndicator::MinHold},
                          Case{QVLLevelIndicator::MinHold, QVLLevelIndicator::MaxHold}})
    {
        SCOPED_TRACE(c.to);
        QVLLevelIndicator indicator(8, audioAt48k(), 0.0f);
        // The reset runs in the old mode and the switch comes after it with no further reset. A
        // starting extreme left over from the old mode would beat both levels below and show up in
        // the reading.
        indicator.mMode = c.from;
        indicator.reset();
        indicator.mMode = c.to;
        // Two halves of 0.0625 s add up to exactly 0.125 s, so the second call closes the window
        // with both levels in it.
        indicator.addLevel(-5.0f, 0.0625f);
        indicator.addLevel(-4.0f, 0.0625f);
        EXPECT_FLOAT_EQ(indicator.mReadout, c.to == QVLLevelIndicator::MinHold ? -5.0f : -4.0f);
    }
}

TEST(LevelIndicatorTest, theMarkerGoesWithMeteringWhateverItsDefinitionSays)
{
    // Element 7's definition is no metering element, element 8's is.
    for (int const id : {7, 8})
    {
        SCOPED_TRACE(id);
        QVLLevelIndicator indicator(id, audioAt48k(), 0.0f);
        // One frame brings the opacity to 1. Without it the marker would be invisible for that
        // reason, and the check with metering off would prove nothing.
        indicator.advance(kFrame);
        auto const [width, height] = sizeOf(indicator);
        ElementRaster shown(width, height, 1.0f);
        shown.draw(indicator);
        EXPECT_FALSE(blank(shown));
        indicator.mMeteringOn = false;
        ElementRaster hidden(width, height, 1.0f);
        hidden.draw(indicator);
        EXPECT_TRUE(blank(hidden));
    }
}

TEST(LevelIndicatorTest, noSignalHidesTheMarkerAtOnceAndItFadesBackIn)
{
    auto indicator = calibrationIndicator();
    indicator->advance(kFrame);
    EXPECT_EQ(indicator->mOpacity, 1.0f) << "the first frame shows it at once";
    auto const [width, height] = sizeOf(*indicator);
    ElementRaster raster(width, height, 1.0f);
    raster.draw(*indicator);
    ASSERT_FALSE(blank(raster));

    indicator->addLevel(2.0f, 0.05f);
    // Neither the level nor its duration may enter the window: a single minus infinity would win
    // the min-hold reading for as long as its window counted.
    indicator->addLevel(-kInfinity, 0.05f);
    EXPECT_FLOAT_EQ(static_cast<float>(indicator->mWindowSeconds), 0.05f) << "the window is left as it was";
    // Hiding takes effect with the next frame and in one step; only the return is gradual.
    indicator->advance(kFrame);
    EXPECT_EQ(indicator->mOpacity, 0.0f);
    ElementRaster hidden(width, height, 1.0f);
    hidden.draw(*indicator);
    EXPECT_TRUE(blank(hidden));

    indicator->addLevel(1.0f, 0.05f);
    for (int frame = 0; frame < 15; ++frame)
        indicator->advance(kFrame);
    // 15 frames are 0.25 s, exactly one time constant of the fade, hence 1 - 1/e or about 0.632.
    // The glide of this indicator takes 3 s, so the fade does not follow mPositionTimeMs.
    EXPECT_NEAR(indicator->mOpacity, 1.0f - std::exp(-1.0f), 2e-3f);
}

TEST(LevelIndicatorTest, theMarkerGlidesWithItsTimeConstant)
{
    auto indicator = calibrationIndicator();
    closeWindows(*indicator, {-18.0f});
    // Read after the window has closed: addLevel moves only the target, from 0.5 to 0 for -18 dB,
    // and the shown position waits for advance.
    float const start = indicator->mShownPosition;
    float const jump = indicator->mTargetPosition - start;
    ASSERT_NEAR(jump, -0.5f, 1e-6f);
    struct Step
    {
        // Frames add up from step to step: the first ends after 1 s with 1 - exp(-1/3) = 0.283
        // covered, the second after 3 s in all with 1 - exp(-1) = 0.632.
        int frames;
        float covered;
    };
    for (auto const& step : {Step{60, 0.283f}, Step{120, 0.632f}})
    {
        for (int frame = 0; frame < step.frames; ++frame)
            indicator->advance(kFrame);
        EXPECT_NEAR((indicator->mShownPosition - start) / jump, step.covered, 1e-3f);
    }
}

TEST(LevelIndicatorTest, resetReturnsTheMarkerButKeepsTheClosedWindows)
{
    auto indicator = calibrationIndicator();
    indicator->mMode = QVLLevelIndicator::MaxHold;
    indicator->mResetLevel = -12.0f;
    // Makes the marker visible, so that the opacity of 0 after the reset is a real change.
    indicator->advance(kFrame);
    closeWindows(*indicator, {5.0f, 4.0f});
    // 0.1 s is too short to close the window, so the 9 dB exist only in the running one when the
    // reset comes.
    indicator->addLevel(9.0f, 0.1f);

    indicator->reset();
    EXPECT_EQ(indicator->mReadout, -12.0f);
    // The marker jumps to the reset level without gliding: (-12 + 18) / 36 = 6/36, with the target
    // in the same place so that the next frames do not move it.
    EXPECT_NEAR(indicator->mShownPosition, 6.0f / 36.0f, 1e-6f);
    EXPECT_EQ(indicator->mTargetPosition, indicator->mShownPosition);
    EXPECT_EQ(indicator->mOpacity, 0.0f);
    EXPECT_EQ(indicator->mWindowHistory.size(), 2u);

    // The gathered 9 dB is gone; the windows from before the reset still count.
    indicator->addLevel(1.0f, 0.125f);
    // The maximum of 5, 4 and 1. Had the 9 dB survived the reset, the window closed here would
    // have read 9.
    EXPECT_FLOAT_EQ(indicator->mReadout, 5.0f);
}

// Opacity has to apply to the finished marker. If shadow and fill were each drawn at half opacity,
// an overlap of two opaque parts would reach 1 - 0.5 x 0.5 = 0.75, an alpha of 191 instead of 128.
TEST(LevelIndicatorTest, partOfTheOpacityDrawsTheWholeMarkerAsOneGroup)
{
    auto indicator = trimIndicator();
    indicator->advance(kFrame);
    auto const [width, height] = sizeOf(*indicator);
    for (float const scale : element_raster::kWindowScales)
    {
        SCOPED_TRACE(scale);
        indicator->mOpacity = 1.0f;
        ElementRaster full(width, height, scale);
        full.draw(*indicator);
        // Set directly and drawn without another advance, which would change the opacity again.
        indicator->mOpacity = 0.5f;
        ElementRaster half(width, height, scale);
        half.draw(*indicator);
        // Shadow and fill scaled together by 128 / 255, also where they overlap.
        int differing = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                for (std::size_t c = 0; c < 4; ++c)
                    if (std::abs(half.pixel(x, y)[c] - (full.pixel(x, y)[c] * 128 + 127) / 255) > 1)
                        ++differing;
        EXPECT_EQ(differing, 0);
        EXPECT_FALSE(blank(half));

        // Worth 0.23 of one step of 255, so nothing may be drawn.
        indicator->mOpacity = 0.0009f;
        ElementRaster faint(width, height, scale);
        faint.draw(*indicator);
        EXPECT_TRUE(blank(faint));
    }
}

TEST(LevelIndicatorTest, eachOrientationTakesOnlyItsTwoSides)
{
    struct Case
    {
        char const* name;
        bool vertical;
        QVLLevelIndicator::MarkerSide side;
        QVLLevelIndicator::MarkerSide drawnAs;
    };
    Case const cases[] = {
        {"vertical Bottom is Left", true, QVLLevelIndicator::Bottom, QVLLevelIndicator::Left},
        {"vertical Top is Left", true, QVLLevelIndicator::Top, QVLLevelIndicator::Left},
        {"horizontal Left is Bottom", false, QVLLevelIndicator::Left, QVLLevelIndicator::Bottom},
        {"horizontal Right is Bottom", false, QVLLevelIndicator::Right, QVLLevelIndicator::Bottom},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The horizontal cases use this indicator too and only flip mVertical, so they are drawn
        // within the tall bounds of element 7.
        auto indicator = trimIndicator();
        indicator->mVertical = c.vertical;
        // 6 dB puts the marker at 24/36, away from the middle, so that a drawing mirrored along
        // the track would not match.
        closeWindows(*indicator, {6.0f});
        settle(*indicator);
        auto const [width, height] = sizeOf(*indicator);
        indicator->mSide = c.side;
        ElementRaster drawn(width, height, 1.0f);
        drawn.draw(*indicator);
        indicator->mSide = c.drawnAs;
        ElementRaster expected(width, height, 1.0f);
        expected.draw(*indicator);
        EXPECT_TRUE(samePixels(drawn, expected));
        // Two empty pictures would also be equal, so the marker must actually be there.
        EXPECT_FALSE(blank(drawn));
    }

    // Left: the base lies on the element's left edge, the apex points right.
    auto indicator = trimIndicator();
    indicator->mSide = QVLLevelIndicator::Bottom;
    indicator->advance(kFrame);
    ElementRaster raster(42, 284, 1.0f);
    raster.draw(*indicator);
    // The track runs from y 42 to 270; without any level the marker rests at 0 dB, its middle, at
    // y 156.
    float const y = 42.0f + 228.0f * 0.5f;
    // The marker is 12 points long from its base at x 0. The probes at 0.5 and 8.5 lie inside it,
    // while 13.5 is past the apex, where only the shadow remains.
    EXPECT_EQ(raster.alphaAt(0.5f, y), 255);
    EXPECT_EQ(raster.alphaAt(8.5f, y), 255);
    EXPECT_LT(raster.alphaAt(13.5f, y), 60);
}

TEST(LevelIndicatorTest, theMarkersSitOnTheirTracks)
{
    // A probe is given relative to the marker, so one list serves both orientations. The triangle
    // widens evenly from 0 at the apex to 8.49 to either side at 12 points: at 4 along it reaches
    // 2.83, so 6 across is outside, and at 11.5 it reaches 8.13, so 6 is inside and 11 is not.
    struct Probe
    {
        float along;  // from the apex towards the base, in points
        float across; // from the marker's axis
        bool filled;
    };
    // Apex, the middle, the base's ends and beyond each edge; 8.49 is the half base of a 12-point marker.
    std::vector<Probe> const probes = {
        {2.5f, 0.0f, true},   {6.0f, 0.0f, true},   {11.5f, 0.0f, true},  {11.5f, 6.0f, true},
        {11.5f, -6.0f, true}, {-1.5f, 0.0f, false}, {13.5f, 0.0f, false}, {11.5f, 11.0f, false},
        {11.5f, -11.0f, false}, {4.0f, 6.0f, false},
    };
    struct Case
    {
        char const* name;
        std::shared_ptr<QVLLevelIndicator> indicator;
        float level;
    };
    // Each case owns its indicator, so windows and positions from one do not leak into the next.
    Case const cases[] = {
        {"calibration", calibrationIndicator(), -5.0f},
        {"calibration at the left end", calibrationIndicator(), -18.0f},
        {"trim", trimIndicator(), 7.5f},
        {"trim at the top", trimIndicator(), 18.0f},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& indicator = *c.indicator;
        closeWindows(indicator, {c.level});
        settle(indicator);
        // The probes follow the position actually shown, so the small remainder that settle may
        // leave does not shift them.
        float const position = indicator.mShownPosition;
        ASSERT_NEAR(position, (c.level + 18.0f) / 36.0f, 1e-5f);
        bool const vertical = indicator.mVertical;
        // Calibration: apex at (70 + 170 p, 28) pointing up from y 40; trim: apex at (30, y) pointing left from x 42.
        float const apexX = vertical ? 30.0f : 70.0f + 170.0f * position;
        // y grows downwards, so the position is turned round to put high levels at the top: 18 dB
        // gives y 42, and 7.5 dB at 25.5/36 gives y 108.5.
        float const apexY = vertical ? 42.0f + 228.0f * (1.0f - position) : 28.0f;
        auto const [width, height] = sizeOf(indicator);
        for (float const scale : element_raster::kWindowScales)
        {
            SCOPED_TRACE(scale);
            ElementRaster raster(width, height, scale);
            raster.draw(indicator);
            for (auto const& p : probes)
            {
                float const x = vertical ? apexX + p.along : apexX + p.across;
                float const y = vertical ? apexY + p.across : apexY + p.along;
                std::string const where = std::to_string(x) + ", " + std::to_string(y);
                if (p.filled)
                {
                    auto const colour = raster.at(x, y);
                    EXPECT_NEAR(colour[0], 128, 3) << where;
                    EXPECT_NEAR(colour[3], 255, 3) << where;
                }
                else
                {
                    // Only the faint blurred shadow may reach beyond the edges.
                    EXPECT_LT(raster.alphaAt(x, y), 40) << where;
                }
            }
            // The level in tenths keeps the decimal point out of the name: 7.5 becomes 75.
            std::string const name = std::string("level-indicator-") + (vertical ? "trim" : "calibration") + "-"
                                     + std::to_string(static_cast<int>(c.level * 10));
            for (bool const dark : {false, true})
            {
                // The pictures are drawn into rasters of their own, because a background colour
                // would spoil the alpha checks above.
                ElementRaster picture(width, height, scale,
                                      dark ? element_raster::kDarkBackground : element_raster::kLightBackground);
                picture.draw(indicator);
                picture.save(name + (dark ? "-dark" : "-light"));
            }
        }
    }
}

TEST(LevelIndicatorTest, recordsAndFramesAllocateNothingOnceTheHistoryIsFull)
{
    auto indicator = calibrationIndicator();
    // Built once before counting starts, so its own storage is not charged to the indicator.
    SharedMeterTypes::DataArray<float> record(2);
    record.values[0] = -3.0f;
    record.values[1] = 512.0f;
    record.count = 2;
    // Twelve blocks of 512 samples close one window, and one frame follows, so each round goes
    // through the whole path from record to marker.
    auto const run = [&](int windows) {
        for (int window = 0; window < windows; ++window)
        {
            for (int block = 0; block < 12; ++block)
                indicator->handleMeterData(record);
            indicator->advance(kFrame);
        }
    };
    // One window more than the history holds, so the dropping of the oldest has also happened once
    // before allocations are counted.
    run(13);

    AllocationCounter::Scope scope;
    // 360 records and 30 frames, with a window closing and another dropping out in every round.
    run(30);
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(indicator->mWindowHistory.size(), 12u);
}

} // namespace level_indicator_test
