#pragma once

#include "ui/toolkit/render/WMKGPUReleasable.h"
#include "ui/toolkit/render/WMKTexture.h"

#include <juce_opengl/juce_opengl.h>

#include <memory>

/**
    A framebuffer into which a subtree is composited (render thread).

    Two kinds: a target that owns its framebuffer (`ownsFramebuffer`) and gets
    a texture of its own size through `attach`; and a wrapping target, a plain
    local object for a framebuffer that already exists (the window's default
    framebuffer 0, or a multisampled one), with no texture, which never makes
    a GL call of its own.

    `offset` is the target's top-left corner on the surface in pixels;
    textures drawn into it are placed relative to it. The viewport is the
    integer parts of `width` and `height`.

    The destructor only drops the texture reference: no GL call.
*/
class WMKRenderTarget : public WMKGPUReleasable
{
public:
    WMKRenderTarget() = default;
    ~WMKRenderTarget() override;

    /** A wrapping target over an existing framebuffer (not owned, offset
        (0, 0), no texture). Makes no GL call. */
    WMKRenderTarget(GLuint framebufferToWrap, float widthInPixels, float heightInPixels) noexcept;

    /** Generates a framebuffer of its own (`ownsFramebuffer` set) and
        attaches a texture of the target's size. GL context current. */
    static std::shared_ptr<WMKRenderTarget> create(float width, float height, WMKTexture::Point offset);

    /** Replaces the attached texture by a new one of (int) width x (int)
        height at the target's offset, attached as colour 0, `flipY` set.
        Does nothing when `framebuffer` is 0. The framebuffer binding is
        given back. */
    void attach();

    /** Deletes an owned framebuffer and the attached texture; afterwards the
        target holds no GL name. A wrapping target makes no GL call. */
    void releaseGPUResources() override;

    GLuint framebuffer = 0;
    bool ownsFramebuffer = false;
    WMKTexture::Point offset;
    float width = 0.0f;
    float height = 0.0f;
    std::shared_ptr<WMKTexture> texture;
};
