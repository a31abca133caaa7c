/*
 * Walks the path's flattened contours once, at construction, and keeps the first length above
 * zero.
 */
#include "platform/canvas/SkPathMeasure.h"

#include "platform/canvas/raster/PathGeometry.h"

SkPathMeasure::SkPathMeasure(const SkPath& path, bool forceClosed, SkScalar resScale)
{
    // Zero, negative or NaN counts as 1.
    const SkScalar scale = resScale > 0 ? resScale : 1;
    for (const auto& contour : canvas_raster::flattenContours(path, 0.25f / scale, forceClosed)) {
        if (contour.length() > 0) {
            fLength = static_cast<SkScalar>(contour.length());
            return;
        }
    }
}
