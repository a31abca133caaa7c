// The 2-D layer against Cairo used directly, measured in the same run.
//
// Shapes: 1000 anti-aliased rounded rectangles or curved paths, filled or
// stroked, through SkCanvas against the same geometry handed straight to
// Cairo. Figures: microseconds per 1000 shapes and the ratio to Cairo (what
// the layer's paths, conic conversion and state add).
//
// Blur: the Gaussian blur of a 400 x 400 coverage mask at sigma 1, 2, 4 and
// 8, against the blur at sigma 1 (how the cost grows with sigma: the exact
// kernel up to sigma 2, three box passes above) and against a memcpy of the
// mask (the memory traffic floor).

#include "bench/BenchSupport.h"

#include "platform/canvas/SkSurface.h"
#include "platform/canvas/raster/GaussianBlur.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace canvas_bench {

namespace
{

// One call of either drawing lambda draws this many shapes, and the counter name us_per_1000
// relies on the value.
constexpr int kShapes = 1000;
constexpr int kSide = 512;

// The order matters: the benchmark argument is cast straight to this enum, and the registration
// runs from the first to the last value.
enum ShapeKind { kRoundRectFill, kRoundRectStroke, kPathFill, kPathStroke };

SkRect shapeRect(int i)
{
    // Positions depend only on the index, so both renderers get the same rectangles. Shape 13
    // gives 481 % 452 = 29, so x = 29.3, and 689 % 472 = 217, so y = 217.6. The largest x is
    // 451.3, and adding the width of 48.5 stays below 512. The fractions keep edges off whole
    // pixels, so anti-aliasing has partly covered pixels to compute.
    const float x = static_cast<float>((i * 37) % (kSide - 60)) + 0.3f;
    const float y = static_cast<float>((i * 53) % (kSide - 40)) + 0.6f;
    return SkRect::MakeXYWH(x, y, 48.5f, 30.25f);
}

// A closed blob of four cubics inside the shape's rectangle.
void blob(const SkRect& r, SkPath& path)
{
    path.moveTo(r.fLeft, r.centerY());
    path.cubicTo(r.fLeft, r.fTop, r.centerX(), r.fTop - 6, r.fRight, r.fTop + 4);
    path.cubicTo(r.fRight + 5, r.centerY(), r.fRight, r.fBottom, r.centerX(), r.fBottom);
    path.cubicTo(r.fLeft + 10, r.fBottom + 3, r.fLeft - 4, r.fBottom - 5, r.fLeft, r.centerY());
    path.close();
}

void cairoRoundRect(cairo_t* cr, const SkRect& r, double radius)
{
    // cairo_arc draws a line from the current point if there is one, so the outline starts without
    // one.
    cairo_new_sub_path(cr);
    // With y pointing down, -90 to 0 degrees is the top right corner. The arcs run clockwise from
    // there, and Cairo adds the straight edge from the end of each arc to the start of the next.
    cairo_arc(cr, r.fRight - radius, r.fTop + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.fRight - radius, r.fBottom - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.fLeft + radius, r.fBottom - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.fLeft + radius, r.fTop + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Uses the same points as blob. Change both together, or the ratio compares different shapes.
void cairoBlob(cairo_t* cr, const SkRect& r)
{
    cairo_move_to(cr, r.fLeft, r.centerY());
    cairo_curve_to(cr, r.fLeft, r.fTop, r.centerX(), r.fTop - 6, r.fRight, r.fTop + 4);
    cairo_curve_to(cr, r.fRight + 5, r.centerY(), r.fRight, r.fBottom, r.centerX(), r.fBottom);
    cairo_curve_to(cr, r.fLeft + 10, r.fBottom + 3, r.fLeft - 4, r.fBottom - 5, r.fLeft, r.centerY());
    cairo_close_path(cr);
}

void BM_canvasShapes(benchmark::State& state)
{
    const auto kind = static_cast<ShapeKind>(state.range(0));
    const bool stroked = kind == kRoundRectStroke || kind == kPathStroke;
    const bool rounded = kind == kRoundRectFill || kind == kRoundRectStroke;
    // This vector owns the memory that both the SkSurface and the Cairo surface draw into, so it
    // has to outlive them. A row is 512 * 4 = 2048 bytes.
    std::vector<uint32_t> pixels(static_cast<size_t>(kSide) * kSide);
    const sk_sp<SkSurface> surface =
        SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(kSide, kSide), pixels.data(), kSide * 4);
    SkCanvas* canvas = surface->getCanvas();
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(0x80336699);
    paint.setStyle(stroked ? SkPaint::kStroke_Style : SkPaint::kFill_Style);
    paint.setStrokeWidth(1.5f);
    // The blob paths are built once, before any timing, so the layer's time covers drawing them
    // but not building them.
    std::vector<SkPath> paths(kShapes);
    for (int i = 0; i < kShapes; ++i)
        blob(shapeRect(i), paths[static_cast<size_t>(i)]);

    const auto layer = [&] {
        for (int i = 0; i < kShapes; ++i) {
            if (rounded)
                canvas->drawRoundRect(shapeRect(i), 6, 6, paint);
            else
                canvas->drawPath(paths[static_cast<size_t>(i)], paint);
        }
    };

    cairo_surface_t* target = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                  CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);
    cairo_t* cr = cairo_create(target);
    const auto direct = [&] {
        // These settings repeat the paint above: the same colour as fractions, with alpha 0x80
        // last, and the same line width. The miter limit is set because Cairo's own default is 10.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
        cairo_set_source_rgba(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0x80 / 255.0);
        cairo_set_line_width(cr, 1.5);
        cairo_set_miter_limit(cr, 4);
        for (int i = 0; i < kShapes; ++i) {
            // Clears whatever path is left in the context, so each fill or stroke covers one
            // shape.
            cairo_new_path(cr);
            if (rounded)
                cairoRoundRect(cr, shapeRect(i), 6);
            else
                cairoBlob(cr, shapeRect(i));
            if (stroked)
                cairo_stroke(cr);
            else
                cairo_fill(cr);
        }
    };

    for (auto _ : state) {
        layer();
        benchsupport::keep(pixels[1000]);
    }
    const double layerNs = benchsupport::nanosecondsPerCall(layer, 3);
    const double cairoNs = benchsupport::nanosecondsPerCall(direct, 3);
    // Both Cairo objects are released while the pixels they borrow still exist.
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    // A call draws 1000 shapes, so nanoseconds per call times 1e-3 is microseconds per 1000
    // shapes: 2,000,000 ns reads as 2000.
    state.counters["us_per_1000"] = layerNs * 1e-3;
    state.counters["vs_cairo"] = layerNs / cairoNs;
}

constexpr int kMaskSide = 400;

std::vector<uint8_t> makeMask()
{
    // An opaque square of 200 x 200 in the middle leaves a margin of 100 on each side, well over
    // three sigmas (24) at the widest blur.
    std::vector<uint8_t> mask(static_cast<size_t>(kMaskSide) * kMaskSide, 0);
    for (int y = 100; y < 300; ++y)
        std::memset(mask.data() + static_cast<size_t>(y) * kMaskSide + 100, 255, 200);
    return mask;
}

void BM_blurMask(benchmark::State& state)
{
    const float sigma = static_cast<float>(state.range(0));
    std::vector<uint8_t> mask = makeMask();
    std::vector<uint8_t> copy(mask.size());
    // Blurs in place and does not restore the mask, so each call starts from the result of the one
    // before.
    const auto blur = [&mask](float s) {
        canvas_raster::blurMask(mask.data(), kMaskSide, kMaskSide, kMaskSide, s, s);
    };
    for (auto _ : state) {
        blur(sigma);
        benchsupport::keep(mask[200 * kMaskSide + 200]);
    }
    const double blurNs = benchsupport::nanosecondsPerCall([&] { blur(sigma); }, 5);
    // Timed again even when sigma is already 1. The ratio should then be close to 1, which shows
    // how much the timing varies.
    const double sigma1Ns = benchsupport::nanosecondsPerCall([&] { blur(1.0f); }, 5);
    // Copies the 160,000 bytes of the mask, with more calls per round because each one is short.
    const double memcpyNs = benchsupport::nanosecondsPerCall(
        [&] {
            std::memcpy(copy.data(), mask.data(), mask.size());
            benchsupport::keep(copy[12345]);
        },
        50);
    state.counters["us_per_blur"] = blurNs * 1e-3;
    state.counters["vs_sigma1"] = blurNs / sigma1Ns;
    state.counters["vs_memcpy"] = blurNs / memcpyNs;
}

} // namespace

BENCHMARK(BM_canvasShapes)
    ->ArgName("rrFill_rrStroke_pathFill_pathStroke")
    ->DenseRange(kRoundRectFill, kPathStroke)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_blurMask)->ArgName("sigma")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace canvas_bench
