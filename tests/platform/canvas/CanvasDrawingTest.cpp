// The canvas drawn into raster memory and probed: pixel layout, coverage,
// strokes, state, layers, clips, transforms, arcs, points, blend modes and
// image sampling. Levels are 8-bit.

#include "tests/platform/canvas/CanvasTestSupport.h"

#include "platform/canvas/SkBitmap.h"
#include "platform/canvas/SkPath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace canvas_drawing_test {

using canvas_test_support::fillPaint;
using canvas_test_support::Raster;
using canvas_test_support::strokePaint;

// Checks the byte order of a pixel and that a fill respects the row stride.
TEST(CanvasPixels, SourceColourFillsEveryPixelAndLeavesRowPaddingAlone)
{
    // Four pixels take 16 bytes and the padding adds 8, so rows start 24 bytes apart. A fill that
    // ran through the memory as one block would overwrite the 0xAA bytes.
    Raster raster(4, 4, 8, 0xAA);
    raster.canvas()->drawColor(0xff102030, SkBlendMode::kSrc);
    for (int y = 0; y < 4; ++y) {
        const uint8_t* row = raster.memory().data() + static_cast<size_t>(y) * raster.rowBytes();
        for (int x = 0; x < 4; ++x) {
            // The colour is written 0xAARRGGBB but lies in memory as B, G, R, A, so its last byte,
            // 0x30, comes first.
            EXPECT_EQ(row[4 * x + 0], 0x30);
            EXPECT_EQ(row[4 * x + 1], 0x20);
            EXPECT_EQ(row[4 * x + 2], 0x10);
            EXPECT_EQ(row[4 * x + 3], 0xff);
        }
        for (int i = 16; i < 24; ++i)
            EXPECT_EQ(row[i], 0xAA) << "padding byte " << i << " of row " << y;
    }
}

TEST(CanvasPixels, TranslucentFillIsPremultiplied)
{
    Raster raster(8, 8);
    // Alpha 0x80 is 128, so the full red is stored as 255 * 128 / 255 = 128. A value of 255 here
    // would mean the colour was stored unpremultiplied.
    raster.canvas()->drawRect(SkRect::MakeWH(8, 8), fillPaint(0x80ff0000));
    raster.save("premultiplied");
    const auto p = raster.at(4, 4);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
    EXPECT_NEAR(p.a, 128, 1);
}

TEST(CanvasCoverage, HalfCoveredColumnIsHalfInkedOnlyWithAntiAliasing)
{
    Raster aa(8, 8);
    // The left edge at 0.5 covers half of column 0, which gives about 127.5 of 255. Column 1 is
    // covered in full.
    aa.canvas()->drawRect(SkRect::MakeLTRB(0.5f, 0, 8, 8), fillPaint(SK_ColorBLACK, true));
    aa.save("aa-edge");
    EXPECT_NEAR(aa.alpha(0, 4), 128, 3);
    EXPECT_EQ(aa.alpha(1, 4), 255);

    Raster hard(8, 8);
    // Each edge falls inside a pixel, so any leftover anti-aliasing would show as a level between
    // 0 and 255. Which pixels get inked is left open, only that each is all or nothing.
    hard.canvas()->drawRect(SkRect::MakeLTRB(0.5f, 0.3f, 7.6f, 7.4f), fillPaint(SK_ColorBLACK, false));
    hard.save("aliased-edge");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_TRUE(hard.alpha(x, y) == 0 || hard.alpha(x, y) == 255) << x << ", " << y;
}

// A horizontal line under scale(3), summed down one column.
int columnInk(SkScalar width)
{
    Raster raster(30, 30);
    raster.canvas()->scale(3, 3);
    // In device pixels the line lies at y = 16.2 and runs from x = 3 to 27, so column 15 is far
    // from both ends.
    raster.canvas()->drawLine(1, 5.4f, 9, 5.4f, strokePaint(SK_ColorBLACK, width));
    raster.save(width == 0 ? "hairline" : "line-width-1");
    // Summing the column makes the result independent of how the stroke straddles the rows. Width
    // 1 becomes 3 pixels, from 14.7 to 17.7, with coverages 0.3 + 1 + 1 + 0.7 = 3, or 765.
    int sum = 0;
    for (int y = 0; y < 30; ++y)
        sum += raster.alpha(15, y);
    return sum;
}

