/*
 * Tells an installed observer about text drawn and areas cleared, in the pixels of the surface
 * drawn into. Both report functions load the shared observer pointer, return early if it or the
 * callback they need is null, and gather the rest through SkCanvasProbe, which reads the canvas's
 * private state.
 */
#include "platform/canvas/text/DrawnText.h"

#include "platform/canvas/raster/CanvasImpl.h"

#include <cmath>

namespace canvastext
{

std::atomic<DrawObserver const*>& drawObserver()
{
    // A function-local static gives the process one pointer, initialised on first use. It does not
    // own the observer, which must outlive its time in here.
    static std::atomic<DrawObserver const*> observer{nullptr};
    return observer;
}

void reportText(SkCanvas const& canvas, SkPath const& path, SkPaint const& paint, std::string_view text)
{
    auto const* observer = drawObserver().load(std::memory_order_relaxed);
    if (observer == nullptr || observer->text == nullptr)
        return;
    DrawnText drawn;
    drawn.surfacePixels = SkCanvasProbe::SurfacePixels(canvas);
    drawn.bounds = canvas.getLocalToDevice().mapRect(path.getBounds());
    drawn.clip = SkCanvasProbe::DeviceClip(canvas);
    // Paint alpha 128 under a layer of alpha 0.5 gives 64, which replaces the top byte while the
    // lower 24 bits of colour stay.
    float const alpha = static_cast<float>(SkColorGetA(paint.getColor())) * SkCanvasProbe::LayerAlpha(canvas);
    drawn.colour = (paint.getColor() & 0x00ffffffu) | (static_cast<SkColor>(std::lround(alpha)) << 24);
    drawn.text = std::string(text);
    observer->text(drawn);
}

void reportCleared(SkCanvas const& canvas)
{
    auto const* observer = drawObserver().load(std::memory_order_relaxed);
    if (observer == nullptr || observer->cleared == nullptr)
        return;
    observer->cleared({SkCanvasProbe::SurfacePixels(canvas), SkCanvasProbe::DeviceClip(canvas)});
}

} // namespace canvastext

void const* SkCanvasProbe::SurfacePixels(SkCanvas const& canvas)
{
    return cairo_image_surface_get_data(canvas.fImpl->target);
}

SkRect SkCanvasProbe::DeviceClip(SkCanvas const& canvas)
{
    cairo_t* const cr = canvas.fImpl->cr;
    // Cairo gives clip extents in user space, so the matrix is set to identity to get surface
    // pixels. Save and restore put the canvas's own matrix back.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_restore(cr);
    return SkRect::MakeLTRB(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                            static_cast<float>(y1));
}

float SkCanvasProbe::LayerAlpha(SkCanvas const& canvas)
{
    // Nested layers multiply: 0.5 inside 0.5 gives 0.25. Saves without a layer are skipped, and
    // with no layer the result is 1.
    float alpha = 1.0f;
    for (auto const& saved : canvas.fImpl->saved)
        if (saved.layer)
            alpha *= saved.layerAlpha;
    return alpha;
}
