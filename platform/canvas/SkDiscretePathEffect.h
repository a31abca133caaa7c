#pragma once

#include "platform/canvas/SkPathEffect.h"

#include <cstdint>

class SkDiscretePathEffect {
public:
    // Roughens each contour: cuts it into pieces about `segLength` long and
    // moves every joint by up to `deviation` across the outline, from a
    // random sequence that `seedAssist` seeds, so one seed always gives one
    // outline. Null for a segment length that is not positive and finite.
    static sk_sp<SkPathEffect> Make(SkScalar segLength, SkScalar deviation, uint32_t seedAssist = 0);
};