TEST(CanvasStroke, HairlineIsOneDevicePixelWhateverTheScale)
{
    // Width 0 ignores the scale and must add up to one full pixel, 255, while width 1 grows to
    // three. Both tolerances are a tenth of the expected sum.
    EXPECT_NEAR(columnInk(0), 255, 25.5);
    EXPECT_NEAR(columnInk(1), 765, 76.5);
}

// Both joins depend on the paint's default miter limit, since strokePaint sets only the width and
// style. The miter ratio is 1 / sin(half the angle): 5.76 for the 20 degree corner, above 4, and
// 1.41 for the right angle, below it.
TEST(CanvasStroke, SharpCornerIsBeveledBeyondMiterLimitFourAndRightAngleIsMitered)
{
    Raster raster(160, 120);
    const SkPaint paint = strokePaint(SK_ColorBLACK, 10);
    // Legs meeting at 20 degrees at (100.5, 50.5), opening to the left; the
    // bisector points along +x. A miter would reach 5 / sin(10 deg) = 28.8 px.
    const SkScalar c = 80 * std::cos(10 * SK_ScalarPI / 180);
    const SkScalar s = 80 * std::sin(10 * SK_ScalarPI / 180);
    SkPath sharp;
    // The corner is the middle point of one contour, so the stroker makes a join there. Two
    // separate lines would end in caps instead.
    sharp.moveTo(100.5f - c, 50.5f - s).lineTo(100.5f, 50.5f).lineTo(100.5f - c, 50.5f + s);
    raster.canvas()->drawPath(sharp, paint);
    // A right angle at (60, 100): the outer corner reaches (65, 105).
    SkPath square;
    square.moveTo(20, 100).lineTo(60, 100).lineTo(60, 60);
    raster.canvas()->drawPath(square, paint);
    raster.save("joins");
    // This pixel is 14.5 px past the corner. A miter would cover it, while the bevel ends less
    // than 1 px beyond the corner.
    EXPECT_EQ(raster.alpha(115, 50), 0);
    EXPECT_EQ(raster.alpha(99, 50), 255);   // inside the corner
    // The outermost pixel of the mitered corner. A bevel would cut from (60, 105) to (65, 100) and
    // leave it empty.
    EXPECT_EQ(raster.alpha(64, 104), 255);
}

TEST(CanvasStroke, SquareCapReachesPastTheEndButtCapDoesNot)
{
    // With width 4 a square cap adds half the width, 2 px, so the ink ends at x = 22 rather than
    // 20. Pixel 21 therefore tells the two caps apart, and pixel 19 shows that the line itself was
    // drawn in both cases.
    for (const auto cap : {SkPaint::kButt_Cap, SkPaint::kSquare_Cap}) {
        Raster raster(32, 20);
        SkPaint paint = strokePaint(SK_ColorBLACK, 4);
        paint.setStrokeCap(cap);
        raster.canvas()->drawLine(10, 10, 20, 10, paint);
        raster.save(cap == SkPaint::kButt_Cap ? "butt-cap" : "square-cap");
        EXPECT_EQ(raster.alpha(19, 10), 255);
        if (cap == SkPaint::kButt_Cap)
            EXPECT_EQ(raster.alpha(21, 10), 0);
        else
            EXPECT_EQ(raster.alpha(21, 10), 255);
    }
}

TEST(CanvasState, SaveCountAndRestoreToCountBringBackMatrixAndClip)
{
    Raster raster(40, 40);
    SkCanvas* canvas = raster.canvas();
    // The count starts at 1 for the base state, which is why 1 is also the argument that unwinds
    // everything below.
    EXPECT_EQ(canvas->getSaveCount(), 1);
    canvas->save();
    EXPECT_EQ(canvas->getSaveCount(), 2);
    canvas->translate(10, 10);
    canvas->clipRect(SkRect::MakeWH(5, 5));
    // A layer takes a place on the same stack as a plain save, so the count goes up by one here
    // too.
    canvas->saveLayerAlpha(nullptr, 128);
    EXPECT_EQ(canvas->getSaveCount(), 3);
    // Unwinds the layer and the save in one call, which must also drop the translation and the
    // clip set between them.
    canvas->restoreToCount(1);
    EXPECT_EQ(canvas->getSaveCount(), 1);
    EXPECT_TRUE(canvas->getLocalToDevice().isIdentity());
    // Both probes lie outside the old clip, which was 10..15 in device pixels, so a clip left
    // behind would keep them empty. A leftover translation would also miss (2, 2).
    canvas->drawRect(SkRect::MakeWH(40, 40), fillPaint(SK_ColorBLACK));
    EXPECT_EQ(raster.alpha(2, 2), 255);
    EXPECT_EQ(raster.alpha(35, 35), 255);
    // Restoring at the base state must do nothing: the count may not fall below 1.
    canvas->restore();   // nothing left to restore
    EXPECT_EQ(canvas->getSaveCount(), 1);
}

