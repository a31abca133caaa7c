/*
 * Puts a canvas over the caller's pixels by way of a Cairo image surface, and draws one such
 * surface onto another canvas. The SkSurface stores nothing but its canvas, from which it reads
 * the size and the Cairo target.
 */
#include "platform/canvas/SkSurface.h"

#include "platform/canvas/raster/CanvasImpl.h"
#include "platform/canvas/text/DrawnText.h"

#include <cstdint>

sk_sp<SkSurface> SkSurface::MakeRasterDirect(const SkImageInfo& info, void* pixels, size_t rowBytes, std::nullptr_t)
{
    // Cairo's ARGB32 format holds premultiplied colour, so unpremultiplied pixels are refused.
    const bool drawable = info.colorType() != kUnknown_SkColorType
                          && (info.alphaType() == kPremul_SkAlphaType || info.alphaType() == kOpaque_SkAlphaType);
    // Cairo takes the stride as an int, hence the upper bound. At width 10 a row needs 40 bytes:
    // 42 is refused as no multiple of 4, 44 is accepted.
    if (!drawable || info.isEmpty() || pixels == nullptr || rowBytes < info.minRowBytes() || rowBytes % 4 != 0
        || rowBytes > static_cast<size_t>(INT32_MAX))
        return nullptr;
    cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels),
                                                                  CAIRO_FORMAT_ARGB32, info.width(), info.height(),
                                                                  static_cast<int>(rowBytes));
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // checked.
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(target);
        return nullptr;
    }
    auto impl = std::make_unique<SkCanvas::Impl>(target);
    cairo_surface_destroy(target);   // the canvas's context holds it
    return sk_sp<SkSurface>(new SkSurface(std::unique_ptr<SkCanvas>(new SkCanvas(std::move(impl)))));
}

SkSurface::SkSurface(std::unique_ptr<SkCanvas> canvas) : fCanvas(std::move(canvas)) {}

SkSurface::~SkSurface() = default;

int SkSurface::width() const { return fCanvas->getBaseLayerSize().width(); }

int SkSurface::height() const { return fCanvas->getBaseLayerSize().height(); }

void SkSurface::draw(SkCanvas* canvas, SkScalar x, SkScalar y, const SkSamplingOptions& sampling, const SkPaint* paint)
{
    if (canvas == nullptr)
        return;
    cairo_surface_t* pixels = fCanvas->fImpl->target;
    // Completes pending Cairo drawing, so that the pixel memory read below is up to date.
    cairo_surface_flush(pixels);
    const SkISize size = fCanvas->getBaseLayerSize();
    canvas->fImpl->drawPixels(pixels, size.width(), size.height(),
                              SkRect::MakeXYWH(x, y, static_cast<SkScalar>(size.width()),
                                               static_cast<SkScalar>(size.height())),
                              sampling, paint);
    auto const* observer = canvastext::drawObserver().load(std::memory_order_relaxed);
    const SkMatrix& m = canvas->fImpl->matrix;
    // The observer is told only when the matrix is a pure translation, and after the drawing is
    // done. It gets the mapped corner: a translation of (10, 20) with x and y at 5 gives (15, 25).
    if (observer != nullptr && observer->surface != nullptr && m.getScaleX() == 1.0f && m.getScaleY() == 1.0f
        && m.getSkewX() == 0.0f && m.getSkewY() == 0.0f) {
        const SkPoint at = m.mapXY(x, y);
        observer->surface({cairo_image_surface_get_data(pixels), cairo_image_surface_get_data(canvas->fImpl->target),
                           at.fX, at.fY});
    }
}
