/*
 * Runs the callback on a raster surface laid directly over a temporary image's pixels, then draws
 * that image into the graphics context.
 */
#include "ui/toolkit/render/WMKSkiaIntoGraphics.h"

#include "platform/canvas/SkSurface.h"

#include <cmath>

namespace juce
{

void drawSkiaIntoGraphics(juce::Graphics& g, std::function<void(SkCanvas*)> const& draw, juce::Rectangle<float> area)
{
    auto const scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (area.getWidth() == 0.0f || area.getHeight() == 0.0f || !(scale > 0.0f && std::isfinite(scale)))
        return;
    // The area is rounded up to whole units, then to whole device pixels.
    auto const width = static_cast<int>(std::ceil(std::ceil(area.getWidth()) * scale));
    auto const height = static_cast<int>(std::ceil(std::ceil(area.getHeight()) * scale));
    // A negative width or height passes the zero test above and stops here.
    if (width <= 0 || height <= 0)
        return;

    // Cleared on creation, so pixels the callback leaves untouched stay transparent.
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        // The inner scope ends the pixel access and the surface over it before the image is drawn.
        juce::Image::BitmapData pixels(image, 0, 0, width, height, juce::Image::BitmapData::writeOnly);
        // JUCE's ARGB pixels are the canvas's own layout: premultiplied, B, G, R, A in memory.
        auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(width, height, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                                   pixels.data, static_cast<size_t>(pixels.lineStride));
        if (surface == nullptr || surface->getCanvas() == nullptr)
            return;
        auto* canvas = surface->getCanvas();
        canvas->scale(scale, scale);
        draw(canvas);
    }
    image.getPixelData()->sendDataChangeMessage();

    // Set before the state is saved, so it outlasts the restore.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    juce::Graphics::ScopedSaveState const saved(g);
    // Dividing by the scale keeps one image pixel per device pixel: width 10.2 at scale 1.5 gives
    // 17 pixels, drawn 11.33 units wide.
    g.drawImage(image, {area.getX(), area.getY(), static_cast<float>(width) / scale, static_cast<float>(height) / scale},
                juce::RectanglePlacement::stretchToFit, false);
}

} // namespace juce
