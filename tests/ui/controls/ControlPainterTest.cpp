// The control painter drawn into raster images: its first snapshot, the
// control colours, the hover brackets and their fade, the blink and the
// dimming layer, the lock hatching and the parameter drawings (from a
// description made here, so that the probes see only what the test put in).

#include "definitions/WMKDisplayDefinition.h"
#include "definitions/WMKParameterDefinition.h"
#include "tests/support/AllocationCounter.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKControlLookAndFeelMethods.h"
#include "ui/toolkit/core/WMKLookAndFeel.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "vector/QVLMathConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace control_painter_test {

namespace
{

using Json = nlohmann::json;
using Painter = juce::WMKControl::Painter;
using text_style_test_support::Raster;
using text_style_test_support::savePng;

// Positions in the painter's animations list: 5 drives the fade of the hover brackets and 6 the
// blink.
constexpr std::size_t hoverRecord = 5;
constexpr std::size_t tapRecord = 6;
// Index of "Drive" in parameterDefinitions. The descriptions made below use it as the string key
// "1".
constexpr std::uint32_t driveIndex = 1;

/** A painter whose kind paints an opaque white square over the whole control when asked, so that layers show in its alpha. */
class ProbePainter : public Painter
{
public:
    using Painter::Painter;

    // Runs inside paint(), so lastData is the very snapshot that paint worked from, and the count
    // shows whether the paint got this far.
    void paintControl(SkCanvas* canvas, Data const& data) override
    {
        lastData = data;
        ++controlPaints;
        if (fillControl)
        {
            // The square is fully opaque and larger than the 63 x 266 of Drive, so the alpha read
            // from the raster is the opacity of the layer around it: 102 means 102 / 255 = 0.4.
            SkPaint paint;
            paint.setColor(0xffffffffu);
            canvas->drawRect(SkRect::MakeWH(200, 400), paint);
        }
    }

    bool fillControl = false;
    int controlPaints = 0;
    Data lastData;
};

/** A drawing description with only the members a test gives it. */
std::shared_ptr<juce::WMDrawingJSON> descriptionOf(Json document)
{
    auto description = std::make_shared<juce::WMDrawingJSON>();
    description->json.store(std::make_shared<Json const>(std::move(document)));
    return description;
}

/** A filled square item from (x, y), 10 wide, in colour (default style) and darkColour (dark style). */
Json square(float x, float y, std::uint32_t colour, std::uint32_t darkColour)
{
    // nlohmann::json makes an object of a braced list only if each element is itself a pair that
    // starts with a string. The outer lists therefore become objects, while the fill, the points
    // and the bounds become arrays. The verbs are one move, three lines and a close in Skia's
    // numbering, and the bounds are x, y, width and height.
    return { { "default", { { "fill", { "f", colour } } } },
             { "dark", { { "fill", { "f", darkColour } } } },
             { "sk_pts", { { x, y }, { x + 10, y }, { x + 10, y + 10 }, { x, y + 10 } } },
             { "sk_verbs", { 0, 1, 1, 1, 5 } },
             { "bounds", { x, y, 10, 10 } } };
}

// Gives the tests a painter without artwork and the means to stage values, start a run and paint
// once. A painter keeps its state between paints, so the order of stage() and paintOnce() calls
// within a test is part of what is tested.
class ControlPainterTest : public testing::Test
{
protected:
    /** A painter for the record, owned by a plain painted component, over an empty description. */
    std::shared_ptr<ProbePainter> makePainter(WMKParameterDefinition const& definition, float value = 0.5f)
    {
        // The 7 is the number of animation records, which must cover the positions 5 and 6 used
        // above. The painter gets the definition's address, so altered copies have to outlive it.
        auto painter = std::make_shared<ProbePainter>(owner, 7, &definition, value);
        // Swapped in before the first paint, because that paint builds the drawings. A description
        // put in later would stay unseen until a rebuild.
        painter->mDrawingFile = descriptionOf(Json::object());
        return painter;
    }

    Raster paintOnce(Painter& painter)
    {
        // A fresh raster for each call, so ink from an earlier paint cannot satisfy or spoil a
        // probe.
        Raster raster(width, height);
        painter.paint(raster.canvas());
        return raster;
    }

    static void stage(Painter& painter, std::function<void(Painter::Data&)> const& change)
    {
        // The change applies on top of the values staged before, so a test can set locked first
        // and lockable later and have both. The handle ends with the function, and the next paint
        // sees the result.
        auto const staged = painter.mDataMover.write();
        change(*staged.value);
    }

    /** Starts a visible run the way the control does after its first update. */
    static void restart(juce::WMKAnimatedFloat& record)
    {
        // Cleared before start() so that the start is not passed over. Afterwards the record runs
        // with no restart pending, and the next paint already takes the first step of the fade,
        // which the hover tests count on.
        record.skipNextStart = false;
        record.start();
        record.restartPending = false;
    }

    // Declared first, so JUCE is up before the look-and-feel and the component exist and goes down
    // after them.
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::WMKLookAndFeelWrapper> shared = juce::WMKLookAndFeelWrapper::getShared();
    juce::WMKComponent owner;
    // A reference into the shared table. Tests that need other fields copy the record and change
    // the copy.
    WMKParameterDefinition const& drive = parameterDefinitions[driveIndex];
    // Must stay below drive, since members are initialised in the order of their declaration and
    // both sizes are read from it.
    int const width = static_cast<int>(drive.bounds.width);
    int const height = static_cast<int>(drive.bounds.height);
};

/** How many pixels carry any alpha. */
int inkedPixels(Raster const& raster)
{
    // Relies on a raster that starts transparent: zero then means that nothing at all was drawn.
    int count = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            count += raster.alpha(x, y) > 0 ? 1 : 0;
    return count;
}

} // namespace

