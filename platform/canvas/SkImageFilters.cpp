/*
 * Checks a drop shadow's numbers, then builds the filter that carries them.
 */
#include "platform/canvas/SkImageFilters.h"

#include <cmath>

sk_sp<SkImageFilter> SkImageFilters::DropShadow(SkScalar dx, SkScalar dy, SkScalar sigmaX, SkScalar sigmaY,
                                                SkColor color, std::nullptr_t)
{
    // The form !(sigma >= 0) refuses NaN as well as negatives; zero passes.
    if (!std::isfinite(dx) || !std::isfinite(dy) || !(sigmaX >= 0) || !(sigmaY >= 0) || !std::isfinite(sigmaX)
        || !std::isfinite(sigmaY))
        return nullptr;
    return sk_sp<SkImageFilter>(new SkImageFilter(dx, dy, sigmaX, sigmaY, color));
}
