#pragma once

#include "platform/canvas/SkPathEffect.h"

class SkDashPathEffect {
public:
    // Dashes each contour: intervals alternate on and off lengths, starting
    // `phase` into the pattern (a positive phase moves the pattern back
    // along the contour). Null for an odd or zero count, a negative or
    // non-finite interval, a zero sum, or a non-finite phase.
    static sk_sp<SkPathEffect> Make(const SkScalar intervals[], int count, SkScalar phase);
};
