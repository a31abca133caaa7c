/*
 * Draws shapes, colours and images onto a Cairo image surface. Shape calls build a path for
 * Impl::drawPath, which fills or strokes it directly or, with a mask filter, through a blurred
 * alpha mask. The transform is kept in the Impl and handed to Cairo afresh by each operation,
 * while the clip lives in Cairo's own state. Save and saveLayer push one stack entry and one
 * cairo_save, and restore undoes the two together, compositing a layer's group in between, so the
 * stack and Cairo's saves must stay in step.
 */
#include "platform/canvas/SkCanvas.h"

#include "platform/canvas/SkRasterAccess.h"
#include "platform/canvas/SkPathPriv.h"
#include "platform/canvas/raster/CanvasImpl.h"
#include "platform/canvas/raster/GaussianBlur.h"
#include "platform/canvas/raster/PathGeometry.h"
#include "platform/canvas/text/DrawnText.h"

#include <algorithm>
#include <cmath>

namespace {

// Conics become quadratics within a quarter of a device pixel.
constexpr SkScalar kConicTolerance = 0.25f;

// Cairo takes the coefficients column by column, so skewY comes second and skewX third; swapped, a
// rotation would turn the other way.
cairo_matrix_t toCairo(const SkMatrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(), m.getTranslateX(),
                      m.getTranslateY());
    return c;
}

// Replaces Cairo's matrix instead of multiplying into it, so whatever an earlier call left there
// does not add up.
void applyMatrix(cairo_t* cr, const SkMatrix& m)
{
    const cairo_matrix_t c = toCairo(m);
    cairo_set_matrix(cr, &c);
}

cairo_antialias_t antialias(bool aa) { return aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE; }

// Clear and source are bounded operators in Cairo: they change only what the shape covers and
// leave the pixels around it alone.
cairo_operator_t toOperator(SkBlendMode mode)
{
    switch (mode) {
    case SkBlendMode::kClear: return CAIRO_OPERATOR_CLEAR;
    case SkBlendMode::kSrc: return CAIRO_OPERATOR_SOURCE;
    case SkBlendMode::kSrcOver: return CAIRO_OPERATOR_OVER;
    }
    return CAIRO_OPERATOR_OVER;
}

// Hands the path to Cairo in the coordinates of Cairo's current matrix;
// `scale` is the largest stretch of that matrix, for the conic tolerance.
void emitPath(cairo_t* cr, const SkPath& path, SkScalar scale)
{
    // The current path is not part of the state that cairo_save keeps, so anything left from
    // before has to be dropped here.
    cairo_new_path(cr);
    const auto& verbs = SkPathPriv::Verbs(path);
    const auto& pts = SkPathPriv::Points(path);
    const auto& weights = SkPathPriv::Weights(path);
    // Brings the device tolerance into path units: at a scale of 2 it becomes 0.25 / 2 = 0.125.
    // The lower bound keeps a matrix that collapses everything from causing a division by zero.
    const SkScalar tolerance = kConicTolerance / std::max(scale, 1e-6f);
    size_t p = 0;
    size_t w = 0;
    SkPoint last{};
    // Both control points lie two thirds of the way from an end to the quadratic's control point:
    // from (0, 0) over (3, 3) to (6, 0) they are (2, 2) and (4, 2). Moving last to the end lets
    // the pieces of a conic join up.
    const auto quad = [cr, &last](SkPoint c, SkPoint e) {
        // The cubic with the quadratic's shape.
        cairo_curve_to(cr, last.fX + 2.0 / 3.0 * (c.fX - last.fX), last.fY + 2.0 / 3.0 * (c.fY - last.fY),
                       e.fX + 2.0 / 3.0 * (c.fX - e.fX), e.fY + 2.0 / 3.0 * (c.fY - e.fY), e.fX, e.fY);
        last = e;
    };
    SkPoint start{};
    for (const uint8_t verb : verbs) {
        const auto v = static_cast<SkPathVerb>(verb);
        switch (v) {
        case SkPathVerb::kMove:
            last = start = pts[p];
            cairo_move_to(cr, last.fX, last.fY);
            break;
        case SkPathVerb::kLine:
            last = pts[p];
            cairo_line_to(cr, last.fX, last.fY);
            break;
        case SkPathVerb::kQuad: quad(pts[p], pts[p + 1]); break;
        case SkPathVerb::kConic:
            // Weights are stored for conics only, so w advances here and not with the points.
            canvas_raster::conicToQuads(last, pts[p], pts[p + 1], weights[w++], tolerance, quad);
            break;
        case SkPathVerb::kCubic:
            cairo_curve_to(cr, pts[p].fX, pts[p].fY, pts[p + 1].fX, pts[p + 1].fY, pts[p + 2].fX, pts[p + 2].fY);
            last = pts[p + 2];
            break;
        case SkPathVerb::kClose:
            cairo_close_path(cr);
            // Cairo's current point also returns to the contour's start on a close; last must
            // follow, or a quadratic after it would be computed from the wrong point.
            last = start;
            break;
        }
        // A verb's points leave out its start, which is last, so the cases read from p onwards and
        // p moves past them only after the switch.
        p += static_cast<size_t>(SkPathPriv::PointsForVerb(v));
    }
}

