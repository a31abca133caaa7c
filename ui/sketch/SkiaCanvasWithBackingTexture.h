#pragma once

#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkSurface.h"
#include "ui/toolkit/render/WMKTexture.h"
#include "vector/QVLArray.h"

#include <memory>

/**
    The surface one visual element is rendered into, and the texture its
    pixels are uploaded to for compositing (render thread, under the visual
    panel host's mutex).

    The surface is a raster surface over `pixels` (rows of width x 4 bytes),
    so `pixels` must outlive it: release() and the destructor drop the
    surface first. `texture` is absent until the host first uploads the
    pixels. `gpu` records the GPU-acceleration preference the backing was
    made under; drawing is raster either way.

    Not copyable: a copy would share the surface but not the pixels it draws
    into.
*/
class SkiaCanvasWithBackingTexture
{
public:
    SkiaCanvasWithBackingTexture() = default;
    SkiaCanvasWithBackingTexture(SkiaCanvasWithBackingTexture const&) = delete;
    SkiaCanvasWithBackingTexture& operator=(SkiaCanvasWithBackingTexture const&) = delete;
    ~SkiaCanvasWithBackingTexture();

    /**
        Drops the surface, deletes the texture's GL object and drops the
        texture (GL context current when there is a texture with a GL name),
        then frees the pixel memory. Calling it again does nothing.
    */
    void release();

    sk_sp<SkSurface> surface;
    QVLArray<char> pixels;
    std::shared_ptr<WMKTexture> texture;
    bool gpu = false;
};
