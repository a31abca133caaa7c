// The number control over the real gain parameters, in a window on the test
// display: the plain drag over its fixed span, the fine drag in whole steps,
// the coarse switch that re-anchors at the box centre, a drag after a
// negating modifier click, the cursor; and its painter in raster images (the
// value text of the gain boxes, the knob of the bar styles).

#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/controls/WMKNumberControl.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace number_control_test {

namespace
{

// googletest takes ownership of the environment, so nothing here deletes it. The variable exists
// for its initialiser: the registration runs during static initialisation, before main can start
// the tests.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

using text_style_test_support::Raster;
constexpr int left = juce::ModifierKeys::leftButtonModifier;
// JUCE's commandModifier is the Command key on macOS and Ctrl on the other desktop platforms, so
// the fine drag follows the platform's own key.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

/** A drawing description with nothing in it, so probes see only the control's own drawing. */
std::shared_ptr<juce::WMDrawingJSON> emptyDescription()
{
    auto description = std::make_shared<juce::WMDrawingJSON>();
    // Stores an empty JSON object, not a null pointer or a JSON null, so a reader can look up keys
    // and find none.
    description->json.store(std::make_shared<nlohmann::json const>(nlohmann::json::object()));
    return description;
}

/** The control rig with a number control in place of the rig's own control (same bounds). */
struct NumberRig
{
    // The rig is built first and supplies the parameter, the clocks, the bounds and the editor
    // that the control is then attached to. Tests set a value with show(), then press, drag and
    // release, and read the result back from the parameter through rig.plain().
    explicit NumberRig(std::uint32_t index) : rig(index)
    {
        // Both controls occupy the same bounds; hiding the rig's own one leaves the pointer events
        // to the number control.
        rig.control->setVisible(false);
        control = std::make_unique<juce::WMKNumberControl>(rig.parameter, index, rig.clocks.environment());
        control->setBounds(rig.control->getBounds());
        rig.editor.addAndMakeVisible(*control);
        control->updateAnimations(true);
    }

    ~NumberRig()
    {
        // An event without buttons ends a press that a test may have left held, for instance after
        // a failed ASSERT. It has to come before the reset, while the control still exists to
        // receive the release.
        rig.mouse({1.0f, 1.0f}, 0);
        control.reset();
    }

    void show(float plain)
    {
        // The parameter stores a normalised value, so the plain one is converted with the
        // control's own index. The refresh that follows hands the new value to the control;
        // without it a drag could start from the value shown before.
        rig.parameter->setValue(parameterToNormalised(control->getParameterIndex(), plain));
        refresh();
    }
    void refresh() { control->setDisplayedValue(rig.parameter->getValue()); }

    /** The centre of the active rectangle in the control's coordinates. */
    juce::Point<float> boxCentre() const
    {
        auto const r = control->getActiveRect();
        return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    }
    /** The pixel the pointer presses at: the centre truncated, where a re-anchor also puts the anchor. */
    juce::Point<float> pressPoint() const
    {
        // A 15 pixel high box at a whole y has its centre on a half pixel, and floor drops that
        // half. Distances in dragTo() are therefore whole pixels from the same point that a
        // re-anchor uses, which the exact values expected below depend on.
        return {std::floor(boxCentre().x), std::floor(boxCentre().y)};
    }

    void press(int keys) { rig.mouse(rig.at(pressPoint().x, pressPoint().y), keys | left, 600); }
    /**
        A drag event dy pixels below the press point (negative: above), late
        enough to count as moved. JUCE sends nothing for an event at the
        pointer's last position, whatever the keys.
    */
    void dragTo(float dy, int keys)
    {
        rig.mouse(rig.at(pressPoint().x, pressPoint().y + dy), keys | left, 400);
        // Brings the control up to date with what the drag wrote, so the next event works from the
        // current value.
        refresh();
    }
    // The button goes up at the press point, not where the drag ended, so the tests read the
    // dragged value before calling this.
    void release() { rig.mouse(rig.at(pressPoint().x, pressPoint().y), 0); }

    ControlRig rig;
    std::unique_ptr<juce::WMKNumberControl> control;
};

std::uint32_t inputGain()
{
    return parameterNamed("Preprocess Input Gain");
}

} // namespace