cairo_fill_rule_t fillRule(const SkPath& path)
{
    return path.getFillType() == SkPathFillType::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

// Sets the paint's colour or shader as Cairo's source, fixed to the current matrix.
void setSource(cairo_t* cr, const SkPaint& paint)
{
    const SkColor4f& c = paint.getColor4f();
    if (paint.getShader() == nullptr) {
        cairo_set_source_rgba(cr, c.fR, c.fG, c.fB, c.fA);
        return;
    }
    // A shader is read as a linear gradient, and of the paint's own colour only the alpha still
    // counts: a stop with alpha 0.5 under a paint alpha of 0.5 is added with 0.25.
    const auto g = SkRasterAccess::GradientOf(*paint.getShader());
    cairo_pattern_t* pattern = cairo_pattern_create_linear(g.start.fX, g.start.fY, g.end.fX, g.end.fY);
    // Cairo's image backend interpolates the stops' colours unpremultiplied,
    // as the gradient means; the paint's alpha scales every stop.
    for (size_t i = 0; i < g.colors.size(); ++i) {
        const SkColor4f& s = g.colors[i];
        cairo_pattern_add_color_stop_rgba(pattern, g.positions[i], s.fR, s.fG, s.fB, s.fA * c.fA);
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern, so this gives back only the one from its
    // creation.
    cairo_pattern_destroy(pattern);
}

// Stroke settings; a width of 0 is a hairline one device pixel wide, so the
// matrix goes to identity once the path is in.
void stroke(cairo_t* cr, const SkPaint& paint)
{
    // Caps other than square are drawn butt, and joins other than round are mitred up to the miter
    // limit.
    cairo_set_line_cap(cr, paint.getStrokeCap() == SkPaint::kSquare_Cap ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, paint.getStrokeJoin() == SkPaint::kRound_Join ? CAIRO_LINE_JOIN_ROUND
                                                                          : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, paint.getStrokeMiter());
    if (paint.getStrokeWidth() == 0) {
        // Cairo stored the path's points in device space when they were added, so the new matrix
        // changes the pen's width and not the shape.
        cairo_identity_matrix(cr);
        cairo_set_line_width(cr, 1.0);
    } else {
        cairo_set_line_width(cr, paint.getStrokeWidth());
    }
    cairo_stroke(cr);
}

// Covers the path with the paint's fill or stroke into the current target.
void cover(cairo_t* cr, const SkPath& path, const SkPaint& paint, bool stroked, const SkMatrix& m)
{
    // Leaves its matrix, antialiasing and line settings in the context, so callers wrap it in a
    // save and restore or pass a context they then destroy.
    cairo_set_antialias(cr, antialias(paint.isAntiAlias()));
    applyMatrix(cr, m);
    emitPath(cr, path, canvas_raster::maxScale(m));
    if (stroked) {
        stroke(cr, paint);
    } else {
        cairo_set_fill_rule(cr, fillRule(path));
        cairo_fill(cr);
    }
}

// A rectangle of whole device pixels, used to size blur masks and to bound the clip.
struct DeviceBox {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

// The clip's device extents, grown to whole pixels.
DeviceBox clipBox(cairo_t* cr)
{
    // Cairo reports clip extents in user space, so the identity matrix makes them device
    // coordinates; the save and restore give the caller its own matrix back. The current path
    // survives this, which the difference clip relies on.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_restore(cr);
    DeviceBox b;
    b.x = static_cast<int>(std::floor(x0));
    b.y = static_cast<int>(std::floor(y0));
    // The size is taken from the rounded edges, not from the extents' width: 1.2 to 3.4 starts at
    // 1 and ends at 4, so it is 3 pixels wide.
    b.w = static_cast<int>(std::ceil(x1)) - b.x;
    b.h = static_cast<int>(std::ceil(y1)) - b.y;
    return b;
}

// Boxes that do not meet give a negative size, which empty() reports: x 0 to 10 against 20 to 25
// gives a width of 10 - 20 = -10.
DeviceBox intersect(const DeviceBox& a, const DeviceBox& b)
{
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

}   // namespace

// The context takes its own reference to the surface, which the destructor's cairo_destroy gives
// back.
SkCanvas::Impl::Impl(cairo_surface_t* t)
    : target(t), cr(cairo_create(t)), width(cairo_image_surface_get_width(t)), height(cairo_image_surface_get_height(t))
{
}

SkCanvas::Impl::~Impl() { cairo_destroy(cr); }

// Applies the path effect first, then covers the result directly or, when a mask filter is set, by
// way of a mask. forceStroke strokes whatever the paint's style says, for lines that have no area
// to fill.
void SkCanvas::Impl::drawPath(const SkPath& source, const SkPaint& paint, bool forceStroke)
{
    const SkScalar scale = canvas_raster::maxScale(matrix);
    SkPath effected;
    const SkPath* path = &source;
    if (const SkPathEffect* effect = paint.getPathEffect()) {
        SkRasterAccess::FilterPath(*effect, &effected, source, scale);
        path = &effected;
    }
    const bool stroked = forceStroke || paint.getStyle() == SkPaint::kStroke_Style;
    const SkMaskFilter* blur = paint.getMaskFilter();
    if (blur == nullptr) {
        cairo_save(cr);
        cairo_set_operator(cr, toOperator(paint.asBlendMode()));
        // The matrix must be in place before the source, because Cairo ties a gradient to the
        // matrix current at that moment; the gradient then moves with the shape.
        applyMatrix(cr, matrix);
        setSource(cr, paint);
        cover(cr, *path, paint, stroked, matrix);
        cairo_restore(cr);
        return;
    }

    // Blurred: the coverage goes into an A8 mask in device space with room
    // for the blur, is blurred there, and colours the target through it.
    const SkScalar sigma = SkRasterAccess::BlurSigma(*blur)
                           * (SkRasterAccess::BlurRespectsTransform(*blur) ? matrix.meanScale() : 1.0f);
    // A miter can reach half the width times the miter limit beyond the path: width 2 and limit 4
    // give 4 units. The minimum of 1 leaves room for a hairline, whose width is 0.
    const SkScalar halfStroke = stroked ? std::max(paint.getStrokeWidth() * 0.5f * paint.getStrokeMiter(), 1.0f) : 0.0f;
    // The stroke's reach is in local units, so it is added before mapping; the blur margin is in
    // device pixels and is added after.
    SkRect ink = matrix.mapRect(path->getBounds().makeOutset(halfStroke, halfStroke));
    const int margin = canvas_raster::blurMargin(sigma) + 1;
    ink.outset(static_cast<SkScalar>(margin), static_cast<SkScalar>(margin));
    // Infinite or undefined bounds cannot be converted to int, so nothing is drawn.
    if (!ink.isFinite())
        return;
    DeviceBox box{static_cast<int>(std::floor(ink.fLeft)), static_cast<int>(std::floor(ink.fTop)), 0, 0};
    box.w = static_cast<int>(std::ceil(ink.fRight)) - box.x;
    box.h = static_cast<int>(std::ceil(ink.fBottom)) - box.y;
    // Only what the clip shows, plus the blur's reach so that its edge stays right.
    DeviceBox shown = clipBox(cr);
    shown = {shown.x - margin, shown.y - margin, shown.w + 2 * margin, shown.h + 2 * margin};
    // The mask thus stays within the clip and its margins however large the path is: a clip from 0
    // to 100 with a margin of 10 allows -10 to 110.
    box = intersect(box, shown);
    if (box.empty())
        return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.w, box.h);
    cairo_t* mcr = cairo_create(mask);
    SkMatrix toMask = matrix;
    // Moves the box's corner to the mask's pixel (0, 0) after the drawing matrix has been applied.
    toMask.postTranslate(static_cast<SkScalar>(-box.x), static_cast<SkScalar>(-box.y));
    // A new context paints in opaque black, so the A8 mask receives pure coverage; colour and
    // blend mode come in only when the mask is used.
    cover(mcr, *path, paint, stroked, toMask);
    cairo_destroy(mcr);
    // Cairo needs the flush before its pixels are touched directly and the dirty mark afterwards,
    // or it could work with stale contents.
    cairo_surface_flush(mask);
    canvas_raster::blurMask(cairo_image_surface_get_data(mask), box.w, box.h,
                            static_cast<size_t>(cairo_image_surface_get_stride(mask)), sigma, sigma);
    cairo_surface_mark_dirty(mask);

    cairo_save(cr);
    cairo_set_operator(cr, toOperator(paint.asBlendMode()));
    applyMatrix(cr, matrix);
    setSource(cr, paint);
    // The source stays tied to the drawing matrix set above, while the mask already is in device
    // pixels and must be placed without a transform.
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, box.x, box.y);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

// Paints all that the current clip lets through; of the paint, only blend mode, colour and shader
// count.
void SkCanvas::Impl::fillClip(const SkPaint& paint)
{
    cairo_save(cr);
    cairo_set_operator(cr, toOperator(paint.asBlendMode()));
    applyMatrix(cr, matrix);
    setSource(cr, paint);
    cairo_paint(cr);
    cairo_restore(cr);
}

void SkCanvas::Impl::drawPixels(cairo_surface_t* pixels, int pixelWidth, int pixelHeight, const SkRect& dst,
                                const SkSamplingOptions& sampling, const SkPaint* paint)
{
    // This check also keeps the scale factors below from dividing by a width or height of zero.
    if (dst.isEmpty() || pixelWidth <= 0 || pixelHeight <= 0)
        return;
    cairo_save(cr);
    applyMatrix(cr, matrix);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(pixels);
    // Pattern space is the pixels' own: local x maps to (x - left) * pixelWidth / width.
    cairo_matrix_t toPixels;
    cairo_matrix_init_scale(&toPixels, pixelWidth / static_cast<double>(dst.width()),
                            pixelHeight / static_cast<double>(dst.height()));
    // The translation acts before the scale: with 100 pixels drawn from x = 10 over a width of 50,
    // x = 35 becomes (35 - 10) * 2 = pixel 50.
    cairo_matrix_translate(&toPixels, -dst.fLeft, -dst.fTop);
    cairo_pattern_set_matrix(pattern, &toPixels);
    cairo_pattern_set_filter(pattern, sampling.filter == SkFilterMode::kLinear ? CAIRO_FILTER_BILINEAR
                                                                                : CAIRO_FILTER_NEAREST);
    // Samples beyond the edges repeat the edge pixels instead of fading out.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_set_antialias(cr, antialias(paint && paint->isAntiAlias()));
    cairo_set_operator(cr, toOperator(paint ? paint->asBlendMode() : SkBlendMode::kSrcOver));
    cairo_rectangle(cr, dst.fLeft, dst.fTop, dst.width(), dst.height());
    // The padded pattern has no edge of its own, so the clip confines it to dst. The antialiasing
    // set above applies to this clip's edges, and the restore lifts it again.
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, paint ? paint->getAlphaf() : 1.0);
    cairo_restore(cr);
}

// There is no save and restore round this, because the clip has to last until the canvas's own
// restore. Cairo can only narrow a clip, so going back to that save is the way to widen it.
void SkCanvas::Impl::clip(const SkPath& path, SkClipOp op, bool antiAlias)
{
    cairo_set_antialias(cr, antialias(antiAlias));
    if (op == SkClipOp::kIntersect) {
        applyMatrix(cr, matrix);
        emitPath(cr, path, canvas_raster::maxScale(matrix));
        cairo_set_fill_rule(cr, fillRule(path));
    } else {
        // What lies inside the whole surface but not inside the path: the
        // path in device space with the surface's rectangle round it, filled
        // even-odd (exact for outlines that do not overlap themselves).
        cairo_identity_matrix(cr);
        // The points are already in device space here, hence the identity matrix and a scale of 1.
        emitPath(cr, path.makeTransform(matrix), 1.0f);
        const DeviceBox b = clipBox(cr);
        // One spare pixel on each side keeps the rectangle's edges off the clip's. Parts of the
        // path beyond it do no harm, since they lie outside the present clip, which cairo_clip
        // intersects with.
        cairo_rectangle(cr, b.x - 1, b.y - 1, b.w + 2, b.h + 2);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    cairo_clip(cr);
}

// Turns the finished group into a source and paints it with the layer's alpha, after putting a
// shadow under it if the layer has an image filter.
void SkCanvas::Impl::restoreLayer(const Saved& layer)
{
    cairo_identity_matrix(cr);
    // The pop also ends the save made by the push, so clips set inside the layer are gone and it
    // is composited under the clip from before.
    cairo_pattern_t* group = cairo_pop_group(cr);
    if (const SkImageFilter* filter = layer.layerFilter.get()) {
        // The shadow: the layer's alpha, blurred and moved, in the shadow's
        // colour, under the layer.
        const auto shadow = SkRasterAccess::ShadowOf(*filter);
        cairo_surface_t* pixels = nullptr;
        // The surface still belongs to the pattern, so it is not destroyed here.
        cairo_pattern_get_surface(group, &pixels);
        cairo_surface_flush(pixels);
        double ox = 0, oy = 0;
        // The group's surface covers only the clip's extents, and this offset tells where it lies
        // on the device.
        cairo_surface_get_device_offset(pixels, &ox, &oy);
        const int w = cairo_image_surface_get_width(pixels);
        const int h = cairo_image_surface_get_height(pixels);
        // The sigmas scale by the length of each matrix axis as it was at saveLayer: a sigma of 3
        // under a horizontal scale of 2 becomes 6.
        const SkScalar sx = shadow.sigmaX * std::hypot(layer.matrix.getScaleX(), layer.matrix.getSkewY());
        const SkScalar sy = shadow.sigmaY * std::hypot(layer.matrix.getSkewX(), layer.matrix.getScaleY());
        const int mx = canvas_raster::blurMargin(sx);
        const int my = canvas_raster::blurMargin(sy);
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w + 2 * mx, h + 2 * my);
        const auto* src = cairo_image_surface_get_data(pixels);
        auto* dst = cairo_image_surface_get_data(mask);
        const int srcStride = cairo_image_surface_get_stride(pixels);
        const int dstStride = cairo_image_surface_get_stride(mask);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(src + static_cast<size_t>(y) * srcStride);
            // The alpha is written in by the margins, which stay zero and give the blur room to
            // spread on all sides.
            uint8_t* out = dst + static_cast<size_t>(y + my) * dstStride + mx;
            // A 32-bit Cairo pixel is a native-endian word with alpha in its top byte.
            for (int x = 0; x < w; ++x)
                out[x] = static_cast<uint8_t>(row[x] >> 24);
        }
        canvas_raster::blurMask(dst, w + 2 * mx, h + 2 * my, static_cast<size_t>(dstStride), sx, sy);
        cairo_surface_mark_dirty(mask);
        // A vector ignores the matrix's translation but follows its scale and rotation, and so
        // does the shadow's distance.
        const SkVector offset = layer.matrix.mapVector(shadow.dx, shadow.dy);

        // Shadow and layer are merged in a group of their own so that the layer's alpha applies
        // once to the result; faded separately, the shadow would show through the layer.
        cairo_push_group(cr);
        const SkColor4f c = SkColor4f::FromColor(shadow.color);
        cairo_set_source_rgba(cr, c.fR, c.fG, c.fB, c.fA);
        // Surface pixel (0, 0) lies at device (-ox, -oy).
        cairo_mask_surface(cr, mask, -ox - mx + offset.fX, -oy - my + offset.fY);
        cairo_set_source(cr, group);
        cairo_paint(cr);
        // The group being drawn into still refers to the old pattern, so our reference can go
        // before the variable takes the merged one.
        cairo_pattern_destroy(group);
        group = cairo_pop_group(cr);
        cairo_surface_destroy(mask);
    }
    cairo_set_source(cr, group);
    cairo_paint_with_alpha(cr, layer.layerAlpha);
    cairo_pattern_destroy(group);
}

