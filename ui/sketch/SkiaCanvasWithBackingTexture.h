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

    /**
        Makes the backing of an element whose rectangle is (x, y, width,
        height) in panel points, at the drawing scale (GL context current).
        The origin is the rectangle's top-left corner in device pixels rounded
        down; the size adds the fraction cut off by that rounding, and the
        texture and the pixel memory have ceil(size) texels. The canvas
        draws in points relative to the element's corner. Without a surface
        (an empty size) the backing stays invalid. The texture is drawn at the
        origin. Throws std::bad_alloc when the memory cannot be had.
    */
    void makeRaster(float x, float y, float width, float height, float scale);

    /** A texture, a surface with a canvas and pixel memory. */
    bool isValid() const noexcept;

    /** Copies the pixels into the texture, to be drawn at the origin (GL context current). */
    void upload();

    /** Top-left corner in device pixels, rounded down: the texture's draw offset. */
    WMKTexture::Point origin;
    /** The element's size in device pixels plus the fraction cut off by rounding the origin down. */
    float width = 0.0f;
    float height = 0.0f;

    sk_sp<SkSurface> surface;
    QVLArray<char> pixels;
    std::shared_ptr<WMKTexture> texture;
    bool gpu = false;
};
