#pragma once

// The canvas's state over Cairo. The canvas keeps its own matrix and hands
// it to Cairo for each operation; Cairo's saved states hold the clips, and
// its groups the layers.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkImageFilter.h"

#include <cairo.h>

#include <vector>

struct SkCanvas::Impl {
    // Draws into `target` (an ARGB32 image surface), which the caller keeps alive.
    explicit Impl(cairo_surface_t* target);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    struct Saved {
        SkMatrix matrix;
        bool layer = false;
        float layerAlpha = 1.0f;
        sk_sp<SkImageFilter> layerFilter;
    };

    cairo_surface_t* target;
    cairo_t* cr;
    int width;
    int height;
    SkMatrix matrix;
    std::vector<Saved> saved;

    // A path with the paint: its path effect, fill or stroke, mask filter.
    void drawPath(const SkPath& path, const SkPaint& paint, bool forceStroke);
    // Fills the clip with the paint's colour or shader.
    void fillClip(const SkPaint& paint);
    // Draws premultiplied ARGB32 pixels scaled into `dst` (local coordinates).
    void drawPixels(cairo_surface_t* pixels, int pixelWidth, int pixelHeight, const SkRect& dst,
                    const SkSamplingOptions& sampling, const SkPaint* paint);
    void clip(const SkPath& path, SkClipOp op, bool antiAlias);
    void restoreLayer(const Saved& layer);
};