TEST(NumberControl, AnIndexAbove47IsRefused)
{
    auto const processor = makeControlTestProcessor();
    try
    {
        // The parameter is a real one, so the index is the only bad argument. If the constructor
        // returns, FAIL is reached; an exception of another type is not caught here and fails the
        // test too.
        juce::WMKNumberControl control(processor->getHostParameters()[0], 48);
        FAIL() << "no exception";
    }
    catch (std::out_of_range const& e)
    {
        // Compares the whole text, so an out_of_range worded differently fails as well.
        EXPECT_STREQ(e.what(), "array::at");
    }
}

TEST(NumberControl, APlainDragCrossesTheRangeOverItsSpan)
{
    NumberRig n(inputGain());
    auto const r = n.control->getActiveRect();
    ASSERT_EQ(r.w, 36.0f);
    ASSERT_EQ(r.h, 15.0f);
    // The drag distance for the full range is separate from the box height of 15: 124 pixels cover
    // the 60 dB from -30 to 30, about 0.48 dB a pixel.
    EXPECT_EQ(n.control->getDragSpan(), 124.0f);

    // Starting at the bottom of the range lets a single upward drag cover all of it: 31 / 124 x 60
    // = 15 dB brings -30 to -15.
    n.show(-30.0f);
    n.press(0);
    n.dragTo(-31.0f, 0);
    EXPECT_EQ(n.rig.plain(), -15.0f) << "a quarter of the span is a quarter of the range";
    n.dragTo(-33.0f, 0);
    EXPECT_EQ(n.rig.plain(), -14.0f) << "33 px: -30 + 15.97 dB, on the half-dB grid";
    n.dragTo(-124.0f, 0);
    EXPECT_EQ(n.rig.plain(), 30.0f);
    // 200 pixels would give -30 + 96.8 dB; the result has to stay at the upper limit.
    n.dragTo(-200.0f, 0);
    EXPECT_EQ(n.rig.plain(), 30.0f);
    n.release();
    // The four drag events belong to one press, so the listener must see one begin and one end,
    // not a pair per event.
    EXPECT_EQ(n.rig.listener.begins, 1);
    EXPECT_EQ(n.rig.listener.ends, 1);
}

// The rows depend on their order, because each starts from the anchor the earlier ones left. An
// event that rounds to no step leaves the anchor where it was, so slow movement adds up: -1 does
// nothing, and -2 then counts as two pixels from the press, not one.
TEST(NumberControl, AFineDragAppliesWholeStepsEveryThreePixelsAndReAnchors)
{
    NumberRig n(inputGain());
    n.show(0.0f);
    n.press(ctrl);
    struct Case
    {
        float dy;
        float plain;
        char const* why;
    };
    Case const cases[] = {
        {-1.0f, 0.0f, "one pixel does nothing"},
        {-2.0f, 0.1f, "round(2 / 3) = 1 step of 0.1 dB"},
        {-3.0f, 0.1f, "re-anchored at -2: one pixel more does nothing"},
        {-8.0f, 0.3f, "6 px from the new anchor: 2 steps"},
        {-3.0f, 0.1f, "5 px down: round(-5 / 3) = -2 steps"},
        {-4.0f, 0.1f, "re-anchored at -3: one pixel up does nothing"},
    };
    for (auto const& c : cases)
    {
        n.dragTo(c.dy, ctrl);
        // Steps of 0.1 have no exact float form and may gather rounding error, hence the
        // tolerance.
        EXPECT_NEAR(n.rig.plain(), c.plain, 1e-5f) << c.why;
    }
    n.release();
}

TEST(NumberControl, ShiftSwitchesGranularityAndReAnchorsAtTheBoxCentre)
{
    std::uint32_t const index = inputGain();
    for (std::int32_t const coarseByDefault : {0, 1})
    {
        NumberRig n(index);
        n.control->mCoarseByDefault = coarseByDefault;
        // The control's default swaps the two roles: with mCoarseByDefault at 1 a plain drag is
        // coarse and shift makes it standard, with 0 it is the other way round.
        auto const plainMode = coarseByDefault == 1 ? StepGranularity::coarse : StepGranularity::standard;
        auto const shiftMode = coarseByDefault == 1 ? StepGranularity::standard : StepGranularity::coarse;
        n.show(0.0f);
        n.press(0);
        n.dragTo(-10.0f, 0);
        EXPECT_EQ(n.rig.plain(), quantiseParameterValue(index, plainMode, 10.0f * 60.0f / 124.0f));
        // Sets the value in the middle of the drag, so the part after the switch starts from 5 dB
        // in both modes, whatever the first ten pixels were rounded to.
        n.show(5.0f);
        n.dragTo(-12.0f, shift);
        EXPECT_EQ(n.rig.plain(), 5.0f) << "the switch itself only re-anchors";
        n.dragTo(-20.0f, shift);
        // The distance counts from the press point: 20 pixels are 9.68 dB, so 14.68 before
        // rounding. An anchor at the pointer's place during the switch, -12, would leave 8 pixels,
        // or 3.87 dB, and give 8.87.
        float const expected = quantiseParameterValue(index, shiftMode, 5.0f + 20.0f * 60.0f / 124.0f);
        EXPECT_EQ(n.rig.plain(), expected) << coarseByDefault;
        float const fromPointer = quantiseParameterValue(index, shiftMode, 5.0f + 8.0f * 60.0f / 124.0f);
        // Guards the test itself: if rounding made both candidates equal, the check above would
        // pass with either anchor.
        EXPECT_NE(expected, fromPointer) << "the case tells the two anchors apart";
        n.release();
    }
}

