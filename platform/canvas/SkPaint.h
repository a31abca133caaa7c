#pragma once

// How a drawing looks: colour, anti-aliasing, fill or stroke with its width,
// caps and joins, blend mode, and the optional shader, path effect, mask
// filter and image filter. The defaults: opaque black, no anti-aliasing,
// fill, width 0 (a hairline one device pixel wide when stroked), butt caps,
// miter joins with a miter limit of 4, source-over.

#include "platform/canvas/SkBlendMode.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkRefCnt.h"

class SkShader;
class SkPathEffect;
class SkMaskFilter;
class SkImageFilter;

class SkPaint {
public:
    enum Style {
        kFill_Style,
        kStroke_Style,
    };
    enum Cap {
        kButt_Cap,     // the stroke ends at the end point
        kSquare_Cap,   // the stroke goes on half its width beyond the end point
    };
    enum Join {
        kMiter_Join,   // sharp, beveled where longer than the miter limit times half the width
        kRound_Join,
    };

    SkPaint();
    explicit SkPaint(const SkColor4f& color);
    SkPaint(const SkPaint&);
    SkPaint(SkPaint&&) noexcept;
    SkPaint& operator=(const SkPaint&);
    SkPaint& operator=(SkPaint&&) noexcept;
    ~SkPaint();

    bool isAntiAlias() const { return fAntiAlias; }
    void setAntiAlias(bool aa) { fAntiAlias = aa; }

    Style getStyle() const { return fStyle; }
    void setStyle(Style style) { fStyle = style; }
    void setStroke(bool stroke) { fStyle = stroke ? kStroke_Style : kFill_Style; }

    // Negative widths are ignored.
    SkScalar getStrokeWidth() const { return fStrokeWidth; }
    void setStrokeWidth(SkScalar width) { if (width >= 0) fStrokeWidth = width; }
    SkScalar getStrokeMiter() const { return fMiterLimit; }
    Cap getStrokeCap() const { return fCap; }
    void setStrokeCap(Cap cap) { fCap = cap; }
    Join getStrokeJoin() const { return fJoin; }
    void setStrokeJoin(Join join) { fJoin = join; }

    // The colour is kept as unpremultiplied floats; the 8-bit forms round.
    SkColor getColor() const { return fColor.toSkColor(); }
    const SkColor4f& getColor4f() const { return fColor; }
    void setColor(SkColor color) { fColor = SkColor4f::FromColor(color); }
    void setColor(const SkColor4f& color);
    U8CPU getAlpha() const { return static_cast<U8CPU>(getAlphaf() * 255.0f + 0.5f); }
    float getAlphaf() const { return fColor.fA; }
    void setAlpha(U8CPU alpha) { fColor.fA = static_cast<float>(alpha & 0xff) / 255.0f; }
    void setAlphaf(float alpha);
    void setARGB(U8CPU a, U8CPU r, U8CPU g, U8CPU b) { setColor(SkColorSetARGB(a, r, g, b)); }

    SkBlendMode getBlendMode_or(SkBlendMode) const { return fBlendMode; }
    SkBlendMode asBlendMode() const { return fBlendMode; }
    void setBlendMode(SkBlendMode mode) { fBlendMode = mode; }

    SkShader* getShader() const { return fShader.get(); }
    sk_sp<SkShader> refShader() const;
    void setShader(sk_sp<SkShader> shader);
    SkPathEffect* getPathEffect() const { return fPathEffect.get(); }
    sk_sp<SkPathEffect> refPathEffect() const;
    void setPathEffect(sk_sp<SkPathEffect> effect);
    SkMaskFilter* getMaskFilter() const { return fMaskFilter.get(); }
    sk_sp<SkMaskFilter> refMaskFilter() const;
    void setMaskFilter(sk_sp<SkMaskFilter> filter);
    SkImageFilter* getImageFilter() const { return fImageFilter.get(); }
    sk_sp<SkImageFilter> refImageFilter() const;
    void setImageFilter(sk_sp<SkImageFilter> filter);

private:
    sk_sp<SkShader> fShader;
    sk_sp<SkPathEffect> fPathEffect;
    sk_sp<SkMaskFilter> fMaskFilter;
    sk_sp<SkImageFilter> fImageFilter;
    SkColor4f fColor{0, 0, 0, 1};
    SkScalar fStrokeWidth = 0;
    SkScalar fMiterLimit = 4;
    Style fStyle = kFill_Style;
    Cap fCap = kButt_Cap;
    Join fJoin = kMiter_Join;
    SkBlendMode fBlendMode = SkBlendMode::kSrcOver;
    bool fAntiAlias = false;
};