TEST(CanvasLayers, LayerAlphaIsAppliedOnceToOverlappingDrawings)
{
    Raster raster(40, 20);
    SkCanvas* canvas = raster.canvas();
    // The drawings go into the layer at full strength, and the alpha of 128 applies when the layer
    // is composited.
    canvas->saveLayerAlpha(nullptr, 128);
    canvas->drawRect(SkRect::MakeLTRB(0, 0, 25, 20), fillPaint(SK_ColorRED));
    canvas->drawRect(SkRect::MakeLTRB(15, 0, 40, 20), fillPaint(SK_ColorRED));
    // The layer reaches the raster only at this restore, so saving the picture and probing must
    // come after it.
    canvas->restore();
    raster.save("layer-alpha");
    // The columns lie in the first rectangle only, in the overlap 15..25, and in the second only.
    // Alpha applied per drawing would bring the overlap to about 192 instead of 128.
    for (const int x : {5, 20, 35}) {
        const auto p = raster.at(x, 10);
        EXPECT_NEAR(p.r, 128, 1) << x;
        EXPECT_NEAR(p.a, 128, 1) << x;
    }
}

TEST(CanvasClips, DifferenceRoundRectCutsASoftHoleAndAliasedPathClipIsHard)
{
    Raster hole(80, 80);
    hole.canvas()->clipRRect(SkRRect::MakeRectXY(SkRect::MakeLTRB(20.5f, 20.5f, 60.5f, 60.5f), 8, 8),
                             SkClipOp::kDifference, true);
    // The paint covers the whole canvas, so the picture left behind is the shape of the clip
    // itself.
    hole.canvas()->drawPaint(fillPaint(SK_ColorBLUE));
    hole.save("clip-difference");
    EXPECT_EQ(hole.alpha(40, 40), 0);
    EXPECT_EQ(hole.alpha(5, 5), 255);
    EXPECT_EQ(hole.alpha(70, 40), 255);
    // The hole starts at 20.5, halfway through column 20, and ends at 60.5, halfway through row
    // 60. Both probes sit on straight edges, away from the 8 px corners.
    EXPECT_NEAR(hole.alpha(20, 40), 128, 10);   // half in the hole: a soft edge
    EXPECT_NEAR(hole.alpha(40, 60), 128, 10);

    Raster hard(80, 80);
    SkPath circle;
    circle.addCircle(40.3f, 40.3f, 25.2f);
    // The paint below is anti-aliased, so hard edges can come only from the false passed for the
    // clip.
    hard.canvas()->clipPath(circle, false);
    hard.canvas()->drawPaint(fillPaint(SK_ColorBLUE));
    hard.save("clip-path-aliased");
    int inked = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            const int a = hard.alpha(x, y);
            EXPECT_TRUE(a == 0 || a == 255) << x << ", " << y << ": " << a;
            inked += a == 255;
        }
    }
    // The pixel count should approach the circle's area, about 1995. The allowance of 80 is some 4
    // percent, for pixels along the rim that are taken or dropped whole.
    EXPECT_NEAR(inked, SK_ScalarPI * 25.2f * 25.2f, 80);
}

