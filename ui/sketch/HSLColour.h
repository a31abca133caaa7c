#pragma once

#include "platform/canvas/SkColor.h"

/**
    A colour as hue (degrees), saturation, lightness and alpha, the form in
    which the meters blend their colours and the spectrum walks its colour
    ramp (pure functions, any thread).
*/
struct HSLColour
{
    float hue = 0.0f;
    float saturation = 0.0f;
    float lightness = 0.0f;
    float alpha = 0.0f;
};

/**
    Red, green and blue to HSL. A grey (no chroma) has hue and saturation 0;
    otherwise the hue lies in [0, 360) and the saturation is the chroma over
    1 - |2L - 1|. Alpha is carried over.
*/
HSLColour rgbToHsl(SkColor4f colour) noexcept;

/**
    HSL to red, green and blue: the hue's sixth of the circle picks the
    channel order, with 360 counting as 0; a negative, NaN or larger hue gives
    the grey of the lightness alone. Alpha is carried over.
*/
SkColor4f hslToRgb(HSLColour colour) noexcept;
