/*
 * Turns mouse, wheel and tap input into parameter changes. Each handler does its work inside
 * runGuarded; a press either finishes in handleMouseDown or opens a drag, which mouseUp closes.
 * Drag and wheel movement meet in setValueFromDrag, which works on the 0 to 1 value and quantises
 * it, while resets and tap tempo go through changeInGesture. The drag fields hold data only
 * between press and release, and the wheel accumulator collects small smooth movements until they
 * are worth a step.
 */
#include "ui/controls/WMKControl.h"

#include "definitions/DefinitionTables.h"
#include "ui/controls/WMKControlPainter.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace control_pointer_detail
{
constexpr int buttonFlags = juce::ModifierKeys::allMouseButtonModifiers;
constexpr int altAndShift = juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier;
/** "HQ Mode", which keeps its double click in MIDI-learn mode. */
constexpr std::uint32_t hqModeIndex = 43;

// Events carry the held mouse button in their flags, so the exact comparisons made on the result
// would fail during a press without this mask.
int withoutButtons(int modifiers) noexcept
{
    return modifiers & ~buttonFlags;
}
} // namespace control_pointer_detail

// The modifiers must match exactly: command with shift, for instance, is neither case and gets the
// control's default step.
StepGranularity WMKControl::granularityFor(int modifiers) const noexcept
{
    int const k = control_pointer_detail::withoutButtons(modifiers);
    bool const coarseByDefault = mCoarseByDefault == 1;
    if (k == juce::ModifierKeys::commandModifier)
        return StepGranularity::fine;
    if (k == juce::ModifierKeys::shiftModifier)
        return coarseByDefault ? StepGranularity::standard : StepGranularity::coarse;
    return coarseByDefault ? StepGranularity::coarse : StepGranularity::standard;
}

void WMKControl::setNormalisedValueAndNotify(float normalised)
{
    mParameter->setValue(normalised);
    mParameter->sendValueChangedMessageToListeners(normalised);
}

// Quantises at the fine step before normalising, so the parameter receives only values on its own
// grid.
void WMKControl::setPlainValueAndNotify(float plain)
{
    setNormalisedValueAndNotify(parameterToNormalised(mIndex, quantiseParameterValue(mIndex, StepGranularity::fine, plain)));
}

void WMKControl::changeInGesture(std::int32_t source, std::function<void()> const& change)
{
    juce::WMKAudioParameter::ScopedGesture gesture(mParameter, source);
    change();
}

void WMKControl::resetToDefault()
{
    setNormalisedValueAndNotify(parameterToNormalised(mIndex, parameterDescriptor(mIndex).defaultValue));
}

// The editor takes the focus only if it wants it and is enabled; otherwise whichever component
// holds the focus gives it up.
void WMKControl::returnFocusToEditor()
{
    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor != nullptr && editor->getWantsKeyboardFocus() && editor->isEnabled())
        editor->grabKeyboardFocus();
    else if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

// Returns true when the press is finished here and false when a drag has begun. The order of the
// tests matters: right clicks, double clicks and MIDI-learn presses leave before the gesture is
// opened, so mouseUp has nothing to close for them.
bool WMKControl::handleMouseDown(juce::MouseEvent const& e)
{
    using namespace control_pointer_detail;
    // Kept for mouseUp, so a tap is timed by its press and not by its release.
    mMouseDownTime = e.eventTime.toMilliseconds();
    mHovered = false;
    if (mPublished)
        withdrawTooltip();

    if (e.mods.isRightButtonDown())
    {
        // Only a press made directly on this component is passed to the parent, in the parent's
        // coordinates; one that began elsewhere ends here.
        if (e.originalComponent == this)
            if (auto* parent = getParentComponent())
                parent->mouseDown(e.getEventRelativeTo(parent));
        return true;
    }

    // Tests for exactly two clicks, so the third of a quick series counts as an ordinary press.
    if (e.getNumberOfClicks() == 2)
    {
        if (mKeyFocusMode == 1 && !(mIndex == hqModeIndex && mMidiLearnMode.load()))
        {
            grabKeyboardFocus();
            return true;
        }
        if (mDefinition.automationKind == AutomationKind::continuous && !mOptions.tapOnClick && !mMidiLearnMode.load())
        {
            changeInGesture(0, [this] { resetToDefault(); });
            return true;
        }
    }

    if (mMidiLearnMode.load())
        return true;

    if (mKeyFocusMode == 1 && !hasKeyboardFocus(false))
        returnFocusToEditor();

    // Stays open for the whole drag; mouseUp ends it under the same option and source.
    if (mOptions.gestureHeldMouse)
        mParameter->beginGestureForSource(0);
    mDragging = true;
    mDragRestarted = false;
    mDragModifiers = withoutButtons(e.mods.getRawFlags());
    mWheelAccumulator = {};
    return false;
}

