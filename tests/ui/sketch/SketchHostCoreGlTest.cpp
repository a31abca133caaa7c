// The panel base's frame with a GL context (Mesa, EGL surfaceless): which
// elements are shown, their backings at the drawing scale, the render
// budget, an element that fails to render, and compositing into the pane's
// target and framebuffer 0. Read-back frames are saved as images.

#include "definitions/WMKDisplayDefinition.h"
#include "tests/ui/toolkit/render/GlTestContext.h"
#include "ui/sketch/WMKSketchAbstract.h"
#include "ui/toolkit/render/WMKRenderTarget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace sketch_host_core_gl_test {

namespace
{

using namespace juce::gl;
using Clock = std::chrono::steady_clock;

/** An element that fills its backing with one colour and counts what the host does to it. */
class FillElement : public QVLSketch
{
public:
    FillElement(int id, SkColor fill) : QVLSketch(id), colour(fill)
    {
        // The callback reads `colour` when the layer is drawn, not when it is defined, so
        // repaint() can change the picture through the field alone. It captures `this`, so the
        // element has to stay at its address; the tests hold it through a shared_ptr.
        defineSkiaDrawLayer(0, [this](SkCanvas* canvas) { canvas->drawColor(colour); });
    }

    // Counts first, then moves the clock, then may throw, so an attempt that fails still shows in
    // `renders` and in the time that passes during it. The base class gets its turn only when
    // nothing was thrown.
    void render(SkCanvas* target, bool force) override
    {
        ++renders;
        if (clock != nullptr)
            *clock += cost;
        if (throws)
            throw std::runtime_error("draw failed");
        QVLSketch::render(target, force);
    }
    void releaseSurfaces() override
    {
        ++releases;
        QVLSketch::releaseSurfaces();
    }
    void visibilityChanged() override { ++visibilityChanges; }
    void advance(float) override { ++advances; }

    /** Draw a new colour at the next render. */
    void repaint(SkColor fill)
    {
        colour = fill;
        // Without the dirty state the new colour would stay unseen, because a frame in which
        // nothing changed does not render the element again.
        mLayers[0].mState = SkiaDrawLayer::State::dirty;
    }

    SkColor colour;
    int renders = 0;
    int releases = 0;
    int visibilityChanges = 0;
    int advances = 0;
    bool throws = false;
    /** The test's clock, moved on by `cost` in every render. */
    Clock::time_point* clock = nullptr;
    Clock::duration cost{};
};

class Panel : public WMKSketchAbstract
{
public:
    Panel() : WMKSketchAbstract({ 826, 410, false }) {}

    // Panel and caller share the element, so a test can read its counters and change its fields
    // after the panel has taken it in.
    std::shared_ptr<FillElement> add(int id, SkColor colour = SK_ColorWHITE)
    {
        auto element = std::make_shared<FillElement>(id, colour);
        addElement(element);
        return element;
    }
};

class SketchHostCoreGlTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can rely on
        // a current context.
        ASSERT_TRUE(gl.valid()) << "no EGL surfaceless context";
        // The panel takes its time from `now`, so a render costs exactly what the element adds to
        // it and the budget test does not depend on the machine's speed.
        panel.setClock([this] { return now; });
    }

    // The members are still alive here, so the panel gives its GL objects back while their context
    // exists.
    void TearDown() override { panel.releaseGLResources(); }

    /** Framebuffer 0 cleared to the grey a frame without a panel shows. */
    static void clearToGrey()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    /** The RGBA bytes of panel pixel (x, y) (from the top) in the framebuffer bound for reading. */
    static std::array<int, 4> pixel(int x, int y, int framebufferHeight = kHeight)
    {
        // The flip is needed because framebuffer rows count from the bottom: panel row 287 of 320
        // is read at 320 - 1 - 287 = 32.
        auto const read = gl_test::readPixels(x, framebufferHeight - 1 - y, 1, 1);
        auto const* p = read.at(0, 0);
        return { p[0], p[1], p[2], p[3] };
    }

    static void expectColour(std::array<int, 4> const& actual, int r, int g, int b)
    {
        // Two steps of tolerance per channel absorb rounding in blending and conversion. Alpha is
        // read but not compared.
        EXPECT_NEAR(actual[0], r, 2);
        EXPECT_NEAR(actual[1], g, 2);
        EXPECT_NEAR(actual[2], b, 2);
    }

    // Members are built in this order and destroyed in reverse, so the context is there before the
    // panel and outlives it.
    gl_test::GlTestContext gl{ kWidth, kHeight };
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    Panel panel;
};

