#include "ui/sketch/QVLLevelMeter.h"

#include "ui/sketch/SketchElementCommon.h"

#include "definitions/ParameterValueMapping.h"
#include "definitions/WMKDisplayDefinition.h"
#include "definitions/WMKParameterDefinition.h"
#include "engine/handover/MeterData.h"
#include "engine/handover/SharedMeterTypes.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkPoint.h"
#include "platform/canvas/SkRect.h"
#include "platform/vdsp/vdsp.h"
#include "ui/sketch/HSLColour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

/** 20 / ln 10: natural logarithm of an amplitude to decibels. */
constexpr float kArcDegrees = 270.0f;
constexpr float kArcStrokeWidth = 3.0f;
constexpr float kArcInset = 2.0f;
constexpr SkColor4f kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

/** Adds 360 to the smaller hue when the two lie more than half a circle apart, so the blend takes the short way. */
float blendHue(float a, float b, float t) noexcept
{
    if (std::fabs(a - b) <= 180.0f)
        return (1.0f - t) * a + t * b;
    if (a < b)
        a += 360.0f;
    else
        b += 360.0f;
    return std::fmod((1.0f - t) * a + t * b, 360.0f);
}

template <typename Colour>
SkColor4f rgba(Colour const& colour, float alpha) noexcept
{
    return {colour.red, colour.green, colour.blue, alpha};
}

/** The colour with its lightness replaced by lighten(L) and the given alpha; hue and saturation kept. */
template <typename Colour, typename Lighten>
SkColor4f relit(Colour const& colour, float alpha, Lighten lighten) noexcept
{
    HSLColour hsl = rgbToHsl(rgba(colour, alpha));
    hsl.lightness = lighten(hsl.lightness);
    return hslToRgb(hsl);
}

/**
    A straight bar's own axes: along runs from the base of the track in the
    direction of growth, across is perpendicular, both measured from the
    centre of the base edge on the track's centre line.
*/
struct BarAxes
{
    SkPoint base;
    SkVector along;
    SkVector across;

    SkPoint at(float alongDistance, float acrossDistance) const noexcept
    {
        return {base.fX + along.fX * alongDistance + across.fX * acrossDistance,
                base.fY + along.fY * alongDistance + across.fY * acrossDistance};
    }
};

/**
    The rounded start: the segment of the circle of radius r about the base
    that lies beyond the chord at r - depth outside the track, as a fan from
    the chord's middle over n + 1 arc points.
*/
void addStartCap(SkPath& path, BarAxes const& axes, float r, float depth, int n)
{
    float const halfChord = std::sqrt((2.0f * r - depth) * depth);
    float const halfAngle = std::asin(std::min(1.0f, halfChord / r));
    path.moveTo(axes.at(-(r - depth), 0.0f));
    for (int k = 0; k <= n; ++k)
    {
        float const angle = -halfAngle + 2.0f * halfAngle * static_cast<float>(k) / static_cast<float>(n);
        path.lineTo(axes.at(-r * std::cos(angle), r * std::sin(angle)));
    }
    path.close();
}

/** The rounded far end: a half disc of radius r beyond the far edge, flattened at depth. */
void addFarCap(SkPath& path, BarAxes const& axes, float trackLength, float r, float depth, int n)
{
    path.moveTo(axes.at(trackLength, 0.0f));
    for (int k = 0; k <= n; ++k)
    {
        float const angle = std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
        path.lineTo(axes.at(trackLength + std::min(r * std::sin(angle), depth), r * std::cos(angle)));
    }
    path.close();
}

} // namespace

SkColor4f blendColoursHSL(SkColor4f a, SkColor4f b, float t) noexcept
{
    HSLColour from = rgbToHsl(a);
    HSLColour to = rgbToHsl(b);
    if (from.saturation == 0.0f)
        from.hue = to.hue;
    else if (to.saturation == 0.0f)
        to.hue = from.hue;
    HSLColour const mixed{blendHue(from.hue, to.hue, t), (1.0f - t) * from.saturation + t * to.saturation,
                          (1.0f - t) * from.lightness + t * to.lightness, (1.0f - t) * from.alpha + t * to.alpha};
    return hslToRgb(mixed);
}

QVLLevelMeter::QVLLevelMeter(int elementId, ColorPreset preset) : QVLSketch(elementId)
{
    if (mDefinition->hasParameter())
    {
        int const index = mDefinition->parameterIndex.get();
        bool const known = index >= 0 && index < static_cast<int>(parameterDefinitions.size());
        mMinimum = known ? parameterDefinitions[static_cast<std::size_t>(index)].minValue : 0.0f;
        mMaximum = known ? parameterDefinitions[static_cast<std::size_t>(index)].maxValue : 0.0f;
    }
    mTarget = mMinimum;
    mDisplayed = mMinimum;
    applyPreset(preset);
    defineSkiaDrawLayer(0, [this](SkCanvas* canvas) { drawBar(canvas); });
}

