/*
 * Keeps a stack of raw target pointers and rebinds framebuffer, viewport and quad renderer when a
 * non-null entry becomes the top. Pushes and pops have to balance, since the pop that empties the
 * stack restores the host's bindings and frees orphaned resources. Targets are not owned by the
 * stack, so each must outlive its time on it.
 */
#include "ui/toolkit/render/WMKRenderContext.h"

#include <algorithm>

using namespace juce::gl;

namespace juce
{

WMKRenderContext::WMKRenderContext() : quadRenderer(std::make_shared<SingleQuadRender>()) {}

// Drops the references only: GL objects go with releaseGPUResources or with
// the GL context.
WMKRenderContext::~WMKRenderContext() = default;

void WMKRenderContext::bindTarget(WMKRenderTarget const& target)
{
    // Truncated once and shared with the quad renderer, so its size matches the viewport: a width
    // of 100.7 gives 100 in both.
    auto const w = static_cast<GLsizei>(target.width);
    auto const h = static_cast<GLsizei>(target.height);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, w, h);
    quadRenderer->viewportWidth = static_cast<uint32_t>(w);
    quadRenderer->viewportHeight = static_cast<uint32_t>(h);
    quadRenderer->offset = target.offset;
}

void WMKRenderContext::pushRenderTarget(WMKRenderTarget* target)
{
    if (targetStack.empty())
        savedBindings.capture({ GL_VERTEX_ARRAY_BINDING, GL_TEXTURE_BINDING_2D });
    if (target != nullptr)
        bindTarget(*target);
    targetStack.push_back(target);
}

void WMKRenderContext::popRenderTarget()
{
    if (targetStack.empty())
        return;
    targetStack.pop_back();
    if (! targetStack.empty())
    {
        if (auto const* top = targetStack.back())
            bindTarget(*top);
        return;
    }

    // Only the vertex array and 2-D texture were captured, so the framebuffer stays the one last
    // bound.
    savedBindings.restore();
    savedBindings.values.clear();

    // The frame is over: nothing drawn in it still needs an orphaned resource.
    auto const swept = std::remove_if(resources.begin(), resources.end(), [](auto const& resource) {
        // Null entries are kept; the acquire load pairs with the release in orphan(), so the
        // owner's earlier writes are visible before deletion.
        if (resource == nullptr || ! resource->orphaned.load(std::memory_order_acquire))
            return false;
        resource->releaseGPUResources();
        return true;
    });
    resources.erase(swept, resources.end());
}

void WMKRenderContext::releaseGPUResources()
{
    for (auto const& resource : resources)
        if (resource != nullptr)
            resource->releaseGPUResources();
    resources.clear();
    if (quadRenderer != nullptr)
        quadRenderer->releaseBuffers();
}

} // namespace juce
