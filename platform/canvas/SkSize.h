/*
 * A plain value pair that accepts negative extents and reports them as empty.
 */
#pragma once

// Integer width and height.

#include <cstdint>

struct SkISize {
    int32_t fWidth = 0;
    int32_t fHeight = 0;

    static constexpr SkISize Make(int32_t w, int32_t h) { return {w, h}; }
    constexpr int32_t width() const { return fWidth; }
    constexpr int32_t height() const { return fHeight; }
    // One non-positive side is enough: 5 by 0 is empty.
    constexpr bool isEmpty() const { return fWidth <= 0 || fHeight <= 0; }
    friend constexpr bool operator==(const SkISize& a, const SkISize& b) { return a.fWidth == b.fWidth && a.fHeight == b.fHeight; }
};
