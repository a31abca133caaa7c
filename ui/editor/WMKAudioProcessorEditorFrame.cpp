// The editor's OpenGL frame: the render callbacks of its context (render
// thread) and the component overrides that set what the frame draws at
// (message thread).

#include "ui/editor/WMKAudioProcessorEditor.h"

#include "dsp/core/QVLGuarded.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "ui/toolkit/render/WMKRenderContext.h"
#include "ui/toolkit/render/WMKRenderTarget.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>

using namespace juce::gl;

namespace juce
{
namespace editor_frame_detail
{
/** Render load in percent of a 60 Hz frame: elapsed milliseconds x 60 x 0.1. */
constexpr double kRenderLoadPerMillisecond = 60.0 * 0.1;
/** The advanced page's width and the gap to the next page, in editor units. */
constexpr float kAdvancedSlideWidth = 360.0f + 4.0f;
/** Frames without a sketch after which the fallback description is handed to the sketch host. */
constexpr int kFramesBeforeFallback = 6;

/** What the sketch host is given while the processor has described no audio. */
WMSketchAudioParams fallbackAudioDescription() noexcept
{
    WMSketchAudioParams params;
    params.blockSize = 256;
    params.hostBlockSize = 256;
    params.sampleRate = 48000.0;
    params.hostSampleRate = 48000.0;
    params.numInputChannels = 2;
    params.numOutputChannels = 2;
    params.latencySamples = 0;
    params.inputLayoutIndex = 1;
    params.outputLayoutIndex = 1;
    return params;
}

/** The leading number of a GL_VERSION text (up to the first blank) is 3.2 or more. */
bool versionAtLeast32(String const& versionText)
{
    auto const text = versionText.upToFirstOccurrenceOf(" ", false, false).toStdString();
    double version = 0.0;
    // from_chars reads the decimal point whatever locale the host set.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
    return error == std::errc() && end != text.data() && version >= 3.2;
}

/** The frame buffer behind an OpenGL image, null for any other image. */
OpenGLFrameBuffer* frameBufferOf(Image const& image)
{
    return image.isValid() ? OpenGLImageType::getFrameBufferFrom(image) : nullptr;
}

/** Keeps `image` when it has the size (cleared to transparent), else makes a new cleared OpenGL image. */
void prepareImage(Image& image, int width, int height)
{
    if (auto* const frameBuffer = frameBufferOf(image);
        frameBuffer != nullptr && image.getWidth() == width && image.getHeight() == height)
    {
        frameBuffer->clear(Colours::transparentBlack);
        return;
    }
    image = {};
    if (width > 0 && height > 0)
        image = Image(OpenGLImageType().create(Image::ARGB, width, height, true));
}

/** A graphics context can be made for drawing into the image. */
bool canDrawInto(Image const& image)
{
    std::unique_ptr<LowLevelGraphicsContext> const context(image.isValid() ? image.createLowLevelContext() : nullptr);
    return context != nullptr;
}

/** The image's texture bound to GL_TEXTURE_2D on unit 0; false (nothing bound) without one. */
bool bindTextureOf(Image const& image)
{
    auto* const frameBuffer = frameBufferOf(image);
    if (frameBuffer == nullptr || frameBuffer->getTextureID() == 0)
        return false;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frameBuffer->getTextureID());
    return true;
}

/** A scaffold of the tree was shifted after a move and waits for its repaint at the new phase. */
bool anyMoving(std::vector<WMKSkiaComponent::RenderNode> const& nodes)
{
    return std::any_of(nodes.begin(), nodes.end(), [](auto const& node) {
        return node.scaffold->moveFrames > 0 || anyMoving(node.children);
    });
}

/** Pops the frame's window target on every way out of the frame. */
class PushedTarget
{
public:
    PushedTarget(WMKRenderContext& context, WMKRenderTarget& target) : mContext(context)
    {
        mContext.pushRenderTarget(&target);
    }
    ~PushedTarget() { mContext.popRenderTarget(); }
    PushedTarget(PushedTarget const&) = delete;
    PushedTarget& operator=(PushedTarget const&) = delete;

private:
    WMKRenderContext& mContext;
};
} // namespace editor_frame_detail