// The red, green and blue byte left by clearToGrey(): 0.2 * 255 = 51.
constexpr int kGrey = 51;

} // namespace

TEST_F(SketchHostCoreGlTest, backingsCoverTheElementInDevicePixelsAtEachScale)
{
    struct Case
    {
        int id;
        float scale;
        int texelsWide;
        int texelsHigh;
        float originX;
        float originY;
    };
    // The origin is rounded down and the far edge up, so the texture covers every pixel the
    // element touches. Element 4 at 1.25: left 405 * 1.25 = 506.25 gives 506, right 465 * 1.25 =
    // 581.25 gives 582, hence 76 texels although 60 * 1.25 is only 75.
    Case const cases[] = {
        { 4, 1.0f, 60, 50, 405.0f, 62.0f },  { 4, 1.25f, 76, 63, 506.0f, 77.0f },
        { 4, 1.5f, 91, 75, 607.0f, 93.0f },  { 4, 2.0f, 120, 100, 810.0f, 124.0f },
        { 2, 1.0f, 224, 42, 90.0f, 266.0f }, { 2, 1.25f, 281, 53, 112.0f, 332.0f },
        { 2, 1.5f, 336, 63, 135.0f, 399.0f }, { 2, 2.0f, 448, 84, 180.0f, 532.0f },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "element " << c.id << " at " << c.scale);
        // A fresh panel for each case, so that neither a remembered scale nor a backing from the
        // case before can influence the size.
        Panel local;
        auto const element = local.add(c.id);
        local.frameStep(c.scale, true);

        auto const& backing = element->mBacking;
        ASSERT_NE(backing, nullptr);
        ASSERT_TRUE(backing->isValid());
        EXPECT_EQ(backing->texture->width, c.texelsWide);
        EXPECT_EQ(backing->texture->height, c.texelsHigh);
        EXPECT_EQ(backing->texture->offset.x, c.originX);
        EXPECT_EQ(backing->texture->offset.y, c.originY);
        EXPECT_EQ(backing->origin.x, c.originX);
        EXPECT_EQ(backing->origin.y, c.originY);
        EXPECT_EQ(backing->surface->width(), c.texelsWide);
        EXPECT_EQ(backing->surface->height(), c.texelsHigh);
        EXPECT_EQ(backing->pixels.size(), static_cast<unsigned>(c.texelsWide * c.texelsHigh * 4));
        // Nothing has been composited yet, so the new backing is still waiting for its first
        // drawing.
        EXPECT_TRUE(element->mLayersDirty);

        // The element's points land on device pixels: its corner at the fraction the rounding cut off.
        auto const& bounds = element->mDefinition->bounds;
        // For element 4 at 1.25 the corner lies at 506.25 - 506 = 0.25 and the far edge at 75.25
        // inside the 76 texels. So `backing->width` is the unrounded extent, while the texture's
        // width is the whole number of texels.
        auto const matrix = backing->surface->getCanvas()->getLocalToDevice();
        auto const corner = matrix.mapXY(0.0f, 0.0f);
        auto const far = matrix.mapXY(bounds.width, bounds.height);
        EXPECT_FLOAT_EQ(corner.fX, bounds.x * c.scale - c.originX);
        EXPECT_FLOAT_EQ(corner.fY, bounds.y * c.scale - c.originY);
        EXPECT_FLOAT_EQ(far.fX, backing->width);
        EXPECT_FLOAT_EQ(far.fY, backing->height);
        // TearDown() only looks after the fixture's panel, so this one has to release its GL
        // objects itself before it goes out of scope.
        local.releaseGLResources();
    }
}

