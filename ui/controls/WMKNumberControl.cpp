/*
 * Turns presses and drags on a value box into parameter changes, and keeps the box's focus ring,
 * cursor and value text up to date. A press stores an anchor point and a start value, and each
 * drag event works out its change from that pair. A plain drag leaves the pair alone, so its
 * result depends on the distance from the press and not on the events in between. A drag with just
 * the command modifier moves by steps and resets the pair after each change. Both paths end in
 * setNormalisedValueAndNotify().
 */
#include "ui/controls/WMKNumberControl.h"

#include "definitions/DefinitionTables.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace number_control_detail
{
constexpr int buttonFlags = juce::ModifierKeys::allMouseButtonModifiers;

/** A colour channel 0..1 to its 8-bit level and back. */
float byteLevel(float channel)
{
    // Rounds to one of 256 levels: 0.5 gives 127.5, then 128 in the default rounding mode, so
    // about 0.502 comes back.
    return std::nearbyint(std::clamp(channel, 0.0f, 1.0f) * 255.0f) / 255.0f;
}
} // namespace number_control_detail

WMKControl::ControlOptions WMKNumberControl::numberOptions(WMKParameterDefinition const& definition) noexcept
{
    ControlOptions options;
    bool const noteEntry = definition.valueStyle == ValueStyle::hertz && definition.scaleKind == 1;
    options.entryMode = noteEntry ? entryNumberOrNote : entryNumber;
    options.wrap = false;
    options.gestureHeldMouse = true;
    options.invertWheel = false;
    setTapOptions(options, definition);
    return options;
}

WMKNumberControl::WMKNumberControl(juce::WMKAudioParameter* parameter, std::uint32_t index, Environment environment)
    : WMKControl(parameter, index, numberOptions(parameterDefinitions.at(index)), std::move(environment))
{
    mActiveRect = {mDefinition.trackOrigin.x, mDefinition.trackOrigin.y, mDefinition.trackSize.width,
                   mDefinition.trackSize.height};
    // The longer side counts whichever way the drag runs: a 60 by 20 box gets 124 pixels, a 200 by
    // 20 box gets 200.
    mDragSpan = std::max(std::max(mActiveRect.w, mActiveRect.h), kMinimumDragSpan);

    // The unchecked index is in range here, because at(index) in the base initialiser throws first
    // for a bad one.
    mNumberPainterRef = std::make_shared<ControlPainter>(*this, &parameterDefinitions[index], mValue.load(),
                                                         mActiveRect, !mDefinition.horizontal);
    mNumberPainter = mNumberPainterRef.get();
    installKindPainter(mNumberPainterRef);

    setupFocusRing();

    updateMouseCursor();
    updateFromParameterState();
    valueChanged();
    updateAnimations(true);
}

WMKNumberControl::~WMKNumberControl()
{
    mNumberPainter = nullptr;
}

void WMKNumberControl::setupFocusRing()
{
    // Edits a copy and sets it back, so ring fields not assigned here keep their values.
    auto ring = *getFocusRing();
    if (mDefinition.style == 9)
        ring.offset = 2.0f;
    Rect r = mActiveRect;
    // Style 11 gets a wider, flatter ring: a 60 by 30 box at (0, 0) gives 64 by 26 at (-2, 2).
    if (mDefinition.style == 11)
        r = {r.x - 2.0f, r.y + 2.0f, r.w + 4.0f, r.h - 4.0f};
    if (ring.shape != 0 && ring.shape != 2)
        r.y -= 1.0f;
    ring.x = r.x;
    ring.y = r.y;
    ring.width = r.w;
    ring.height = r.h;
    ring.cornerRadius = mDefinition.cornerRadius;
    // The theme lives in the painter's staging record.
    std::int32_t const theme = mPainter->mDataMover.staged().theme;
    auto const& colour = mDefinition.accentColour[theme == 1 ? 1 : 0];
    using number_control_detail::byteLevel;
    ring.colour = {byteLevel(colour.red), byteLevel(colour.green), byteLevel(colour.blue), 1.0f};
    ring.visible = true;
    setFocusRing(ring);
}

void WMKNumberControl::mouseDown(juce::MouseEvent const& e)
{
    runGuarded([&] {
        mDragUnderWay = false;
        // Read before the base sees the press, so the drag starts from the value as it was before
        // any handling. An early return leaves mDragUnderWay false, which makes drag() ignore the
        // rest of the press.
        float const remembered = mValue.load();
        if (handleMouseDown(e))
            return;
        mDragStartValue = remembered;
        if (handleModifierClick(e.mods.getRawFlags()))
            return;
        mDragAnchor = DragPoint{e.x, e.y};
        mDragUnderWay = true;
    });
}