SkCanvas::SkCanvas(std::unique_ptr<Impl> impl) : fImpl(std::move(impl)) {}

SkCanvas::~SkCanvas()
{
    // Open layers are composited now, while the context exists; otherwise what was drawn in them
    // would not reach the target.
    if (fImpl)
        restoreToCount(1);
}

SkISize SkCanvas::getBaseLayerSize() const { return {fImpl->width, fImpl->height}; }

// Returns the count from before the call: on a new canvas that is 1, and restoreToCount(1) undoes
// this save.
int SkCanvas::save()
{
    fImpl->saved.push_back({fImpl->matrix, false, 1.0f, nullptr});
    cairo_save(fImpl->cr);
    return getSaveCount() - 1;
}

int SkCanvas::saveLayer(std::nullptr_t, const SkPaint* paint)
{
    // Without a paint the layer is opaque and has no filter.
    Impl::Saved s{fImpl->matrix, true, paint ? paint->getAlphaf() : 1.0f, paint ? paint->refImageFilter() : nullptr};
    fImpl->saved.push_back(std::move(s));
    // This save is the one that restore() ends; the push below adds its own, which the pop ends.
    cairo_save(fImpl->cr);
    cairo_identity_matrix(fImpl->cr);
    cairo_push_group(fImpl->cr);
    return getSaveCount() - 1;
}

