#pragma once

#include "definitions/WMKDisplayDefinition.h"
#include "definitions/WMKParameterDefinition.h"
#include "platform/canvas/SkColor.h"

/** Constants and small conversions that several visual elements share (any thread). */

/** 20 / ln 10: natural logarithms of amplitudes to decibels. */
inline constexpr float kDecibelsPerNeper = 8.685889f;

/** Text justification of a centred text style (0 left, 1 centred, 2 right). */
inline constexpr int kCentred = 1;

/** The product's parameters, indices 0 to 47. */
inline constexpr unsigned kParameterCount = 48;

/** A definition's colour as an opaque four-float colour. */
inline SkColor4f opaque(WMKDisplayDefinition::Colour colour)
{
    return {colour.red, colour.green, colour.blue, 1.0f};
}

inline SkColor4f opaque(WMKParameterDefinition::Colour colour)
{
    return {colour.red, colour.green, colour.blue, 1.0f};
}
