#pragma once

#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkShader.h"

#include <cstdint>

class SkGradientShader {
public:
    // A linear gradient from points[0] to points[1]. Without positions the
    // `count` colours are spread evenly; with them, positions ascend from 0
    // to 1. Colours are interpolated unpremultiplied (flags 0); the tiling
    // clamps. Null for fewer than two colours, coincident or non-finite
    // points, or a non-clamp mode, flags or a local matrix.
    static sk_sp<SkShader> MakeLinear(const SkPoint points[2], const SkColor colors[], const SkScalar positions[],
                                      int count, SkTileMode mode, uint32_t flags = 0,
                                      const SkMatrix* localMatrix = nullptr);
};
