// The render thread's passes over a scaffold: copying the node in, bringing
// the texture up to date (new texture, render target, repaint or shift) and
// compositing the subtree.

#include "ui/toolkit/render/WMKSkiaComponent.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkRect.h"
#include "ui/toolkit/render/SingleQuadRender.h"
#include "ui/toolkit/render/WMKRenderContext.h"
#include "ui/toolkit/render/WMKRenderTarget.h"
#include "ui/toolkit/render/WMKTexture.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace juce
{

WMKSkiaComponent::Scaffold::~Scaffold()
{
    if (auto const target = renderTarget.lock())
        target->orphan();
    if (auto const ownTexture = texture.lock())
        ownTexture->orphan();
}

void WMKSkiaComponent::Scaffold::setNode(RenderNode const& node)
{
    bool sameChildren = children.size() == node.children.size();
    for (std::size_t i = 0; sameChildren && i < children.size(); ++i)
        sameChildren = children[i].scaffold == node.children[i].scaffold;
    if (!sameChildren)
        needsComposite = true;

    alpha = node.alpha;
    visible = node.visible;
    focusState = node.focusState;
    bounds = node.bounds;
    position = node.position;
    clip = node.clip;
    // The replaced list may hold the last references to scaffolds that left
    // the tree: it goes back to the message thread instead of dying here.
    std::vector<RenderNode> replaced = std::exchange(children, node.children);
    handBack().giveBack(std::move(replaced));

    for (auto const& child : node.children)
        child.scaffold->setNode(child);
}

void WMKSkiaComponent::Scaffold::renderTree(juce::WMKRenderContext* context)
{
    if (context == nullptr)
        return;
    render(*context);
    for (auto const& child : children)
        child.scaffold->renderTree(context);
}

void WMKSkiaComponent::Scaffold::render(juce::WMKRenderContext& context)
{
    float const s = context.renderScale * context.uiScale;
    auto ownTexture = texture.lock();
    auto target = renderTarget.lock();
    bool recreated = false;

    // A new texture, pixel buffer and surface after a change of size or scale.
    int const width = bounds.getWidth();
    int const height = bounds.getHeight();
    if (ownTexture == nullptr || width != lastSize.width || height != lastSize.height || s != lastScale)
    {
        needsComposite = true;
        lastSize = {width, height};
        lastScale = s;
        dirty.exchange(true);
        if (width == 0 || height == 0)
        {
            surface.reset();
            if (ownTexture != nullptr)
                ownTexture->orphan();
            if (target != nullptr)
                target->orphan();
            texture.reset();
            renderTarget.reset();
            return;
        }
        // One texel more than the scaled size, so a sub-pixel phase never cuts
        // off the last row or column.
        float const scaledWidth = std::ceil(static_cast<float>(width) * s + 1.0f);
        float const scaledHeight = std::ceil(static_cast<float>(height) * s + 1.0f);
        // A scale that is not a number, or a size beyond what one buffer can
        // hold, gets no texture: it fails as an allocation would.
        std::uint64_t bytes = 0;
        if (scaledWidth >= 1.0f && scaledWidth <= 1.0e9f && scaledHeight >= 1.0f && scaledHeight <= 1.0e9f)
            bytes = static_cast<std::uint64_t>(scaledWidth) * static_cast<std::uint64_t>(scaledHeight) * 4u;
        // The surface draws into the buffer being replaced: it goes first.
        surface.reset();
        if (bytes == 0 || bytes > std::numeric_limits<unsigned int>::max())
        {
            if (ownTexture != nullptr)
                ownTexture->orphan();
            texture.reset();
            throw std::bad_alloc();
        }
        int const tw = static_cast<int>(scaledWidth);
        int const th = static_cast<int>(scaledHeight);
        auto made = std::make_shared<WMKTexture>(tw, th);
        if (ownTexture != nullptr)
            ownTexture->orphan();
        ownTexture = made;
        texture = made;
        context.resources.push_back(std::move(made));
        if (target != nullptr)
        {
            target->width = static_cast<float>(tw);
            target->height = static_cast<float>(th);
            target->attach();
        }
        // A buffer that cannot be had gives up the new texture too, so that
        // the next frame tries again instead of painting into nothing.
        try
        {
            pixels.allocateArray(static_cast<unsigned int>(bytes));
        }
        catch (...)
        {
            ownTexture->orphan();
            texture.reset();
            throw;
        }
        surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(tw, th), pixels.data(),
                                              static_cast<size_t>(tw) * 4u);
        if (surface == nullptr || surface->getCanvas() == nullptr)
            return;
        recreated = true;
    }

    // The render target follows the alpha (and the forced flag).
    if ((recreated && target == nullptr) || alpha != lastAlpha)
    {
        needsComposite = true;
        lastAlpha = alpha;
        if ((alpha < 1.0f || forceRenderTarget) && target == nullptr)
        {
            // A framebuffer of its own with a texture of the scaffold's size attached.
            auto made = WMKRenderTarget::create(static_cast<float>(ownTexture->width),
                                                static_cast<float>(ownTexture->height), ownTexture->offset);
            if (auto const previous = renderTarget.lock())
                previous->orphan();
            target = made;
            renderTarget = made;
            context.resources.push_back(std::move(made));
        }
        if (alpha == 1.0f && !forceRenderTarget && target != nullptr)
        {
            target->orphan();
            renderTarget.reset();
        }
    }

    if (surface == nullptr || surface->getCanvas() == nullptr)
        return;

    // Repaint, shift, or count the frames after a move.
    bool const wasDirty = dirty.exchange(false);
    bool const clipChanged = !lastClip.isValid() || lastClip.get() != clip;
    if (clipChanged)
        lastClip = clip;
    juce::Point<float> const p = position * context.renderScale;
    PaintContext ctx{ownTexture.get(), target.get(), surface->getCanvas(), recreated};
    if (!lastPosition.isValid() || lastPosition.get() != p)
    {
        lastPosition = p;
        if (wasDirty || clipChanged)
        {
            paintInto(ctx);
        }
        else
        {
            needsComposite = true;
            juce::Point<float> const d = p - paintedPhase.get();
            ownTexture->offset = {d.x, d.y};
            if (target != nullptr)
            {
                target->offset = {d.x, d.y};
                if (target->texture != nullptr)
                    target->texture->offset = {d.x, d.y};
            }
            moveFrames = 1;
        }
    }
    else if (wasDirty || clipChanged)
    {
        paintInto(ctx);
    }
    else if (moveFrames > 0)
    {
        if (moveFrames < 3)
            ++moveFrames;
        else
            paintInto(ctx);
    }

    // The component's opacity is applied when its target is drawn into the
    // parent; its own texture goes into the target at full opacity.
    if (target != nullptr && target->texture != nullptr)
        target->texture->alpha = lastAlpha;
}

