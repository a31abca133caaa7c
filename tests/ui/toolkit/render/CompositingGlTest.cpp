// Compositing read back from the framebuffer: a translucent subtree through
// its render target, the target given up when the alpha returns to 1, the
// orientation of CPU-uploaded and GL-rendered textures, and a small tree
// composited by a JUCE OpenGLContext on a window of the test display.

#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/render/PaintRigTest.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>

namespace compositing_gl_test {

using paint_harness::FillWidget;
using namespace juce::gl;

namespace
{

using CompositingTest = paint_harness::RigTest;

/** The red, green and blue bytes of a pixel. */
std::array<int, 3> rgb(gl_test::Pixels const& pixels, int x, int y)
{
    auto const* p = pixels.at(x, y);
    return {p[0], p[1], p[2]};
}

void expectRgbNear(gl_test::Pixels const& pixels, int x, int y, std::array<int, 3> expected, int tolerance)
{
    auto const got = rgb(pixels, x, y);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[static_cast<size_t>(c)], expected[static_cast<size_t>(c)], tolerance)
            << "channel " << c << " of (" << x << ", " << y << ")";
}

} // namespace

TEST_F(CompositingTest, AHalfTransparentSubtreeGoesThroughItsTargetUntilTheAlphaReturnsToOne)
{
    FillWidget parent(SK_ColorWHITE);
    FillWidget child(SK_ColorRED);
    juce::WMKComponent grandchild; // no painter: transparent
    parent.setBounds(20, 20, 100, 60);
    child.setBounds(70, 30, 60, 20); // reaches 30 px beyond the parent's right edge
    grandchild.setBounds(0, 0, 10, 10);
    rig.editor.addAndMakeVisible(parent);
    parent.addAndMakeVisible(child);
    child.addAndMakeVisible(grandchild);
    parent.setAlpha(0.5f);

    rig.frame();
    auto const target = parent.scaffold->renderTarget.lock();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->texture, nullptr);
    GLuint const targetTexture = target->texture->textureId;
    GLuint const framebuffer = target->framebuffer;
    auto const half = rig.read();
    gl_test::savePng("composite-half-transparent-subtree", half);
    expectRgbNear(half, 40, 40, {153, 153, 153}, 2);  // white at 0.5 over the 0.2 clear
    expectRgbNear(half, 110, 60, {153, 25, 25}, 2);   // the red child inside the target
    expectRgbNear(half, 130, 60, {51, 51, 51}, 0);    // the child beyond the parent: cut off
    expectRgbNear(half, 10, 10, {51, 51, 51}, 0);

    parent.setAlpha(1.0f);
    rig.frame();
    EXPECT_TRUE(parent.scaffold->renderTarget.expired()) << "orphaned and swept at the frame's last pop";
    EXPECT_EQ(glIsTexture(targetTexture), GL_FALSE);
    EXPECT_EQ(glIsFramebuffer(framebuffer), GL_FALSE);
    auto const opaque = rig.read();
    gl_test::savePng("composite-alpha-back-to-one", opaque);
    expectRgbNear(opaque, 40, 40, {255, 255, 255}, 0);
    expectRgbNear(opaque, 110, 60, {255, 0, 0}, 0);
    expectRgbNear(opaque, 130, 60, {51, 51, 51}, 0);
}

TEST_F(CompositingTest, ATargetIsClearedBeforeItsSubtreeIsDrawnAgain)
{
    FillWidget veil(0x80ffffff); // half-covering white: what stays in an uncleared target shows through
    veil.setBounds(10, 10, 40, 40);
    rig.editor.addAndMakeVisible(veil);
    veil.setAlpha(0.5f);
    rig.frame();
    auto const first = rgb(rig.read(), 30, 30);
    for (int i = 0; i < 3; ++i)
    {
        veil.scaffold->dirty.exchange(true);
        rig.frame();
    }
    EXPECT_EQ(rgb(rig.read(), 30, 30), first);
}

