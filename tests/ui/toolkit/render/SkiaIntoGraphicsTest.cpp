// Drawing with the 2-D layer into a juce::Graphics: the temporary image is
// made at the context's pixel density and drawn back into the area, an
// empty area draws nothing, and the context is left resampling with low
// quality. JUCE's software renderer, headless.

#include "ui/toolkit/render/WMKSkiaIntoGraphics.h"

#include "platform/canvas/SkPaint.h"

#include <gtest/gtest.h>

#include <vector>

namespace skia_into_graphics_test {

namespace
{

/** JUCE's software renderer, noting the images it is asked to draw. */
class NotingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    struct Drawn
    {
        int width;
        int height;
        juce::AffineTransform transform;
    };

    void drawImage(juce::Image const& image, juce::AffineTransform const& transform) override
    {
        drawn.push_back({image.getWidth(), image.getHeight(), transform});
        LowLevelGraphicsSoftwareRenderer::drawImage(image, transform);
    }

    std::vector<Drawn> drawn;
};

juce::Image blankImage(int width, int height)
{
    return juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

juce::uint32 argbAt(juce::Image const& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

void fillRed(SkCanvas* canvas, SkRect const& rect)
{
    SkPaint paint;
    paint.setColor(0xffff0000);
    canvas->drawRect(rect, paint);
}

} // namespace

TEST(SkiaIntoGraphics, drawsAtThePixelDensityIntoTheArea)
{
    auto target = blankImage(40, 20);
    NotingRenderer renderer(target);
    juce::Graphics g(renderer);
    g.addTransform(juce::AffineTransform::scale(2.0f));

    SkMatrix seen;
    juce::drawSkiaIntoGraphics(
        g,
        [&seen](SkCanvas* canvas) {
            seen = canvas->getLocalToDevice();
            fillRed(canvas, SkRect::MakeWH(10.5f, 3.0f));
        },
        {1.0f, 1.0f, 10.5f, 3.0f});

    EXPECT_EQ(seen.getScaleX(), 2.0f);
    EXPECT_EQ(seen.getScaleY(), 2.0f);
    ASSERT_EQ(renderer.drawn.size(), 1u);
    auto const& drawn = renderer.drawn[0];
    EXPECT_EQ(drawn.width, 22);
    EXPECT_EQ(drawn.height, 6);
    // The image's corners land on (1, 1) and (1 + 11, 1 + 3) in the area's units.
    auto const origin = juce::Point<float>(0, 0).transformedBy(drawn.transform);
    auto const corner = juce::Point<float>(22, 6).transformedBy(drawn.transform);
    EXPECT_FLOAT_EQ(origin.x, 1.0f);
    EXPECT_FLOAT_EQ(origin.y, 1.0f);
    EXPECT_FLOAT_EQ(corner.x, 12.0f);
    EXPECT_FLOAT_EQ(corner.y, 4.0f);

    // Device pixels: the 21 x 6 red from (2, 2), one pixel to its right and
    // everything around it clear.
    EXPECT_EQ(argbAt(target, 2, 2), 0xffff0000u);
    EXPECT_EQ(argbAt(target, 22, 7), 0xffff0000u);
    EXPECT_EQ(argbAt(target, 23, 4), 0u);
    EXPECT_EQ(argbAt(target, 1, 4), 0u);
    EXPECT_EQ(argbAt(target, 10, 8), 0u);
}

TEST(SkiaIntoGraphics, anEmptyAreaDrawsNothingAndNeverCallsTheDrawing)
{
    for (auto const area : {juce::Rectangle<float>(1, 1, 0, 3), juce::Rectangle<float>(1, 1, 10, 0)})
    {
        auto target = blankImage(40, 20);
        NotingRenderer renderer(target);
        juce::Graphics g(renderer);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        bool called = false;
        juce::drawSkiaIntoGraphics(g, [&called](SkCanvas*) { called = true; }, area);
        EXPECT_FALSE(called) << area.toString();
        EXPECT_TRUE(renderer.drawn.empty()) << area.toString();
    }
}

/** The middle of a black-and-white pair of pixels stretched 100 wide: grey when resampled smoothly. */
juce::uint8 middleOfAStretchedPair(bool drawSkiaFirst)
{
    auto target = blankImage(100, 1);
    juce::Graphics g(target);
    if (drawSkiaFirst)
        juce::drawSkiaIntoGraphics(g, [](SkCanvas*) {}, {0, 0, 1, 1});
    auto pair = blankImage(2, 1);
    pair.setPixelAt(0, 0, juce::Colours::black);
    pair.setPixelAt(1, 0, juce::Colours::white);
    g.drawImage(pair, {0.0f, 0.0f, 100.0f, 1.0f}, juce::RectanglePlacement::stretchToFit);
    return target.getPixelAt(50, 0).getRed();
}

TEST(SkiaIntoGraphics, leavesTheContextResamplingWithLowQuality)
{
    auto const smooth = middleOfAStretchedPair(false);
    EXPECT_GT(smooth, 20);
    EXPECT_LT(smooth, 235);
    auto const after = middleOfAStretchedPair(true);
    EXPECT_TRUE(after == 0 || after == 255) << "nearest pixel, not " << static_cast<int>(after);
}

} // namespace skia_into_graphics_test