TEST(CanvasTransforms, RotationAboutAPointAndJuceAffineValuesPlaceTheInk)
{
    Raster rotated(100, 100);
    rotated.canvas()->rotate(90, 50, 50);
    rotated.canvas()->drawRect(SkRect::MakeLTRB(60, 48, 70, 52), fillPaint(SK_ColorBLACK));
    rotated.save("rotate-about-point");
    // (x, y) goes to (100 - y, x): the bar now runs down from (50, 60) to (50, 70).
    EXPECT_EQ(rotated.alpha(50, 65), 255);
    // The bar would cover this pixel if the rotation had been ignored.
    EXPECT_EQ(rotated.alpha(65, 50), 0);

    // Here x' = 80 - 2y and y' = 10 + 1.5x, so (10, 20) goes to (40, 25). The matrix swaps the
    // axes with unequal factors, so mixing up rows and columns would move the ink.
    Raster affine(100, 100);
    // JUCE's (mat00, mat01, mat02, mat10, mat11, mat12) = (0, -2, 80, 1.5, 0, 10).
    affine.canvas()->concat(SkMatrix::MakeAll(0, -2, 80, 1.5f, 0, 10, 0, 0, 1));
    affine.canvas()->drawRect(SkRect::MakeLTRB(9, 19, 11, 21), fillPaint(SK_ColorBLACK));
    affine.save("concat-affine");
    const SkPoint mapped = affine.canvas()->getLocalToDevice().mapXY(10, 20);
    EXPECT_EQ(mapped, SkPoint::Make(40, 25));
    EXPECT_EQ(affine.alpha(40, 25), 255);
    // The mapped rectangle is 38..42 across and 23.5..26.5 down.
    EXPECT_EQ(affine.alpha(37, 25), 0);
    // Pixel 42 starts exactly where the rectangle ends, so it must stay empty.
    EXPECT_EQ(affine.alpha(42, 25), 0);
    // Row 23 is covered only from 23.5 down, which gives half ink.
    EXPECT_NEAR(affine.alpha(40, 23), 128, 3);
    // Inside the rectangle's untransformed place, so ink here would mean the matrix was not
    // applied.
    EXPECT_EQ(affine.alpha(10, 20), 0);
}

TEST(CanvasShapes, ArcRunsClockwiseFromZeroDegrees)
{
    // The oval ends at 100, and the larger raster leaves room for the 1.5 px of stroke outside it.
    Raster raster(110, 110);
    // With y pointing down, a positive sweep goes from (100, 50) through the lower right to (50,
    // 100).
    raster.canvas()->drawArc(SkRect::MakeLTRB(0, 0, 100, 100), 0, 90, false, strokePaint(SK_ColorBLACK, 3));
    raster.save("arc");
    EXPECT_GT(raster.alpha(85, 85), 128);   // 45 degrees: (85.4, 85.4)
    EXPECT_EQ(raster.alpha(85, 14), 0);     // -45 degrees
    EXPECT_EQ(raster.alpha(20, 20), 0);     // no line back through the centre
}

TEST(CanvasShapes, PointsInLinesModeDrawPairs)
{
    Raster raster(60, 60);
    const SkPoint pts[] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    // Points pair up as 0-1 and 2-3, giving two horizontal lines. A polygon mode would also join
    // 1-2, which the last probe rules out.
    raster.canvas()->drawPoints(SkCanvas::kLines_PointMode, 4, pts, strokePaint(SK_ColorBLACK, 2));
    raster.save("points-lines");
    EXPECT_EQ(raster.alpha(30, 10), 255);
    EXPECT_EQ(raster.alpha(30, 50), 255);
    EXPECT_EQ(raster.alpha(50, 30), 0);   // no segment from the second point to the third
}

TEST(CanvasBlend, ClearEmptiesAndSourceReplacesAlpha)
{
    Raster raster(30, 10);
    SkCanvas* canvas = raster.canvas();
    // The red ground is then split into three strips of 10 px: cleared, replaced and left alone.
    canvas->drawRect(SkRect::MakeWH(30, 10), fillPaint(SK_ColorRED));
    SkPaint clear = fillPaint(SK_ColorBLACK);
    // Clear ignores the paint's colour. With the default mode this opaque black would leave an
    // alpha of 255.
    clear.setBlendMode(SkBlendMode::kClear);
    canvas->drawRect(SkRect::MakeLTRB(0, 0, 10, 10), clear);
    SkPaint source = fillPaint(0x8000ff00);
    // Source mode drops what was there. Drawn over the red in the default mode, the strip would
    // keep alpha 255 and about half its red.
    source.setBlendMode(SkBlendMode::kSrc);
    canvas->drawRect(SkRect::MakeLTRB(10, 0, 20, 10), source);
    raster.save("blend");
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const auto p = raster.at(x, y);
            // The channels cannot be negative, so a zero sum means that each of them is zero.
            EXPECT_EQ(p.r + p.g + p.b + p.a, 0) << x << ", " << y;
        }
    }
    const auto replaced = raster.at(15, 5);
    EXPECT_EQ(replaced.r, 0);
    EXPECT_NEAR(replaced.g, 128, 1);
    EXPECT_NEAR(replaced.a, 128, 1);
    EXPECT_EQ(raster.at(25, 5).a, 255);
}

