#pragma once

#include "platform/canvas/SkImageFilter.h"

#include <cstddef>

class SkImageFilters {
public:
    // Draws under the layer a shadow made from its alpha: moved by (dx, dy)
    // and blurred by sigmaX and sigmaY (local units, scaled by the canvas
    // transform), in `color`. The filter takes no input and no crop.
    // Null for a non-finite offset or a negative or non-finite sigma.
    static sk_sp<SkImageFilter> DropShadow(SkScalar dx, SkScalar dy, SkScalar sigmaX, SkScalar sigmaY, SkColor color,
                                           std::nullptr_t input);
};
