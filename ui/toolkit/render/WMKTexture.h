#pragma once

#include "ui/toolkit/render/WMKGPUReleasable.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>

/**
    An RGBA texture carrying one painted component's pixels (render thread).

    The pixels are the 2-D layer's raster layout: premultiplied colour in
    B, G, R, A byte order, rows of `width` x 4 bytes, top row first. They are
    passed to GL as GL_BGRA / GL_UNSIGNED_BYTE into a GL_RGBA texture, so GL
    reorders them and no pixel is touched on the CPU.

    Drawing (SingleQuadRender) places the texture's top-left corner at
    `offset` in surface pixels, `drawWidth` x `drawHeight` pixels large,
    showing the texels from `sourceOffset`, with every channel multiplied by
    `alpha`. `flipY` says that the first row in GL is the bottom row, as in a
    texture GL rendered into.

    The constructor and upload need the GL context current; the destructor
    makes no GL call (releaseGPUResources deletes the texture).
*/
class WMKTexture : public WMKGPUReleasable
{
public:
    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    /** Generates and allocates a width x height texture, clamped at its
        edges, linear filtering, contents undefined; the 2-D texture binding
        is given back. */
    WMKTexture(int width, int height);
    ~WMKTexture() override;

    /** Replaces all texels with `pixels` (width x height x 4 bytes, layout
        above) and sets `offset` to (x, y). */
    void upload(void const* pixels, float x, float y);

    /** Test seam: told of every upload (render thread) with the pixels and their place, while set. */
    static std::atomic<void (*)(void const* pixels, float x, float y)> uploadObserver;

    /** Deletes the GL texture once; `textureId` is 0 afterwards. */
    void releaseGPUResources() override;

    GLuint textureId = 0;
    Point sourceOffset;
    int width = 0;
    int height = 0;
    float drawWidth = 0.0f;
    float drawHeight = 0.0f;
    Point offset;
    bool flipY = false;
    float alpha = 1.0f;
};
