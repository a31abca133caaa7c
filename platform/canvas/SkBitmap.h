#pragma once

// Raster memory the bitmap owns, 32-bit premultiplied pixels without padding.

#include "platform/canvas/SkImage.h"
#include "platform/canvas/SkPixmap.h"

#include <cstdint>
#include <vector>

class SkBitmap {
public:
    SkBitmap() = default;

    // Allocates zeroed pixels; false (and no pixels) for a size that is not positive.
    bool tryAllocN32Pixels(int width, int height);
    void allocN32Pixels(int width, int height) { tryAllocN32Pixels(width, height); }

    int width() const { return fInfo.width(); }
    int height() const { return fInfo.height(); }
    const SkImageInfo& info() const { return fInfo; }
    bool drawsNothing() const { return fPixels.empty(); }
    // Points `pixmap` at the pixels; false when there are none.
    bool peekPixels(SkPixmap* pixmap) const;
    // A copy of the pixels as an image; null when there are none.
    sk_sp<SkImage> asImage() const;

private:
    SkImageInfo fInfo;
    mutable std::vector<uint32_t> fPixels;   // written through a pixmap
};