TEST(CanvasImages, LinearSamplingBlendsBetweenCentresAndClampsAtEdgesNearestCopies)
{
    SkBitmap bitmap;
    bitmap.allocN32Pixels(2, 1);
    SkPixmap pixmap;
    // The writes below go through the pixmap, so the test must stop here if it has no pixels.
    ASSERT_TRUE(bitmap.peekPixels(&pixmap));
    *pixmap.writable_addr32(0, 0) = SkPreMultiplyColor(SK_ColorBLACK);
    *pixmap.writable_addr32(1, 0) = SkPreMultiplyColor(SK_ColorWHITE);
    const sk_sp<SkImage> image = bitmap.asImage();

    Raster linear(100, 4);
    // Each source pixel is stretched to 50 px, which puts their centres at x = 25 and x = 75.
    // Levels blend between those two and stay constant outside them.
    linear.canvas()->drawImageRect(image, SkRect::MakeWH(100, 4), SkSamplingOptions(SkFilterMode::kLinear));
    linear.save("image-linear");
    // The centre of pixel 50 maps to 50.5 / 50 = 1.01 in the source, a white share of 0.51 and a
    // level of about 130.
    EXPECT_NEAR(linear.at(50, 2).g, 128, 4);
    EXPECT_NEAR(linear.at(0, 2).g, 0, 4);
    EXPECT_NEAR(linear.at(99, 2).g, 255, 4);
    // Full alpha at both ends shows that the edge pixels were repeated and not blended with
    // transparency.
    EXPECT_EQ(linear.at(0, 2).a, 255);
    EXPECT_EQ(linear.at(99, 2).a, 255);

    Raster nearest(100, 4);
    nearest.canvas()->drawImageRect(image, SkRect::MakeWH(100, 4), SkSamplingOptions());
    nearest.save("image-nearest");
    for (int x = 0; x < 100; ++x) {
        const auto p = nearest.at(x, 2);
        // Without filtering the colour switches in one step, where the second source pixel begins
        // at x = 50.
        const int expected = x < 50 ? 0 : 255;
        EXPECT_EQ(p.r, expected) << x;
        EXPECT_EQ(p.a, 255) << x;
    }
}

TEST(CanvasImages, SurfaceDrawsOntoAnotherCanvasAtAnOffset)
{
    Raster source(4, 4);
    source.canvas()->drawColor(0xff00ff00, SkBlendMode::kSrc);
    Raster target(10, 10);
    SkPaint half;
    half.setAlpha(128);
    // The 4 x 4 surface lands on columns 3..6 and rows 5..8. The paint contributes its alpha,
    // which turns the opaque green into 128.
    source.surface()->draw(target.canvas(), 3, 5, SkSamplingOptions(), &half);
    EXPECT_EQ(target.alpha(2, 6), 0);
    EXPECT_NEAR(target.at(3, 5).g, 128, 1);
    EXPECT_NEAR(target.at(6, 8).a, 128, 1);
    EXPECT_EQ(target.alpha(7, 8), 0);
}

TEST(CanvasSurface, RefusesMemoryItCannotDrawInto)
{
    // Sixteen 32-bit values are exactly 4 x 4 pixels, so a tight row is 16 bytes.
    uint32_t pixels[16] = {};
    const auto info = SkImageInfo::Make(4, 4, kRGBA_8888_SkColorType, kPremul_SkAlphaType);
    EXPECT_NE(SkSurface::MakeRasterDirect(info, pixels, 16), nullptr);
    // A row of 12 bytes holds only three of the four pixels. The next two cases are a null address
    // and a zero width.
    EXPECT_EQ(SkSurface::MakeRasterDirect(info, pixels, 12), nullptr);
    EXPECT_EQ(SkSurface::MakeRasterDirect(info, nullptr, 16), nullptr);
    EXPECT_EQ(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(0, 4), pixels, 16), nullptr);
    EXPECT_EQ(SkSurface::MakeRasterDirect(info, pixels, 16)->getCanvas()->getBaseLayerSize(), SkISize::Make(4, 4));
}

} // namespace canvas_drawing_test
