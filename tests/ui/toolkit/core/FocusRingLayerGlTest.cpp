// The focus ring in the test editor: the UI tick hands the focused widget's
// ring to the ring layer and places the layer over it, the render step hands
// the painter the ring the frame carries, and frames render while a widget
// changes its ring (the ThreadSanitizer run of that case must report nothing).

#include "tests/ui/toolkit/render/RenderLoopThread.h"
#include "tests/ui/toolkit/core/RingEditorTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace focus_ring_layer_gl_test {

namespace
{

using focus_ring_harness::RingEditor;
using focus_ring_harness::focus;

/** A focusable plain component that carries a ring. */
struct RingWidget : juce::Component, juce::WMKFocusRing
{
    RingWidget() : juce::WMKFocusRing(7)
    {
        setWantsKeyboardFocus(true);
        Data ring = *getFocusRing();
        ring.visible = true;
        ring.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        ring.dashOff = 0.0f;
        ring.width = 40.0f;
        ring.height = 20.0f;
        setFocusRing(ring);
    }
};

/** The grey of the red channel at (x, y). */
int red(gl_test::Pixels const& pixels, int x, int y)
{
    return pixels.at(x, y)[0];
}

class FocusRingLayerTest : public focus_ring_harness::RingEditorTest<140, 90>
{
protected:
    void SetUp() override
    {
        RingEditorTest::SetUp();
        container.setBounds(10, 10, 100, 60);
        widget.setBounds(20, 15, 40, 20);
        plain.setWantsKeyboardFocus(true);
        plain.setBounds(70, 15, 20, 20);
        container.addAndMakeVisible(widget);
        container.addAndMakeVisible(plain);
        editor.addAndMakeVisible(container);
    }

    void TearDown() override
    {
        editor.removeChildComponent(&container);
        RingEditorTest::TearDown();
    }

    juce::Component container;
    RingWidget widget;
    juce::Component plain;
};

// The widget sits at (30, 25) in the editor; its ring (offset 3, stroke 2) runs at x 27 and 73, y 22 and 48.

TEST_F(FocusRingLayerTest, theFocusedWidgetGetsItsRingInALayerGrownBy8)
{
    ASSERT_TRUE(focus(widget));
    auto const pixels = frame();
    EXPECT_EQ(editor.ringLayer.getBounds(), juce::Rectangle<int>(22, 17, 56, 36));
    EXPECT_EQ(editor.ringLayer.currentRing.load(), widget.getFocusRing());
    // White at 0.65 over the 0.2 clear colour: 0.65 x 255 + 0.35 x 51 = 184.
    EXPECT_NEAR(red(pixels, 27, 35), 184, 3);
    EXPECT_NEAR(red(pixels, 50, 48), 184, 3);
    EXPECT_EQ(red(pixels, 50, 35), 51) << "the ring's inside is drawn";

    // A changed description reaches the painter with the next frame.
    auto moved = *widget.getFocusRing();
    moved.offset = 6.0f;
    widget.setFocusRing(moved);
    auto const after = frame();
    EXPECT_NEAR(red(after, 24, 35), 184, 3);
    EXPECT_EQ(red(after, 27, 35), 51);
    gl_test::savePng("focus-ring-layer", after);
}

TEST_F(FocusRingLayerTest, aComponentWithoutARingHidesIt)
{
    ASSERT_TRUE(focus(widget));
    frame();
    ASSERT_TRUE(focus(plain));
    auto const pixels = frame();
    EXPECT_EQ(editor.ringLayer.currentRing.load(), nullptr);
    EXPECT_FALSE(editor.ringLayer.painter->ring.visible);
    EXPECT_EQ(editor.ringLayer.getBounds(), juce::Rectangle<int>(72, 17, 36, 36)) << "placed over the plain component";
    EXPECT_EQ(red(pixels, 27, 35), 51);
}

TEST_F(FocusRingLayerTest, focusOutsideTheEditorDrawsNothingAndRepaintsOnceAfterItLeft)
{
    ASSERT_TRUE(focus(widget));
    frame();
    auto const bounds = editor.ringLayer.getBounds();
    // No message is dispatched from here on: the window would hand the focus back to the widget.
    juce::Component::unfocusAllComponents();
    ASSERT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);

    auto& layer = editor.ringLayer;
    focus_ring_harness::handOverFocusRing(editor, layer);
    EXPECT_EQ(layer.currentRing.load(), nullptr);
    EXPECT_EQ(layer.getBounds(), bounds) << "the layer keeps its last place";
    EXPECT_TRUE(layer.updateAnimations(false)) << "no repaint after the focus left";
    focus_ring_harness::handOverFocusRing(editor, layer);
    EXPECT_FALSE(layer.updateAnimations(false)) << "repaints on without a ring";

    auto const pixels = frame();
    EXPECT_EQ(red(pixels, 27, 35), 51);
    EXPECT_FALSE(layer.painter->ring.visible);
}

TEST(FocusRingThreads, aWidgetChangesItsRingWhileFramesRender)
{
    gl_test::singleThreadedMesa();
    ASSERT_TRUE(keepWindowManagerAtoms());
    juce::ScopedJuceInitialiser_GUI gui;
    paint_harness::TestProcessor processor;
    RingEditor editor(processor, 140, 90);
    RingWidget widget;
    widget.setBounds(20, 20, 40, 20);
    editor.addAndMakeVisible(widget);
    editor.addToDesktop(0);
    editor.setVisible(true);
    ASSERT_TRUE(focus(widget));

    gl_test::RenderLoopThread render(140, 90, [&editor](juce::WMKRenderContext& context, int width, int height, int) {
        editor.renderWithRing(context, 1.0f, width, height);
    });
    ASSERT_TRUE(render.valid()) << "no EGL surfaceless context";

    auto const end = juce::Time::getMillisecondCounter() + 1000;
    for (int step = 0; juce::Time::getMillisecondCounter() < end || render.framesRendered() < 30; ++step)
    {
        auto ring = *widget.getFocusRing();
        ring.width = static_cast<float>(20 + step % 20);
        ring.shape = step % 4;
        ring.colour[1] = static_cast<float>(step % 10) / 10.0f;
        widget.setFocusRing(ring);
        if (step % 7 == 0)
            widget.setBounds(20 + step % 5, 20, 40, 20);
        editor.tickWithRing();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A frame between a tick's ring hand-over and its publication shows the
    // hidden default for that frame; once nothing changes, frames settle on the ring.
    editor.tickWithRing();
    auto const settled = render.framesRendered() + 2;
    for (auto const limit = juce::Time::getMillisecondCounter() + 5000;
         render.framesRendered() < settled && juce::Time::getMillisecondCounter() < limit;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    render.stop();
    editor.tick();
    EXPECT_GE(render.framesRendered(), 30);
    EXPECT_EQ(editor.ringLayer.shownRing.id, 7);
    editor.removeFromDesktop();
    editor.removeChildComponent(&widget);
}

} // namespace

} // namespace focus_ring_layer_gl_test