void WMKControl::mouseDown(juce::MouseEvent const& e)
{
    runGuarded([&] { handleMouseDown(e); });
}

void WMKControl::mouseDrag(juce::MouseEvent const&) {}

void WMKControl::mouseUp(juce::MouseEvent const& e)
{
    // A press that handleMouseDown finished itself opened no gesture, so there is none to end.
    if (!mDragging)
        return;
    bool const tap = !e.mouseWasDraggedSinceMouseDown() && !e.mods.isAltDown() && mOptions.tapOnClick
                     && mOptions.tapTempo;
    // Runs before the drag state is cleared and the held gesture ends, so the tapped value still
    // falls within that gesture.
    if (tap)
        runGuarded([this] { tapTempo(2, mMouseDownTime); });
    mDragging = false;
    mDragRestarted = false;
    mDragAnchor = QVLChecked<DragPoint>{};
    mDragStartValue = QVLChecked<float>{};
    mDragModifiers = QVLChecked<std::int32_t>{};
    mWheelAccumulator = {};
    if (mOptions.gestureHeldMouse)
        runGuarded([this] { mParameter->endGestureForSource(0); });
}

// Returns whether the click was used. Bipolar controls want exact modifiers, alt to reset and alt
// with shift to mirror; the others reset on any combination that includes alt.
bool WMKControl::handleModifierClick(int modifiers)
{
    using namespace control_pointer_detail;
    int const k = withoutButtons(modifiers);
    std::function<void()> change;
    if (mBipolar)
    {
        if (k == altAndShift)
            change = [this] {
                float const v = quantiseParameterValue(mIndex, StepGranularity::fine,
                                                       parameterFromNormalised(mIndex, mValue.load()));
                // Mirrors around plain zero, so 3.5 becomes -3.5.
                setPlainValueAndNotify(-v);
            };
        else if (k == juce::ModifierKeys::altModifier)
            change = [this] { resetToDefault(); };
        else
            return false;
    }
    else
    {
        if ((k & juce::ModifierKeys::altModifier) == 0)
            return false;
        change = [this] { resetToDefault(); };
    }
    // With this option the press has already opened a gesture, so the change needs none of its
    // own.
    if (mOptions.gestureHeldMouse)
        change();
    else
        changeInGesture(0, change);
    return true;
}

// Moves a normalised start value by a distance in track lengths and returns the quantised result,
// which stepWheel compares with the old value. On a 200 wide horizontal track, 0.25 moved by 50
// gives 0.5. Vertical distances are subtracted because y grows downwards. Inverted controls
// compute on the mirrored value: 0.25 becomes 0.75, a move of 0.1 makes it 0.85, and 0.15 is set.
float WMKControl::setValueFromDrag(StepGranularity mode, float start, Delta delta)
{
    bool const inverted = mDefinition.inverted;
    float const s = inverted ? 1.0f - start : start;
    float v = mDefinition.horizontal ? s + delta.x / mDefinition.trackSize.width
                                     : s - delta.y / mDefinition.trackSize.height;
    if (v <= 0.0f)
        v = 0.0f;
    else if (v >= 1.0f)
        v = 1.0f;
    if (inverted)
        v = 1.0f - v;
    float const q = quantiseNormalisedValue(mIndex, mode, v);
    setNormalisedValueAndNotify(q);
    return q;
}

