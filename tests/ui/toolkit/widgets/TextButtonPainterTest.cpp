// The text button's painter drawn into raster images (shapes, palette
// blending, the check box's tick, content and its press animation), the
// path conversion it draws the tick with, and the button's animation step.

#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/toolkit/core/WMKHelpers.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace text_button_painter_test {

namespace
{

using juce::WMKTextButton;
using text_style_test_support::Raster;
using text_style_test_support::InkBox;
using text_style_test_support::inkBox;
using text_style_test_support::savePng;
using text_style_test_support::styleOf;

// The JUCE initialiser is declared before the shared look and feel, so JUCE is up before that is
// fetched and still up when the reference is released.
class TextButtonPainterTest : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::WMKLookAndFeelWrapper> shared = juce::WMKLookAndFeelWrapper::getShared();
};

/** Paints the button's painter once, as the render thread would, into a raster of its size. */
Raster paintOnce(WMKTextButton& button, Raster raster)
{
    // paint() receives nothing but a canvas, so the size is handed over through the scaffold
    // first. It is copied on each call because tests may change the button's bounds in between.
    button.scaffold->bounds = button.getLocalBounds();
    button.mPainter->paint(raster.canvas());
    return raster;
}

Raster paintOnce(WMKTextButton& button)
{
    return paintOnce(button, Raster(button.getWidth(), button.getHeight()));
}

// Writes the look straight into the painter's data. Shape 0 is the circle, 1 the rounded
// rectangle, 2 the check box and 3 the plain rectangle. The write handle is released on return,
// before anything is painted.
void stage(WMKTextButton& button, std::int32_t shape, bool outline)
{
    auto const staged = button.mPainter->mData.write();
    staged.value->shape = shape;
    staged.value->outline = outline;
}

} // namespace

TEST_F(TextButtonPainterTest, TheCheckBoxSideAndTopFollowTheHeightAndTheTickFillsItsBox)
{
    WMKTextButton button(0, 2);
    button.setBounds(0, 0, 40, 20);
    stage(button, 2, true);
    // D = min(15, 15) x 1.1 = 16.5, T = (20 - 16.5) / 2 = 1.75: the box runs 0.5 .. 17 by 1.75 .. 18.25.
    InkBox const box = inkBox(paintOnce(button));
    ASSERT_TRUE(box.any);
    // Half a pixel of outline around the box gives 0 to 17.5 by 1.25 to 18.75. Widened to whole
    // pixels that is 0 to 18 by 1 to 19, with right and bottom exclusive.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 18);
    EXPECT_EQ(box.bottom, 19);

    // With the outline off, a check box that is on leaves the tick as the only ink, so its extent
    // can be measured alone.
    stage(button, 2, false);
    button.setState(1, false);
    Raster const ticked = paintOnce(button);
    savePng(ticked, "toolkit-check-box-tick");
    InkBox const tick = inkBox(ticked);
    ASSERT_TRUE(tick.any);
    // The tick is scaled into (4.5, 6.75, 8.5, 6.5), keeping no proportions.
    EXPECT_GE(tick.left, 4 - 1);
    EXPECT_LE(tick.right, 13 + 1);
    EXPECT_GE(tick.top, 6 - 1);
    EXPECT_LE(tick.bottom, 14 + 1);
    // The tick's own path is about 7.32 wide and 10 high, so it is stretched by about 1.16 across
    // and shrunk by 0.65 down. A scale that kept the proportions would miss one of these two
    // sizes.
    EXPECT_NEAR(tick.right - tick.left, 9, 1);
    EXPECT_NEAR(tick.bottom - tick.top, 7, 1);
}

TEST_F(TextButtonPainterTest, TheTickKeepsItsPlaceUnderTheScaffoldsPixelScale)
{
    WMKTextButton button(0, 2);
    button.setBounds(0, 0, 40, 20);
    stage(button, 2, false);
    button.setState(1, false);
    button.scaffold->bounds = button.getLocalBounds();
    Raster raster(80, 40);
    // The canvas already carries a transform when the painter gets it. The painter has to add its
    // own placing to that: replacing the matrix would leave the tick at half the expected size and
    // position.
    raster.canvas()->scale(2.0f, 2.0f);
    button.mPainter->paint(raster.canvas());
    // (4.5, 6.75, 8.5, 6.5) at twice the size: x 9 .. 26, y 13.5 .. 26.5.
    InkBox const tick = inkBox(raster);
    ASSERT_TRUE(tick.any);
    EXPECT_NEAR(tick.left, 9, 1);
    EXPECT_NEAR(tick.right, 26, 1);
    EXPECT_NEAR(tick.top, 13, 1);
    EXPECT_NEAR(tick.bottom, 27, 1);
}

