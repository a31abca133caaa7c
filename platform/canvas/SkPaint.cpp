/*
 * Keeps the drawing settings that need more than a plain assignment. The header only
 * forward-declares the shader, effect and filter types, so the copies, moves, destructor and
 * methods that pass shared references are defined here, where the includes make those types
 * complete. Colours and alpha are clamped on the way in, so readers get values from 0 to 1.
 */
#include "platform/canvas/SkPaint.h"

#include "platform/canvas/SkImageFilter.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkPathEffect.h"
#include "platform/canvas/SkShader.h"

#include <algorithm>

SkPaint::SkPaint() = default;
SkPaint::SkPaint(const SkColor4f& color) { setColor(color); }
SkPaint::SkPaint(const SkPaint&) = default;
SkPaint::SkPaint(SkPaint&&) noexcept = default;
SkPaint& SkPaint::operator=(const SkPaint&) = default;
SkPaint& SkPaint::operator=(SkPaint&&) noexcept = default;
SkPaint::~SkPaint() = default;

void SkPaint::setColor(const SkColor4f& color)
{
    // The order of the tests sends NaN to 0, since NaN > 0 is false; 1.5 becomes 1.
    const auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };
    fColor = {unit(color.fR), unit(color.fG), unit(color.fB), unit(color.fA)};
}

void SkPaint::setAlphaf(float alpha) { fColor.fA = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f; }

sk_sp<SkShader> SkPaint::refShader() const { return fShader; }
void SkPaint::setShader(sk_sp<SkShader> shader) { fShader = std::move(shader); }
sk_sp<SkPathEffect> SkPaint::refPathEffect() const { return fPathEffect; }
void SkPaint::setPathEffect(sk_sp<SkPathEffect> effect) { fPathEffect = std::move(effect); }
sk_sp<SkMaskFilter> SkPaint::refMaskFilter() const { return fMaskFilter; }
void SkPaint::setMaskFilter(sk_sp<SkMaskFilter> filter) { fMaskFilter = std::move(filter); }
sk_sp<SkImageFilter> SkPaint::refImageFilter() const { return fImageFilter; }
void SkPaint::setImageFilter(sk_sp<SkImageFilter> filter) { fImageFilter = std::move(filter); }