TEST_F(SketchHostCoreGlTest, aNewScaleOrAForgottenOneRemakesTheBackings)
{
    auto const shown = panel.add(2);
    auto const onPane = panel.add(6);  // the pane is closed: not shown
    panel.frameStep(1.0f, true);
    // Compositing draws the layers and lowers their dirty flag. Only from that state does a raised
    // flag later in the test prove that a backing was remade.
    panel.composite(nullptr);
    ASSERT_FALSE(shown->mLayersDirty);
    auto const first = shown->mBacking->texture;

    // A frame that does not check the scale keeps the backings whatever the scale.
    panel.frameStep(2.0f, false);
    EXPECT_EQ(shown->mBacking->texture, first);

    // The counts are compared as differences, because the first frame's scale check may already
    // have released something.
    int const releasedBefore = onPane->releases;
    int const shownReleases = shown->releases;
    panel.frameStep(2.0f, true);
    EXPECT_EQ(shown->releases, shownReleases + 1);
    EXPECT_GT(onPane->releases, releasedBefore) << "hidden elements release theirs too";
    EXPECT_EQ(onPane->mBacking, nullptr);
    ASSERT_TRUE(shown->mBacking->isValid());
    EXPECT_NE(shown->mBacking->texture, first);
    EXPECT_EQ(shown->mBacking->texture->width, 448);
    EXPECT_EQ(shown->mBacking->texture->height, 84);
    EXPECT_TRUE(shown->mLayersDirty);
    // The scale is held in three places, and they have to agree: the panel compares against its
    // own copy, and the render context and its quad renderer carry one each.
    EXPECT_EQ(panel.mLastDisplayScale.load(), 2.0f);
    EXPECT_EQ(panel.mRenderContext->renderScale, 2.0f);
    EXPECT_EQ(panel.mRenderContext->quadRenderer->scale, 2.0f);

    // The same scale checked again changes nothing.
    panel.composite(nullptr);
    auto const second = shown->mBacking->texture;
    panel.frameStep(2.0f, true);
    EXPECT_EQ(shown->mBacking->texture, second);
    EXPECT_FALSE(shown->mLayersDirty);

    // A new GL context forgets the scale: the same scale then remakes them.
    panel.mLastDisplayScale.store(0.0f);
    panel.frameStep(2.0f, true);
    EXPECT_EQ(shown->releases, shownReleases + 2);
    EXPECT_NE(shown->mBacking->texture, second);
    EXPECT_EQ(shown->mBacking->texture->width, 448);
    EXPECT_TRUE(shown->mLayersDirty);
}

TEST_F(SketchHostCoreGlTest, paneElementsShowWhileTheirPageOverlapsTheOpenPane)
{
    // 5 and 6 are on the first page (x 466), 9 and 10 on the second (x 830).
    std::vector<std::shared_ptr<FillElement>> elements;
    for (int id : { 5, 6, 9, 10 })
        elements.push_back(panel.add(id));
    // An element of the main panel as a control: neither the pane nor the slide may affect it in
    // any step.
    auto const mainPanelElement = panel.add(2);
    panel.frameStep(1.0f, true);

    struct Step
    {
        bool open;
        float offset;
        std::set<int> shown;
    };
    // The pane covers x 466 to 826. At -182 the second page starts at 830 - 182 = 648, inside the
    // pane; at -364 it starts at 466 and the first page has moved out to the left.
    Step const steps[] = {
        { false, 0.0f, {} },
        { true, 0.0f, { 5, 6 } },           // 10 at 830 - 466 = 364 is not inside the pane's 360
        { true, -182.0f, { 5, 6, 9, 10 } },  // halfway: both pages
        { true, -364.0f, { 9, 10 } },
        { true, 0.0f, { 5, 6 } },           // back: 5 and 6 return with the backings they kept
        { false, -364.0f, {} },
    };
    // Starts empty because the frame above ran with the pane closed, so no pane element has been
    // in view so far.
    std::set<int> before;
    for (auto const& step : steps)
    {
        SCOPED_TRACE(testing::Message() << (step.open ? "open" : "closed") << " at " << step.offset);
        panel.mAdvancedPaneOpen.store(step.open);
        panel.mSlideOffset.store(step.offset);
        for (auto const& e : elements)
        {
            // This test never composites, so nothing else would lower the flag. Clearing it and
            // the counters makes the checks below speak about this one frame.
            e->mLayersDirty = false;
            e->visibilityChanges = 0;
            e->advances = 0;
        }
        // The scale is not checked here, so a raised dirty flag comes from the element entering
        // the view and not from remade backings.
        panel.frameStep(1.0f, false);

        std::set<int> visible;
        for (auto const& e : panel.mVisibleElements)
            visible.insert(e->mElementId);
        EXPECT_EQ(visible.count(2), 1u);
        visible.erase(2);
        EXPECT_EQ(visible, step.shown);
        for (auto const& e : elements)
        {
            int const id = e->mElementId;
            bool const shown = step.shown.count(id) != 0;
            bool const wasShown = before.count(id) != 0;
            SCOPED_TRACE(id);
            EXPECT_EQ(e->mVisible, shown);
            EXPECT_EQ(e->visibilityChanges, shown != wasShown ? 1 : 0);
            EXPECT_EQ(e->mLayersDirty, shown && !wasShown) << "dirty exactly when it comes into view";
            EXPECT_EQ(e->advances, shown ? 1 : 0);
            if (shown)
            {
                // The pane was closed at the first frame, so these backings are made on first
                // showing, by a frame that does not check the scale.
                EXPECT_TRUE(e->mBacking != nullptr && e->mBacking->isValid());
            }
        }
        EXPECT_TRUE(mainPanelElement->mVisible);
        before = step.shown;
    }
}

