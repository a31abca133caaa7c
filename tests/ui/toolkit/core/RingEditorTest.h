#pragma once

// The fixture of the cases that render the test editor with its ring layer in
// a window on the test display (for keyboard focus) on the test thread.

#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/core/FocusRingHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace focus_ring_harness
{

template <int Width, int Height>
class RingEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(atoms) << "no display";
        ASSERT_TRUE(gl.valid()) << "no EGL surfaceless context";
        context = std::make_unique<juce::WMKRenderContext>();
        editor.addToDesktop(0);
        editor.setVisible(true);
    }

    void TearDown() override
    {
        editor.removeFromDesktop();
        if (context != nullptr)
            context->releaseGPUResources();
    }

    /** One UI tick with the ring hand-over, one frame, and the framebuffer read back. */
    gl_test::Pixels frame()
    {
        editor.tickWithRing();
        editor.renderWithRing(*context, 1.0f, gl.width, gl.height);
        return gl_test::readPixels(0, 0, gl.width, gl.height);
    }

    /** Before JUCE opens its display connection. */
    bool const atoms = keepWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    gl_test::GlTestContext gl{Width, Height};
    paint_harness::TestProcessor processor;
    RingEditor editor{processor, Width, Height};
    std::unique_ptr<juce::WMKRenderContext> context;
};

/** Gives c the keyboard focus and waits for JUCE to report it (the window must get the focus first). */
inline bool focus(juce::Component& c)
{
    auto const end = juce::Time::getMillisecondCounter() + 3000;
    while (!c.hasKeyboardFocus(false) && juce::Time::getMillisecondCounter() < end)
    {
        c.grabKeyboardFocus();
        paint_harness::runMessageLoop(10);
    }
    return c.hasKeyboardFocus(false);
}

} // namespace focus_ring_harness
