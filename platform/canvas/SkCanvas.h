#pragma once

// Draws into raster memory: Cairo's ARGB32 pixels, premultiplied and
// native-endian (B, G, R, A bytes on x86). A canvas belongs to the surface
// that made it and to one thread at a time.
//
// State: a stack of saved (matrix, clip) pairs and layers. `save` pushes,
// `restore` pops; a layer opened by saveLayer or saveLayerAlpha collects
// what is drawn until its restore, then goes onto what is below it once,
// with its alpha and image filter. The save count starts at 1 and counts
// saves and layers still open.

#include "platform/canvas/SkBlendMode.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkFontTypes.h"
#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkRRect.h"
#include "platform/canvas/SkRect.h"
#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkSamplingOptions.h"
#include "platform/canvas/SkSize.h"

#include <cstddef>
#include <memory>

class SkFont;
class SkImage;
class SkSurface;
class SkTextBlob;

enum class SkClipOp {
    kDifference,   // removes the shape from the clip
    kIntersect,    // keeps only what is also inside the shape
};

class SkCanvas {
public:
    enum PointMode {
        kLines_PointMode,   // each pair of points is one segment; an odd last point is ignored
    };

    SkCanvas(const SkCanvas&) = delete;
    SkCanvas& operator=(const SkCanvas&) = delete;
    ~SkCanvas();

    // The size of the pixels drawn into.
    SkISize getBaseLayerSize() const;
    // Drawing is immediate; there is nothing to flush.
    void flush() {}

    int save();
    // Opens a layer. The paint's alpha is applied to the whole layer, once,
    // and its image filter to the layer's pixels, when the layer is restored.
    // A null paint opens a plain layer.
    int saveLayer(std::nullptr_t bounds, const SkPaint* paint);
    int saveLayerAlpha(std::nullptr_t bounds, U8CPU alpha);
    // Pops one save or layer; does nothing at save count 1.
    void restore();
    int getSaveCount() const;
    // Restores until the save count is `saveCount` (at least 1).
    void restoreToCount(int saveCount);

    void translate(SkScalar dx, SkScalar dy);
    void scale(SkScalar sx, SkScalar sy);
    // Degrees, clockwise on a y-down surface.
    void rotate(SkScalar degrees);
    void rotate(SkScalar degrees, SkScalar px, SkScalar py);
    // Applies `matrix` before the current one (to local coordinates first).
    void concat(const SkMatrix& matrix);
    void setMatrix(const SkMatrix& matrix);
    void resetMatrix();
    // The matrix from local to device coordinates.
    SkMatrix getLocalToDevice() const;

    void clipRect(const SkRect& rect, SkClipOp op, bool doAntiAlias);
    void clipRect(const SkRect& rect, bool doAntiAlias = false) { clipRect(rect, SkClipOp::kIntersect, doAntiAlias); }
    void clipRRect(const SkRRect& rrect, SkClipOp op, bool doAntiAlias);
    void clipRRect(const SkRRect& rrect, bool doAntiAlias = false) { clipRRect(rrect, SkClipOp::kIntersect, doAntiAlias); }
    void clipPath(const SkPath& path, SkClipOp op, bool doAntiAlias);
    void clipPath(const SkPath& path, bool doAntiAlias = false) { clipPath(path, SkClipOp::kIntersect, doAntiAlias); }

    // Fills the clip with a colour (source-over or source).
    void drawColor(SkColor color, SkBlendMode mode = SkBlendMode::kSrcOver);
    void drawColor(const SkColor4f& color, SkBlendMode mode = SkBlendMode::kSrcOver);
    // Fills the clip with the paint (its style is ignored).
    void drawPaint(const SkPaint& paint);
    void drawRect(const SkRect& rect, const SkPaint& paint);
    void drawRRect(const SkRRect& rrect, const SkPaint& paint);
    void drawRoundRect(const SkRect& rect, SkScalar rx, SkScalar ry, const SkPaint& paint);
    void drawCircle(SkScalar cx, SkScalar cy, SkScalar radius, const SkPaint& paint);
    void drawCircle(SkPoint center, SkScalar radius, const SkPaint& paint) { drawCircle(center.fX, center.fY, radius, paint); }
    // The arc of the oval from `startAngleDegrees` over `sweepAngleDegrees`
    // (clockwise on a y-down surface); with useCenter, a wedge through the centre.
    void drawArc(const SkRect& oval, SkScalar startAngleDegrees, SkScalar sweepAngleDegrees, bool useCenter,
                 const SkPaint& paint);
    // A stroke from (x0, y0) to (x1, y1), whatever the paint's style.
    void drawLine(SkScalar x0, SkScalar y0, SkScalar x1, SkScalar y1, const SkPaint& paint);
    void drawLine(SkPoint p0, SkPoint p1, const SkPaint& paint) { drawLine(p0.fX, p0.fY, p1.fX, p1.fY, paint); }
    void drawPoints(PointMode mode, size_t count, const SkPoint points[], const SkPaint& paint);
    void drawPath(const SkPath& path, const SkPaint& paint);
    // Draws the whole image scaled into `dst`.
    void drawImageRect(const SkImage* image, const SkRect& dst, const SkSamplingOptions& sampling,
                       const SkPaint* paint = nullptr);
    void drawImageRect(const sk_sp<SkImage>& image, const SkRect& dst, const SkSamplingOptions& sampling,
                       const SkPaint* paint = nullptr)
    {
        drawImageRect(image.get(), dst, sampling, paint);
    }
    // Text: the blob's glyph runs placed at (x, y), and UTF-8 text laid out
    // from the font's nominal advances without shaping, its baseline starting
    // at (x, y). Both draw glyph outlines with the paint.
    void drawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint);
    void drawTextBlob(const sk_sp<SkTextBlob>& blob, SkScalar x, SkScalar y, const SkPaint& paint)
    {
        drawTextBlob(blob.get(), x, y, paint);
    }
    void drawSimpleText(const void* text, size_t byteLength, SkTextEncoding encoding, SkScalar x, SkScalar y,
                        const SkFont& font, const SkPaint& paint);

    // The canvas's own state and its Cairo context.
    struct Impl;

private:
    friend class SkSurface;
    friend class SkCanvasProbe;
    explicit SkCanvas(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> fImpl;
};