TEST_F(SketchHostCoreGlTest, aSlowElementSkipsFramesUntilItsAverageDecaysKeepingItsOldPicture)
{
    auto const element = panel.add(2, SK_ColorRED);
    element->clock = &now;
    // Each render moves `now` by 2 ms, which is therefore the sample that enters the element's
    // running average.
    element->cost = std::chrono::microseconds(2000);

    clearToGrey();
    panel.frameStep(1.0f, true);
    panel.composite(nullptr);
    ASSERT_EQ(element->renders, 1);
    // The average moves towards each sample and keeps 0.7356422 of the distance: from 0 with a
    // sample of 2 ms it becomes about 0.529.
    EXPECT_FLOAT_EQ(element->mRenderCostMs, (0.0f - 2.0f) * 0.7356422f + 2.0f);

    element->repaint(SK_ColorGREEN);
    // Set by hand to be over the budget. The skipped frame counts as a sample of 0, so 5 *
    // 0.7356422 = 3.678211 remains, which is low enough for the next frame to render.
    element->mRenderCostMs = 5.0f;
    clearToGrey();
    panel.frameStep(1.0f, false);
    panel.composite(nullptr);
    EXPECT_EQ(element->renders, 1) << "not rendered at or above the budget";
    EXPECT_FLOAT_EQ(element->mRenderCostMs, 3.678211f);
    expectColour(pixel(200, 287), 255, 0, 0);  // the old picture, composited

    clearToGrey();
    // No second repaint() is needed: the layer stayed dirty through the skipped frame, so the
    // green turns up as soon as the element may render again.
    panel.frameStep(1.0f, false);
    panel.composite(nullptr);
    EXPECT_EQ(element->renders, 2);
    EXPECT_FLOAT_EQ(element->mRenderCostMs, (3.678211f - 2.0f) * 0.7356422f + 2.0f);
    expectColour(pixel(200, 287), 0, 255, 0);

    // Nothing changed: no render, the same picture.
    clearToGrey();
    panel.frameStep(1.0f, false);
    panel.composite(nullptr);
    EXPECT_EQ(element->renders, 2);
    expectColour(pixel(200, 287), 0, 255, 0);
}

TEST_F(SketchHostCoreGlTest, anElementWhoseRenderThrowsIsGoneForGoodAndTheOthersGoOn)
{
    auto const failing = panel.add(0, SK_ColorRED);
    auto const fine = panel.add(2, SK_ColorGREEN);
    failing->throws = true;

    clearToGrey();
    panel.frameStep(1.0f, true);
    // The element throws while it is being composited. The panel has to catch that itself and
    // remember the element's id, or the elements after it would miss their turn.
    EXPECT_NO_THROW(panel.composite(nullptr));
    EXPECT_EQ(panel.mHiddenElementIds, (std::set<int>{ 0 }));
    expectColour(pixel(30, 100), kGrey, kGrey, kGrey);
    expectColour(pixel(200, 287), 0, 255, 0);
    gl_test::savePng("sketch-host-core-throwing-element", gl_test::readPixels(0, 0, kWidth, kHeight));

    // The element would now draw without trouble, so if it stays away that is due to the
    // remembered id and not to another failure.
    failing->throws = false;
    for (int frame = 0; frame < 3; ++frame)
    {
        // The colours alternate so that each frame has something new to draw: blue, green, blue.
        // With the first frame that makes four renders, and the last picture is blue.
        fine->repaint(frame % 2 == 0 ? SK_ColorBLUE : SK_ColorGREEN);
        clearToGrey();
        panel.frameStep(1.0f, false);
        panel.composite(nullptr);
    }
    EXPECT_EQ(failing->renders, 1);
    EXPECT_FALSE(failing->mVisible);
    EXPECT_EQ(fine->renders, 4);
    expectColour(pixel(30, 100), kGrey, kGrey, kGrey);
    expectColour(pixel(200, 287), 0, 0, 255);
}

