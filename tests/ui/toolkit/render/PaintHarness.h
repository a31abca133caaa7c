#pragma once

// A small editor that drives the painted components the way the plug-in's
// editor does: the UI tick (animation steps, node collection, publication of
// the node list, release of what the render thread handed back) and the
// render step (scales, window target, clear, blending, setNode, renderTree and
// compositeTree over the top-level nodes). Frames are rendered either by the
// test on a thread with a GL context current (renderFrame), or by a JUCE
// OpenGLContext attached to the editor (the OpenGLRenderer callbacks).

#include "engine/handover/QVLDataMover.h"
#include "tests/support/StubAudioProcessor.h"
#include "tests/ui/toolkit/render/GlTestContext.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/render/WMKRenderContext.h"
#include "ui/toolkit/render/WMKRenderTarget.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRect.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace juce
{
// JUCE's own step of its Linux message loop; modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace paint_harness
{

using Node = juce::WMKSkiaComponent::RenderNode;

/** Runs the message loop for a while (test thread = message thread). */
inline void runMessageLoop(int milliseconds)
{
    auto const end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

/** A processor with no audio, only there to own the editor. */
class TestProcessor : public StubAudioProcessor
{
public:
    TestProcessor() : StubAudioProcessor("PaintHarness") {}
};

/**
    The test editor. Message thread: tick. Render thread: renderFrame, or the
    OpenGLRenderer callbacks when a JUCE OpenGLContext drives it. The node
    list crosses through a data mover (one complete list per publication).
*/
class TestEditor : public juce::AudioProcessorEditor, public juce::OpenGLRenderer
{
public:
    TestEditor(TestProcessor& processor, int width, int height) : juce::AudioProcessorEditor(processor)
    {
        setSize(width, height);
    }

    ~TestEditor() override
    {
        // Whatever the last frames handed back dies here, on the message thread.
        juce::WMKSkiaComponent::releaseHandedBack();
    }

    /** Message thread: one UI tick. */
    void tick()
    {
        juce::WMKSkiaComponent::releaseHandedBack();
        for (auto* const child : getChildren())
            if (auto* const widget = dynamic_cast<juce::WMKComponent*>(child))
                widget->updateAnimations(false);
        std::vector<Node> nodes;
        QVLChecked<juce::Rectangle<float>> clip;
        juce::WMKSkiaComponent::collectRenderNodes(nodes, *this, clip);
        auto const edit = frameHandOver.write();
        *edit.value = std::move(nodes);
    }

    /**
        Render thread, GL context current: one frame into framebuffer 0 of
        viewportWidth x viewportHeight pixels, at the given render scale.
    */
    void renderFrame(juce::WMKRenderContext& context, float renderScale, int viewportWidth, int viewportHeight)
    {
        using namespace juce::gl;
        context.renderScale = renderScale;
        context.uiScale = uiScale;
        WMKRenderTarget window(0, static_cast<float>(viewportWidth), static_cast<float>(viewportHeight));
        context.pushRenderTarget(&window);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        std::vector<Node> frame = *frameHandOver.read();
        for (auto const& node : frame)
            node.scaffold->setNode(node);
        for (auto const& node : frame)
            node.scaffold->renderTree(&context);
        for (auto const& node : frame)
            node.scaffold->compositeTree(&context);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (afterComposite)
            afterComposite();
        context.popRenderTarget();
        // The frame's copy may hold the last references to scaffolds that
        // left the tree: the message thread releases them at its next tick.
        juce::WMKSkiaComponent::handBack().giveBack(std::move(frame));
    }

    // The JUCE OpenGLContext's callbacks (its render thread).
    void newOpenGLContextCreated() override { renderContext = std::make_unique<juce::WMKRenderContext>(); }
    void renderOpenGL() override
    {
        if (openGLContext == nullptr || renderContext == nullptr)
            return;
        auto const scale = static_cast<float>(openGLContext->getRenderingScale());
        renderFrame(*renderContext, scale, juce::roundToInt(scale * static_cast<float>(getWidth())),
                    juce::roundToInt(scale * static_cast<float>(getHeight())));
        framesRendered.fetch_add(1);
    }
    void openGLContextClosing() override
    {
        if (renderContext != nullptr)
            renderContext->releaseGPUResources();
        renderContext.reset();
    }

    /** The editor holds the shared look-and-feel while it lives. */
    std::shared_ptr<juce::WMKLookAndFeelWrapper> const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    QVLDataMover<std::vector<Node>> frameHandOver;
    float uiScale = 1.0f;
    /** Called in each frame after compositing, window target still pushed (render thread). */
    std::function<void()> afterComposite;
    /** Set by the test that attaches a JUCE OpenGLContext to this editor. */
    juce::OpenGLContext* openGLContext = nullptr;
    std::unique_ptr<juce::WMKRenderContext> renderContext;
    std::atomic<int> framesRendered{0};
};

/** A painter that fills its component with one colour and counts its paints. */
class FillPainter : public juce::WMKSkiaComponent::PainterBase
{
public:
    FillPainter(juce::WMKSkiaComponent::Scaffold* owner, SkColor colour, std::size_t animationCount = 0)
        : PainterBase(animationCount, owner), colour(colour)
    {
    }

    void paint(SkCanvas* canvas) override
    {
        paints.fetch_add(1);
        SkPaint paint;
        paint.setAntiAlias(true);
        paint.setColor(colour.load());
        auto const size = scaffold->bounds;
        canvas->drawRect(SkRect::MakeWH(static_cast<float>(size.getWidth()), static_cast<float>(size.getHeight())),
                         paint);
        if (topRow != 0)
        {
            paint.setColor(topRow);
            canvas->drawRect(SkRect::MakeWH(static_cast<float>(size.getWidth()), 1.0f), paint);
        }
    }

    std::atomic<SkColor> colour;
    /** When not 0, the component's top row is painted in this colour. */
    SkColor topRow = 0;
    std::atomic<int> paints{0};
};

/** A widget with a FillPainter installed. */
class FillWidget : public juce::WMKComponent
{
public:
    explicit FillWidget(SkColor colour) : painter(std::make_shared<FillPainter>(scaffold.get(), colour))
    {
        setPainter(painter);
    }

    std::shared_ptr<FillPainter> const painter;
};

/**
    What a GL case needs on the test thread (message thread and render thread
    at once): JUCE, a GL context with a width x height framebuffer 0, the test
    editor of the same size and a render context.
*/
class Rig
{
public:
    explicit Rig(int width = 256, int height = 256) : gl(width, height), editor(processor, width, height)
    {
        if (gl.valid())
            context = std::make_unique<juce::WMKRenderContext>();
    }

    ~Rig()
    {
        if (context != nullptr)
            context->releaseGPUResources();
    }

    bool valid() const { return context != nullptr; }

    /** One UI tick, then one frame at the render scale. */
    void frame(float renderScale = 1.0f)
    {
        editor.tick();
        editor.renderFrame(*context, renderScale, gl.width, gl.height);
    }

    /** The whole framebuffer 0, top row first. */
    gl_test::Pixels read() const { return gl_test::readPixels(0, 0, gl.width, gl.height); }

    juce::ScopedJuceInitialiser_GUI gui;
    gl_test::GlTestContext gl;
    TestProcessor processor;
    TestEditor editor;
    std::unique_ptr<juce::WMKRenderContext> context;
};

} // namespace paint_harness