void WMKSkiaComponent::Scaffold::paintInto(PaintContext& ctx)
{
    needsComposite = true;
    juce::Point<float> const p = lastPosition.get();
    juce::Point<float> const whole(std::trunc(p.x), std::trunc(p.y));
    juce::Point<float> const phase = p - whole;
    bool resetMatrix = ctx.textureRecreated;
    if (!paintedPhase.isValid() || paintedPhase.get() != phase)
    {
        paintedPhase = phase;
        resetMatrix = true;
    }
    SkCanvas* const canvas = ctx.canvas;
    if (resetMatrix)
    {
        canvas->resetMatrix();
        canvas->translate(phase.x, phase.y);
        canvas->scale(lastScale, lastScale);
    }
    moveFrames = 0;

    int const saveCount = canvas->getSaveCount();
    canvas->save();
    canvas->drawColor(SkColor4f::FromColor(SK_ColorTRANSPARENT), SkBlendMode::kSrc);
    juce::Rectangle<float> const visible = lastClip.get();
    canvas->clipRect(SkRect::MakeLTRB(visible.getX(), visible.getY(), visible.getRight(), visible.getBottom()),
                     SkClipOp::kIntersect, true);
    {
        auto current = painter.load();
        if (current != nullptr)
            current->paint(canvas);
        // The render thread keeps the painter it painted with, so its own
        // reference is never the last; a replaced one goes to the message thread.
        if (current != paintedPainter)
        {
            std::swap(current, paintedPainter);
            handBack().giveBack(std::move(current));
        }
    }

    ctx.texture->upload(pixels.data(), whole.x, whole.y);
    if (ctx.renderTarget != nullptr)
    {
        ctx.renderTarget->offset = {whole.x, whole.y};
        if (ctx.renderTarget->texture != nullptr)
            ctx.renderTarget->texture->offset = {whole.x, whole.y};
    }
    canvas->restoreToCount(saveCount);
}

bool WMKSkiaComponent::Scaffold::subtreeNeedsComposite() const
{
    if (needsComposite)
        return true;
    for (auto const& child : children)
        if (child.scaffold->subtreeNeedsComposite())
            return true;
    return false;
}

void WMKSkiaComponent::Scaffold::compositeTree(juce::WMKRenderContext* context)
{
    if (context == nullptr)
        return;
    auto const ownTexture = texture.lock();
    if (auto const target = renderTarget.lock())
    {
        if (subtreeNeedsComposite())
        {
            context->pushRenderTarget(target.get());
            juce::gl::glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            juce::gl::glClear(juce::gl::GL_COLOR_BUFFER_BIT);
            if (ownTexture != nullptr)
                context->quadRenderer->draw(*ownTexture);
            needsComposite = false;
            for (auto const& child : children)
                child.scaffold->compositeTree(context);
            context->popRenderTarget();
        }
        // An unchanged subtree is drawn again from the target's cached contents.
        if (target->texture != nullptr)
            context->quadRenderer->draw(*target->texture);
        return;
    }
    if (ownTexture != nullptr)
        context->quadRenderer->draw(*ownTexture);
    needsComposite = false;
    for (auto const& child : children)
        child.scaffold->compositeTree(context);
}

} // namespace juce