TEST(NumberControl, ADragAfterANegatingClickChangesNothingMore)
{
    NumberRig n(inputGain());
    n.show(6.0f);
    // This press negates the value at once, 6 to -6, without any movement. The refresh then shows
    // the control the new value before the drags begin.
    n.press(alt | shift);
    n.refresh();
    EXPECT_EQ(n.rig.plain(), -6.0f);
    float dy = -40.0f;
    // A change of keys re-anchors the drag; the event after it would drag again if the press had started one.
    for (int keys : {alt | shift, alt | shift, 0, 0, shift, shift, ctrl, ctrl})
        n.dragTo(dy -= 5.0f, keys);
    EXPECT_EQ(n.rig.plain(), -6.0f);
    n.release();
    EXPECT_EQ(n.rig.openGestures(), 0);

    n.press(0);
    // A quarter of the span adds 15 dB to the -6 left by the click, giving 9; a drag still based
    // on the old 6 would end at 21.
    n.dragTo(-31.0f, 0);
    EXPECT_EQ(n.rig.plain(), 9.0f) << "the next plain press drags again";
    n.release();
}

TEST(NumberControl, ResizeCursorOutsideMidiLearn)
{
    for (auto const* name : {"Preprocess Input Gain", "Postprocess Output Gain"})
    {
        NumberRig n(parameterNamed(name));
        EXPECT_EQ(n.control->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::UpDownResizeCursor)) << name;
        // The test sets the flag directly, so it also has to ask for the cursor update itself.
        // ParentCursor means the control shows no cursor of its own.
        n.control->mMidiLearnMode = true;
        n.control->updateMouseCursor();
        EXPECT_EQ(n.control->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::ParentCursor)) << name;
    }
    ScopedDefinitionTables tables;
    // The record is changed before the rig is built from it, and the tables, declared first, are
    // destroyed after the rig.
    tables.definition(inputGain()).horizontal = true;
    NumberRig n(inputGain());
    EXPECT_EQ(n.control->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::LeftRightResizeCursor));
}

TEST(NumberControl, TheGainBoxesRingSitsTwoPixelsOutAndTakesTheRecordsColour)
{
    NumberRig n(inputGain());
    auto const& record = parameterDefinitions[inputGain()];
    auto const ring = n.control->getFocusRing();
    EXPECT_EQ(ring->offset, 2.0f);
    EXPECT_EQ(ring->x, record.trackOrigin.x);
    EXPECT_EQ(ring->y, record.trackOrigin.y);
    EXPECT_EQ(ring->width, 36.0f);
    EXPECT_EQ(ring->cornerRadius, record.cornerRadius);
    // The ring's colour has gone through 8 bits a channel, so the expected value is rounded the
    // same way: 0.3 becomes 76.5, then 76 (nearbyint takes ties to even), then 76 / 255 = 0.298.
    EXPECT_NEAR(ring->colour[0], std::nearbyint(record.accentColour[0].red * 255.0f) / 255.0f, 1e-6f);
    EXPECT_EQ(ring->colour[3], 1.0f);
}

