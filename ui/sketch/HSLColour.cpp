/*
 * Converts colours between RGB and HSL through the chroma, the distance between the largest and
 * the smallest channel.
 */
#include "ui/sketch/HSLColour.h"

#include <algorithm>
#include <cmath>

HSLColour rgbToHsl(SkColor4f colour) noexcept
{
    float const r = colour.fR;
    float const g = colour.fG;
    float const b = colour.fB;
    float const high = std::max({r, g, b});
    float const low = std::min({r, g, b});
    float const chroma = high - low;
    HSLColour hsl;
    hsl.lightness = (high + low) / 2.0f;
    hsl.alpha = colour.fA;
    // A grey must leave here: the sector divides by the chroma, and for black and white the
    // saturation's divisor is 0 as well.
    if (chroma == 0.0f)
        return hsl;
    float sector = 0.0f;
    if (high == r)
        sector = std::fmod((g - b) / chroma, 6.0f);
    else if (high == g)
        sector = (b - r) / chroma + 2.0f;
    else
        sector = (r - g) / chroma + 4.0f;
    // The sector is negative when red leads and blue exceeds green: (1, 0, 0.5) gives -0.5, so -30
    // degrees, which becomes 330.
    hsl.hue = 60.0f * sector;
    if (hsl.hue < 0.0f)
        hsl.hue += 360.0f;
    hsl.saturation = chroma / (1.0f - std::fabs(2.0f * hsl.lightness - 1.0f));
    return hsl;
}

SkColor4f hslToRgb(HSLColour colour) noexcept
{
    float const h = colour.hue;
    float const chroma = (1.0f - std::fabs(2.0f * colour.lightness - 1.0f)) * colour.saturation;
    float const x = chroma * (1.0f - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1.0f));
    // m lifts all three channels to the wanted lightness. Hue 330, saturation 1 and lightness 0.5
    // give chroma 1, x 0.5 and m 0, so (1, 0, 0.5) again.
    float const m = colour.lightness - chroma / 2.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    if ((h >= 0.0f && h < 60.0f) || h == 360.0f)
        r = chroma, g = x;
    else if (h >= 60.0f && h < 120.0f)
        r = x, g = chroma;
    else if (h >= 120.0f && h < 180.0f)
        g = chroma, b = x;
    else if (h >= 180.0f && h < 240.0f)
        g = x, b = chroma;
    else if (h >= 240.0f && h < 300.0f)
        r = x, b = chroma;
    else if (h >= 300.0f && h < 360.0f)
        r = chroma, b = x;
    return {r + m, g + m, b + m, colour.alpha};
}