int SkCanvas::saveLayerAlpha(std::nullptr_t, U8CPU alpha)
{
    SkPaint paint;
    paint.setAlpha(alpha);
    return saveLayer(nullptr, &paint);
}

void SkCanvas::restore()
{
    if (fImpl->saved.empty())
        return;
    // The entry is moved out first, because popping it would leave a reference dangling while the
    // layer still needs its values.
    const Impl::Saved s = std::move(fImpl->saved.back());
    fImpl->saved.pop_back();
    // The group was pushed inside the cairo_save, so it has to be popped before the matching
    // cairo_restore.
    if (s.layer)
        fImpl->restoreLayer(s);
    cairo_restore(fImpl->cr);
    fImpl->matrix = s.matrix;
}

int SkCanvas::getSaveCount() const { return static_cast<int>(fImpl->saved.size()) + 1; }

void SkCanvas::restoreToCount(int saveCount)
{
    // The lower bound keeps a count of 0 or less from looping forever, since the count cannot drop
    // below 1.
    while (getSaveCount() > std::max(1, saveCount))
        restore();
}

// These transforms act on local coordinates before the ones already there: after translate(10, 0)
// and scale(2, 2), x = 1 lands at 2 + 10 = 12. Clips already set stay where they are on the
// device.
void SkCanvas::translate(SkScalar dx, SkScalar dy) { fImpl->matrix.preTranslate(dx, dy); }
void SkCanvas::scale(SkScalar sx, SkScalar sy) { fImpl->matrix.preScale(sx, sy); }
void SkCanvas::rotate(SkScalar degrees) { fImpl->matrix.preRotate(degrees); }
void SkCanvas::rotate(SkScalar degrees, SkScalar px, SkScalar py) { fImpl->matrix.preRotate(degrees, px, py); }
void SkCanvas::concat(const SkMatrix& matrix) { fImpl->matrix.preConcat(matrix); }
void SkCanvas::setMatrix(const SkMatrix& matrix) { fImpl->matrix = matrix; }
void SkCanvas::resetMatrix() { fImpl->matrix.reset(); }
SkMatrix SkCanvas::getLocalToDevice() const { return fImpl->matrix; }

