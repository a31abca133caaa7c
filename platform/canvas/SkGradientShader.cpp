/*
 * Turns a caller's end points, colours and optional positions into the colour stops a shader
 * holds, or gives null when the request is outside what it handles.
 */
#include "platform/canvas/SkGradientShader.h"

#include <cmath>

sk_sp<SkShader> SkGradientShader::MakeLinear(const SkPoint points[2], const SkColor colors[],
                                             const SkScalar positions[], int count, SkTileMode mode, uint32_t flags,
                                             const SkMatrix* localMatrix)
{
    if (points == nullptr || colors == nullptr || count < 2 || mode != SkTileMode::kClamp || flags != 0
        || localMatrix != nullptr || !points[0].isFinite() || !points[1].isFinite() || points[0] == points[1])
        return nullptr;
    sk_sp<SkShader> shader(new SkShader());
    shader->fStart = points[0];
    shader->fEnd = points[1];
    SkScalar previous = 0;
    for (int i = 0; i < count; ++i) {
        shader->fColors.push_back(SkColor4f::FromColor(colors[i]));
        // Three colours without positions land at 0, 0.5 and 1. The divisor cannot be zero because
        // count is at least 2 here.
        SkScalar pos = positions ? positions[i] : static_cast<SkScalar>(i) / static_cast<SkScalar>(count - 1);
        if (!std::isfinite(pos))
            return nullptr;
        // Positions are kept within 0..1 and never going back.
        pos = std::fmax(previous, std::fmin(1.0f, std::fmax(0.0f, pos)));
        // Given positions 0, 0.6, 0.4 and 2 are stored as 0, 0.6, 0.6 and 1.
        shader->fPositions.push_back(pos);
        previous = pos;
    }
    return shader;
}