TEST_F(ControlPainterTest, BeforeAnyCommitThePainterPaintsItsConstructionSnapshot)
{
    // Nothing is staged, so what is read back below comes from the constructor. The value differs
    // from the helper's default of 0.5, which shows that it is the argument that arrives.
    auto const painter = makePainter(drive, 0.37f);
    paintOnce(*painter);
    ASSERT_EQ(painter->controlPaints, 1);
    EXPECT_EQ(painter->lastData.language, 12);
    EXPECT_EQ(painter->lastData.theme, 2);
    EXPECT_TRUE(painter->lastData.hoverMarkers);
    EXPECT_FLOAT_EQ(painter->lastData.value, 0.37f);
    EXPECT_EQ(painter->lastData.inactive, 0.0f);
    EXPECT_FALSE(painter->lastData.locked || painter->lastData.hovered || painter->lastData.covered);
    EXPECT_FALSE(painter->lastData.lockable);
    EXPECT_EQ(painter->lastData.text, nullptr);
    // The drawings were built for those keys.
    EXPECT_TRUE(painter->mDrawingsBuilt);
    // The painter remembers the language and theme it built for; a later paint compares them with
    // its snapshot to decide on a rebuild.
    EXPECT_EQ(painter->mDrawnLanguage, 12);
    EXPECT_EQ(painter->mDrawnTheme, 2);
}

TEST_F(ControlPainterTest, ConstructionSetsTheRecordsThePainterReads)
{
    auto const painter = makePainter(drive);
    ASSERT_EQ(painter->animations.size(), 7u);
    // At 60 paints a second 500 ms are 30 paints, the number the hover test below expects.
    EXPECT_EQ(painter->animations[hoverRecord].durationMs.load(), 500.0f);
    EXPECT_FALSE(painter->animations[1].enabled);
    EXPECT_FALSE(painter->animations[3].enabled);
    EXPECT_TRUE(painter->animations[0].enabled);
    // Every record starts finished: running at its end until the control's first update.
    for (auto const& record : painter->animations)
    {
        EXPECT_TRUE(record.running.load());
        EXPECT_EQ(record.progress.load(), 1.0f);
    }
}

TEST_F(ControlPainterTest, HandingSnapshotsOverAllocatesNothing)
{
    auto const painter = makePainter(drive);
    // Made before the counting starts, so that its own allocation is left out.
    auto const text = std::make_shared<Painter::TextData>();
    AllocationCounter::Scope scope;
    for (int i = 0; i < 100; ++i)
    {
        {
            // The inner block ends the write before read() is called, so the same pass of the loop
            // reads back what it wrote.
            auto const staged = painter->mDataMover.write();
            staged.value->value = static_cast<float>(i) / 100.0f;
            // Alternating between the text and null makes the slots take up and let go of a shared
            // pointer on the way, which must not allocate either.
            staged.value->text = i % 2 == 0 ? text : nullptr;
        }
        Painter::Data const* const read = painter->mDataMover.read();
        ASSERT_EQ(read->value, static_cast<float>(i) / 100.0f);
    }
    EXPECT_EQ(scope.allocations(), 0);
}

TEST_F(ControlPainterTest, ControlColoursFollowTheThemeAndMatchTheLookAndFeel)
{
    // The themes 2 and 0 share one colour and 1 has its own. The result is plain RGB with a zero
    // top byte, so callers add the alpha themselves.
    EXPECT_EQ(Painter::controlColour(drive, 2), 0xc32266u);
    EXPECT_EQ(Painter::controlColour(drive, 0), 0xc32266u);
    EXPECT_EQ(Painter::controlColour(drive, 1), 0xac396au);
    // The look-and-feel sees a control only as its parameter index.
    struct DriveControl : juce::WMKControlLookAndFeelMethods::Control
    {
        int getParameterIndex() const noexcept override { return driveIndex; }
    } const control;
    auto& lookAndFeel = shared->lookAndFeel;
    // The colour is asked for through the interface that declares the method, the way a caller
    // that knows just the interface would do it.
    juce::WMKControlLookAndFeelMethods const& methods = lookAndFeel;
    for (int const theme : { 2, 1, 0 })
    {
        lookAndFeel.setTheme(theme);
        EXPECT_EQ(methods.getControlColour(control), 0xff000000u | Painter::controlColour(drive, theme));
    }
    lookAndFeel.setTheme(2);
    EXPECT_EQ(methods.getControlColour(control), 0xffc32266u);
    lookAndFeel.setTheme(1);
    EXPECT_EQ(methods.getControlColour(control), 0xffac396au);
    // The look-and-feel belongs to the shared wrapper, so the last theme set here outlives the
    // test; it is left at 0.
    lookAndFeel.setTheme(0);
}