void SkCanvas::clipRect(const SkRect& rect, SkClipOp op, bool doAntiAlias)
{
    // Sorting swaps reversed edges, so a rectangle given from right to left clips like its mirror.
    fImpl->clip(SkPath().addRect(rect.makeSorted()), op, doAntiAlias);
}

void SkCanvas::clipRRect(const SkRRect& rrect, SkClipOp op, bool doAntiAlias)
{
    fImpl->clip(SkPath().addRRect(rrect), op, doAntiAlias);
}

void SkCanvas::clipPath(const SkPath& path, SkClipOp op, bool doAntiAlias) { fImpl->clip(path, op, doAntiAlias); }

void SkCanvas::drawColor(SkColor color, SkBlendMode mode) { drawColor(SkColor4f::FromColor(color), mode); }

void SkCanvas::drawColor(const SkColor4f& color, SkBlendMode mode)
{
    SkPaint paint(color);
    paint.setBlendMode(mode);
    fImpl->fillClip(paint);
    // These two modes replace what lies under them instead of drawing over it, and the text code
    // is told so.
    if (mode == SkBlendMode::kSrc || mode == SkBlendMode::kClear)
        canvastext::reportCleared(*this);
}

void SkCanvas::drawPaint(const SkPaint& paint) { fImpl->fillClip(paint); }