TEST(NumberControl, StyleElevensRingIsNarrowedAndWidened)
{
    ScopedDefinitionTables tables;
    auto& record = tables.definition(inputGain());
    record.style = 11;
    NumberRig n(inputGain());
    auto const ring = n.control->getFocusRing();
    EXPECT_EQ(ring->offset, 3.0f);
    // Compared with the usual 36 x 15 box, the ring gains 2 pixels on the left and right (36 + 4 =
    // 40) and loses 2 at the top and bottom (15 - 4 = 11).
    EXPECT_EQ(ring->x, record.trackOrigin.x - 2.0f);
    EXPECT_EQ(ring->y, record.trackOrigin.y + 2.0f);
    EXPECT_EQ(ring->width, 40.0f);
    EXPECT_EQ(ring->height, 11.0f);
}

class NumberPainterTest : public testing::Test
{
protected:
    using Painter = juce::WMKNumberControl::ControlPainter;

    // Builds a painter directly, without a control or window. It gets a pointer to the record, so
    // the caller's tables must outlive it. The box ends at x 70 and y 30, which leaves a 10 pixel
    // margin in an 80 x 40 raster.
    std::shared_ptr<Painter> makePainter(WMKParameterDefinition const& record, float value, bool vertical)
    {
        juce::WMKNumberControl::Rect const box{10.0f, 10.0f, 60.0f, 20.0f};
        auto painter = std::make_shared<Painter>(owner, &record, value, box, vertical);
        painter->mDrawingFile = emptyDescription();
        auto const staged = painter->mDataMover.write();
        staged.value->theme = 0;
        return painter;
    }

    // As a fixture member it outlives the painters that a test body holds.
    juce::WMKComponent owner;
};

TEST_F(NumberPainterTest, TheKnobIsLargestAtTheEndsOfTheRange)
{
    EXPECT_EQ(Painter::knobRadius(0.0f), 4.0f);
    EXPECT_EQ(Painter::knobRadius(1.0f), 4.0f);
    EXPECT_EQ(Painter::knobRadius(0.5f), 2.0f);

    ScopedDefinitionTables tables;
    auto& record = tables.definition(inputGain());
    record.style = 1;
    record.cornerRadius = 0.0f;
    struct Case
    {
        float value;
        bool knobReaches;
    };
    // A knob of radius 4 reaches 3 pixels past the edge line (at the box's end, inward); radius 2 does not.
    for (bool const vertical : {false, true})
        for (auto const c : {Case{0.0f, true}, Case{0.5f, false}, Case{1.0f, true}})
        {
            auto const painter = makePainter(record, c.value, vertical);
            Raster raster(80, 40);
            painter->paint(raster.canvas());
            // Vertical bars grow upwards, so value 0 puts the edge line at y 30 and value 1 at y
            // 10; horizontal ones run from x 10 to x 70.
            float const edge = vertical ? 10.0f + 20.0f * (1.0f - c.value) : 10.0f + 60.0f * c.value;
            // Three pixels from the edge line towards the inside of the box.
            bool const backwards = vertical ? c.value == 0.0f : c.value == 1.0f;
            // At value 1 horizontally the edge is 70 and the probe 67, within the knob's radius of
            // 4. At 0.5 the edge is 40 and the probe 43, past a radius of 2.
            float const probe = backwards ? edge - 3.0f : edge + 3.0f;
            int const a = vertical ? raster.alpha(40, static_cast<int>(probe)) : raster.alpha(static_cast<int>(probe), 20);
            // Testing against half opacity rather than zero leaves room for fainter drawing under
            // the probe.
            EXPECT_EQ(a > 0x80, c.knobReaches) << "vertical " << vertical << " value " << c.value << " alpha " << a;
            if (c.value == 0.0f)
                text_style_test_support::savePng(raster, vertical ? "number-bar-vertical-at-0" : "number-bar-horizontal-at-0");
        }
}