TEST_F(ControlPainterTest, ValueColourIsWhiteExceptForTintedStyles)
{
    struct Case
    {
        ControlKind kind;
        std::int32_t style;
        bool tinted;
    };
    // The tint depends on kind and style together: style 9 tints a number readout but not a
    // slider, and style 1 does not tint a toggle.
    Case const cases[] = {
        { ControlKind::slider, 0, false },       { ControlKind::slider, 1, true },
        { ControlKind::slider, 11, true },       { ControlKind::slider, 9, false },
        { ControlKind::numberReadout, 1, true }, { ControlKind::numberReadout, 9, true },
        { ControlKind::numberReadout, 11, true }, { ControlKind::numberReadout, 3, false },
        { ControlKind::toggle, 1, false },
    };
    for (auto const& c : cases)
    {
        WMKParameterDefinition record = drive;
        record.controlKind = c.kind;
        record.style = c.style;
        for (std::int32_t const theme : { 0, 1 })
        {
            // controlColour() carries no alpha, so it is added here. The tint follows the theme,
            // while the untinted value stays white in both.
            std::uint32_t const opaque = c.tinted ? 0xff000000u | Painter::controlColour(record, theme) : 0xffffffffu;
            EXPECT_EQ(Painter::controlValueColour(record, theme, false), opaque)
                << "kind " << static_cast<int>(c.kind) << " style " << c.style;
            // With the last argument true the same colour comes back with zero alpha: white
            // 0xffffffff becomes 0x00ffffff. The colour bits are kept.
            EXPECT_EQ(Painter::controlValueColour(record, theme, true), opaque & 0x00ffffffu);
        }
    }
}

TEST_F(ControlPainterTest, HoverBracketsFadeByTheRecordsFactorAndEndExactlyOnTarget)
{
    auto const painter = makePainter(drive);
    // Sets the target of the fade to 1. The brackets start from 0, so the whole way up is seen.
    stage(*painter, [](Painter::Data& d) { d.hovered = true; });
    auto& hover = painter->animations[hoverRecord];
    restart(hover);
    float const factor = hover.factor.load();
    // Each paint multiplies the distance to the target by this factor. After the 30 paints of the
    // run e^-5 is left, about 0.0067, so the steps alone end near 0.993 and not at 1.
    EXPECT_NEAR(factor, std::exp(-5.0f / 30.0f), 1e-6f);
    EXPECT_NEAR(factor, 0.846f, 0.0005f);

    float expected = 0.0f;
    int paints = 0;
    while (hover.running.load() && hover.progress.load() != 1.0f)
    {
        // The same recurrence the painter uses, target + factor * (value - target): from 0 it
        // gives about 0.154, then 0.284.
        expected = 1.0f + factor * (expected - 1.0f);
        paintOnce(*painter);
        ASSERT_FLOAT_EQ(painter->mHoverAlpha, expected) << "paint " << paints;
        ++paints;
    }
    // One paint either way is allowed, because the progress is a float that is summed up step by
    // step.
    EXPECT_NEAR(paints, 30, 1);
    EXPECT_LT(painter->mHoverAlpha, 1.0f);
    // The progress has reached 1, so this paint puts the alpha exactly on the target instead of
    // taking another step. The image is therefore of the full brackets.
    Raster const hovered = paintOnce(*painter);
    EXPECT_EQ(painter->mHoverAlpha, 1.0f);
    savePng(hovered, "controls-hover-brackets");

    // Four corner brackets in 0.65 of the control colour: 5-pixel arms across, 6 down.
    auto const& origin = drive.markOrigin;
    auto const& size = drive.markSize;
    int const x = static_cast<int>(origin.x);
    int const y = static_cast<int>(origin.y);
    int const r = static_cast<int>(origin.x + size.width);
    int const b = static_cast<int>(origin.y + size.height);
    int peak = 0;
    // The line lies on the edge between the rows y - 1 and y, so both are looked at and the
    // stronger one is kept: 0.65 * 255 * 0.5 is about 83.
    for (int dy = -1; dy <= 0; ++dy)
        peak = std::max(peak, hovered.alpha(x + 3, y + dy));
    EXPECT_NEAR(peak, 0.65 * 255 * 0.5, 12) << "a 1-pixel line on a pixel edge covers half of two rows";
    // The right arm runs inwards from r, so it is probed 3 pixels to the left of it. The sum
    // accepts ink in either of the two rows.
    EXPECT_GT(hovered.alpha(r - 3, b - 1) + hovered.alpha(r - 3, b), 0);
    EXPECT_EQ(hovered.alpha(x + 8, y), 0) << "the arm is 5 pixels long";
    EXPECT_EQ(hovered.alpha((x + r) / 2, (y + b) / 2), 0);
    auto const pixel = hovered.at(x + 3, y - 1);
    // Premultiplied BGRA of 0xc32266: red over green and blue.
    EXPECT_GT(pixel.r, pixel.g);
    EXPECT_GT(pixel.r, pixel.b);
}

TEST_F(ControlPainterTest, WithHoverMarkersOffNoBracketsAndTheFadeValueIsKept)
{
    auto const painter = makePainter(drive);
    stage(*painter, [](Painter::Data& d) {
        d.hovered = true;
        d.hoverMarkers = false;
    });
    // A value between the ends, so that a painter that reset the fade or let it run on would be
    // noticed.
    painter->mHoverAlpha = 0.3f;
    restart(painter->animations[hoverRecord]);
    EXPECT_EQ(inkedPixels(paintOnce(*painter)), 0);
    EXPECT_EQ(painter->mHoverAlpha, 0.3f);

    // Turned back on, the fade starts from the kept value.
    stage(*painter, [](Painter::Data& d) { d.hoverMarkers = true; });
    restart(painter->animations[hoverRecord]);
    float const factor = painter->animations[hoverRecord].factor.load();
    Raster const raster = paintOnce(*painter);
    // One step from the kept value: with a factor of about 0.846 the distance 0.7 shrinks to about
    // 0.593, which makes the alpha about 0.407.
    EXPECT_FLOAT_EQ(painter->mHoverAlpha, 1.0f + factor * (0.3f - 1.0f));
    EXPECT_GT(inkedPixels(raster), 0);
}