void WMKNumberControl::mouseDrag(juce::MouseEvent const& e)
{
    runGuarded([&] { drag(e); });
}

void WMKNumberControl::drag(juce::MouseEvent const& e)
{
    juce::Point<float> const centre{mActiveRect.x + mActiveRect.w * 0.5f, mActiveRect.y + mActiveRect.h * 0.5f};
    if (updateDragModifiers(e.mods.getRawFlags(), e.mouseWasDraggedSinceMouseDown(), centre))
        return;
    // A modifier click took the press: the rest of this press changes nothing.
    if (!mDragUnderWay)
        return;
    auto const anchor = mDragAnchor.get();
    int const dx = e.x - anchor.x;
    int const dy = e.y - anchor.y;
    // With the button bits masked off, the comparison is exact: command together with shift is a
    // plain drag whose granularity comes from granularityFor().
    int const m = e.mods.getRawFlags() & ~number_control_detail::buttonFlags;
    if (m == juce::ModifierKeys::commandModifier)
    {
        fineDrag(e, mDefinition.horizontal ? dx : -dy);
        return;
    }
    setValueFromDrag(granularityFor(m), mDragStartValue.get(), {static_cast<float>(dx), static_cast<float>(dy)});
}

// Converts distance to whole steps. With a span of 124 and a step worth 0.01 of the range, a step
// is 1.24 pixels and the divisor 3.72, so 10 pixels round to 3 steps. Returning early keeps the
// anchor, so slow movement adds up until it earns a step.
void WMKNumberControl::fineDrag(juce::MouseEvent const& e, int distance)
{
    if (distance >= -1 && distance <= 1)
        return;
    float const start = mDragStartValue.get();
    float const u = quantiseParameterValue(mIndex, StepGranularity::fine, parameterFromNormalised(mIndex, start));
    auto const one = parameterNudge(mIndex, distance > 0, u);
    float step = static_cast<float>(one.numerator) / static_cast<float>(one.denominator);
    if (distance < 0)
        step = -step;
    // The pixels one step would take in a plain drag; below a pixel a step comes every 3 pixels.
    float const pixels = std::abs(mDragSpan * (parameterToNormalised(mIndex, u + step) - start));
    float const divisor = pixels > 1.0f ? 3.0f * pixels : 3.0f;
    float const k = std::round(static_cast<float>(distance) / divisor);
    if (k == 0.0f)
        return;
    auto const f = parameterNudge(mIndex, k > 0.0f, u);
    float const v = u + k * static_cast<float>(f.numerator) / static_cast<float>(f.denominator);
    if (v == u)
        return;
    float const n = parameterToNormalised(mIndex, quantiseParameterValue(mIndex, StepGranularity::fine, v));
    setNormalisedValueAndNotify(n);
    // The next steps count from here. Without the new pair, the same distance would be applied
    // again on the next event.
    mDragStartValue = n;
    mDragAnchor = DragPoint{e.x, e.y};
}

float WMKNumberControl::setValueFromDrag(StepGranularity mode, float start, Delta delta)
{
    // Screen y grows downward, hence the minus: 31 pixels up over a span of 124 takes 0.5 to 0.75.
    float const v = mDefinition.horizontal ? start + delta.x / mDragSpan : start - delta.y / mDragSpan;
    float const n = quantiseNormalisedValue(mIndex, mode, std::clamp(v, 0.0f, 1.0f));
    setNormalisedValueAndNotify(n);
    return n;
}

void WMKNumberControl::updateMouseCursor()
{
    if (mMidiLearnMode.load())
        setMouseCursor(juce::MouseCursor::ParentCursor);
    else
        setMouseCursor(mDefinition.horizontal ? juce::MouseCursor::LeftRightResizeCursor
                                              : juce::MouseCursor::UpDownResizeCursor);
}

void WMKNumberControl::updatePainterData()
{
    mPainter->animations[valueAnimation].setDuration(150.0f);
    // The flag is cleared before the text is rebuilt, so a change marked meanwhile is picked up by
    // the next call.
    if (mPainterDataDirty.exchange(false))
        makeValueTextData();
}

} // namespace juce