QVLLevelMeter::~QVLLevelMeter() = default;

void QVLLevelMeter::applyPreset(ColorPreset preset)
{
    switch (preset)
    {
    case Neutral:
        mColours = {SkColor4f{0.0f, 0.0f, 0.0f, 0.5f}, SkColor4f{0.0f, 0.0f, 0.0f, 0.5f},
                    SkColor4f{1.0f, 0.0f, 0.0f, 0.5f}, SkColor4f{1.0f, 1.0f, 1.0f, 0.5f},
                    SkColor4f{1.0f, 1.0f, 1.0f, 0.5f}, SkColor4f{1.0f, 0.5f, 0.5f, 0.6f}};
        break;
    case ParameterColour:
    {
        auto const index = static_cast<std::size_t>(mDefinition->parameterIndex.get());
        auto const& accent = parameterDefinitions[index].accentColour;
        // Darker than the control's accent on the light panel, at least mid-dark on the dark one.
        SkColor4f const normal = relit(accent[0], 0.5f, [](float l) { return std::min(0.3f, l * 0.5f); });
        SkColor4f const dark = relit(accent[1], 0.5f, [](float l) { return std::max(0.3f, l); });
        mColours = {normal, normal, SkColor4f{1.0f, 0.0f, 0.0f, 0.5f},
                    dark,   dark,   SkColor4f{1.0f, 0.5f, 0.5f, 0.6f}};
        break;
    }
    case ElementColour:
    {
        float const grey = 105.0f / 255.0f;
        SkColor4f const normal = rgba(mDefinition->colour, 0.5f);
        SkColor4f const dark = rgba(mDefinition->darkColour, 0.75f);
        mColours = {SkColor4f{grey, grey, grey, 0.25f}, normal, normal,
                    SkColor4f{1.0f, 1.0f, 1.0f, 0.2f},  dark,   dark};
        mShowClipping = false;
        break;
    }
    default:
        mColours.fill(kTransparent);
        break;
    }
}

float QVLLevelMeter::restValue() const noexcept
{
    return mInverted != 0 ? mMaximum : mMinimum;
}

std::uint32_t QVLLevelMeter::handleMeterData(MeterData const& record)
{
    auto const& meter = dynamic_cast<SharedMeterTypes::QVLAudioBufferMeter<float> const&>(record);
    auto const& buffer = *meter.buffer;
    float peak = 0.0f;
    for (std::uint32_t c = 0; c < buffer.numChannels; ++c)
    {
        float channelPeak = 0.0f;
        vdsp::maxmgv(buffer.channels[c], 1, &channelPeak, meter.numSamples);
        peak = std::max(peak, channelPeak);
    }
    float const level = mDecibels ? std::log(peak) * kDecibelsPerNeper : peak;
    // fmax before fmin: minus infinity and NaN both end on the minimum.
    float const clamped = std::fmin(std::fmax(level, mMinimum), mMaximum);
    // The level grows with the peak, so the largest level of the frame's blocks is the level of their largest peak.
    mTarget = mGathering ? std::max(mTarget, clamped) : clamped;
    mGathering = true;
    return meter.numSamples;
}

void QVLLevelMeter::advance(float seconds)
{
    if (mUseBallistics)
    {
        bool const towardsGrowth = mInverted != 0 ? mTarget < mDisplayed : mTarget > mDisplayed;
        float const timeMs = towardsGrowth ? mAttackMs : mReleaseMs;
        float const coefficient = std::exp(-1000.0f / timeMs * seconds);
        mDisplayed = (mDisplayed - mTarget) * coefficient + mTarget;
        if (mShowClipping)
        {
            if (mTarget >= 0.0f)
                mClipAmount = (mClipAmount - 1.0f) * std::exp(-100.0f * seconds) + 1.0f;
            else
                mClipAmount *= std::exp(-seconds);
        }
    }
    else
    {
        mDisplayed = mTarget;
    }
    float fraction = fractionOf(mDisplayed);
    if (mClampFraction)
        fraction = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    bool const moved = !(fraction == mFraction || (std::isnan(fraction) && std::isnan(mFraction)));
    mFraction = fraction;
    mGathering = false;
    // A weight change below a quarter of an 8-bit colour step cannot show; such changes add up until one does.
    constexpr float kVisibleWeight = 1.0f / 1024.0f;
    if (!moved && std::abs(mClipAmount - mDrawnClipAmount) < kVisibleWeight)
        return;
    mDrawnClipAmount = mClipAmount;
    mLayers[0].mState = SkiaDrawLayer::State::dirty;
}