void WMKAudioProcessorEditor::paint(Graphics&) {}

void WMKAudioProcessorEditor::resized()
{
    auto const scale = mWindowScale.load();
    mRootLayer.setTransform(AffineTransform::scale(scale));
    fitMidiLearnOverlay();
    keepRequestedSize();
}

void WMKAudioProcessorEditor::setScaleFactor(float factor)
{
    if (factor == mHostScale.load())
        return;
    mHostScale.store(factor);
    AudioProcessorEditor::setScaleFactor(factor);
}

void WMKAudioProcessorEditor::newOpenGLContextCreated()
{
    // Without a render context the frames draw nothing.
    // The old context's close detached the panel's meters: this context's
    // first frame hands the processor's description in again, which rebuilds
    // the panel with its consumers.
    mRenderHasAudioDescription = false;
    QVLGuarded::run([&] {
        releaseGlResources();
        {
            std::lock_guard const lock(sketchHost.mMutex);
            if (auto* const sketch = sketchHost.panel())
                sketch->mLastDisplayScale.store(0.0f);
        }
        mOpenGLContext.loadExtensions();
        mRenderContext.reset();
        mRenderContext = std::make_unique<WMKRenderContext>();
        mRenderContext->uiScale = mWindowScale.load();
        mLayoutLayersDirty.store(true);
    }, [this] { mRenderContext.reset(); });
}

void WMKAudioProcessorEditor::openGLContextClosing()
{
    // The context goes either way; what it owned goes with it.
    QVLGuarded::run([this] { releaseGlResources(); });
}

void WMKAudioProcessorEditor::releaseGlResources()
{
    mMainLayoutImage = {};
    mAdvancedLayoutImage = {};
    mSlideImage = {};
    WMKOpenGLContext::releaseMultisampleTarget(mMultisampleTarget);
    sketchHost.releaseGLResources();
    if (mRenderContext != nullptr)
        mRenderContext->releaseGPUResources();
}

void WMKAudioProcessorEditor::renderLayoutIntoImage(WMKLayoutComponent& layout, Image& image, float scale)
{
    Graphics g(image);
    Graphics::ScopedSaveState const saved(g);
    g.addTransform(AffineTransform::scale(scale));
    layout.paintEntireComponent(g, false);
}