TEST_F(ControlPainterTest, BlinkFactorFollowsTheSineOfTheRootOfTheProgress)
{
    EXPECT_FLOAT_EQ(Painter::blinkFactor(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Painter::blinkFactor(1.0f), 1.0f);
    // The factor is 1 - 0.5 * sin(pi * sqrt(progress)). At 0.25 the root is 0.5 and the sine 1, so
    // the blink is at its lowest after a quarter of the run and takes the other three quarters to
    // come back.
    EXPECT_FLOAT_EQ(Painter::blinkFactor(0.25f), 0.5f);
    // The root of 1/9 is 1/3, so the sine of 60 degrees gives about 0.567. This point tells the
    // root apart from a plain sine of the progress.
    EXPECT_FLOAT_EQ(Painter::blinkFactor(1.0f / 9.0f), 1.0f - 0.5f * std::sin(QVLMath::kPiF / 3.0f));
}

TEST_F(ControlPainterTest, DimmingAndBlinkOpenOneLayerOfTheirCombinedOpacity)
{
    struct Case
    {
        const char* what;
        float inactive;
        float blinkProgress; // < 0: no blink
        std::int32_t style;
        bool paired;
        int alpha;
    };
    // The expected alpha is 255 * (1 - 0.6 * inactive) * blink factor: fully inactive gives 255 *
    // 0.4 = 102, and with the blink at 0.5 as well it is 51. For style 3 and for a paired record
    // neither the dimming nor the blink applies here, hence 255.
    Case const cases[] = {
        { "active, no blink", 0.0f, -1.0f, 0, false, 255 },
        { "fully inactive", 1.0f, -1.0f, 0, false, 102 },
        { "half inactive", 0.5f, -1.0f, 0, false, 178 },
        { "blink at a quarter", 0.0f, 0.25f, 0, false, 128 },
        { "blink and inactive", 1.0f, 0.25f, 0, false, 51 },
        { "style 3 is never dimmed", 1.0f, 0.25f, 3, false, 255 },
        { "a range pair dims itself", 1.0f, 0.25f, 0, true, 255 },
    };
    for (auto const& c : cases)
    {
        // Painted from a copy, since the style and the pair are set for each case and the table is
        // shared by the whole program.
        WMKParameterDefinition record = drive;
        record.style = c.style;
        if (c.paired)
            record.pairedIndex = 2;
        auto const painter = makePainter(record);
        painter->fillControl = true;
        stage(*painter, [&c](Painter::Data& d) { d.inactive = c.inactive; });
        auto& tap = painter->animations[tapRecord];
        // Set by hand instead of through restart(), so that the blink is seen at one chosen
        // progress. The -1 of the cases without a blink leaves the record stopped at 0.
        tap.running = c.blinkProgress >= 0.0f;
        tap.progress = std::max(c.blinkProgress, 0.0f);
        Raster const raster = paintOnce(*painter);
        // The probe lies well inside the control, where the probe painter's square is the only
        // ink. The tolerance of 1 takes up the rounding of values such as 127.5.
        EXPECT_NEAR(raster.alpha(30, 100), c.alpha, 1) << c.what;
    }
}

TEST_F(ControlPainterTest, InactiveTextFadesToThreeQuartersInBothBlocks)
{
    auto const painter = makePainter(drive);
    auto text = std::make_shared<Painter::TextData>();
    // The snapshot holds the same text object as the test, so the opacities that the painter
    // writes during the paint can be read back here.
    stage(*painter, [&text](Painter::Data& d) {
        d.text = text;
        d.inactive = 1.0f;
    });
    paintOnce(*painter);
    EXPECT_EQ(text->main.opacity, 0.75f);
    EXPECT_EQ(text->secondary.opacity, 0.75f);
    // The text staged before is still in place, so this paint has to bring its opacity back up.
    stage(*painter, [](Painter::Data& d) { d.inactive = 0.0f; });
    paintOnce(*painter);
    EXPECT_EQ(text->main.opacity, 1.0f);
}

TEST_F(ControlPainterTest, LockHatchingOfDriveHasItsStripsTicksAndCorners)
{
    // "Drive": 63 x 266 with the active rectangle {0, 18, 63, 207}.
    ASSERT_EQ(drive.bounds.width, 63.0f);
    ASSERT_EQ(drive.bounds.height, 266.0f);
    ASSERT_EQ(drive.trackOrigin.x, 0.0f);
    ASSERT_EQ(drive.trackOrigin.y, 18.0f);
    ASSERT_EQ(drive.trackSize.width, 63.0f);
    ASSERT_EQ(drive.trackSize.height, 207.0f);
    // The arguments are the width and height of the control, then x, y, width and height of its
    // active rectangle.
    SkPath const path = Painter::makeLockPath(63, 266, 0, 18, 63, 207);
    // Strip 6: 101 side tick pairs (202 segments), 19 top and bottom pairs
    // (38 segments), each of two points; L shapes at d = 5.5 and 3 (8), of three.
    int const sidePoints = 202 * 2;
    int const topPoints = 38 * 2;
    ASSERT_EQ(path.countPoints(), sidePoints + topPoints + 8 * 3);
    // A tick is a move and a line, an L shape a move and two lines. With no contour closed, each
    // verb brings exactly one point.
    ASSERT_EQ(path.countVerbs(), path.countPoints()) << "every piece is its own contour";
    float const sideStep = (266.0f - 12.0f) / 102.0f;
    // The first tick sits one step below the strip, at 6 + 254 / 102, about 8.49, because the
    // corner itself belongs to the L shapes. The right tick of the pair follows at once, from 57
    // to 63.
    EXPECT_EQ(path.getPoint(0), (SkPoint{ 0, 6 + sideStep }));
    EXPECT_EQ(path.getPoint(1), (SkPoint{ 6, 6 + sideStep }));
    EXPECT_EQ(path.getPoint(2), (SkPoint{ 57, 6 + sideStep }));
    EXPECT_EQ(path.getPoint(3), (SkPoint{ 63, 6 + sideStep }));
    EXPECT_FLOAT_EQ(path.getPoint(sidePoints - 1).fY, 6 + 101 * sideStep);
    float const topStep = (63.0f - 12.0f) / 20.0f;
    // The ticks of the top and bottom come after the whole run of side ticks, again in pairs, so
    // the bottom tick starts two points after the top one. Point + 3 is its outer end on the edge
    // at 266.
    EXPECT_EQ(path.getPoint(sidePoints), (SkPoint{ 6 + topStep, 0 }));
    EXPECT_EQ(path.getPoint(sidePoints + 3), (SkPoint{ 6 + topStep, 266 }));
    int const corners = sidePoints + topPoints;
    // An L shape joins the two edges of its corner: from the top edge at 5.5 in to the point 5.5,
    // 5.5 and out to the left edge.
    EXPECT_EQ(path.getPoint(corners), (SkPoint{ 5.5f, 0 }));
    EXPECT_EQ(path.getPoint(corners + 1), (SkPoint{ 5.5f, 5.5f }));
    EXPECT_EQ(path.getPoint(corners + 2), (SkPoint{ 0, 5.5f }));
    // Four corners of three points fill the first 12, so the inner ring at 3 starts here. Its last
    // shape is the bottom right corner, ending at 63, 263.
    EXPECT_EQ(path.getPoint(corners + 12), (SkPoint{ 3, 0 }));
    EXPECT_EQ(path.getPoint(corners + 21), (SkPoint{ 60, 266 }));
    EXPECT_EQ(path.getPoint(corners + 23), (SkPoint{ 63, 263 }));
}

TEST_F(ControlPainterTest, StripWidthIsTheLargerMarginClampedToThreeAndSix)
{
    struct Case
    {
        float ax, ay, aw, ah;
        float strip;
    };
    // 40 x 40 controls: the margins decide the strip, the first side tick sits at t + (40 - 2t) / n.
    Case const cases[] = {
        { 0, 0, 40, 40, 3 },   { 4, 4, 32, 32, 4 }, { 2, 5, 36, 28, 5 },
        { 10, 10, 20, 20, 6 }, { 0, 20, 40, 20, 3 },
    };
    for (auto const& c : cases)
    {
        float const t = c.strip;
        SkPath const path = Painter::makeLockPath(40, 40, c.ax, c.ay, c.aw, c.ah);
        // Rounds to the nearest whole number of steps. For a strip of 3, 34 / 2.5 = 13.6 becomes
        // 14, and the first tick lies at 3 + 34 / 14, about 5.43.
        float const n = std::trunc((40 - 2 * t) / 2.5f + 0.49999997f);
        // Point 1 is the inner end of the first left tick, so its x is the strip width itself and
        // its y checks the step.
        EXPECT_EQ(path.getPoint(1), (SkPoint{ t, t + (40 - 2 * t) / n })) << c.ax << " " << c.ay;
    }
}

TEST_F(ControlPainterTest, LockedDriveIsHatchedInGreyOnlyWhenLockable)
{
    auto const painter = makePainter(drive);
    stage(*painter, [](Painter::Data& d) { d.locked = true; });
    EXPECT_EQ(inkedPixels(paintOnce(*painter)), 0) << "not lockable";
    // The path is built on demand: a locked control that cannot be locked does not get as far as
    // building one.
    EXPECT_FALSE(painter->mLockPathBuilt);

    // The lock staged above still holds, so this one change is enough to bring out the hatching.
    stage(*painter, [](Painter::Data& d) { d.lockable = true; });
    Raster const locked = paintOnce(*painter);
    savePng(locked, "controls-lock-hatching-drive");
    // The first side tick covers row 8 from x 0 to 6 almost whole: 0x73 of mid grey.
    auto const tick = locked.at(2, 8);
    EXPECT_NEAR(tick.a, 0x73, 8);
    // The raster is premultiplied, so a grey of 0x80 at alpha 0x73 is stored as 128 * 115 / 255,
    // about 57.
    EXPECT_NEAR(tick.r, 0x80 * 0x73 / 255, 6);
    EXPECT_EQ(tick.r, tick.g);
    EXPECT_EQ(tick.g, tick.b);
    EXPECT_EQ(locked.alpha(30, 130), 0) << "the middle stays clear";
    EXPECT_EQ(locked.alpha(8, 130), 0) << "nothing beyond the strip";

    stage(*painter, [](Painter::Data& d) { d.lockable = false; });
    // The path built above still exists, but the flags of the current snapshot decide whether it
    // is drawn.
    EXPECT_EQ(inkedPixels(paintOnce(*painter)), 0);
}

TEST_F(ControlPainterTest, LightControlsAreHatchedInWhite)
{
    WMKParameterDefinition record = drive;
    // A light accent colour on a copy of Drive; the geometry stays the same, so the tick is found
    // at the same pixel as in the test above.
    record.accentColour[0] = { 0.9f, 0.9f, 0.8f };
    auto const painter = makePainter(record);
    stage(*painter, [](Painter::Data& d) { d.locked = d.lockable = true; });
    auto const tick = paintOnce(*painter).at(2, 8);
    EXPECT_NEAR(tick.a, 0x73, 8);
    // Premultiplied white has each channel equal to its alpha, while the grey hatching would give
    // about half of it.
    EXPECT_EQ(tick.r, tick.a);
}

TEST_F(ControlPainterTest, TheLockRectangleReplacesTheBoundsWhenPresent)
{
    WMKParameterDefinition record = drive;
    float const lockBounds[4] = { 0, 0, 40, 100 };
    // The four floats, x, y, width and height, are copied as raw bytes into the record's field,
    // and spareFlag tells the painter that they are there.
    std::memcpy(record.spareGeometry.data(), lockBounds, sizeof lockBounds);
    record.spareFlag = true;
    record.trackOrigin = { 10, 10 };
    record.trackSize = { 20, 80 };
    auto const painter = makePainter(record);
    stage(*painter, [](Painter::Data& d) { d.locked = d.lockable = true; });
    paintOnce(*painter);
    // Comparing whole paths shows that 40 x 100 took the place of the record's 63 x 266, and that
    // the active rectangle is still taken from the track fields.
    EXPECT_EQ(painter->mLockPath, Painter::makeLockPath(40, 100, 10, 10, 20, 80));
}

TEST_F(ControlPainterTest, OnlyTheFirstListedSketchControlOfADisplayHatches)
{
    // The order of the list matters: its first entry is the one that hatches for the whole
    // display.
    auto const& display = displayDefinitions.at(6);
    ASSERT_GE(display.parameters.size(), 2u);
    auto const& first = parameterDefinitions[static_cast<std::size_t>(display.parameters[0])];
    auto const& second = parameterDefinitions[static_cast<std::size_t>(display.parameters[1])];
    ASSERT_EQ(first.controlKind, ControlKind::sketch);
    ASSERT_EQ(second.controlKind, ControlKind::sketch);
    ASSERT_EQ(second.visualElement, 6);
    for (auto const* record : { &first, &second })
    {
        auto const painter = makePainter(*record);
        stage(*painter, [](Painter::Data& d) { d.locked = d.lockable = true; });
        paintOnce(*painter);
        // The path counts as built for both controls. The second one's is empty, so the decision
        // is made once, when the path is built, and not again in each paint.
        EXPECT_TRUE(painter->mLockPathBuilt);
        EXPECT_EQ(painter->mLockPath.isEmpty(), record == &second) << record->index;
    }
}

// Works with a description of a few flat squares. The background lies at x 0 to 10 and the label
// at 20 to 30, so the pixels 5, 5 and 25, 5 each tell of one drawing alone.
class ParameterDrawingsTest : public ControlPainterTest
{
protected:
    void SetUp() override
    {
        text_style_test_support::installFonts();
        Json document = Json::object();
        // operator[] creates the missing levels on the way. The background is red by default and
        // blue in the dark style, the label green and yellow, so one channel is enough to tell the
        // styles apart.
        document["param-bgs"]["1"] = Json::array({ square(0, 0, 0xffff0000u, 0xff0000ffu) });
        document["param-labels"]["1"]["en"] = Json::array({ square(20, 0, 0xff00ff00u, 0xffffff00u) });
        // Parameter 24 gets a label but no background entry, for the test of a missing key.
        document["param-labels"]["24"]["en"] = Json::array({ square(20, 0, 0xff00ff00u, 0xffffff00u) });
        description = descriptionOf(document);
    }

    std::shared_ptr<ProbePainter> drawingPainter(WMKParameterDefinition const& definition)
    {
        auto painter = makePainter(definition);
        // Replaces the empty description before the first paint has built anything. The object is
        // shared with the fixture, so a document stored into it later reaches this painter as
        // well.
        painter->mDrawingFile = description;
        return painter;
    }

    std::shared_ptr<juce::WMDrawingJSON> description;
};

TEST_F(ParameterDrawingsTest, BackgroundThenLabelInTheThemesStyles)
{
    auto const painter = drawingPainter(drive);
    // Language 0 is the one that finds the "en" lists. The construction values, 12 and 2, are both
    // replaced.
    stage(*painter, [](Painter::Data& d) { d.language = 0; d.theme = 0; });
    Raster const light = paintOnce(*painter);
    savePng(light, "controls-parameter-drawings-default");
    EXPECT_EQ(painter->mBackgroundDrawing.items.size(), 1u);
    EXPECT_EQ(painter->mLabelDrawing.items.size(), 1u);
    EXPECT_EQ(light.at(5, 5).r, 255);
    EXPECT_EQ(light.at(25, 5).g, 255);

    // A change of theme alone forces the rebuild; the language staged before still applies.
    stage(*painter, [](Painter::Data& d) { d.theme = 1; });
    Raster const dark = paintOnce(*painter);
    EXPECT_EQ(dark.at(5, 5).b, 255);
    EXPECT_EQ(dark.at(5, 5).r, 0);
    EXPECT_EQ(dark.at(25, 5).r, 255);
    EXPECT_EQ(dark.at(25, 5).g, 255);

    // Going back has to rebuild too, so the colour must not stick to the style that was drawn
    // last.
    stage(*painter, [](Painter::Data& d) { d.theme = 0; });
    EXPECT_EQ(paintOnce(*painter).at(5, 5).r, 255);
}

TEST_F(ParameterDrawingsTest, AnotherLanguageWithoutItsLabelsKeepsOnlyTheBackground)
{
    auto const painter = drawingPainter(drive);
    // The document lists labels for "en" alone, so the lookup for this language finds none, while
    // backgrounds are kept without a language.
    stage(*painter, [](Painter::Data& d) { d.language = 1; });
    Raster const korean = paintOnce(*painter);
    EXPECT_EQ(painter->mBackgroundDrawing.items.size(), 1u);
    EXPECT_TRUE(painter->mLabelDrawing.items.empty()) << "no fall-back to English";
    EXPECT_EQ(korean.alpha(25, 5), 0);
    EXPECT_EQ(korean.alpha(5, 5), 255);
}

TEST_F(ParameterDrawingsTest, DrawingsAreRebuiltOnlyWhenAKeyChanges)
{
    auto const painter = drawingPainter(drive);
    stage(*painter, [](Painter::Data& d) { d.language = 0; });
    paintOnce(*painter);
    ASSERT_EQ(painter->mBackgroundDrawing.items.size(), 1u);

    // A new document is seen only after a rebuild.
    Json document = *description->snapshot();
    document["param-bgs"]["1"].push_back(square(40, 0, 0xffff0000u, 0xff0000ffu));
    description->json.store(std::make_shared<Json const>(document));
    // Neither field is a key of the drawings, so this paint goes on with the lists built from the
    // old document.
    stage(*painter, [](Painter::Data& d) { d.value = 0.9f; d.hovered = true; });
    paintOnce(*painter);
    EXPECT_EQ(painter->mBackgroundDrawing.items.size(), 1u) << "value and hover change no key";

    stage(*painter, [](Painter::Data& d) { d.hoverMarkers = false; });
    paintOnce(*painter);
    // The second square was stored two paints ago and shows up now, which proves that the lists
    // were read again and not just redrawn.
    EXPECT_EQ(painter->mBackgroundDrawing.items.size(), 2u) << "the hover-marker setting forces a rebuild";
    EXPECT_FALSE(painter->mDrawnHoverMarkers);
}

TEST_F(ParameterDrawingsTest, AParameterWithoutABackgroundKeyDrawsItsLabelOnly)
{
    auto const painter = drawingPainter(parameterDefinitions[24]);
    stage(*painter, [](Painter::Data& d) { d.language = 0; });
    paintOnce(*painter);
    // A missing key gives an empty drawing and not a failure, and it does not keep the label from
    // being built.
    EXPECT_TRUE(painter->mBackgroundDrawing.items.empty());
    EXPECT_EQ(painter->mLabelDrawing.items.size(), 1u);
    // The lookups never insert into the shared document.
    EXPECT_FALSE(description->snapshot()->at("param-bgs").contains("24"));
}

TEST_F(ParameterDrawingsTest, RangePairsLeaveTheDrawingsToTheirRangeControl)
{
    WMKParameterDefinition record = drive;
    // Set on a copy. The record now belongs to a pair, and painting it neither draws nor builds
    // the artwork.
    record.linkMaster = 0;
    auto const painter = drawingPainter(record);
    stage(*painter, [](Painter::Data& d) { d.language = 0; });
    EXPECT_EQ(inkedPixels(paintOnce(*painter)), 0);
    EXPECT_FALSE(painter->mDrawingsBuilt);

    // The range control's painter asks for them with no snapshot: the newest one is read.
    juce::loadParameterDrawings(*painter, nullptr);
    EXPECT_TRUE(painter->mDrawingsBuilt);
    // The staged language is 0 and the one from construction 12, so this shows which snapshot was
    // read.
    EXPECT_EQ(painter->mDrawnLanguage, 0);
    EXPECT_EQ(painter->mBackgroundDrawing.items.size(), 1u);
}

} // namespace control_painter_test

