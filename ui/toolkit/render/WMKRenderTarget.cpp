/*
 * Builds a framebuffer with a texture behind it, swaps that texture on demand and deletes both.
 * create fills in the size and offset before calling attach, which reads them; a zero framebuffer
 * makes attach return without a texture.
 */
#include "ui/toolkit/render/WMKRenderTarget.h"

#include "ui/toolkit/render/WMKGLBindingSaver.h"

using namespace juce::gl;

WMKRenderTarget::~WMKRenderTarget() = default;

WMKRenderTarget::WMKRenderTarget(GLuint framebufferToWrap, float widthInPixels, float heightInPixels) noexcept
    : framebuffer(framebufferToWrap), width(widthInPixels), height(heightInPixels)
{
}

std::shared_ptr<WMKRenderTarget> WMKRenderTarget::create(float width, float height, WMKTexture::Point offset)
{
    auto target = std::make_shared<WMKRenderTarget>();
    glGenFramebuffers(1, &target->framebuffer);
    target->ownsFramebuffer = true;
    target->offset = offset;
    target->width = width;
    target->height = height;
    target->attach();
    return target;
}

void WMKRenderTarget::attach()
{
    if (framebuffer == 0)
        return;
    // Captured before the framebuffer is bound and restored when the scope ends, after the
    // attachment is made.
    WMKGLBindingSaver const saver({ GL_FRAMEBUFFER_BINDING });
    if (texture != nullptr)
    {
        // Frees the GL objects now, because reset only drops this reference and destructors make
        // no GL call.
        texture->releaseGPUResources();
        texture.reset();
    }
    texture = std::make_shared<WMKTexture>(static_cast<int>(width), static_cast<int>(height));
    texture->offset = offset;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->textureId, 0);
    // GL renders the bottom row first.
    texture->flipY = true;
}

void WMKRenderTarget::releaseGPUResources()
{
    // A wrapped framebuffer belongs to someone else and keeps its name.
    if (ownsFramebuffer && framebuffer != 0)
    {
        glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
    if (texture != nullptr)
    {
        texture->releaseGPUResources();
        texture.reset();
    }
}