// Returns false only when a moved drag continues with unchanged modifiers. A change of modifiers
// restarts the drag from the present position and value, so the new step size does not apply to
// the distance already covered and the value does not jump.
bool WMKControl::updateDragModifiers(int modifiers, bool movedSinceMouseDown, juce::Point<float> position)
{
    if (!mDragging)
        return true;
    int const k = control_pointer_detail::withoutButtons(modifiers);
    if (k == juce::ModifierKeys::altModifier || !movedSinceMouseDown)
        return true;
    if (k != mDragModifiers.get())
    {
        mDragRestarted = true;
        mDragModifiers = k;
        mDragAnchor = mDefinition.horizontal ? DragPoint{static_cast<std::int32_t>(position.x), 0}
                                             : DragPoint{0, static_cast<std::int32_t>(position.y)};
        mDragStartValue = mValue.load();
        return true;
    }
    mDragRestarted = true;
    return false;
}

void WMKControl::mouseMove(juce::MouseEvent const& e)
{
    runGuarded([&] {
        bool const inside = isInsideActiveArea(e.position);
        if (inside && mTooltipsEnabled.load())
        {
            // A press clears mHovered and mouseEnter sets it, so a tooltip withdrawn by a press
            // does not return with the next small movement.
            if (mHovered && !mPublished)
                publishTooltip();
        }
        else if (mPublished)
        {
            withdrawTooltip();
        }
    });
}

void WMKControl::mouseEnter(juce::MouseEvent const&)
{
    runGuarded([this] {
        setHovered(true);
        mHovered = true;
    });
}

void WMKControl::mouseExit(juce::MouseEvent const&)
{
    runGuarded([this] {
        setHovered(false);
        if (mPublished)
            withdrawTooltip();
        mHovered = false;
    });
}

bool WMKControl::hitTest(int x, int y)
{
    // Spare areas are holes in the control, with both edges included; those without width or
    // height are ignored.
    for (auto const& area : mDefinition.spareAreas)
        if (area.width > 0.0f && area.height > 0.0f && x >= area.x && y >= area.y && x <= area.x + area.width
            && y <= area.y + area.height)
            return false;
    return juce::Component::hitTest(x, y);
}

bool WMKControl::isInsideActiveArea(juce::Point<float> p)
{
    auto const& origin = mDefinition.trackOrigin;
    auto const& size = mDefinition.trackSize;
    // The far edges are excluded: an origin of 10 with width 20 takes in 10 up to just below 30.
    return p.x >= origin.x && p.y >= origin.y && p.x < origin.x + size.width && p.y < origin.y + size.height;
}

void WMKControl::mouseWheelMove(juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel)
{
    runGuarded([&] { handleWheel(e, wheel); });
}

void WMKControl::handleWheel(juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel)
{
    if (!mWheelEnabled.load() || mMidiLearnMode.load())
        return;
    if (!hasKeyboardFocus(false) && getMouseClickGrabsKeyboardFocus())
        grabKeyboardFocus();

    std::int64_t const time = e.eventTime.toMilliseconds();
    std::int64_t const dt = time - mLastWheelTime;
    // A second event with the same time stamp is dropped, as is wheel movement during a drag.
    if (dt == 0 || mDragging)
        return;
    // After a pause, the remainder of an earlier movement must not count towards the new one.
    if (dt >= kWheelGapMs)
        mWheelAccumulator = {};
    mLastWheelTime = time;

    Delta delta{wheel.deltaX, wheel.deltaY};
    float sign = wheel.isReversed ? -1.0f : 1.0f;
    if (mOptions.invertWheel)
        sign = -sign;
    StepGranularity const mode = granularityFor(e.mods.getRawFlags());
    // The factors multiply: a fine, inertial event counts for 0.25 times 0.5, or an eighth.
    float scale = sign * (mode == StepGranularity::fine ? 0.25f : 1.0f);
    if (wheel.isInertial)
        scale *= 0.5f;
    delta.x *= scale;
    delta.y *= scale;

    bool const stepped = mDefinition.controlKind == ControlKind::modeMenu;
    if (wheel.isSmooth)
    {
        // One unit of delta adds 128, so events of 0.01 add 1.28 each: one passes the 0.5
        // threshold, while a mode menu needs three to reach 3.
        mWheelAccumulator.x += delta.x * 512.0f * 0.25f;
        mWheelAccumulator.y += delta.y * 512.0f * 0.25f;
        float const d = std::abs(mWheelAccumulator.y) < std::abs(mWheelAccumulator.x) ? mWheelAccumulator.x
                                                                                       : mWheelAccumulator.y;
        float const threshold = stepped ? 3.0f : 0.5f;
        if (std::abs(d) < threshold)
            return;
        stepWheel(d, threshold, mode, e.mods.getRawFlags(), time);
        return;
    }

    float const rx = delta.x * 25.6f;
    float const ry = delta.y * 25.6f;
    // The larger axis decides and a tie goes to the vertical; horizontal movement counts with its
    // sign turned.
    float const d = std::abs(ry) < std::abs(rx) ? -rx : ry;
    if (d != 0.0f)
        stepWheel(d, 0.0f, mode, e.mods.getRawFlags(), time);
    mWheelAccumulator = {};
}

