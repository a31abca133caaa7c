#include "ui/sketch/QVLSketch.h"

#include "definitions/ProductTables.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "platform/canvas/SkImageInfo.h"
#include "ui/controls/WMKSketchControl.h"
#include "ui/toolkit/core/WMKComponent.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>

namespace
{
/** A dimmed element is composited at 40 %: the alpha byte of {0, 0, 0, 0.4}. */
constexpr U8CPU kDimmedAlpha = 102;

using State = QVLSketch::SkiaDrawLayer::State;

/** Fills a whole canvas with transparent black, replacing what was there. */
void clearToTransparent(SkCanvas* canvas)
{
    canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
}

/**
    Restores a canvas to the save count it had when the guard was made, also
    when a draw function throws, so that a failed element leaves no layer open
    on the host's canvas.
*/
class RestoreToCount
{
public:
    explicit RestoreToCount(SkCanvas* canvas) : mCanvas(canvas), mCount(canvas->getSaveCount()) {}
    RestoreToCount(RestoreToCount const&) = delete;
    RestoreToCount& operator=(RestoreToCount const&) = delete;
    ~RestoreToCount() { mCanvas->restoreToCount(mCount); }

private:
    SkCanvas* mCanvas;
    int mCount;
};

} // namespace

QVLSketch::SkiaDrawLayer::SkiaDrawLayer()
{
    mComposite = [this](SkCanvas* canvas, CanvasDrawFunction& drawSurface) {
        drawSurface(canvas, mUsePaint ? &mPaint : nullptr, mSampling);
    };
    mDrawSurface = [this](SkCanvas* canvas, SkPaint* paint, SkSamplingOptions sampling) {
        if (!mSurface)
            return;
        RestoreToCount const restore(canvas);
        canvas->save();
        // Layers are as large as the backing: device pixel for device pixel.
        canvas->resetMatrix();
        mSurface->draw(canvas, 0.0f, 0.0f, sampling, paint);
    };
}

QVLSketch::SkiaDrawLayer::~SkiaDrawLayer()
{
    mSurface.reset();
}