void SkCanvas::drawRect(const SkRect& rect, const SkPaint& paint)
{
    fImpl->drawPath(SkPath().addRect(rect.makeSorted()), paint, false);
}

void SkCanvas::drawRRect(const SkRRect& rrect, const SkPaint& paint)
{
    fImpl->drawPath(SkPath().addRRect(rrect), paint, false);
}

void SkCanvas::drawRoundRect(const SkRect& rect, SkScalar rx, SkScalar ry, const SkPaint& paint)
{
    drawRRect(SkRRect::MakeRectXY(rect, rx, ry), paint);
}

void SkCanvas::drawCircle(SkScalar cx, SkScalar cy, SkScalar radius, const SkPaint& paint)
{
    fImpl->drawPath(SkPath().addCircle(cx, cy, radius), paint, false);
}

void SkCanvas::drawArc(const SkRect& oval, SkScalar startAngleDegrees, SkScalar sweepAngleDegrees, bool useCenter,
                       const SkPaint& paint)
{
    SkPath path;
    if (useCenter) {
        path.moveTo(oval.centerX(), oval.centerY());
        // Without a forced move, the arc is joined to the centre by a line, and closing adds the
        // other side of the wedge. The open arc below, when filled, is bounded by its chord.
        path.arcTo(oval, startAngleDegrees, sweepAngleDegrees, false);
        path.close();
    } else {
        path.addArc(oval, startAngleDegrees, sweepAngleDegrees);
    }
    fImpl->drawPath(path, paint, false);
}