void WMKAudioProcessorEditor::renderOpenGL()
{
    // A failed frame is skipped; the next one starts afresh.
    QVLGuarded::run([&] {
        mLastFrameStart.store(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        mRenderCpuUsage->begin();
        drainEditorRing(1);
        takeRenderAudioDescription();
        watchSketch();
        dispatchMeters();
        if (mRenderState.load() != 2 && !passesVersionGate())
        {
            mRenderState.store(1);
            return;
        }
        if (drawFrame())
        {
            mRenderState.store(2);
            if (auto* const hook = frameEndHook.load())
                hook(*this);
        }
        mRenderCpuUsage->end(editor_frame_detail::kRenderLoadPerMillisecond);
    });
}

void WMKAudioProcessorEditor::takeRenderAudioDescription()
{
    auto const [record, fresh] = mProcessor.dspInfo[1].read();
    if (record == nullptr || (!fresh && mRenderHasAudioDescription))
        return;
    mRenderAudioDescription = *record;
    mRenderHasAudioDescription = true;
    sketchHost.updateSketch(mRenderAudioDescription.meterMessaging, mRenderAudioDescription.audioParams);
}

void WMKAudioProcessorEditor::watchSketch()
{
    bool hasSketch = false;
    {
        std::lock_guard const lock(sketchHost.mMutex);
        hasSketch = sketchHost.panel() != nullptr;
    }
    if (hasSketch)
    {
        mFramesWithoutSketch = 0;
        return;
    }
    if (mFramesWithoutSketch++ < editor_frame_detail::kFramesBeforeFallback)
        return;
    // A build that fails is tried again after as many frames, not in every frame.
    mFramesWithoutSketch = 0;
    // A panel dropped after a failure comes back with the processor's
    // description and its meters; without a valid one, with the fallback.
    if (mRenderHasAudioDescription && WMKSketchPublic::isValidDescription(mRenderAudioDescription.audioParams))
        sketchHost.updateSketch(mRenderAudioDescription.meterMessaging, mRenderAudioDescription.audioParams);
    else
        sketchHost.updateSketch({}, editor_frame_detail::fallbackAudioDescription());
}

void WMKAudioProcessorEditor::dispatchMeters()
{
    if (auto const messaging = sketchHost.meterMessaging())
    {
        // A bad meter block must not stop the frame.
        QVLGuarded::run([&] { messaging->dispatchPending(); });
    }
}

bool WMKAudioProcessorEditor::passesVersionGate()
{
    if (!mOpenGLContext.isAttached() || mOpenGLContext.getRawContext() == nullptr)
        return false;
    String version;
    if (auto* const source = glVersionSource.load())
        version = source();
    else if (auto const* const text = glGetString(GL_VERSION))
        version = String(reinterpret_cast<char const*>(text));
    return editor_frame_detail::versionAtLeast32(version);
}

bool WMKAudioProcessorEditor::drawFrame()
{
    using namespace editor_frame_detail;
    if (mRenderContext == nullptr)
        return false;

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto const windowScale = mWindowScale.load();
    auto const renderScale = static_cast<float>(mOpenGLContext.getRenderingScale());
    mRenderContext->renderScale = renderScale;
    mRenderContext->uiScale = windowScale;
    mFrameFollowUp.store(false);

    WMKRenderTarget window(0, static_cast<float>(viewport[2]), static_cast<float>(viewport[3]));
    PushedTarget const pushed(*mRenderContext, window);

    glEnable(GL_MULTISAMPLE);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    if (!updateLayoutImages(viewport[2], viewport[3], renderScale, windowScale))
    {
        mRenderState.store(1);
        return false;
    }
    glViewport(0, 0, viewport[2], viewport[3]);

    bool const sketchOn = mModalState.load() == modalNone && mRenderState.load() == 2;
    auto const* const record = mFrameHandOver.read();
    mDrawnFrame = record;
    {
        std::lock_guard const lock(sketchHost.mMutex);
        if (auto* const sketch = sketchHost.panel())
            sketch->mSlideOffset.store(record->slideOffset);
    }

    compositeAdvancedLayer(sketchOn, viewport[2], viewport[3]);

    if (bindTextureOf(mSlideImage))
    {
        auto const width = mSlideImage.getWidth();
        mOpenGLContext.copyTextureOffset({0, 0, width, mSlideImage.getHeight()},
                                         {0, 0, width, mSlideImage.getHeight()}, mLastViewport.first,
                                         mLastViewport.second,
                                         renderScale * windowScale * record->slideOffset / static_cast<float>(width),
                                         0.0f);
    }
    if (bindTextureOf(mMainLayoutImage))
    {
        Rectangle<int> const area(0, 0, mMainLayoutImage.getWidth(), mMainLayoutImage.getHeight());
        mOpenGLContext.copyTexture(area, area, mLastViewport.first, mLastViewport.second, false);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (sketchOn)
        sketchHost.composite(&mOpenGLContext);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    showFocusRing(record->focusTarget);
    drawComponents(record->nodes);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mFrameFollowUp.store(anyMoving(record->nodes));
    return true;
}

bool WMKAudioProcessorEditor::updateLayoutImages(int viewportWidth, int viewportHeight, float renderScale,
                                                  float windowScale)
{
    using namespace editor_frame_detail;
    bool dirty = mLayoutLayersDirty.exchange(false);
    if (frameBufferOf(mMainLayoutImage) == nullptr)
        dirty = true;
    if (!dirty && mLastViewport == std::pair{viewportWidth, viewportHeight} && mLastRenderScale == renderScale)
        return true;

    mLastViewport = {viewportWidth, viewportHeight};
    mLastRenderScale = renderScale;
    auto const wideWidth =
        viewportWidth + static_cast<int>(std::ceil(kAdvancedSlideWidth * windowScale * renderScale));
    prepareImage(mMainLayoutImage, viewportWidth, viewportHeight);
    prepareImage(mAdvancedLayoutImage, wideWidth, viewportHeight);
    prepareImage(mSlideImage, wideWidth, viewportHeight);
    WMKOpenGLContext::createMultisampleTarget(mMultisampleTarget, mOpenGLContext, static_cast<uint32_t>(wideWidth),
                                              static_cast<uint32_t>(viewportHeight));
    layoutImageRebuilds.fetch_add(1);
    if (!canDrawInto(mMainLayoutImage) || !canDrawInto(mAdvancedLayoutImage) || !canDrawInto(mSlideImage))
        return false;

    auto const scale = windowScale * mLastRenderScale;
    renderLayoutIntoImage(mMainLayout, mMainLayoutImage, scale);
    renderLayoutIntoImage(mAdvancedLayout, mAdvancedLayoutImage, scale);
    sketchHost.mCheckScale.store(true);
    // JUCE's drawing into the images leaves its own framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void WMKAudioProcessorEditor::compositeAdvancedLayer(bool sketchOn, int viewportWidth, int viewportHeight)
{
    using namespace editor_frame_detail;
    // Without multisampling the slide image's own framebuffer takes the target's place, without the resolve.
    auto target = mMultisampleTarget;
    bool const multisampled = target.framebuffer != 0;
    if (!multisampled)
    {
        auto* const slide = frameBufferOf(mSlideImage);
        if (slide == nullptr)
            return;
        target.samples = 0;
        target.texture = slide->getTextureID();
        target.framebuffer = slide->getFrameBufferID();
        target.width = static_cast<uint32_t>(mSlideImage.getWidth());
        target.height = static_cast<uint32_t>(mSlideImage.getHeight());
    }
    auto const targetWidth = static_cast<GLsizei>(target.width);
    auto const targetHeight = static_cast<GLsizei>(target.height);

    if (bindTextureOf(mAdvancedLayoutImage))
    {
        Rectangle<int> const area(0, 0, mAdvancedLayoutImage.getWidth(), mAdvancedLayoutImage.getHeight());
        glViewport(0, 0, area.getWidth(), area.getHeight());
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glClear(GL_COLOR_BUFFER_BIT);
        mOpenGLContext.copyTexture(area, area, area.getWidth(), area.getHeight(), false);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, viewportWidth, viewportHeight);
    }

    if (sketchOn)
        sketchHost.renderFrame(&mOpenGLContext, mRenderContext->renderScale * mRenderContext->uiScale);

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, targetWidth, targetHeight);
    if (sketchOn)
        sketchHost.renderToTarget(&mOpenGLContext, target, INT_MIN, INT_MAX);
    if (multisampled)
    {
        auto* const slide = frameBufferOf(mSlideImage);
        if (slide != nullptr)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, slide->getFrameBufferID());
            mOpenGLContext.blitFramebuffer(0, 0, targetWidth, targetHeight, 0, 0, targetWidth, targetHeight,
                                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, viewportWidth, viewportHeight);
}

void WMKAudioProcessorEditor::showFocusRing(std::shared_ptr<WMKFocusRing::Data const> const& frameTarget)
{
    if (mFocusRingLayer == nullptr)
        return;
    auto const current = mFocusRingLayer->currentRing.load(std::memory_order_acquire);
    WMKFocusRing::Data ring;
    if (current != nullptr && current == frameTarget)
        ring = *current;
    if (ring == mFocusRingLayer->shownRing)
        return;
    mFocusRingLayer->shownRing = ring;
    mFocusRingLayer->painter->ring = ring;
    mFocusRingLayer->scaffold->dirty.store(true);
}

void WMKAudioProcessorEditor::drawComponents(std::vector<WMKSkiaComponent::RenderNode> const& nodes)
{
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    auto frame = nodes;
    // The copy may hold the last references to scaffolds that left the tree:
    // it goes back to the message thread, which releases it at its next tick.
    try
    {
        for (auto const& node : frame)
            node.scaffold->setNode(node);
        for (auto const& node : frame)
            node.scaffold->renderTree(mRenderContext.get());
        for (auto const& node : frame)
            node.scaffold->compositeTree(mRenderContext.get());
    }
    catch (...)
    {
        WMKSkiaComponent::handBack().giveBack(std::move(frame));
        throw;
    }
    WMKSkiaComponent::handBack().giveBack(std::move(frame));
}
} // namespace juce