TEST_F(SketchHostCoreGlTest, thePaneTargetGetsThePageStripAndFramebufferZeroTheRestPremultiplied)
{
    // Pane elements are drawn at their panel position plus the slide, so the target must reach
    // past x 783, further than the 480 pixels of framebuffer 0.
    constexpr int kTargetWidth = 800;
    panel.add(0, SK_ColorRED);
    auto const halfWhite = panel.add(2, SkColorSetARGB(128, 255, 255, 255));
    halfWhite->mDrawOrder = 5;
    panel.add(6, SK_ColorGREEN);
    panel.mAdvancedPaneOpen.store(true);

    auto const strip = WMKRenderTarget::create(static_cast<float>(kTargetWidth), static_cast<float>(kHeight), {});
    juce::WMKOpenGLContext::MultisampleTarget target;
    target.samples = 0;
    target.width = kTargetWidth;
    target.height = kHeight;
    // The target only borrows the framebuffer and texture. `strip` owns them and has to live until
    // the last read from it.
    target.framebuffer = strip->framebuffer;
    target.texture = strip->texture->textureId;
    glBindFramebuffer(GL_FRAMEBUFFER, strip->framebuffer);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Comes after the strip's clear because it leaves framebuffer 0 bound. Both surfaces now hold
    // the same grey, so a pixel of another colour was drawn by the panel.
    clearToGrey();

    panel.frameStep(1.0f, true);
    // Whatever framebuffer the caller had bound comes back; the blend state is set by the pass.
    GLuint other = 0;
    glGenFramebuffers(1, &other);
    // A framebuffer that is neither the strip nor 0, so the binding found after the pass can only
    // be right if the pass restored it.
    glBindFramebuffer(GL_FRAMEBUFFER, other);
    glDisable(GL_BLEND);
    panel.renderToTarget(nullptr, &target, INT_MIN, INT_MAX);
    EXPECT_EQ(gl_test::integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
    EXPECT_EQ(gl_test::integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(gl_test::integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &other);

    // Draw orders 0 to 4 leave out the half-white element (5).
    panel.renderToTarget(nullptr, nullptr, 0, 4);
    expectColour(pixel(200, 287), kGrey, kGrey, kGrey);
    expectColour(pixel(30, 100), 255, 0, 0);
    panel.composite(nullptr);
    auto const frame = gl_test::readPixels(0, 0, kWidth, kHeight);
    gl_test::savePng("sketch-host-core-framebuffer-0", frame);

    expectColour(pixel(30, 100), 255, 0, 0);  // red stays red: the BGRA bytes reach GL in their order
    // Premultiplied, the white is 128, plus 51 * 127 / 255 = 25 from the grey, about 153.
    // Multiplying by alpha once more would give only about 90.
    expectColour(pixel(200, 287), (kGrey + 255) / 2, (kGrey + 255) / 2, (kGrey + 255) / 2);
    expectColour(pixel(470, 150), kGrey, kGrey, kGrey);  // the pane's element is not here
    expectColour(pixel(62, 265), 255, 0, 0);             // the element's last pixel...
    expectColour(pixel(63, 100), kGrey, kGrey, kGrey);   // ...and none beyond it
    expectColour(pixel(30, 266), kGrey, kGrey, kGrey);

    // pixel() reads whichever framebuffer is bound, and its default height fits here because the
    // strip is also 320 high.
    glBindFramebuffer(GL_FRAMEBUFFER, strip->framebuffer);
    auto const pane = gl_test::readPixels(0, 0, kTargetWidth, kHeight);
    gl_test::savePng("sketch-host-core-pane-target", pane);
    expectColour(pixel(466, 62), 0, 255, 0);
    expectColour(pixel(783, 317), 0, 255, 0);
    expectColour(pixel(465, 62), kGrey, kGrey, kGrey);
    expectColour(pixel(784, 200), kGrey, kGrey, kGrey);
    expectColour(pixel(30, 100), kGrey, kGrey, kGrey);  // the main panel's elements are not here
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    strip->releaseGPUResources();
}

} // namespace sketch_host_core_gl_test