void SkCanvas::drawLine(SkScalar x0, SkScalar y0, SkScalar x1, SkScalar y1, const SkPaint& paint)
{
    fImpl->drawPath(SkPath().moveTo(x0, y0).lineTo(x1, y1), paint, true);
}

void SkCanvas::drawPoints(PointMode, size_t count, const SkPoint points[], const SkPaint& paint)
{
    SkPath path;
    // Takes the points in pairs, a separate segment each; with 5 points the last is left out. One
    // shared path means that crossing segments of a translucent paint are covered once.
    for (size_t i = 0; i + 1 < count; i += 2)
        path.moveTo(points[i]).lineTo(points[i + 1]);
    fImpl->drawPath(path, paint, true);
}

void SkCanvas::drawPath(const SkPath& path, const SkPaint& paint) { fImpl->drawPath(path, paint, false); }

void SkCanvas::drawImageRect(const SkImage* image, const SkRect& dst, const SkSamplingOptions& sampling,
                             const SkPaint* paint)
{
    if (image == nullptr)
        return;
    // Cairo asks for a writable pointer, but the surface serves only as a source, so the image's
    // pixels are not changed.
    auto* data = const_cast<uint32_t*>(SkRasterAccess::Pixels(*image).data());
    // Cairo borrows the pixels without copying them, so the image must outlive the surface. The
    // stride of width * 4 means rows without padding.
    cairo_surface_t* pixels = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(data),
                                                                  CAIRO_FORMAT_ARGB32, image->width(),
                                                                  image->height(), image->width() * 4);
    fImpl->drawPixels(pixels, image->width(), image->height(), dst, sampling, paint);
    cairo_surface_destroy(pixels);
}