TEST_F(CompositingTest, CpuUploadedAndRenderTargetTexturesBothShowUpright)
{
    FillWidget direct(SK_ColorBLUE);
    FillWidget throughTarget(SK_ColorBLUE);
    direct.painter->topRow = SK_ColorRED;
    throughTarget.painter->topRow = SK_ColorRED;
    throughTarget.scaffold->forceRenderTarget = true;
    direct.setBounds(10, 10, 40, 30);
    throughTarget.setBounds(60, 10, 40, 30);
    rig.editor.addAndMakeVisible(direct);
    rig.editor.addAndMakeVisible(throughTarget);

    rig.frame();
    ASSERT_TRUE(direct.scaffold->renderTarget.expired());
    ASSERT_FALSE(throughTarget.scaffold->renderTarget.expired());
    auto const pixels = rig.read();
    gl_test::savePng("upright-cpu-and-render-target-textures", pixels);
    // The target's texture is sampled once more on its way out: a level of rounding.
    for (int x : {20, 70})
    {
        expectRgbNear(pixels, x, 10, {255, 0, 0}, 1);
        expectRgbNear(pixels, x, 11, {0, 0, 255}, 1);
        expectRgbNear(pixels, x, 39, {0, 0, 255}, 1);
        expectRgbNear(pixels, x, 40, {51, 51, 51}, 0);
    }
}

class JuceContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gl_test::singleThreadedMesa();
        ASSERT_TRUE(keepWindowManagerAtoms()) << "no X display";
    }
};

TEST_F(JuceContextTest, AJuceOpenGLContextOnAWindowCompositesASmallTree)
{
    juce::ScopedJuceInitialiser_GUI gui;
    paint_harness::TestProcessor processor;
    paint_harness::TestEditor editor(processor, 120, 80);
    FillWidget back(SK_ColorWHITE);
    FillWidget front(SK_ColorRED);
    back.setBounds(10, 10, 60, 40);
    front.setBounds(20, 10, 20, 20);
    back.setAlpha(0.5f);
    editor.addAndMakeVisible(back);
    back.addAndMakeVisible(front);

    std::mutex lock;
    gl_test::Pixels seen;
    float scale = 0.0f;
    editor.afterComposite = [&] {
        std::lock_guard<std::mutex> const guard(lock);
        scale = static_cast<float>(editor.openGLContext->getRenderingScale());
        seen = gl_test::readPixels(0, 0, juce::roundToInt(120.0f * scale), juce::roundToInt(80.0f * scale));
    };

    juce::OpenGLContext context;
    context.setOpenGLVersionRequired(juce::OpenGLContext::openGL3_2);
    context.setComponentPaintingEnabled(false);
    context.setContinuousRepainting(false);
    context.setRenderer(&editor);
    editor.openGLContext = &context;
    editor.addToDesktop(0);
    editor.setVisible(true);
    context.attachTo(editor);

    auto const end = juce::Time::getMillisecondCounter() + 10000;
    while (editor.framesRendered.load() < 3 && juce::Time::getMillisecondCounter() < end)
    {
        editor.tick();
        context.triggerRepaint();
        paint_harness::runMessageLoop(20);
    }
    context.detach();
    editor.tick(); // releases what the last frames handed back
    ASSERT_GE(editor.framesRendered.load(), 3) << "the JUCE context rendered no frames";

    std::lock_guard<std::mutex> const guard(lock);
    ASSERT_GT(scale, 0.0f);
    gl_test::savePng("juce-context-small-tree", seen);
    // Probes in editor units, read at the context's scale.
    auto px = [&](int v) { return juce::roundToInt(static_cast<float>(v) * scale); };
    expectRgbNear(seen, px(60), px(40), {153, 153, 153}, 2);
    expectRgbNear(seen, px(40), px(30), {153, 25, 25}, 2);
    expectRgbNear(seen, px(90), px(70), {51, 51, 51}, 0);
    editor.removeFromDesktop();
}

} // namespace compositing_gl_test
