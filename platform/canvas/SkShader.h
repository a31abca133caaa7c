#pragma once

// What colours a drawing instead of the paint's solid colour: a linear
// gradient (SkGradientShader::MakeLinear). The paint's alpha still applies.

#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkPoint.h"
#include "platform/canvas/SkRefCnt.h"

#include <vector>

class SkRasterAccess;

enum class SkTileMode {
    kClamp,   // beyond the ends the end colours continue
};

class SkShader final : public SkRefCnt {
private:
    friend class SkGradientShader;
    friend class SkRasterAccess;

    SkShader() = default;

    // The gradient runs from fStart (position 0) to fEnd (position 1);
    // colours are unpremultiplied and interpolated as such.
    SkPoint fStart;
    SkPoint fEnd;
    std::vector<SkColor4f> fColors;
    std::vector<SkScalar> fPositions;   // ascending, 0 to 1, one per colour
};
