#pragma once

// Colours. SkColor is unpremultiplied 8-bit ARGB packed as A << 24 | R << 16
// | G << 8 | B. SkPMColor is the premultiplied pixel in the raster layout,
// which has the same packing. SkRGBA4f holds four floats in 0..1.

#include "platform/canvas/SkTypes.h"

#include <cstdint>

using SkColor = uint32_t;
using SkPMColor = uint32_t;

enum SkAlphaType {
    kUnknown_SkAlphaType,
    kOpaque_SkAlphaType,
    kPremul_SkAlphaType,
    kUnpremul_SkAlphaType,
};

constexpr SkColor SkColorSetARGB(U8CPU a, U8CPU r, U8CPU g, U8CPU b)
{
    return (SkColor(a & 0xff) << 24) | (SkColor(r & 0xff) << 16) | (SkColor(g & 0xff) << 8) | SkColor(b & 0xff);
}
constexpr SkColor SkColorSetRGB(U8CPU r, U8CPU g, U8CPU b) { return SkColorSetARGB(0xff, r, g, b); }
constexpr U8CPU SkColorGetA(SkColor c) { return (c >> 24) & 0xff; }
constexpr U8CPU SkColorGetR(SkColor c) { return (c >> 16) & 0xff; }
constexpr U8CPU SkColorGetG(SkColor c) { return (c >> 8) & 0xff; }
constexpr U8CPU SkColorGetB(SkColor c) { return c & 0xff; }
constexpr SkColor SkColorSetA(SkColor c, U8CPU a) { return (c & 0x00ffffffu) | (SkColor(a & 0xff) << 24); }

constexpr SkColor SK_ColorTRANSPARENT = 0x00000000;
constexpr SkColor SK_ColorBLACK = 0xff000000;
constexpr SkColor SK_ColorWHITE = 0xffffffff;
constexpr SkColor SK_ColorRED = 0xffff0000;
constexpr SkColor SK_ColorGREEN = 0xff00ff00;
constexpr SkColor SK_ColorBLUE = 0xff0000ff;

// Multiplies R, G and B by A / 255, each rounded to the nearest level.
SkPMColor SkPreMultiplyColor(SkColor c);

template <SkAlphaType kAT>
struct SkRGBA4f {
    float fR = 0;
    float fG = 0;
    float fB = 0;
    float fA = 0;

    static SkRGBA4f FromColor(SkColor c)
    {
        return {SkColorGetR(c) / 255.0f, SkColorGetG(c) / 255.0f, SkColorGetB(c) / 255.0f, SkColorGetA(c) / 255.0f};
    }
    // Each channel clamped to 0..1 and rounded to the nearest level.
    SkColor toSkColor() const
    {
        return SkColorSetARGB(toByte(fA), toByte(fR), toByte(fG), toByte(fB));
    }
    bool isOpaque() const { return fA == 1.0f; }
    SkRGBA4f makeOpaque() const { return {fR, fG, fB, 1.0f}; }

    friend bool operator==(const SkRGBA4f& a, const SkRGBA4f& b)
    {
        return a.fR == b.fR && a.fG == b.fG && a.fB == b.fB && a.fA == b.fA;
    }
    friend bool operator!=(const SkRGBA4f& a, const SkRGBA4f& b) { return !(a == b); }

private:
    static U8CPU toByte(float v)
    {
        const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;   // NaN gives 0
        return static_cast<U8CPU>(clamped * 255.0f + 0.5f);
    }
};

using SkColor4f = SkRGBA4f<kUnpremul_SkAlphaType>;
