#include "ui/toolkit/render/WMKTexture.h"

#include "ui/toolkit/render/WMKGLBindingSaver.h"

using namespace juce::gl;

std::atomic<void (*)(void const*, float, float)> WMKTexture::uploadObserver{nullptr};

WMKTexture::WMKTexture(int width, int height)
    : width(width), height(height), drawWidth(static_cast<float>(width)), drawHeight(static_cast<float>(height))
{
    WMKGLBindingSaver const saver({ GL_TEXTURE_BINDING_2D });
    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Allocated as GL_BGRA like every upload, so the driver keeps the one
    // byte order the 2-D layer writes.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
}

WMKTexture::~WMKTexture() = default;

void WMKTexture::upload(void const* pixels, float x, float y)
{
    {
        WMKGLBindingSaver const saver({ GL_TEXTURE_BINDING_2D });
        glBindTexture(GL_TEXTURE_2D, textureId);
        // Rows are width x 4 bytes with no padding, whatever the unpack
        // alignment is: 4 always divides them.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
    offset = { x, y };
    if (auto* const observer = uploadObserver.load(std::memory_order_relaxed))
        observer(pixels, x, y);
}

void WMKTexture::releaseGPUResources()
{
    if (textureId != 0)
    {
        glDeleteTextures(1, &textureId);
        textureId = 0;
    }
}
