// The panel's frame on the render thread: the step (visibility, backings,
// advance), rendering and compositing, and the release of its GL objects.

#include "ui/sketch/WMKSketchAbstract.h"

#include "definitions/WMKDisplayDefinition.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "ui/toolkit/render/WMKGLBindingSaver.h"
#include "ui/toolkit/render/WMKRenderTarget.h"
#include "vector/vQVL_dazftzSentry.h"

#include <algorithm>
#include <limits>

using namespace juce::gl;

// Returning here skips the whole step, so the clock, the full-refresh flag and the shown list stay
// as the last frame left them.
void WMKSketchAbstract::renderFrame(juce::OpenGLContext* context, float drawingScale, bool checkScale)
{
    if (context == nullptr || !context->isActive())
        return;
    frameStep(drawingScale, checkScale);
}

float WMKSketchAbstract::paneShift(QVLSketch const& element) const
{
    // Read once into a local, because the offset can be written without the mutex and the test and
    // the returned value must agree.
    float const offset = mSlideOffset.load();
    return offset != 0.0f && element.mDefinition->slideKind == kPageStripSlideKind ? offset : 0.0f;
}

bool WMKSketchAbstract::isShown(QVLSketch const& element) const
{
    // Tested before any pane state, so a failed element stays hidden even when the pane opens
    // again.
    if (mHiddenElementIds.count(element.mElementId) != 0)
        return false;
    auto const& definition = *element.mDefinition;
    if (!definition.advancedPane)
        return true;
    if (!mAdvancedPaneOpen.load())
        return false;
    if (definition.slideKind != kPageStripSlideKind)
        return true;
    // Shown while the moved rectangle overlaps the pane horizontally.
    float const shift = mSlideOffset.load() - kPaneX;
    auto const& bounds = definition.bounds;
    // Both comparisons are strict, so a rectangle that only touches the pane's edge is hidden.
    // With x 840 and width 100, offset 0 gives a left edge of 374, past 360, so hidden; offset
    // -364 gives 10, so shown.
    return bounds.x + bounds.width + shift > 0.0f && bounds.x + shift < kPaneWidth;
}

void WMKSketchAbstract::frameStep(float drawingScale, bool checkScale)
{
    if (checkScale)
    {
        if (drawingScale != mLastDisplayScale.load())
        {
            for (auto const& element : mElements)
                element->releaseSurfaces();
            mLastDisplayScale.store(drawingScale);
        }
        // Only a checked frame makes the context. Until then buildBacking and renderToTarget
        // return early and nothing is drawn.
        if (mRenderContext == nullptr)
            mRenderContext = std::make_unique<juce::WMKRenderContext>();
        // Every checked frame takes the scale, so that a new scale reaches every backing made from now on.
        mRenderContext->renderScale = drawingScale;
        // buildBacking uses the same product for the raster size; the two must stay equal.
        mRenderContext->quadRenderer->scale = mRenderContext->renderScale * mRenderContext->uiScale;
    }

    // A named local, so it lasts to the end of the step and spans update, advance and postUpdate.
    vQVL_dazftzSentry const denormalsOff;

    auto const now = mClock();
    // requestFullRefresh also sets mLastRefresh, so an explicit request restarts the one-second
    // interval.
    if (now - mLastRefresh >= std::chrono::seconds(1))
    {
        mFullRefresh = true;
        mLastRefresh = now;
    }

    update(kFrameSeconds);

    mVisibleElements.clear();
    for (auto const& element : mElements)
    {
        bool const shown = isShown(*element);
        // A hidden element gives up its surfaces only in a checked frame; one that hides in an
        // ordinary frame keeps its backing for its return.
        if (shown)
            mVisibleElements.push_back(element);
        else if (checkScale)
            element->releaseSurfaces();
        if (element->mVisible == shown)
            continue;
        // Stored before the hook runs, so visibilityChanged sees the new state. The hook runs only
        // on a change, not every frame.
        element->mVisible = shown;
        element->visibilityChanged();
        if (element->mVisible)
            element->mLayersDirty = true;
    }

    for (auto const& element : mVisibleElements)
    {
        auto const& backing = element->mBacking;
        if (backing == nullptr || !backing->isValid())
        {
            buildBacking(*element);
            // A new backing holds no picture yet, so the element must count as dirty or it could
            // be composited empty.
            element->mLayersDirty = true;
        }
        element->advance(kFrameSeconds);
    }

    postUpdate(kFrameSeconds);
    // Taken after postUpdate, so its changes count, and before the passes, because renderElement
    // clears the dirty flags.
    mStepChanged = std::any_of(mVisibleElements.begin(), mVisibleElements.end(), [](auto const& element) {
        return element->hasChangesToShow() || element->isMoving();
    });
}

bool WMKSketchAbstract::wantsNextFrame() const
{
    // An element that changed in this frame's step may go on by itself (a
    // falling meter): the next step shows whether it has come to rest.
    return mStepChanged || mFade.active.load()
           || std::any_of(mVisibleElements.begin(), mVisibleElements.end(),
                          [](auto const& element) { return element->hasChangesToShow(); });
}