TEST_F(TextButtonPainterTest, ACheckBoxNeitherOnNorOutlinedDrawsNothingEvenHovered)
{
    WMKTextButton button(0, 2);
    button.setBounds(0, 0, 40, 20);
    stage(button, 2, false);
    {
        // The braces release the write handle before the paint below reads the data. The same
        // pattern is used wherever a test changes the hover flag.
        auto const staged = button.mPainter->mData.write();
        staged.value->hover = true;
    }
    EXPECT_FALSE(inkBox(paintOnce(button)).any);
}

TEST_F(TextButtonPainterTest, TheDefaultPaletteFillsByStateAndHoverOverlaysItsTint)
{
    // Shape 3 fills the whole rectangle: the centre pixel reads the fill (premultiplied black).
    struct Case
    {
        unsigned states;
        unsigned state;
        bool hover;
        int alpha;
    };
    // The 119 is 255 - ((255 - 102) * (255 - 26) >> 8) = 255 - 136, the rounding of JUCE's
    // Colour::overlaidWith. Dividing by 255 instead of shifting would give 118. A button with a
    // single state has no "on" fill, so it shows at most the tint of 26.
    Case const cases[] = {
        { 2, 0, false, 0 },   { 2, 1, false, 102 }, { 2, 0, true, 26 },
        { 2, 1, true, 119 }, // 0x66 overlaid with 0x1a
        { 1, 0, false, 0 },   { 1, 0, true, 26 },
        { 3, 2, false, 102 }, // every state but 0 is "on"
    };
    for (Case const& c : cases)
    {
        WMKTextButton button(3, c.states);
        button.setBounds(0, 0, 30, 12);
        stage(button, 3, false);
        // Passing false changes the state without starting the press animation, so a single paint
        // shows the final colour.
        button.setState(c.state, false);
        {
            auto const staged = button.mPainter->mData.write();
            staged.value->hover = c.hover;
        }
        auto const pixel = paintOnce(button).at(15, 6);
        EXPECT_EQ(pixel.a, c.alpha) << c.states << " states, state " << c.state << " hover " << c.hover;
        EXPECT_EQ(pixel.r + pixel.g + pixel.b, 0);
    }
}

TEST_F(TextButtonPainterTest, PopAmountComesFromTheAreaAndIsZeroWithoutOne)
{
    WMKTextButton button(0, 1);
    button.setBounds(0, 0, 80, 24);
    // setBounds() alone must publish the new amount, as neither a paint nor an animation step runs
    // in between.
    EXPECT_NEAR(button.mPainter->mData.read()->popAmount, 0.1141f, 5e-5f);
    button.setBounds(0, 0, 0, 24);
    // Compared exactly: an empty area must give a true 0 and not merely a small number.
    EXPECT_EQ(button.mPainter->mData.read()->popAmount, 0.0f);
}

TEST_F(TextButtonPainterTest, ThePressAnimationEasesTheColourFrameByFrameOnceTheStepHasRun)
{
    WMKTextButton button(0, 2);
    button.setBounds(0, 0, 30, 12);
    stage(button, 3, false);

    // Before any animation step a start jumps to the end: the colour is there at once.
    button.setState(1, true);
    paintOnce(button);
    EXPECT_EQ(button.mPainter->mOnAmount, 1.0f);

    WMKTextButton eased(0, 2);
    eased.setBounds(0, 0, 30, 12);
    stage(eased, 3, false);
    // This single step makes the difference from the button above: a start after it plays frame by
    // frame instead of jumping to the end.
    eased.updateAnimations(false);
    eased.setState(1, true);
    for (int k = 1; k <= 8; ++k)
    {
        paintOnce(eased);
        // Each paint leaves 0.5134171 of the remaining distance. The amount is about 0.487 after
        // the first frame, 0.736 after the second and 0.995 after the eighth.
        EXPECT_NEAR(eased.mPainter->mOnAmount, 1.0 - std::pow(0.5134171, k), 1e-6) << "frame " << k;
    }
    // The curve alone would never reach 1. The ninth paint, after the press has run its eight
    // frames, must land on it exactly.
    paintOnce(eased);
    EXPECT_EQ(eased.mPainter->mOnAmount, 1.0f);
}

