/*
 * Turns presses, drags and key steps into a normalised parameter value and draws a handle at the
 * matching place on a track. handlePress records an anchor and a start value, and handleDrag
 * measures from them. While the value animation runs, updatePainterData eases mHandle towards its
 * target and publishHandle passes it to the painter. mHandle is kept untransformed:
 * handleTransform places it for drawing, hit testing and the focus ring, so these agree. A slider
 * can also be one half of a stacked pair, which changes its placement and hit area.
 */
#include "ui/controls/WMKSlider.h"

#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRRect.h"
#include "definitions/ParameterValueMapping.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace slider_detail
{

constexpr int shiftOrCommand = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier;
/** The large handles' lean, −44° in radians. */
constexpr float largeHandleAngle = -0.767944872f;
/** The palette colour of an outlined handle's body. */
constexpr std::int32_t outlinedBodyColour = 0x300000B;

// Leaves the keyboard modifiers. Button flags are set during a press, so an exact comparison such
// as the one with commandModifier in handlePress would fail with them.
int keysOf(int modifiers) noexcept
{
    return modifiers & ~juce::ModifierKeys::allMouseButtonModifiers;
}

// The addend is the largest float below 0.5, so 0.49999997 stays at 0 where adding 0.5 would carry
// it to 1. 2.5 still gives 3, and -2.5 gives -3.
float roundHalfAway(float x) noexcept
{
    return std::trunc(x + std::copysign(0.49999997f, x));
}

WMKControl::ControlOptions sliderOptions(WMKParameterDefinition const& definition)
{
    WMKControl::ControlOptions options;
    if (definition.valueStyle == ValueStyle::hertz && definition.scaleKind == 1)
        options.entryMode = WMKControl::entryNumberOrNote;
    else if (definition.valueStyle == ValueStyle::fraction)
        options.entryMode = WMKControl::entryFraction;
    else
        options.entryMode = WMKControl::entryNumber;
    options.gestureHeldMouse = true;
    bool const taps = definition.tapFactor != 0.0f;
    options.swallowKeyRepeats = taps;
    options.tapTempo = taps;
    options.tapOnClick = taps && definition.controlKind != ControlKind::slider;
    return options;
}

SkMatrix toSkMatrix(juce::AffineTransform const& t)
{
    SkMatrix m;
    m.setAll(t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12, 0.0f, 0.0f, 1.0f);
    return m;
}

// Reorders ARGB bytes to red, green, blue, alpha: 0xff336699 gives 0.2, 0.4, 0.6, 1.
std::array<float, 4> colourFloats(std::uint32_t argb)
{
    return {static_cast<float>((argb >> 16) & 0xffu) / 255.0f, static_cast<float>((argb >> 8) & 0xffu) / 255.0f,
            static_cast<float>(argb & 0xffu) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

/** A definition text (Latin-1 bytes), byte by byte. */
juce::String latin1(const char* text)
{
    juce::String result;
    // The unsigned read keeps bytes above 0x7f positive: 0xe9 becomes U+00E9. A null text gives an
    // empty string.
    for (auto const* p = reinterpret_cast<unsigned char const*>(text); p != nullptr && *p != 0; ++p)
        result += static_cast<juce::juce_wchar>(*p);
    return result;
}

SkPaint fillPaint(std::uint32_t colour, bool antiAlias = true)
{
    SkPaint paint;
    paint.setAntiAlias(antiAlias);
    paint.setColor(colour);
    return paint;
}

} // namespace slider_detail

// ---- Construction

WMKSlider::WMKSlider(juce::WMKAudioParameter* parameter, std::uint32_t index, std::int32_t half,
                     std::uint32_t handleLength, Environment environment)
    : WMKControl(parameter, index, slider_detail::sliderOptions(parameterDefinitions.at(index)), std::move(environment))
{
    // The painter gets a pointer to mGeometry, so the record is filled before the painter is
    // built.
    mGeometry.definition = &mDefinition;
    mGeometry.half = half;
    mGeometry.handleLength = static_cast<float>(handleLength);
    mGeometry.handleThickness = style() == 10 ? mGeometry.handleLength : 20.0f;
    mGeometry.track = {mDefinition.trackOrigin.x, mDefinition.trackOrigin.y, mDefinition.trackSize.width,
                       mDefinition.trackSize.height};
    mGeometry.halfGap = half != 0 ? 11.0f : 0.0f;
    mHandle = {0.0f, 0.0f, mGeometry.handleLength, mGeometry.handleThickness};

    auto ring = *getFocusRing();
    if (half != 0)
        ring.offset = 2.5f;
    // Style is tested after half, so a half of style 10 ends with offset 2, not 2.5. The offset
    // also enters the edge correction in updatePainterData.
    if (style() == 11)
        ring.offset = 1.0f;
    else if (style() == 10)
        ring.offset = 2.0f;
    setFocusRing(ring);

    mSliderPainter = std::make_shared<ControlPainter>(*this, &parameterDefinitions[index], mValue.load(), &mGeometry);
    mSliderPainter->animations[tapAnimation].setDuration(90.0f);
    setPainter(mSliderPainter);
    mPainter = mSliderPainter;
    mSliderPainter->mHandleRect.store(mHandle);
    if (mDefinition.noValueAnimation)
        mSliderPainter->animations[valueAnimation].enabled = false;

    updateMouseCursor();
    updateFromParameterState();
    valueChanged();
    updateAnimations(true);
}

WMKSlider::~WMKSlider() = default;

// ---- Geometry

juce::AffineTransform WMKSlider::handleTransform(Geometry const& geometry, bool offset, float x, float w, float h,
                                                 float componentHeight)
{
    // On a horizontal track the untransformed handle is centred on y = 0 and the transform
    // supplies its vertical place; on a vertical track it is centred on x = 0 and the transform
    // supplies the horizontal one.
    auto const& track = geometry.track;
    std::int32_t const handleStyle = geometry.definition->style;
    if (geometry.half == 1 || geometry.half == 2)
    {
        // s runs from 1 at the track's left end to -1 at its right, so tx pulls the handle
        // inwards. For a track at x = 10, 100 wide, and a 20 wide handle centred on 10, s = (60 -
        // 10) / 50 = 1 and tx = 3.3. With offset false there is no pull.
        float const s = offset ? (track.x + track.w / 2.0f - (x + w / 2.0f)) / (track.w / 2.0f) : 0.0f;
        float const tx = w * s * 0.5f * 0.33f;
        float const r = geometry.halfGap * 0.5f;
        float const k = handleStyle == 10 ? h / 12.0f : h / 4.0f;
        // The second half measures from its top edge, the first from its bottom edge, so they
        // mirror each other about the gap. With halfGap 11, h = 20 and a style other than 10 the
        // distance is 5.5 + 5 + 5 = 15.5.
        float const ty = geometry.half == 2 ? r + 5.0f + k : componentHeight - r - 5.0f - k;
        return juce::AffineTransform::translation(tx, ty);
    }
    if (handleStyle == 11)
        return juce::AffineTransform::translation(geometry.handleLength * 0.5f, 0.0f);
    if (geometry.definition->horizontal)
    {
        float const theta = handleStyle == 10 ? -0.0f : slider_detail::largeHandleAngle;
        float const c = std::cos(theta);
        float const s = std::sin(theta);
        float const cx = x + w / 2.0f;
        // Rotation about the handle's centre (cx, 0), which lands on the track's middle line at
        // the same x.
        return {c, -s, cx - cx * c, s, c, track.y + track.h / 2.0f - cx * s};
    }
    return juce::AffineTransform::translation(track.x + track.w / 2.0f, 0.0f);
}

juce::Point<float> WMKSlider::handleCentreInside() const
{
    auto const t = handleTransform(mGeometry, true, mHandle.x, mHandle.w, mHandle.h, static_cast<float>(getHeight()));
    return juce::Point<float>(mHandle.x + mHandle.w / 2.0f, mHandle.y + mHandle.h / 2.0f).transformedBy(t);
}

// Gives the centre in the parent's coordinates and without the inward pull that handleCentreInside
// includes. The transformed handle's bounding box has the same centre as the handle.
juce::Point<float> WMKSlider::handleCentre() const
{
    auto const t = handleTransform(mGeometry, false, mHandle.x, mHandle.w, mHandle.h, static_cast<float>(getHeight()));
    juce::Rectangle<float> const box =
        juce::Rectangle<float>(mHandle.x, mHandle.y, mHandle.w, mHandle.h).transformedBy(t);
    return box.getCentre() + getPosition().toFloat();
}

// ---- Handle update

bool WMKSlider::updateAnimations(bool force)
{
    // The frame that ends the run leaves the record stopped before the tick has placed the handle at its target.
    mLanding = mSliderPainter->animations[valueAnimation].justFinished.load();
    // Landing forces the update for a slider that is shown. mLanding stays set during this call,
    // so updatePainterData still places the handle although the run has stopped.
    bool const changed = WMKControl::updateAnimations(force || (mLanding && isShownInTree(*this)));
    mLanding = false;
    return changed;
}

void WMKSlider::updatePainterData()
{
    bool const textChanged = mPainterDataDirty.exchange(false);
    bool const smallHandle = style() == 10;
    if (textChanged || mEntryText.text.isNotEmpty())
    {
        mTextBounds = makeValueTextData();
        if (smallHandle)
        {
            float const q = quantiseParameterValue(mIndex, StepGranularity::fine,
                                                   parameterFromNormalised(mIndex, mValue.load()));
            std::int32_t const language = mPainter->mDataMover.staged().language;
            juce::String const tip = slider_detail::latin1(mDefinition.name) + ": " + mParameter->getDisplayText(language, q);
            if (tip != mTooltipText)
                setTooltipText(tip);
        }
    }

    auto& animation = mSliderPainter->animations[valueAnimation];
    // In other cases the handle keeps its rectangle. New text counts for a small handle because
    // the text can set its size.
    if (animation.running.load() || mLanding || (textChanged && smallHandle))
    {
        float sw = mGeometry.handleLength;
        float sh = mGeometry.handleThickness;
        if (smallHandle && (mExpanded || mTextFromEntry))
        {
            // With a corner radius of 3 and text 24 by 11 the handle becomes max(5, 6) + 24 = 30
            // wide and max(17, 19) = 19 high.
            sw = std::max(mDefinition.cornerRadius + 2.0f, 6.0f) + mTextBounds.width;
            sh = std::max(mTextBounds.height + 6.0f, 19.0f);
        }

        auto const& track = mGeometry.track;
        float v = mValue.load();
        float tx = 0.0f;
        float ty = 0.0f;
        if (mDefinition.horizontal)
        {
            float correction = 0.0f;
            if (smallHandle)
            {
                // m is the narrower margin beside the track, r the reach of handle and ring from
                // the handle's centre. On a track that is not inverted, m = 10 and r = 17 move the
                // handle 7 inwards at either end and not at all at v = 0.5.
                float const m = std::min(track.x, mDefinition.bounds.width - (track.x + track.w));
                float const r = getFocusRing()->offset + sw / 2.0f;
                if (m < r)
                    correction = -2.0f * (v - 0.5f) * (r - m);
            }
            if (mDefinition.inverted)
                v = 1.0f - v;
            tx = v * track.w + track.x - sw / 2.0f + correction;
            ty = -sh / 2.0f;
        }
        else
        {
            tx = -sw / 2.0f;
            // y grows downwards, so the value is mirrored: v = 0.25 on a track at y = 10, 100
            // high, puts the centre at 85.
            ty = (1.0f - v) * track.h + track.y - sh / 2.0f;
        }

        float const duration = mDragging ? 50.0f : 100.0f;
        if (animation.durationMs.load() != duration)
            animation.setDuration(duration);

        bool const easing = animation.running.load() && animation.progress.load() != 1.0f;
        float const f = animation.factor.load();
        // The factor is the share still to go: from 100 towards 200 with f = 0.25 gives 175. The
        // start is the rectangle of the last update, so the steps compound; a stopped or finished
        // run gives the target exactly.
        auto const ease = [&](float from, float to) { return easing ? to + f * (from - to) : to; };
        float const w = ease(mHandle.w, sw);
        float const h = ease(mHandle.h, sh);
        float cx = tx + sw / 2.0f;
        float cy = ty + sh / 2.0f;
        // Position is eased along the track and not across it. Working with centres lets a growing
        // handle widen equally to both sides.
        if (mDefinition.horizontal)
            cx = ease(mHandle.x + mHandle.w / 2.0f, cx);
        else
            cy = ease(mHandle.y + mHandle.h / 2.0f, cy);
        mHandle = {cx - w / 2.0f, cy - h / 2.0f, w, h};
        publishHandle();
    }
    updateFocusRingFromHandle();
}

void WMKSlider::publishHandle()
{
    mSliderPainter->mHandleRect.store(mHandle);
    handleMoved.emit();
}

// Runs at each updatePainterData, even with the handle at rest, because theme and covered can
// change the colour alone. The ring takes the untransformed rectangle together with the handle's
// transform, so it leans and shifts with the handle.
void WMKSlider::updateFocusRingFromHandle()
{
    auto ring = *getFocusRing();
    auto const t = handleTransform(mGeometry, true, mHandle.x, mHandle.w, mHandle.h, static_cast<float>(getHeight()));
    ring.transform = {t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12};
    auto const& staged = mPainter->mDataMover.staged();
    std::int32_t const theme = staged.theme;
    bool const covered = staged.covered;
    if (style() == 11)
    {
        ring.shape = 3;
        ring.colour = slider_detail::colourFloats(Painter::controlValueColour(mDefinition, theme, covered));
    }
    else
    {
        ring.colour = slider_detail::colourFloats(0xff000000u | Painter::controlColour(mDefinition, theme));
    }
    ring.x = mHandle.x;
    ring.y = ring.shape != 0 && ring.shape != 2 ? mHandle.y - 1.0f : mHandle.y;
    ring.width = mHandle.w;
    ring.height = mHandle.h;
    ring.cornerRadius = mDefinition.cornerRadius;
    ring.visible = true;
    setFocusRing(ring);
}

// ---- Expanding

void WMKSlider::expand()
{
    setExpanded(true);
}

void WMKSlider::collapse()
{
    setExpanded(false);
}

void WMKSlider::setExpanded(bool expanded)
{
    mExpanded = expanded;
    mSliderPainter->mShowText = expanded || mTextFromEntry;
    // The size changes at once: the next run starts at its end.
    auto& animation = mSliderPainter->animations[valueAnimation];
    animation.skipNextStart = true;
    // Without a run updatePainterData could leave the old size in place, as the value itself has
    // not changed.
    animation.start();
}

// ---- Pointer input

bool WMKSlider::isInsideActiveArea(juce::Point<float> point)
{
    juce::Path path;
    path.addRoundedRectangle(mHandle.x, mHandle.y, mHandle.w, mHandle.h, mDefinition.cornerRadius);
    path.applyTransform(
        handleTransform(mGeometry, true, mHandle.x, mHandle.w, mHandle.h, static_cast<float>(getHeight())));
    return path.contains(point, 1.0f);
}

void WMKSlider::mouseDown(juce::MouseEvent const& e)
{
    runGuarded([&] { handlePress(e); });
}

void WMKSlider::handlePress(juce::MouseEvent const& e)
{
    mIgnoreDrag = false;
    if (handleMouseDown(e))
        return;
    mDragStartValue = mValue.load();
    int const modifiers = e.mods.getRawFlags();
    if (handleModifierClick(modifiers))
    {
        // The click is used up, so drag events have no effect until a release or the next press
        // clears the flag.
        mIgnoreDrag = true;
        return;
    }
    int const keys = slider_detail::keysOf(modifiers);
    if (style() == 10 && (keys & slider_detail::shiftOrCommand) != 0 && !mExpanded)
        expand();

    auto const p = e.position;
    auto const pointer = DragPoint{static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)};
    // On the handle the value stays put and the drag starts from here. A half treats a press that
    // began on another component the same way, so a forwarded press does not make it jump.
    if (isInsideActiveArea(p) || (e.originalComponent != this && mGeometry.half != 0))
    {
        mDragAnchor = pointer;
        return;
    }
    // Command alone skips the labels; command with shift does not, since the comparison is exact.
    // Both ends of a label's interval lie outside it.
    if (keys != juce::ModifierKeys::commandModifier)
    {
        float const coordinate = mDefinition.horizontal ? p.x : p.y;
        for (auto const& target : mDefinition.scaleLabels)
            if (target.start < coordinate && coordinate < target.end)
            {
                float const normalised = parameterToNormalised(
                    mIndex, quantiseParameterValue(mIndex, StepGranularity::fine, target.value));
                setNormalisedValueAndNotify(normalised);
                mDragStartValue = normalised;
                mDragAnchor = pointer;
                return;
            }
    }
    auto const centre = handleCentreInside();
    DragPoint const anchor = mDefinition.horizontal ? DragPoint{static_cast<std::int32_t>(centre.x), 0}
                                                    : DragPoint{0, static_cast<std::int32_t>(centre.y)};
    mDragAnchor = anchor;
    bool const differs = mDefinition.horizontal ? pointer.x != anchor.x : pointer.y != anchor.y;
    if (differs)
    {
        // A press on the bare track acts as a drag from the handle's centre: with the centre at
        // 40, a press at 70 moves by 30. The result and the pointer become the new start, or the
        // following drag would apply those 30 again.
        Delta const delta{p.x - static_cast<float>(anchor.x), p.y - static_cast<float>(anchor.y)};
        mDragStartValue = setValueFromDrag(granularityFor(modifiers), mDragStartValue.get(), delta);
        mDragAnchor = pointer;
    }
}

void WMKSlider::mouseDrag(juce::MouseEvent const& e)
{
    runGuarded([&] { handleDrag(e); });
}

void WMKSlider::handleDrag(juce::MouseEvent const& e)
{
    if (mIgnoreDrag)
        return;
    int const modifiers = e.mods.getRawFlags();
    if (updateDragModifiers(modifiers, e.mouseWasDraggedSinceMouseDown(), handleCentreInside()))
        return;
    if (!mDragAnchor.isValid() || !mDragStartValue.isValid())
        return;
    int const keys = slider_detail::keysOf(modifiers);
    if (style() == 10 && (keys & slider_detail::shiftOrCommand) != 0 && !mExpanded)
        expand();

    auto const anchor = mDragAnchor.get();
    auto const p = e.position;
    StepGranularity const mode = granularityFor(modifiers);
    if (mode == StepGranularity::fine)
    {
        float const d = mDefinition.horizontal ? p.x - static_cast<float>(anchor.x) : static_cast<float>(anchor.y) - p.y;
        dragFinely(d, p);
        return;
    }
    // This branch leaves anchor and start value as they are, so the value is worked out from the
    // whole travel and rounding does not build up between events.
    Delta const delta{p.x - static_cast<float>(anchor.x), p.y - static_cast<float>(anchor.y)};
    setValueFromDrag(mode, mDragStartValue.get(), delta);
}

// Turns pointer travel into whole fine steps, at twice the travel the track itself would need. A
// step spanning 1 pixel therefore takes 2, and a travel of 3 gives 1.5, rounded to 2 steps.
void WMKSlider::dragFinely(float d, juce::Point<float> position)
{
    if (d == 0.0f)
        return;
    float const start = mDragStartValue.get();
    float const v = quantiseParameterValue(mIndex, StepGranularity::fine, parameterFromNormalised(mIndex, start));
    auto const fraction = [](StepFraction step) {
        return static_cast<float>(step.numerator) / static_cast<float>(step.denominator);
    };
    float const step = fraction(parameterNudge(mIndex, d > 0.0f, v));
    float const trackLength = mDefinition.horizontal ? mGeometry.track.w : mGeometry.track.h;
    float const neighbour = parameterToNormalised(mIndex, d > 0.0f ? v + step : v - step);
    float const pixelsPerStep = std::abs((neighbour - start) * trackLength);
    // The floor of 1 applies to steps spanning less than half a pixel, which then go by one per
    // pixel.
    float const k = slider_detail::roundHalfAway(d / std::max(2.0f * pixelsPerStep, 1.0f));
    // The anchor is left alone, so slow movement adds up until it makes a step.
    if (k == 0.0f)
        return;
    float const next = v + k * fraction(parameterNudge(mIndex, k > 0.0f, v));
    if (next == v)
        return;
    float const normalised = parameterToNormalised(mIndex, quantiseParameterValue(mIndex, StepGranularity::fine, next));
    setNormalisedValueAndNotify(normalised);
    // Value and anchor move on together; otherwise the next event would count the same travel
    // twice.
    mDragStartValue = normalised;
    mDragAnchor = DragPoint{static_cast<std::int32_t>(position.x), static_cast<std::int32_t>(position.y)};
}

void WMKSlider::mouseUp(juce::MouseEvent const& e)
{
    mIgnoreDrag = false;
    // With keyboard focus the handle stays expanded here, and focusLost collapses it later.
    if (mKeyFocusMode == 1 && !hasKeyboardFocus(false) && style() == 10 && mExpanded)
        collapse();
    WMKControl::mouseUp(e);
}

bool WMKSlider::hitTest(int x, int y)
{
    if (!WMKControl::hitTest(x, y))
        return false;
    if (mGeometry.half == 0)
        return true;
    auto const& track = mGeometry.track;
    // The gap belongs to neither half. With the centre line at 40 and halfGap 11, the first half
    // takes y below 34.5; the second, if its top is at 40, takes its own y from 5.5.
    float const centreLine = track.y + track.h / 2.0f;
    float const fx = static_cast<float>(x);
    float const fy = static_cast<float>(y);
    if (fx < 0.0f || fx >= static_cast<float>(getWidth()))
        return false;
    if (mGeometry.half == 1)
        return fy >= 0.0f && fy < centreLine - mGeometry.halfGap / 2.0f;
    return centreLine + mGeometry.halfGap / 2.0f - static_cast<float>(getY()) <= fy
           && fy < static_cast<float>(getHeight());
}

// ---- Keyboard

void WMKSlider::beginKeyStep(juce::WMKKeyHandler::HeldKey const& key)
{
    if (hasKeyboardFocus(false) && style() == 10 && !mExpanded)
        expand();
    WMKControl::beginKeyStep(key);
}

void WMKSlider::setEntryText(juce::String text)
{
    if (style() != 10)
        return;
    mTextFromEntry = text.isNotEmpty();
    mSliderPainter->mShowText = mTextFromEntry || mExpanded;
}

void WMKSlider::focusLost(juce::Component::FocusChangeType cause)
{
    if (style() == 10 && mExpanded)
        collapse();
    WMKControl::focusLost(cause);
}

// ---- Painter

WMKSlider::ControlPainter::ControlPainter(juce::WMKSkiaComponent& owner, WMKParameterDefinition const* definition,
                                          float initialValue, Geometry const* geometry)
    : Painter(owner, 7, definition, initialValue), mGeometry(geometry)
{
}

float WMKSlider::ControlPainter::componentHeight() const
{
    return scaffold != nullptr ? static_cast<float>(scaffold->bounds.getHeight()) : 0.0f;
}

void WMKSlider::ControlPainter::paintControl(SkCanvas* canvas, Data const& data)
{
    using namespace slider_detail;
    // Loaded once, so transform, body and text of one paint use the same rectangle.
    Rect const handle = mHandleRect.load();
    std::int32_t const handleStyle = mDefinition->style;
    std::uint32_t const colour = 0xff000000u | controlColour(*mDefinition, data.theme);
    SkRect const bounds = SkRect::MakeXYWH(handle.x, handle.y, handle.w, handle.h);
    SkRRect const body = SkRRect::MakeRectXY(bounds, mDefinition->cornerRadius, mDefinition->cornerRadius);

    int const saveCount = canvas->save();
    canvas->concat(toSkMatrix(handleTransform(*mGeometry, true, handle.x, handle.w, handle.h, componentHeight())));

    if (handleStyle != 11)
    {
        std::uint32_t shadowColour = 0x26000000u;
        float radius = 6.0f;
        if (handleStyle == 1)
        {
            shadowColour = 0x1a000000u | (colour & 0x00ffffffu);
            radius = 0.0f;
        }
        else if (handleStyle == 10)
        {
            shadowColour = data.theme == 1 ? 0xb2000000u : 0x47000000u;
            radius = 2.0f;
        }
        canvas->save();
        SkPaint shadow = fillPaint(shadowColour);
        if (radius > 0.0f)
            shadow.setMaskFilter(
                SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(radius), true));
        canvas->drawRRect(body, shadow);
        canvas->restore();
    }

    if (handleStyle == 1)
    {
        SkPaint clear = fillPaint(0, false);
        // kClear makes the body's pixels transparent whatever the paint's colour, so the shadow
        // beneath does not show through the body, which is filled at alpha 0xbf below.
        clear.setBlendMode(SkBlendMode::kClear);
        canvas->drawRRect(body, clear);
        SkPaint outline = fillPaint((colour & 0x00ffffffu) | 0xbf000000u);
        outline.setStyle(SkPaint::kStroke_Style);
        outline.setStrokeWidth(1.0f);
        canvas->drawRRect(body, outline);
        std::uint32_t const fill = scaffold != nullptr ? scaffold->findColour(outlinedBodyColour) : 0u;
        canvas->drawRRect(body, fillPaint((fill & 0x00ffffffu) | 0xbf000000u));
    }
    else if (handleStyle != 11)
    {
        canvas->drawRRect(body, fillPaint(colour));
    }

    if (data.text != nullptr)
    {
        auto const& block = data.text->main;
        float const textWidth = block.totalWidth;
        if (handleStyle == 10)
        {
            if (mShowText.load() && handle.w >= textWidth)
                TextData::draw(block, canvas, {handle.x, handle.y}, {handle.w, handle.h}, 1.0f);
        }
        else if (handleStyle == 11)
        {
            float const overhang = handle.w - (mDefinition->trackOrigin.x + mDefinition->trackSize.width);
            // Comes to the track's right edge, or 0 if that is negative: with w = 60 and a track
            // from 10 to 50, overhang is 10 and the box 50 wide. The line below ends 4 pixels
            // before the space the text needs at the box's right.
            float const boxWidth = handle.w - std::min(handle.w, overhang);
            TextData::draw(block, canvas, {handle.x, handle.y}, {boxWidth, handle.h}, 1.0f);
            float const y = (bounds.top() + bounds.bottom()) / 2.0f - 0.5f;
            SkPaint line = fillPaint(controlValueColour(*mDefinition, data.theme, data.covered));
            line.setStyle(SkPaint::kStroke_Style);
            line.setStrokeWidth(3.0f);
            canvas->drawLine(handle.x + 8.25f, y, handle.x + boxWidth - textWidth - 4.0f, y, line);
        }
        else if (textWidth > handle.w)
        {
            canvas->save();
            canvas->clipRRect(body, true);
            // Widens the box by half the excess on both sides: text 30 wide on a 22 wide handle
            // starts 4 pixels further left, and the clip cuts what passes the body's edge.
            float const excess = textWidth - handle.w;
            TextData::draw(block, canvas, {handle.x - excess / 2.0f, handle.y}, {textWidth, handle.h}, 1.0f);
            canvas->restore();
        }
        else
        {
            TextData::draw(block, canvas, {handle.x, handle.y}, {handle.w, handle.h}, 1.0f);
        }
    }
    canvas->restoreToCount(saveCount);
}

} // namespace juce
