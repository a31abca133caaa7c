#pragma once

#include "platform/canvas/SkTypes.h"

class SkBlurMask {
public:
    // The sigma that matches a blur radius: 0.57735 * radius + 0.5 for a
    // positive radius, 0 otherwise.
    static SkScalar ConvertRadiusToSigma(SkScalar radius) { return radius > 0 ? 0.57735f * radius + 0.5f : 0.0f; }
};
