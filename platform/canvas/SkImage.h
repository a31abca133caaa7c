#pragma once

// An immutable picture: its own copy of premultiplied 32-bit pixels.

#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkRefCnt.h"

#include <cstdint>
#include <vector>

class SkRasterAccess;

class SkImage final : public SkRefCnt {
public:
    int width() const { return fWidth; }
    int height() const { return fHeight; }
    SkISize dimensions() const { return {fWidth, fHeight}; }

private:
    friend class SkRasterAccess;
    friend class SkBitmap;

    SkImage(int width, int height, std::vector<uint32_t> pixels)
        : fWidth(width), fHeight(height), fPixels(std::move(pixels))
    {
    }

    const int fWidth;
    const int fHeight;
    const std::vector<uint32_t> fPixels;   // rows of fWidth pixels, no padding
};
