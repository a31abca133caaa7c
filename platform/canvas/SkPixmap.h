/*
 * Pairs an image description with a pixel pointer and a row stride, and turns coordinates into
 * addresses. Copies share the same memory, which must outlive them.
 */
#pragma once

// A view of raster memory someone else owns.

#include "platform/canvas/SkImageInfo.h"

#include <cstddef>
#include <cstdint>

class SkPixmap {
public:
    SkPixmap() = default;
    SkPixmap(const SkImageInfo& info, void* pixels, size_t rowBytes) : fInfo(info), fPixels(pixels), fRowBytes(rowBytes) {}

    const SkImageInfo& info() const { return fInfo; }
    int width() const { return fInfo.width(); }
    int height() const { return fInfo.height(); }
    size_t rowBytes() const { return fRowBytes; }
    const void* addr() const { return fPixels; }
    void* writable_addr() const { return fPixels; }
    const uint32_t* addr32(int x, int y) const { return writable_addr32(x, y); }
    uint32_t* writable_addr32(int x, int y) const
    {
        // Rows step in bytes, columns in 32-bit pixels: with fRowBytes 64, (3, 2) lies 2 * 64 + 3
        // * 4 = 140 bytes in.
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(fPixels) + static_cast<size_t>(y) * fRowBytes) + x;
    }

private:
    SkImageInfo fInfo;
    void* fPixels = nullptr;
    size_t fRowBytes = 0;
};
