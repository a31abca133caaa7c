#pragma once

#include "ui/toolkit/render/SingleQuadRender.h"
#include "ui/toolkit/render/WMKGLBindingSaver.h"
#include "ui/toolkit/render/WMKGPUReleasable.h"
#include "ui/toolkit/render/WMKRenderTarget.h"

#include <deque>
#include <memory>
#include <vector>

namespace juce
{

/**
    The render state of one drawing surface (render thread): the stack of
    render targets being drawn into, the GPU resources the painted components
    made, the quad renderer and the two scales.

    Within a frame the stack starts and ends empty. The first push saves the
    vertex-array and 2-D texture bindings the host framework had; the last pop
    gives them back and then sweeps: every resource whose `orphaned` flag is
    raised has its GL objects deleted and is dropped. So a resource orphaned
    during a frame is still drawable until that frame's last pop.

    A null entry may be pushed: it keeps the current framebuffer and viewport,
    and popping back to it changes neither.

    `renderScale` (GL pixels per logical unit, set every frame) times
    `uiScale` (the editor's window scale) is the scale at which scaffolds
    rasterise.

    Made and used with the GL context current; the destructor makes no GL
    call (owners call releaseGPUResources while the context is still current).
*/
class WMKRenderContext
{
public:
    /** Makes the quad renderer (compiles the shader). GL context current. */
    WMKRenderContext();
    ~WMKRenderContext();

    WMKRenderContext(WMKRenderContext const&) = delete;
    WMKRenderContext& operator=(WMKRenderContext const&) = delete;

    /** Binds the target's framebuffer and viewport (nothing for null) and
        pushes it; the first push of a frame saves the bindings. */
    void pushRenderTarget(WMKRenderTarget* target);

    /** Pops the top entry, binds the new top (nothing when it is null); the
        last pop restores the saved bindings and sweeps orphaned resources. */
    void popRenderTarget();

    /** Deletes every resource's GL objects, drops every resource and deletes
        the quad's buffers (the GL context is closing and still current). */
    void releaseGPUResources();

    std::shared_ptr<SingleQuadRender> quadRenderer;
    std::deque<WMKRenderTarget*> targetStack;
    std::vector<std::shared_ptr<WMKGPUReleasable>> resources;
    WMKGLBindingSaver savedBindings;
    float renderScale = 1.0f;
    float uiScale = 1.0f;

private:
    void bindTarget(WMKRenderTarget const& target);
};

} // namespace juce