void WMKSketchAbstract::buildBacking(QVLSketch& element)
{
    // Looked up before the context test, so a missing definition throws even when no backing could
    // be made.
    auto const& bounds = checkedAt(displayDefinitions, element.mElementId).bounds;
    if (mRenderContext == nullptr)
        return;
    // An existing backing object is kept and emptied first: its surface draws into the pixel
    // memory that is about to be replaced.
    if (element.mBacking == nullptr)
    {
        element.mBacking = std::make_shared<SkiaCanvasWithBackingTexture>();
        element.mBacking->gpu = mUseGPU;
    }
    else
        element.mBacking->release();
    float const scale = mRenderContext->renderScale * mRenderContext->uiScale;
    element.mBacking->makeRaster(bounds.x, bounds.y, bounds.width, bounds.height, scale);
}

void WMKSketchAbstract::renderToTarget(juce::OpenGLContext*, juce::WMKOpenGLContext::MultisampleTarget const* target,
                                       int minDrawOrder, int maxDrawOrder)
{
    if (mRenderContext == nullptr)
        return;
    WMKGLBindingSaver const framebufferBinding({ GL_FRAMEBUFFER_BINDING });

    // The pane's target is wrapped as it is; without one, framebuffer 0 at the viewport in force.
    GLint viewport[4] = { 0, 0, 0, 0 };
    if (target == nullptr)
        glGetIntegerv(GL_VIEWPORT, viewport);
    WMKRenderTarget pass(target != nullptr ? target->framebuffer : 0u,
                         target != nullptr ? static_cast<float>(target->width) : static_cast<float>(viewport[2]),
                         target != nullptr ? static_cast<float>(target->height) : static_cast<float>(viewport[3]));
    // The stack receives the address of a local, so leave the loop body with continue, not return,
    // to reach the pop below.
    mRenderContext->pushRenderTarget(&pass);

    // The backings are premultiplied; the blend state is ours whatever the caller left.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);

    bool const paneTarget = target != nullptr;
    for (auto const& element : mVisibleElements)
    {
        // The hidden ids are tested again because an element may have failed in an earlier pass of
        // this frame, while mVisibleElements is rebuilt only by the next step.
        if (mHiddenElementIds.count(element->mElementId) != 0 || element->mDrawOrder < minDrawOrder
            || element->mDrawOrder > maxDrawOrder || element->mBacking == nullptr
            || paneTarget != (element->mDefinition->slideKind == kPageStripSlideKind))
            continue;
        // Must precede needsRender, so that layers marked here are rendered in this pass.
        element->markAnimatedLayers();
        if (element->needsRender())
        {
            try
            {
                renderElement(*element->mBacking, *element, mFullRefresh);
            }
            catch (...)
            {
                // A failed element would fail again: it goes for good, the others go on.
                mHiddenElementIds.insert(element->mElementId);
                // Skips the draw below as well, so a half-finished picture is not composited.
                continue;
            }
        }
        // Premultiplied source over destination: a source of 0.3 with alpha 0.5 over 0.8 gives 0.3
        // + 0.8 x 0.5 = 0.7.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Also reached when nothing was rendered; the texture uploaded earlier is then drawn
        // again.
        if (element->mBacking->isValid())
            mRenderContext->quadRenderer->draw(*element->mBacking->texture);
    }

    mRenderContext->popRenderTarget();
}

void WMKSketchAbstract::composite(juce::OpenGLContext* context)
{
    renderToTarget(context, nullptr, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void WMKSketchAbstract::renderElement(SkiaCanvasWithBackingTexture& backing, QVLSketch& element, bool force)
{
    if (!backing.isValid())
        return;
    // With a smoothing of 0.9, for example, an average of 5 ms is put off twice (5 to 4.5, then
    // 4.5 to 4.05) and renders on the third call. The dirty flags stay set meanwhile, so the
    // element is tried again.
    if (element.mRenderCostMs >= kRenderCostLimitMs)
    {
        // Too slow of late: the old picture stays until the average has decayed.
        element.mRenderCostMs *= element.mRenderCostSmoothing;
        return;
    }
    auto* const canvas = backing.surface->getCanvas();
    // kSrc overwrites the old pixels; blending a transparent colour would leave them. The canvas
    // is cleared whatever force says, so render starts from an empty picture.
    canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    auto const start = mClock();
    {
        int const saveCount = canvas->save();
        // Restores in a destructor so that it also happens when render throws; it undoes any saves
        // the element left open.
        struct Restore
        {
            SkCanvas* canvas;
            int count;
            ~Restore() { canvas->restoreToCount(count); }
        } const restore{ canvas, saveCount };
        element.render(canvas, force);
        canvas->flush();
    }
    backing.upload();
    auto const elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(mClock() - start);
    float const ms = static_cast<float>(1e-6 * static_cast<double>(elapsed.count()));
    // Moving average: with smoothing 0.9, an old value of 2 ms and a new cost of 12 ms give (2 -
    // 12) x 0.9 + 12 = 3 ms, so one slow frame need not reach the limit. The measured time
    // includes the upload.
    element.mRenderCostMs = (element.mRenderCostMs - ms) * element.mRenderCostSmoothing + ms;
    // Reached only after a completed render and upload; a put-off or failed one leaves both flags
    // as they were.
    element.mLayersDirty = false;
    element.mNeedsComposite = false;
}

void WMKSketchAbstract::releaseGLResources()
{
    for (auto const& element : mElements)
        element->releaseSurfaces();
    if (mRenderContext != nullptr)
        mRenderContext->releaseGPUResources();
    // From here on the null context turns renderToTarget into a no-op until a checked frame makes
    // a new one.
    mRenderContext.reset();
}
