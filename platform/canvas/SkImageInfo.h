#pragma once

// The size and pixel format of raster memory. Every colour type is served
// by one layout: 32-bit premultiplied pixels packed A << 24 | R << 16 | G <<
// 8 | B in native byte order (B, G, R, A bytes on x86), the layout Cairo
// and JUCE's ARGB images use.

#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkSize.h"

#include <cstddef>

enum SkColorType {
    kUnknown_SkColorType,
    kRGBA_8888_SkColorType,
    kBGRA_8888_SkColorType,
    kN32_SkColorType = kBGRA_8888_SkColorType,
};

class SkImageInfo {
public:
    SkImageInfo() = default;

    static SkImageInfo Make(int width, int height, SkColorType ct, SkAlphaType at)
    {
        return SkImageInfo(width, height, ct, at);
    }
    static SkImageInfo MakeN32Premul(int width, int height)
    {
        return SkImageInfo(width, height, kN32_SkColorType, kPremul_SkAlphaType);
    }

    int width() const { return fWidth; }
    int height() const { return fHeight; }
    SkISize dimensions() const { return {fWidth, fHeight}; }
    SkColorType colorType() const { return fColorType; }
    SkAlphaType alphaType() const { return fAlphaType; }
    bool isEmpty() const { return fWidth <= 0 || fHeight <= 0; }
    int bytesPerPixel() const { return fColorType == kUnknown_SkColorType ? 0 : 4; }
    size_t minRowBytes() const { return static_cast<size_t>(fWidth > 0 ? fWidth : 0) * 4; }

private:
    SkImageInfo(int width, int height, SkColorType ct, SkAlphaType at)
        : fWidth(width), fHeight(height), fColorType(ct), fAlphaType(at)
    {
    }

    int fWidth = 0;
    int fHeight = 0;
    SkColorType fColorType = kUnknown_SkColorType;
    SkAlphaType fAlphaType = kUnknown_SkAlphaType;
};
