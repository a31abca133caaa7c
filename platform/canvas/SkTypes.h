#pragma once

// Scalar and small integer types shared by the 2-D drawing layer.

#include <cstdint>

using SkScalar = float;
using U8CPU = unsigned;      // an 8-bit value passed in a wider register
using SkAlpha = uint8_t;
using SkGlyphID = uint16_t;

constexpr SkScalar SK_Scalar1 = 1.0f;
constexpr SkScalar SK_ScalarPI = 3.14159265f;
constexpr SkScalar SK_ScalarRoot2Over2 = 0.707106781f;
constexpr SkScalar SkDegreesToRadians(SkScalar degrees) { return degrees * (SK_ScalarPI / 180.0f); }
