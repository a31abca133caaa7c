#include "ui/sketch/SkiaCanvasWithBackingTexture.h"

SkiaCanvasWithBackingTexture::~SkiaCanvasWithBackingTexture()
{
    surface.reset();
}

void SkiaCanvasWithBackingTexture::release()
{
    surface.reset();
    if (texture)
    {
        texture->releaseGPUResources();
        // A render context that holds the texture in its resource list drops it at its next sweep.
        texture->orphan();
        texture.reset();
    }
    pixels.freeArray();
}