float QVLLevelMeter::fractionOf(float level) const
{
    if (mValueMapping)
        return mValueMapping(level);
    if (mDefinition->hasParameter() && !mIgnoreParameterScale)
        return plainToNormalised(static_cast<std::uint32_t>(mDefinition->parameterIndex.get()), level);
    return level;
}

void QVLLevelMeter::reset()
{
    mTarget = restValue();
    mDisplayed = mTarget;
    mGathering = false;
}

void QVLLevelMeter::drawBar(SkCanvas* canvas)
{
    std::size_t const scheme = mDarkScheme ? 3 : 0;
    float const f = mInverted != 0 ? 1.0f - mFraction : mFraction;
    SkColor4f const colour = blendColoursHSL(blendColoursHSL(mColours[scheme], mColours[scheme + 1], f),
                                             mColours[scheme + 2], mClipAmount);

    auto const& parameter = parameterDefinitions[static_cast<std::size_t>(mDefinition->parameterIndex.get())];
    float const x0 = parameter.bounds.x - mDefinition->bounds.x + mOffsetX + parameter.trackOrigin.x;
    float const top = parameter.bounds.y - mDefinition->bounds.y - mOffsetY + parameter.trackOrigin.y;
    float const tw = parameter.trackSize.width;
    float const th = parameter.trackSize.height;
    float const w = mThickness;
    bool const rounded = mCapStyle == Round;
    bool const inverted = mInverted != 0;

    SkPaint paint;
    paint.setColor(colour);
    paint.setAntiAlias(rounded || mOrientation == Arc);

    if (mOrientation != Vertical && mOrientation != Horizontal)
    {
        float const len = (kArcDegrees + (rounded ? w : 0.0f)) * f;
        if (len > 0.0f)
        {
            paint.setStyle(SkPaint::kStroke_Style);
            paint.setStrokeWidth(kArcStrokeWidth);
            SkRect const oval = SkRect::MakeXYWH(x0, top, tw, th).makeInset(kArcInset, kArcInset);
            canvas->drawArc(oval, inverted ? 45.0f : 135.0f, inverted ? -len : len, false, paint);
        }
        return;
    }

    bool const vertical = mOrientation == Vertical;
    float const trackLength = vertical ? th : tw;
    float const len = (trackLength + (rounded ? w : 0.0f)) * f;
    float const straight = std::min(rounded ? len - w / 2.0f : len, trackLength);

    BarAxes axes;
    if (vertical)
        axes = {{x0 + tw / 2.0f, inverted ? top : top + th}, {0.0f, inverted ? 1.0f : -1.0f}, {1.0f, 0.0f}};
    else
        axes = {{inverted ? x0 + tw : x0, top + th / 2.0f}, {inverted ? -1.0f : 1.0f, 0.0f}, {0.0f, 1.0f}};

    // Square ends draw a negative length on the other side of the base; rounded ones draw nothing there.
    if (straight > 0.0f || (!rounded && straight < 0.0f))
    {
        bool const flush = parameter.style == 11;
        SkPoint const a = axes.at(0.0f, 0.0f);
        SkPoint const b = axes.at(straight, 0.0f);
        SkRect bar;
        if (vertical)
        {
            float const left = flush ? x0 : x0 + (tw - w) / 2.0f;
            bar = SkRect::MakeLTRB(left, std::min(a.fY, b.fY), left + w, std::max(a.fY, b.fY));
        }
        else
        {
            float const barTop = flush ? top + th - w : top + (th - w) / 2.0f;
            bar = SkRect::MakeLTRB(std::min(a.fX, b.fX), barTop, std::max(a.fX, b.fX), barTop + w);
        }
        canvas->drawRect(bar, paint);
    }

    if (!rounded || !(len > 0.0f))
        return;
    float const r = w / 2.0f;
    int const n = static_cast<int>(std::ceil(w));
    SkPath ends;
    float const startDepth = std::min(len, r);
    if (startDepth > 0.0f)
        addStartCap(ends, axes, r, startDepth, n);
    float const farDepth = std::min(len - (trackLength + r), r);
    if (farDepth > 0.0f)
        addFarCap(ends, axes, trackLength, r, farDepth, n);
    if (!ends.isEmpty())
        canvas->drawPath(ends, paint);
}