void WMKControl::stepWheel(float d, float threshold, StepGranularity mode, int modifiers, std::int64_t time)
{
    juce::WMKAudioParameter::ScopedGesture gesture(mParameter, 0);
    float const v = mParameter->getValue();
    // A notched event steps on any movement; a smooth one once past its threshold.
    bool const up = threshold > 0.0f ? d >= threshold : d > 0.0f;
    auto const step = [&] {
        if (up)
            stepUp(modifiers);
        else
            stepDown(modifiers);
        mWheelAccumulator = {};
        mLastWheelStepTime = time;
    };
    if (mDefinition.controlKind == ControlKind::modeMenu)
    {
        // A menu steps at most once per kWheelGapMs. Movement inside that gap stays in the
        // accumulator for a later event.
        if (std::isnan(v))
            mWheelAccumulator = {};
        else if (time - mLastWheelStepTime >= kWheelGapMs)
            step();
    }
    else
    {
        // The opposite signs cancel the subtraction for vertical tracks, so d acts alike in both
        // orientations; 2.56 on a track of 128 is 0.02. If quantising swallows the movement, a
        // whole step is taken instead.
        float const r = setValueFromDrag(mode, v, {d, -d});
        if (r != v)
            mWheelAccumulator = {};
        else
            step();
    }
    // Matters for a menu still waiting out its gap: at the end of the range the collected movement
    // is dropped.
    if ((d > 0.0f && v >= 1.0f) || (d < 0.0f && v <= 0.0f))
        mWheelAccumulator = {};
}

// Needs two taps from one source before it sets anything; the first only starts the sequence.
void WMKControl::tapTempo(std::int32_t source, std::int64_t timeMs)
{
    if (!mTapState)
        return;
    auto& state = *mTapState;
    double const s = static_cast<double>(timeMs) * 0.001;
    auto const startSequence = [&] {
        state.hasTap = true;
        state.firstTap = s;
        state.lastTap = s;
        state.smoothed = false;
        state.source = source;
    };
    if (source != state.source || !state.hasTap)
    {
        startSequence();
        return;
    }
    double c = s - state.lastTap;
    state.lastTap = s;
    // A zero, negative or overlong interval makes this tap the first of a new sequence.
    if (!(c > 0.0 && c <= state.longestInterval))
    {
        startSequence();
        return;
    }
    if (state.smoothed)
    {
        double const i = state.smoothedInterval;
        // Blends the new interval with the smoothed one, which weighs more as the sequence grows,
        // up to 4 seconds. Taps at 0, 0.5 and 1.1 give c = 0.6, i = 0.5 and a weight of about
        // 0.58, so the result is about 0.542.
        c = c + (i - c) * std::exp(-1.2039728043259357 * i / std::min(s - state.firstTap, 4.0));
    }
    state.smoothedInterval = c;
    state.smoothed = true;

    auto const style = static_cast<std::int32_t>(mDefinition.valueStyle);
    double const factor = mDefinition.tapFactor;
    mPainter->animations[tapAnimation].start();
    // Styles 5 and 6 fall as the interval grows, style 8 rises with it: at 0.5 seconds a factor of
    // 60 gives 120 for the former and 30 for the latter. Other styles only blink.
    if (style == 5 || style == 6)
        changeInGesture(1, [&] { setPlainValueAndNotify(static_cast<float>(factor / c)); });
    else if (style == 8)
        changeInGesture(1, [&] { setPlainValueAndNotify(static_cast<float>(c * factor)); });
}

} // namespace juce