TEST_F(TextButtonPainterTest, AStateWithoutContentDrawsOnlyItsBackgroundAndTextDrawsInsideIt)
{
    WMKTextButton button(0, 2);
    button.setBounds(0, 0, 60, 24);
    stage(button, 3, false);
    button.setState(1, false);
    Raster const plain = paintOnce(button);
    // Shape 3 covers the whole button, so every pixel must hold the bare fill of 102. The search
    // for the label's ink below uses the same value as its threshold.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            ASSERT_EQ(plain.alpha(x, y), 102) << x << ", " << y;

    // State 1 is already showing, so its new content must reach the painter without another
    // setState().
    button.setStateText(1, "HH", styleOf(0, 14.0f, 1), false);
    Raster const labelled = paintOnce(button);
    savePng(labelled, "toolkit-text-button-label");
    // The label's ink (darker than the fill) is centred both ways.
    int left = labelled.width(), right = 0, top = labelled.height(), bottom = 0;
    for (int y = 0; y < labelled.height(); ++y)
        for (int x = 0; x < labelled.width(); ++x)
            if (labelled.alpha(x, y) > 102)
            {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    ASSERT_LT(left, right);
    EXPECT_NEAR((left + right) / 2.0, 30.0, 1.0);
    EXPECT_NEAR((top + bottom) / 2.0, 12.0, 1.0);
}

TEST_F(TextButtonPainterTest, ADrawingIsCentredByTheUnionOfItsItemsBoundsOrPathBounds)
{
    // One black 10 x 6 rectangle at the drawing's origin on a 40 x 20 button.
    // Without bounds of its own the item's path bounds centre it; bounds of
    // 20 x 6 centre that larger box instead, leaving the path at its left.
    struct Case
    {
        std::array<float, 4> bounds;
        int left;
    };
    // The first item is centred by its path, (40 - 10) / 2 = 15. The second is centred by its
    // bounds, (40 - 20) / 2 = 10, with the path filling only the left half of them. Both are 6
    // high, so the top is (20 - 6) / 2 = 7.
    for (Case const c : { Case{ { 0.0f, 0.0f, 0.0f, 0.0f }, 15 }, Case{ { 0.0f, 0.0f, 20.0f, 6.0f }, 10 } })
    {
        juce::WMDrawingData::Item item;
        item.fillColour = 0xff000000;
        item.path.addRect(SkRect::MakeXYWH(0.0f, 0.0f, 10.0f, 6.0f));
        item.bounds = c.bounds;
        auto content = std::make_shared<WMKTextButton::ButtonData>();
        content->drawing = std::make_unique<juce::WMDrawingData>();
        content->drawing->items.push_back(item);

        WMKTextButton button(0, 1);
        button.setBounds(0, 0, 40, 20);
        // A check box in state 0 without an outline draws nothing of its own, so all the ink found
        // belongs to the drawing.
        stage(button, 2, false);
        button.setStateData(0, content, false);
        InkBox const box = inkBox(paintOnce(button));
        EXPECT_EQ(box.left, c.left) << c.bounds[2];
        EXPECT_EQ(box.right, c.left + 10) << c.bounds[2];
        EXPECT_EQ(box.top, 7);
        EXPECT_EQ(box.bottom, 13);
    }
}

TEST_F(TextButtonPainterTest, SheetOfShapesInBothStatesHoveredAndNot)
{
    // Columns: circle (24 x 24), rounded rectangle, check box, rectangle; rows: state 0,
    // state 1, state 0 hovered, state 1 hovered. Drawn at scale 3 over grey
    // and saved to be looked at; the fill of every cell is probed clear of its
    // label against the palette colour over the grey.
    constexpr float kScale = 3.0f;
    constexpr int kCellW = 64, kCellH = 24, kGap = 6;
    // One unit is three pixels: 4 * 70 + 6 = 286 units across make 858 pixels, and 4 * 30 + 6 =
    // 126 units down make 378.
    Raster sheet(static_cast<int>((4 * (kCellW + kGap) + kGap) * kScale),
                 static_cast<int>((4 * (kCellH + kGap) + kGap) * kScale));
    sheet.canvas()->drawColor(0xff808080);
    juce::WMKTextStyle const style(0, 0xffffffff, 1, 0xff111111, 0, 12.0f);
    text_style_test_support::installFonts();
    for (int row = 0; row < 4; ++row)
        for (int shape = 0; shape < 4; ++shape)
        {
            WMKTextButton button(0, 2);
            // The circle is drawn on a square button.
            button.setBounds(0, 0, shape == 0 ? kCellH : kCellW, kCellH);
            button.scaffold->bounds = button.getLocalBounds();
            if (shape != 2)
                button.setText("Go", style, false);
            // Odd rows are on and rows 2 and 3 are hovered, so the four rows cover each pairing of
            // the two.
            button.setState(static_cast<unsigned>(row % 2), false);
            {
                auto const staged = button.mPainter->mData.write();
                staged.value->shape = shape;
                staged.value->outline = true;
                staged.value->hover = row >= 2;
            }
            float const x = static_cast<float>(kGap + shape * (kCellW + kGap));
            float const y = static_cast<float>(kGap + row * (kCellH + kGap));
            SkCanvas* const canvas = sheet.canvas();
            canvas->save();
            // Scaling before translating keeps x and y in button units. The save and restore
            // around the paint stop the transforms from adding up from cell to cell.
            canvas->scale(kScale, kScale);
            canvas->translate(x, y);
            button.mPainter->paint(canvas);
            canvas->restore();

            // The check box has no fill to probe, only its outline and tick.
            if (shape == 2)
                continue;
            // Probe near the left end, inside every shape, clear of the centred label.
            int const probeX = static_cast<int>((x + 3.0f) * kScale);
            // Half-way down, the circle and the rounded rectangle reach furthest to the left, so a
            // point 3 units in lies inside them too. For the first cell this is pixel (27, 54).
            int const probeY = static_cast<int>((y + 12.0f) * kScale);
            int const alpha = (row % 2 == 0 ? 0 : 102);
            int const tinted = row >= 2 ? (alpha == 0 ? 26 : 119) : alpha;
            // Black of the given alpha over grey 128 leaves 128 * (255 - alpha) / 255: 128 for no
            // fill, 115 for 26, 77 for 102 and 68 for 119.
            int const expectedGrey = static_cast<int>(std::lround(128.0 * (255 - tinted) / 255.0));
            auto const pixel = sheet.at(probeX, probeY);
            EXPECT_NEAR(pixel.g, expectedGrey, 2) << "shape " << shape << " row " << row;
        }
    savePng(sheet, "toolkit-text-button-sheet");
}

TEST_F(TextButtonPainterTest, PathConversionKeepsEveryPointAndVerbOfEverySubpath)
{
    juce::Path path;
    path.startNewSubPath(1.0f, 2.0f);
    path.lineTo(3.0f, 4.0f);
    path.quadraticTo(5.0f, 6.0f, 7.0f, 8.0f);
    path.cubicTo(9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f);
    path.closeSubPath();
    // The second subpath stays open and takes its segments in another order, so a point offset or
    // a close carried over from the first would show up.
    path.startNewSubPath(20.0f, 21.0f);
    path.cubicTo(22.0f, 23.0f, 24.0f, 25.0f, 26.0f, 27.0f);
    path.quadraticTo(28.0f, 29.0f, 30.0f, 31.0f);
    path.lineTo(32.0f, 33.0f);

    SkPath expected;
    expected.moveTo(1.0f, 2.0f).lineTo(3.0f, 4.0f).quadTo(5.0f, 6.0f, 7.0f, 8.0f);
    expected.cubicTo(9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f).close();
    expected.moveTo(20.0f, 21.0f).cubicTo(22.0f, 23.0f, 24.0f, 25.0f, 26.0f, 27.0f);
    expected.quadTo(28.0f, 29.0f, 30.0f, 31.0f).lineTo(32.0f, 33.0f);

    SkPath const converted = juce::WMKHelpers::toSkPath(path);
    // Each subpath has 1 + 1 + 2 + 3 = 7 points for its move, line, quadratic and cubic. Closing
    // adds a verb but no point.
    EXPECT_EQ(converted.countPoints(), 14);
    EXPECT_EQ(converted.countVerbs(), expected.countVerbs());
    // Skia's comparison covers the fill type as well as the verbs and points, so the winding rule
    // has to match too.
    EXPECT_TRUE(converted == expected);
    EXPECT_TRUE(juce::WMKHelpers::toSkPath(juce::Path()).isEmpty());
}

TEST_F(TextButtonPainterTest, TheTickStreamDecodesToItsEightPoints)
{
    SkPath const tick = juce::WMKHelpers::toSkPath(WMKTextButton::Painter::tick());
    std::vector<SkPoint> const expected = {
        { 6.33815f, 4.647399f },   { 7.7485538f, 3.942197f },  { 9.719652f, 7.8843946f },
        { 8.309249f, 7.8843946f }, { 12.251446f, -0.00000029802322f }, { 13.66185f, 0.70520145f },
        { 9.01445f, 10.0f },       { 6.33815f, 4.647399f },
    };
    // The last point repeats the first, so the outline has seven distinct corners. This check also
    // guards the index into expected below.
    ASSERT_EQ(tick.countPoints(), 8);
    for (int i = 0; i < 8; ++i)
    {
        // Compared exactly and without a tolerance, which is why the tiny negative y of the fifth
        // point is written out in full.
        EXPECT_EQ(tick.getPoint(i).fX, expected[static_cast<std::size_t>(i)].fX) << i;
        EXPECT_EQ(tick.getPoint(i).fY, expected[static_cast<std::size_t>(i)].fY) << i;
    }
    EXPECT_TRUE(WMKTextButton::Painter::tick().isUsingNonZeroWinding());
}

TEST_F(TextButtonPainterTest, TheBlinkDimsToItsMiddleAndEachEndedRunIsReportedOnce)
{
    WMKTextButton button(9, 2);
    std::vector<unsigned> finished;
    WMKSignals::Trackable receiver;
    button.mBlinkFinished.connect([&finished](unsigned id) { finished.push_back(id); }, &receiver);
    // Record 1 is the blink and record 0 the press. advance() stands for a rendered frame and
    // updateAnimations() for the UI tick, so the test decides which of them sees a change first.
    auto& blink = button.mPainter->animations.at(1);
    auto const blinkAlpha = [&button] { return button.mPainter->mData.read()->blinkAlpha; };

    // The UI tick and the frames interleave: step, then advance.
    blink.start();
    button.updateAnimations(false);
    EXPECT_EQ(blinkAlpha(), 1.0f) << "start of the run";
    // Fifteen frames are half of a run, where the opacity is at its lowest, 0.35.
    for (int frame = 0; frame < 15; ++frame)
        blink.advance();
    button.updateAnimations(false);
    EXPECT_NEAR(blinkAlpha(), 0.35f, 1e-5f) << "half-way";
    // The run needs only about fifteen more frames. The remaining rounds show that steps after the
    // end do not report it again.
    for (int frame = 0; frame < 40; ++frame)
    {
        blink.advance();
        button.updateAnimations(false);
    }
    EXPECT_EQ(finished, std::vector<unsigned>{ 9 });

    // Here the step comes before the frame, so the record may stop between two steps. The last
    // step, after the loop, must still report the end and restore full opacity.
    blink.start();
    for (int frame = 0; frame < 40; ++frame)
    {
        button.updateAnimations(false);
        blink.advance();
    }
    button.updateAnimations(false);
    EXPECT_EQ(finished, (std::vector<unsigned>{ 9, 9 }));
    EXPECT_EQ(blinkAlpha(), 1.0f) << "an ended run leaves the content opaque, also when no step saw its last frame";

    // A run that reached its end before the step saw it: the step finds it
    // still running at progress 1 and writes the end value.
    blink.start();
    // advance() sets the progress to exactly 1, so the loop ends, and leaves the record running at
    // that point. The assertion makes sure this narrow moment is what the step gets to see.
    while (blink.progress.load() != 1.0f)
        blink.advance();
    ASSERT_TRUE(blink.running.load());
    button.updateAnimations(false);
    EXPECT_EQ(blinkAlpha(), 1.0f) << "end of the run";
}

TEST_F(TextButtonPainterTest, TheStepReportsPendingRepaintsRunningRecordsAndForceAndThenMarksTheScaffoldDirty)
{
    WMKTextButton button(0, 2);
    // Advances every record by one frame without painting, so only the animation state changes.
    auto const frame = [&button] {
        for (auto& record : button.mPainter->animations)
            record.advance();
    };
    // Clears the dirty flag first, so that its value afterwards comes from this step alone. It
    // must equal the step's result whether that is true or false.
    auto const step = [&button](bool force) {
        button.scaffold->dirty.store(false);
        bool const result = button.updateAnimations(force);
        EXPECT_EQ(button.scaffold->dirty.load(), result);
        return result;
    };

    EXPECT_TRUE(step(false)) << "pending after construction";
    // One frame is enough to end the press left by the constructor, unlike the one started below.
    frame();
    EXPECT_FALSE(step(false)) << "the constructor's press ended";
    EXPECT_TRUE(step(true));

    button.mRepaintPending = true;
    // A step uses up the pending request, so the next one with nothing running returns false.
    EXPECT_TRUE(step(false));
    EXPECT_FALSE(step(false));

    button.mPainter->animations.at(0).start();
    EXPECT_TRUE(step(false)) << "the press runs";
    // A press lasts eight frames: after seven it still asks for repaints, and the eighth ends it.
    for (int k = 0; k < 7; ++k)
        frame();
    EXPECT_TRUE(step(false)) << "the press is still running";
    frame();
    EXPECT_FALSE(step(false)) << "the press ended";
}

} // namespace text_button_painter_test
