#pragma once

// Raster memory with a canvas that draws into it.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkRefCnt.h"

#include <cstddef>
#include <memory>

class SkSurface final : public SkRefCnt {
public:
    // A surface over the caller's pixels, which must outlive it: `rowBytes`
    // per row (at least width * 4, a multiple of 4), premultiplied. There are
    // no surface properties, so no LCD text. Null for an empty size, no
    // memory, too few row bytes or a colour type or alpha type it cannot draw.
    static sk_sp<SkSurface> MakeRasterDirect(const SkImageInfo& info, void* pixels, size_t rowBytes,
                                             std::nullptr_t surfaceProps = nullptr);

    ~SkSurface() override;

    int width() const;
    int height() const;
    SkCanvas* getCanvas() { return fCanvas.get(); }
    // Draws this surface's pixels onto `canvas` with their top-left corner at
    // (x, y) in its local coordinates, with the sampling and the paint's
    // alpha and blend mode.
    void draw(SkCanvas* canvas, SkScalar x, SkScalar y, const SkSamplingOptions& sampling, const SkPaint* paint);

private:
    explicit SkSurface(std::unique_ptr<SkCanvas> canvas);

    std::unique_ptr<SkCanvas> fCanvas;
};
