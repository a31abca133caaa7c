/*
 * Builds a blur filter once sigma passes a check that also catches NaN.
 */
#include "platform/canvas/SkMaskFilter.h"

#include <cmath>

sk_sp<SkMaskFilter> SkMaskFilter::MakeBlur(SkBlurStyle, SkScalar sigma, bool respectCTM)
{
    if (!(sigma > 0) || !std::isfinite(sigma))
        return nullptr;
    return sk_sp<SkMaskFilter>(new SkMaskFilter(sigma, respectCTM));
}