void QVLSketch::SkiaDrawLayer::ensureSurface(SkCanvas* target)
{
    if (mSurface)
        return;

    auto const size = target->getBaseLayerSize();
    auto const width = static_cast<std::uint32_t>(std::max(size.width(), 0));
    auto const height = static_cast<std::uint32_t>(std::max(size.height(), 0));
    auto const bytes = static_cast<std::uint64_t>(width) * height * 4u;
    // A store whose size does not fit the array's count is memory that cannot be had.
    if (bytes > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    // allocateArray leaves the store empty for 0 bytes; the surface is then
    // not made, and the layer tries again at its next redraw.
    mPixels.allocateArray(static_cast<std::uint32_t>(bytes));
    auto const info = SkImageInfo::Make(size.width(), size.height(), kRGBA_8888_SkColorType, kPremul_SkAlphaType);
    mSurface = SkSurface::MakeRasterDirect(info, mPixels.data(), static_cast<std::size_t>(width) * 4u);
    if (!mSurface)
        return;
    if (auto* canvas = mSurface->getCanvas())
    {
        // The layer draws in the element's own points from now on: the
        // host's display scale and element offset are taken once.
        canvas->setMatrix(target->getLocalToDevice());
        clearToTransparent(canvas);
    }
}

QVLSketch::QVLSketch(int elementId)
    : mElementId(elementId), mDefinition(&checkedAt(displayDefinitions, elementId)),
      mInSidebar(liesInSidebar(mDefinition->bounds.x, mDefinition->bounds.y, mDefinition->bounds.width,
                               mDefinition->bounds.height))
{
}

QVLSketch::~QVLSketch() = default;

void QVLSketch::advance(float) {}

void QVLSketch::releaseSurfaces()
{
    if (mBacking)
        mBacking->release();
    // The pixel stores stay until the next surface of each layer replaces them.
    for (auto& layer : mLayers)
        layer.mSurface.reset();
}

QVLSketch::FocusRing QVLSketch::getFocusRing()
{
    return {};
}

bool QVLSketch::handleMouse(MouseKind, juce::MouseEvent const&, std::vector<ParameterChange>&)
{
    return false;
}

void QVLSketch::handleArrowKey(juce::KeyPress const&, std::vector<int>&) {}

QVLChecked<int> QVLSketch::getFocusTarget()
{
    return mDefinition->focusParameter;
}

bool QVLSketch::keyPressed(juce::KeyPress const&, juce::Component*)
{
    return false;
}

bool QVLSketch::keyStateChanged(bool, juce::Component*)
{
    return false;
}

QVLChecked<juce::MouseCursor> QVLSketch::getMouseCursor()
{
    return {};
}

void QVLSketch::render(SkCanvas* target, bool)
{
    // A backing without a surface has no canvas: no layer surface can be
    // made, so every layer waits for its next redraw.
    if (target == nullptr)
        return;
    for (auto& layer : mLayers)
    {
        if (!layer.mDraw)
            continue;
        bool const meteringHidden = layer.mMeteringLayer && !mMeteringOn;
        if (!mLayersDirty && (layer.mState == State::clean || meteringHidden))
            continue;
        layer.ensureSurface(target);
        auto* canvas = layer.mSurface ? layer.mSurface->getCanvas() : nullptr;
        // Without a surface the layer keeps its state and is tried again at its next redraw.
        if (canvas == nullptr)
            continue;
        clearToTransparent(canvas);
        layer.mDraw(canvas);
        layer.mState = State::clean;
    }

    std::optional<RestoreToCount> dimming;
    if (mEffectiveDimmed)
    {
        dimming.emplace(target);
        target->save();
        target->saveLayerAlpha(nullptr, kDimmedAlpha);
    }
    for (auto& layer : mLayers)
    {
        if (!layer.mSurface || layer.mSurface->getCanvas() == nullptr || layer.mHidden)
            continue;
        if (layer.mMeteringLayer && !mMeteringOn)
            continue;
        layer.mComposite(target, layer.mDrawSurface);
    }
    // Leaving the scope restores the target, which blends the dimmed element at 40 %.
}

void QVLSketch::visibilityChanged() {}

void QVLSketch::colourSchemeChanged() {}

void QVLSketch::setHighlightedControl(int controlId)
{
    mHighlightedControl = controlId;
}

void QVLSketch::meteringChanged() {}

void QVLSketch::setDimmed(bool dimmed)
{
    if (dimmed == mDimmed)
        return;
    mDimmed = dimmed;
    bool const effective = dimmed || mDimmedByParameters;
    if (effective != mEffectiveDimmed)
    {
        mEffectiveDimmed = effective;
        mNeedsComposite = true;
    }
}

bool QVLSketch::hitTest(juce::Point<float> p)
{
    auto const& bounds = mDefinition->bounds;
    if (!(bounds.width > 0.0f) || !(bounds.height > 0.0f))
        return false;
    // Edges included; a NaN coordinate fails every comparison.
    return p.x >= 0.0f && p.x <= bounds.width && p.y >= 0.0f && p.y <= bounds.height;
}

void QVLSketch::addSketchComponents(std::vector<std::shared_ptr<juce::WMKComponent>> components)
{
    auto const& driven = mDefinition->parameters;
    for (auto const& component : components)
    {
        auto control = std::dynamic_pointer_cast<juce::WMKSketchControl>(component);
        if (control == nullptr)
            continue;
        if (std::find(driven.begin(), driven.end(), control->getParameterIndex()) != driven.end())
            mSketchControls.push_back(std::move(control));
    }
}

void QVLSketch::setHidden(bool hidden)
{
    for (auto& layer : mLayers)
        layer.mHidden = hidden;
    mLayersDirty = true;
}

void QVLSketch::markAnimatedLayers()
{
    for (auto& layer : mLayers)
        if (layer.mAnimates && layer.mAnimates())
            layer.mState = State::fullRedraw;
}

bool QVLSketch::liesInSidebar(float x, float y, float width, float height)
{
    auto const& strip = sidebarBounds;
    // Every comparison is false for a NaN coordinate.
    return x >= strip.x && strip.x + strip.width >= x + width && y >= strip.y && strip.y + strip.height >= y + height;
}

bool QVLSketch::needsRender() const
{
    if (mLayersDirty || mNeedsComposite)
        return true;
    return std::any_of(mLayers.begin(), mLayers.end(),
                       [](SkiaDrawLayer const& layer) { return layer.mState != State::clean; });
}

bool QVLSketch::hasChangesToShow() const
{
    if (mLayersDirty || mNeedsComposite)
        return true;
    return std::any_of(mLayers.begin(), mLayers.end(), [this](SkiaDrawLayer const& layer) {
        return layer.mDraw && layer.mState != State::clean && !(layer.mMeteringLayer && !mMeteringOn);
    });
}

bool QVLSketch::isMoving() const
{
    return std::any_of(mLayers.begin(), mLayers.end(), [this](SkiaDrawLayer const& layer) {
        return layer.mAnimates && !layer.mHidden && !(layer.mMeteringLayer && !mMeteringOn) && layer.mAnimates();
    });
}

void QVLSketch::defineSkiaDrawLayer(unsigned layerIndex, std::function<void(SkCanvas*)> draw)
{
    // Layers never move (their default functions hold their addresses): grow at the end only.
    while (mLayers.size() <= layerIndex)
        mLayers.emplace_back();
    auto& layer = mLayers[layerIndex];
    layer.mState = State::fullRedraw;
    layer.mMeteringLayer = mDefinition->metering;
    layer.mDraw = std::move(draw);
}

void QVLSketch::resizeLayers(unsigned count)
{
    while (mLayers.size() < count)
        mLayers.emplace_back();
    while (mLayers.size() > count)
        mLayers.pop_back();
    for (auto& layer : mLayers)
        layer.mMeteringLayer = mDefinition->metering;
}

void QVLSketch::defineSkiaDrawLayerAnimatesContinuously(unsigned layerIndex)
{
    if (layerIndex < mLayers.size())
        mLayers[layerIndex].mAnimates = [] { return true; };
}
