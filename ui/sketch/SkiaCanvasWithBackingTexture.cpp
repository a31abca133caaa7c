#include "ui/sketch/SkiaCanvasWithBackingTexture.h"

#include "platform/canvas/SkImageInfo.h"

#include <cmath>
#include <cstdint>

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

void SkiaCanvasWithBackingTexture::makeRaster(float x, float y, float elementWidth, float elementHeight, float scale)
{
    origin = { std::floor(x * scale), std::floor(y * scale) };
    float const fractionX = x * scale - origin.x;
    float const fractionY = y * scale - origin.y;
    width = elementWidth * scale + fractionX;
    height = elementHeight * scale + fractionY;
    auto const texelsWide = static_cast<int>(std::ceil(width));
    auto const texelsHigh = static_cast<int>(std::ceil(height));

    texture = std::make_shared<WMKTexture>(texelsWide, texelsHigh);
    texture->offset = origin;

    auto const bytes = static_cast<std::uint32_t>(texelsWide) * static_cast<std::uint32_t>(texelsHigh) * 4u;
    pixels.allocateArray(bytes);
    pixels.clear();
    surface = SkSurface::MakeRasterDirect(
        SkImageInfo::Make(texelsWide, texelsHigh, kRGBA_8888_SkColorType, kPremul_SkAlphaType), pixels.data(),
        static_cast<std::size_t>(texelsWide) * 4u);
    if (!isValid())
        return;
    // Points relative to the element's corner land on device pixels.
    auto* const canvas = surface->getCanvas();
    canvas->translate(fractionX, fractionY);
    canvas->scale(scale, scale);
}

bool SkiaCanvasWithBackingTexture::isValid() const noexcept
{
    return texture != nullptr && surface != nullptr && surface->getCanvas() != nullptr && !pixels.empty();
}

void SkiaCanvasWithBackingTexture::upload()
{
    if (texture != nullptr && !pixels.empty())
        texture->upload(pixels.data(), origin.x, origin.y);
}
