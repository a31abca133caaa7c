#pragma once

// Pixel probes of drawn text: summed alpha (ink) over a box and the
// alpha-weighted mean column over rows, on the canvas tests' raster.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"
#include "tests/platform/canvas/CanvasTestSupport.h"
#include "tests/platform/canvas/TextSupport.h"

#include <algorithm>

namespace textsupport
{

using canvas_test_support::Raster;

/** Summed alpha over [left, right) x [top, bottom); -1 reaches the raster's edge. */
inline double ink(Raster const& raster, int left = 0, int top = 0, int right = -1, int bottom = -1)
{
    right = right < 0 ? raster.width() : std::min(right, raster.width());
    bottom = bottom < 0 ? raster.height() : std::min(bottom, raster.height());
    double sum = 0.0;
    for (int y = std::max(top, 0); y < bottom; ++y)
        for (int x = std::max(left, 0); x < right; ++x)
            sum += raster.alpha(x, y);
    return sum;
}

/** Alpha-weighted mean of the pixel centres' x over the rows [top, bottom). */
inline double centroidX(Raster const& raster, int top = 0, int bottom = -1)
{
    bottom = bottom < 0 ? raster.height() : bottom;
    double sum = 0.0, weighted = 0.0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < raster.width(); ++x)
        {
            sum += raster.alpha(x, y);
            weighted += raster.alpha(x, y) * (x + 0.5);
        }
    return sum > 0.0 ? weighted / sum : 0.0;
}

inline void drawLine(SkCanvas* canvas, Line const& line, SkColor colour, float x = 0.0f, float y = 0.0f)
{
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(colour);
    canvas->drawTextBlob(line.blob, x, y, paint);
}

} // namespace textsupport
