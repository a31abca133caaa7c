/*
 * Gives drawing tests a canvas whose pixels can be read straight from memory. The raster allocates
 * the bytes and wraps a surface around them, so whatever is drawn through the canvas can be probed
 * at once or written out as a picture. The paint helpers build the fill and stroke paints that the
 * tests draw with, anti-aliased unless told otherwise.
 */
#pragma once

// A raster surface over memory the test owns, with pixel probes and PNG
// output into the build folder's test-images/.

#include "platform/canvas/SkSurface.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace canvas_test_support {

// The fields follow the order of the bytes in memory, and the values are premultiplied.
struct Pixel {
    int b, g, r, a;
};

class Raster {
public:
    // `padBytes` extra bytes per row, filled with `fill` like the pixels.
    Raster(int width, int height, size_t padBytes = 0, uint8_t fill = 0)
        : fWidth(width), fHeight(height), fRowBytes(static_cast<size_t>(width) * 4 + padBytes),
          fMemory(fRowBytes * static_cast<size_t>(height), fill)
    {
        fSurface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(width, height), fMemory.data(), fRowBytes);
    }

    SkSurface* surface() const { return fSurface.get(); }
    SkCanvas* canvas() const { return fSurface->getCanvas(); }
    int width() const { return fWidth; }
    int height() const { return fHeight; }
    size_t rowBytes() const { return fRowBytes; }
    const std::vector<uint8_t>& memory() const { return fMemory; }

    // The stride is used and not the width, so probes stay right with padded rows. The coordinates
    // must lie inside the raster.
    Pixel at(int x, int y) const
    {
        const uint8_t* p = fMemory.data() + static_cast<size_t>(y) * fRowBytes + static_cast<size_t>(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    int alpha(int x, int y) const { return at(x, y).a; }

    // Writes the pixels as build/test-images/canvas-<name>.png.
    void save(const std::string& name) const
    {
        const std::filesystem::path folder(VARN_TEST_IMAGES_DIR);
        std::filesystem::create_directories(folder);
        // Cairo takes a non-const pointer, but the surface is only read here to write the PNG.
        cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<uint8_t*>(fMemory.data()),
                                                                 CAIRO_FORMAT_ARGB32, fWidth, fHeight,
                                                                 static_cast<int>(fRowBytes));
        cairo_surface_write_to_png(s, (folder / ("canvas-" + name + ".png")).c_str());
        cairo_surface_destroy(s);
    }

private:
    int fWidth;
    int fHeight;
    size_t fRowBytes;
    // Initialised from the row size, so it must stay declared after it. The surface below draws
    // into this buffer and is destroyed before it.
    std::vector<uint8_t> fMemory;
    sk_sp<SkSurface> fSurface;
};

inline SkPaint fillPaint(SkColor color, bool antiAlias = true)
{
    SkPaint paint;
    paint.setColor(color);
    paint.setAntiAlias(antiAlias);
    return paint;
}

inline SkPaint strokePaint(SkColor color, SkScalar width, bool antiAlias = true)
{
    SkPaint paint = fillPaint(color, antiAlias);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(width);
    return paint;
}

} // namespace canvas_test_support
