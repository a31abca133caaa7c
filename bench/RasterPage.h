#pragma once

// A page-sized raster surface for the benchmarks that draw the editor's
// artwork: premultiplied pixels of the 2-D layer's own layout, the canvas
// scaled so that drawings are made in page units.

#include "platform/canvas/SkSurface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace benchsupport
{

struct RasterPage
{
    RasterPage(int pageWidth, int pageHeight, float scale)
        : width(static_cast<int>(static_cast<float>(pageWidth) * scale)),
          height(static_cast<int>(static_cast<float>(pageHeight) * scale)),
          pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
          surface(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(width, height), pixels.data(),
                                              static_cast<std::size_t>(width) * 4)),
          canvas(surface->getCanvas())
    {
        canvas->scale(scale, scale);
    }

    int const width;
    int const height;
    std::vector<std::uint32_t> pixels;
    sk_sp<SkSurface> surface;
    SkCanvas* const canvas;
};

} // namespace benchsupport
