#pragma once

// A window on the test display (Xvfb) with the toolkit's OpenGL context
// attached, for the tests that need JUCE's own context: its render thread,
// its shader support and its per-context objects. Test code runs on the
// render thread with the context current through `run`.

#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/render/GlTestContext.h"
#include "ui/toolkit/render/WMKOpenGLContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce
{
// JUCE's own step of its Linux message loop; modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace gl_test
{

/**
    Made and destroyed on the test's main thread, which serves as JUCE's
    message thread. The context asks for GL 3.2 core, paints no components and
    renders only when asked. `valid()` says whether it came up (within ten
    seconds).
*/
class JuceGlWindow : private juce::OpenGLRenderer
{
public:
    JuceGlWindow(int width, int height)
    {
        singleThreadedMesa();
        if (! keepWindowManagerAtoms())
            return;
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        component.setBounds(20, 20, width, height);
        component.addToDesktop(0);
        component.setVisible(true);
        context.setOpenGLVersionRequired(juce::OpenGLContext::openGL3_2);
        context.setComponentPaintingEnabled(false);
        context.setContinuousRepainting(false);
        context.setRenderer(this);
        context.attachTo(component);
        auto const deadline = juce::Time::getMillisecondCounter() + 10000;
        while (! created.load() && juce::Time::getMillisecondCounter() < deadline)
        {
            if (! juce::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::sleep(1);
            if (context.isAttached())
                context.triggerRepaint();
        }
    }

    ~JuceGlWindow() override
    {
        if (gui == nullptr)
            return;
        context.detach();
        component.removeFromDesktop();
        gui.reset();
    }

    JuceGlWindow(JuceGlWindow const&) = delete;
    JuceGlWindow& operator=(JuceGlWindow const&) = delete;

    bool valid() const noexcept { return created.load(); }

    /** Runs `work` on the render thread with the context current, and waits. */
    void run(std::function<void()> const& work)
    {
        context.executeOnGLThread([&work](juce::OpenGLContext&) { work(); }, true);
    }

    juce::WMKOpenGLContext context;
    juce::Component component;

private:
    void newOpenGLContextCreated() override { created.store(true); }
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::atomic<bool> created { false };
};

} // namespace gl_test