namespace control_painter_test {

namespace
{

/** The painter over the product's own drawing description. */
class ProductArtworkTest : public ControlPainterTest
{
protected:
    std::shared_ptr<ProbePainter> artworkPainter(WMKParameterDefinition const& definition)
    {
        // The painter's drawing file is left as the constructor set it, unlike in makePainter(),
        // so the product's artwork is what gets drawn.
        auto painter = std::make_shared<ProbePainter>(owner, 7, &definition, 0.5f);
        return painter;
    }

    /** The list the description holds for a parameter under member, or null. */
    static Json listOf(char const* member, std::uint32_t index, char const* language = nullptr)
    {
        // The snapshot is held while the list is looked up, and the result is returned as a copy,
        // so it stays valid after the snapshot is let go. A missing member throws through at(),
        // but a missing index or language gives null.
        auto const document = juce::WMDrawingJSON::getShared()->snapshot();
        Json const& byIndex = document->at(member);
        auto const found = byIndex.find(std::to_string(index));
        if (found == byIndex.end())
            return nullptr;
        if (language == nullptr)
            return *found;
        return found->contains(language) ? found->at(language) : Json(nullptr);
    }

    static std::vector<std::uint32_t> fillsOf(juce::WMDrawingData const& drawing)
    {
        // The colours are kept in drawing order, so comparing two results checks the number of
        // items and the colour of each one at its place.
        std::vector<std::uint32_t> fills;
        for (auto const& item : drawing.items)
            fills.push_back(item.fillColour);
        return fills;
    }
};

} // namespace

TEST_F(ProductArtworkTest, DriveDrawsItsBackgroundAndEnglishLabelInEachThemesStyle)
{
    Json const backgrounds = listOf("param-bgs", driveIndex);
    Json const labels = listOf("param-labels", driveIndex, "en");
    // A null result counts as empty as well, so this also stops the test if the parameter has no
    // entry.
    ASSERT_FALSE(backgrounds.empty());
    ASSERT_FALSE(labels.empty());
    auto const painter = artworkPainter(drive);
    // The second 0 checks that the painter comes back from the dark style.
    for (std::int32_t const theme : { 0, 1, 0 })
    {
        stage(*painter, [theme](Painter::Data& d) {
            d.language = 0;
            d.theme = theme;
        });
        paintOnce(*painter);
        std::string const style = theme == 1 ? "dark" : "default";
        EXPECT_EQ(painter->mBackgroundDrawing.items.size(), backgrounds.size());
        EXPECT_EQ(painter->mLabelDrawing.items.size(), labels.size());
        // The expected drawing is made straight from the list and the style, past the painter, so
        // this checks that the painter picked the right list and style.
        EXPECT_EQ(fillsOf(painter->mBackgroundDrawing), fillsOf(juce::WMDrawingData(backgrounds, style, {}))) << style;
        EXPECT_EQ(fillsOf(painter->mLabelDrawing), fillsOf(juce::WMDrawingData(labels, style, {}))) << style;
    }
    // If both styles had the same fills, the comparisons in the loop could not tell them apart.
    EXPECT_NE(fillsOf(juce::WMDrawingData(backgrounds, "dark", {})),
              fillsOf(juce::WMDrawingData(backgrounds, "default", {})));
}

TEST_F(ProductArtworkTest, KoreanWithoutATranslationPackKeepsTheBackgroundsAndLosesTheLabels)
{
    auto const painter = artworkPainter(drive);
    stage(*painter, [](Painter::Data& d) { d.language = 1; });
    paintOnce(*painter);
    // Compared with the description itself and not with a fixed number, so the test holds when the
    // artwork gains or loses items.
    EXPECT_EQ(painter->mBackgroundDrawing.items.size(), listOf("param-bgs", driveIndex).size());
    EXPECT_TRUE(painter->mLabelDrawing.items.empty());
}

TEST_F(ProductArtworkTest, FilterFreqLowHasNoBackground)
{
    ASSERT_TRUE(listOf("param-bgs", 24).is_null());
    auto const painter = artworkPainter(parameterDefinitions[24]);
    stage(*painter, [](Painter::Data& d) { d.language = 0; });
    paintOnce(*painter);
    // Without this the empty drawing could simply mean that nothing had been built yet.
    EXPECT_TRUE(painter->mDrawingsBuilt);
    EXPECT_TRUE(painter->mBackgroundDrawing.items.empty());
}

TEST_F(ProductArtworkTest, DrivePicturedHoveredLockedAndDimmedInBothThemes)
{
    // Hovered and locked, then the same dimmed, in each theme, side by side on its theme's ground.
    Raster sheet(4 * width + 50, height);
    std::uint32_t const grounds[] = { 0xffe8e4dc, 0xff202024 };
    for (int column = 0; column < 4; ++column)
    {
        // Columns 0 and 1 are in theme 0, columns 2 and 3 in theme 1, and the odd one of each pair
        // is dimmed.
        std::int32_t const theme = column / 2;
        float const inactive = column % 2 == 1 ? 1.0f : 0.0f;
        auto const painter = artworkPainter(drive);
        stage(*painter, [theme, inactive](Painter::Data& d) {
            d.language = 0;
            d.theme = theme;
            d.hovered = d.locked = d.lockable = true;
            d.inactive = inactive;
        });
        // Puts the brackets at full strength for the single paint of each column, with no fade to
        // run through.
        painter->mHoverAlpha = 1.0f;
        SkCanvas* const canvas = sheet.canvas();
        canvas->save();
        // The painter draws from its own origin, so the canvas is moved to the column. The clip is
        // set after the move and keeps both the ground colour and the painter inside the column;
        // restore() undoes both for the next one.
        canvas->translate(static_cast<float>(column * (width + 16)), 0);
        canvas->clipRect(SkRect::MakeWH(static_cast<float>(width), static_cast<float>(height)));
        canvas->drawColor(grounds[theme]);
        painter->paint(canvas);
        canvas->restore();
    }
    savePng(sheet, "controls-drive-artwork");
    // The background's groove darkens the middle of the light control; the dimmed one's less.
    int const bright = sheet.at(width / 2, height / 2).r;
    // The same spot one column further on, which is 63 + 16 pixels to the right.
    int const dimmed = sheet.at(width + 16 + width / 2, height / 2).r;
    // The ground's red is 0xe8, or 232, so the groove must be more than 8 darker. Dimming draws
    // the control at 0.4 opacity over the same ground: a groove 50 darker would end up about 20
    // darker, between the two values.
    EXPECT_LT(bright, 0xe8 - 8);
    EXPECT_GT(dimmed, bright);
    EXPECT_LT(dimmed, 0xe8);
}

} // namespace control_painter_test