TEST_F(NumberPainterTest, StyleElevenDrawsAThinBarUnderTheTextUnclipped)
{
    ScopedDefinitionTables tables;
    auto& record = tables.definition(inputGain());
    record.style = 11;
    // With a radius of 8 the lower left corner's arc is centred on (18, 22). The probe at (11, 27)
    // lies 8.6 pixels from that, so a rounded clip would remove it.
    record.cornerRadius = 8.0f;
    for (float const scale : {1.0f, 2.0f})
    {
        // The painter is marked vertical, yet in this style the bar still grows along x: 10 + 60 x
        // 0.5 = 40.
        auto const painter = makePainter(record, 0.5f, true);
        Raster raster(static_cast<int>(80 * scale), static_cast<int>(40 * scale));
        raster.canvas()->scale(scale, scale);
        painter->paint(raster.canvas());
        auto const probe = [&](float x, float y) {
            // Probes are given in unscaled coordinates; at scale 2 the point (39, 27) reads pixel
            // (78, 54).
            return raster.alpha(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        // Box {10, 10, 60, 20}: the bar runs from y 24 to 30, x 10 to 40 at half the range.
        EXPECT_NEAR(probe(11.0f, 27.0f), 0xd9, 3) << "the corner is not clipped in style 11";
        EXPECT_NEAR(probe(39.0f, 27.0f), 0xd9, 3);
        EXPECT_EQ(probe(42.0f, 27.0f), 0);
        EXPECT_EQ(probe(20.0f, 22.0f), 0) << "above the bar";
        EXPECT_EQ(probe(20.0f, 31.0f), 0) << "below the bar";
        EXPECT_EQ(probe(20.0f, 15.0f), 0) << "no fill of the box";
    }
}

TEST_F(NumberPainterTest, TheShownFractionEasesByTheValueRecordsFactor)
{
    ScopedDefinitionTables tables;
    auto& record = tables.definition(inputGain());
    record.style = 1;
    auto const painter = makePainter(record, 0.0f, true);
    {
        // The inner block ends the life of the staged write before the painter is used again.
        auto const staged = painter->mDataMover.write();
        staged.value->value = 1.0f;
    }
    auto& animation = painter->animations[juce::WMKControl::valueAnimation];
    animation.setDuration(150.0f);
    animation.skipNextStart = false;
    animation.start();
    // The flags are set by hand around start(), so the first paint below already belongs to a
    // running animation.
    animation.restartPending = false;
    // Read before painting, so the expectation uses the factor as it stood when the frame began.
    float const factor = animation.factor.load();
    Raster raster(80, 40);
    painter->paint(raster.canvas());
    // One frame multiplies the remaining distance by the factor. From 0 towards 1, a factor of 0.8
    // would leave 0.8 to go and show 0.2.
    EXPECT_NEAR(painter->mShownFraction, 1.0f - factor, 1e-6f);
    for (int frame = 0; frame < 30; ++frame)
        painter->paint(raster.canvas());
    // Checked for exact equality: repeated multiplication only shrinks the distance, so the end of
    // the run has to set the value itself.
    EXPECT_EQ(painter->mShownFraction, 1.0f) << "lands on the value once the run ends";
}

// The suite is named apart from NumberPainterTest because googletest does not let TEST and TEST_F
// share one suite.
TEST(NumberPainter, GainBoxesDrawTheirClippedValueTextAtOneAndTwoTimes)
{
    text_style_test_support::installFonts();
    for (float const scale : {1.0f, 2.0f})
    {
        NumberRig n(inputGain());
        n.show(-12.5f);
        n.control->applyDisplaySettings({0, 0}, false);
        n.control->updateAnimations(true);
        auto& painter = n.control->getNumberPainter();
        painter.mDrawingFile = emptyDescription();
        auto const& record = parameterDefinitions[inputGain()];
        int const w = static_cast<int>(record.bounds.width * scale);
        int const h = static_cast<int>(record.bounds.height * scale);
        Raster raster(w, h);
        raster.canvas()->scale(scale, scale);
        painter.paint(raster.canvas());
        // For looking at: the same over grey.
        Raster shown(w, h);
        // The grey goes on a second raster, since it would make every pixel opaque and spoil the
        // alpha count on the first.
        shown.canvas()->drawColor(0xff808080u);
        shown.canvas()->scale(scale, scale);
        painter.paint(shown.canvas());
        text_style_test_support::savePng(shown, scale == 1.0f ? "number-input-gain-1x" : "number-input-gain-2x");

        auto const r = n.control->getActiveRect();
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Maps the pixel's centre back to control coordinates, so one box test serves both
                // scales: at scale 2, pixel 21 becomes 10.75.
                float const cx = (static_cast<float>(x) + 0.5f) / scale;
                float const cy = (static_cast<float>(y) + 0.5f) / scale;
                bool const inBox = cx >= r.x && cx < r.x + r.w && cy >= r.y && cy < r.y + r.h;
                (inBox ? inside : outside) += raster.alpha(x, y) > 0 ? 1 : 0;
            }
        // The covered area grows with the square of the scale, so the minimum is 20 pixels at 1x
        // and 80 at 2x.
        EXPECT_GT(static_cast<float>(inside), 20.0f * scale * scale) << "the value text";
        EXPECT_EQ(outside, 0) << "style 9 draws nothing outside its clip";
    }
}

} // namespace number_control_test
