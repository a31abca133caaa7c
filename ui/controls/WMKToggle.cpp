/*
 * Turns clicks, drags and keys into changes of a choice parameter, and carries the resulting value
 * back to a handle rectangle for the painter. Pointer input is hit-tested against the state
 * rectangles, and a match sets the parameter to that rectangle's index; presses, releases and keys
 * may instead step to the next value. updatePainterData then reads mValue, eases mHandle toward
 * the state's rectangle, publishes it to the painter and fits the focus ring to it. Pointer
 * gestures use source 0 and keyboard gestures source 1, so a step's gesture must be opened before
 * the value changes and closed on release.
 */
#include "ui/controls/WMKToggle.h"

#include "definitions/DefinitionTables.h"
#include "ui/controls/WMKTogglePainter.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace toggle_detail
{

constexpr std::int32_t frameKind = 8;

WMKControl::ControlOptions toggleOptions(WMKParameterDefinition const& definition) noexcept
{
    WMKControl::ControlOptions options;
    options.entryMode = WMKControl::entryTypeAhead;
    options.gestureHeldMouse = true;
    options.swallowKeyRepeats = true;
    // A parameter with a nonzero tap factor takes tap tempo, and then clicks count as taps too.
    options.tapTempo = definition.tapFactor != 0.0f;
    options.tapOnClick = options.tapTempo;
    return options;
}

bool isFrameKind(WMKParameterDefinition const& definition) noexcept
{
    return static_cast<std::int32_t>(definition.controlKind) == frameKind;
}

// The right and bottom edges are excluded so that neighbours sharing an edge never both match:
// with rectangles spanning 0 to 20 and 20 to 40, x = 20 belongs to the second alone.
bool contains(WMKToggle::Rect const& r, juce::Point<float> p) noexcept
{
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h;
}

// The factor is the share of the distance still to go: from 10 to 30 with factor 0.25 gives 30 +
// 0.25 * (10 - 30) = 25. Without easing the result is exactly the target.
float eased(bool easing, float factor, float from, float to) noexcept
{
    return easing ? to + factor * (from - to) : to;
}

/** Where a neighbour's centre lies from the current one along the key's axis: 1 the key's way, −1 against, 0 level. */
int sideOf(float neighbourCentre, float currentCentre, float sign) noexcept
{
    // Differences of up to one pixel count as level, so rounding in the layout does not make a row
    // look like a column. With centres 10 and 40 and sign -1, a neighbour at 10 gives 30 and so
    // lies the key's way.
    float const d = (neighbourCentre - currentCentre) * sign;
    return d > 1.0f ? 1 : d < -1.0f ? -1 : 0;
}

} // namespace toggle_detail

WMKToggle::WMKToggle(juce::WMKAudioParameter* parameter, std::uint32_t index,
                     std::vector<WMKParameterDefinition::Area> const& stateRects, Environment environment)
    : WMKControl(parameter, index, toggle_detail::toggleOptions(parameterDefinitions.at(index)), std::move(environment))
{
    // The base initialiser has already looked the index up with at(), so the unchecked access here
    // follows a checked one.
    auto const& definition = parameterDefinitions[index];
    mRecord.definition = &definition;
    mRecord.segmented = definition.controlKind == ControlKind::toggle && definition.style != powerSymbolStyle;
    mRecord.stateRects.reserve(stateRects.size());
    // Editor coordinates become the component's own by subtracting the control's origin, because
    // mouse positions arrive relative to the component. An area at x = 110 in a control at x = 100
    // is stored at 10.
    for (auto const& area : stateRects)
        mRecord.stateRects.push_back(
            {area.x - definition.bounds.x, area.y - definition.bounds.y, area.width, area.height});

    if (!mRecord.segmented)
    {
        auto ring = *getFocusRing();
        ring.dashOn = 3.0f;
        ring.dashOff = 2.0f;
        ring.offset = 2.0f;
        setFocusRing(ring);
    }

    // The painter reads the definition through the record while it is being constructed and keeps
    // the record's address, so the record must be filled in first.
    mTogglePainterRef = std::make_shared<ControlPainter>(*this, &mRecord, mValue.load());
    mTogglePainter = mTogglePainterRef.get();
    // Labels are loaded from the staged data before the painter is installed, so the first frame
    // already has them.
    if (mRecord.segmented)
    {
        mTogglePainter->loadStateLabels(mTogglePainter->mDataMover.staged());
    }
    mTogglePainter->animations[valueAnimation].setDuration(kFrameMoveMs);
    installKindPainter(mTogglePainterRef);

    updateMouseCursor();
    updateFromParameterState();
    valueChanged();
    updateAnimations(true);
}

WMKToggle::~WMKToggle()
{
    mTogglePainter = nullptr;
}

// Maps a normalised value to its plain value, snaps it to the fine step and truncates. Zero,
// negative and NaN results give state 0, which also keeps a negative float out of the unsigned
// conversion.
std::uint32_t WMKToggle::stateOf(float normalised) const
{
    float const s = quantiseParameterValue(mIndex, StepGranularity::fine, parameterFromNormalised(mIndex, normalised));
    return s > 0.0f ? static_cast<std::uint32_t>(s) : 0u;
}

// Adds one standard step to the snapped current value. Only a result above the maximum wraps, so
// the maximum itself can be reached: with range 0 to 2 and step 1, 1 goes to 2, and 2 gives 3 and
// returns to 0. Callers are responsible for the gesture.
void WMKToggle::advance()
{
    float const p = quantiseParameterValue(mIndex, StepGranularity::fine, parameterFromNormalised(mIndex, mValue.load()));
    auto const step = parameterStepFraction(mIndex, StepGranularity::standard, p);
    float result = p + static_cast<float>(step.numerator) / static_cast<float>(step.denominator);
    auto const& descriptor = parameterDescriptor(mIndex);
    if (result > descriptor.maxValue)
        result = descriptor.minValue;
    setPlainValueAndNotify(result);
}

int WMKToggle::stateAt(juce::Point<float> p) const noexcept
{
    for (std::size_t i = 0; i < mRecord.stateRects.size(); ++i)
        if (toggle_detail::contains(mRecord.stateRects[i], p))
            return static_cast<int>(i);
    return -1;
}

void WMKToggle::setState(int state)
{
    setNormalisedValueAndNotify(parameterToNormalised(mIndex, static_cast<float>(state)));
}

// ---- Pointer

void WMKToggle::mouseMove(juce::MouseEvent const& e)
{
    runGuarded([&] {
        auto const& labels = mDefinition.longLabels;
        // Leaves the lambda only; the base still gets the move. A state without a long label
        // leaves the tooltip as it was.
        if (labels.empty() || mRecord.stateRects.empty())
            return;
        int const state = stateAt(e.position);
        if (state >= 0 && static_cast<std::size_t>(state) < labels.size())
            setTooltipText(juce::String::fromUTF8(labels[static_cast<std::size_t>(state)]));
    });
    WMKControl::mouseMove(e);
}

void WMKToggle::mouseDown(juce::MouseEvent const& e)
{
    try
    {
        handlePress(e);
    }
    catch (...)
    {
        // The change is dropped; its gesture ends here rather than at the release.
        runGuarded([this] {
            // The exception may have come before the gesture was opened, so the count is tested to
            // keep begins and ends balanced.
            if (mParameter->gestureCounts[0] > 0)
                mParameter->endGestureForSource(0);
        });
    }
}

void WMKToggle::handlePress(juce::MouseEvent const& e)
{
    // Read before the base handles the press, so that the release can tell whether anything since
    // then changed the value.
    float const pressValue = mValue.load();
    if (handleMouseDown(e))
        return;
    mDragStartValue = pressValue;
    if (handleModifierClick(e.mods.getRawFlags()))
        return;
    // A press on the current state changes nothing yet. For a two-state control the flip waits for
    // handleRelease, which can still rule it out if the pointer was dragged.
    auto const current = static_cast<std::size_t>(stateOf(mValue.load()));
    if (current < mRecord.stateRects.size() && toggle_detail::contains(mRecord.stateRects[current], e.position))
        return;
    // The power symbol has no separate segments to pick, so a press anywhere outside the current
    // state's rectangle moves to the next value.
    if (mDefinition.style == powerSymbolStyle)
    {
        advance();
        return;
    }
    if (int const state = stateAt(e.position); state >= 0)
        setState(state);
}

void WMKToggle::mouseDrag(juce::MouseEvent const& e)
{
    runGuarded([&] {
        if (updateDragModifiers(e.mods.getRawFlags(), e.mouseWasDraggedSinceMouseDown(), e.position))
            return;
        // Between rectangles stateAt gives -1 and the last state stays selected.
        if (int const state = stateAt(e.position); state >= 0)
            setState(state);
    });
}

void WMKToggle::mouseUp(juce::MouseEvent const& e)
{
    // Runs before the base's mouseUp so that a flip still falls within the press.
    if (mDragging)
        runGuarded([&] { handleRelease(e); });
    WMKControl::mouseUp(e);
}

// Flips a two-state control when its selected segment is clicked. A press on the other segment has
// already changed the value, so the comparison with the start value stops the release from
// flipping it back. If focus came at 1000 ms, a press at 1030 ms only focuses, while one at 1200
// ms flips.
void WMKToggle::handleRelease(juce::MouseEvent const& e)
{
    bool const unchanged = mDragStartValue.isValid() && mDragStartValue.get() == mValue.load();
    bool const afterFocusClick = mMouseDownTime - mFocusTime > kFocusClickGuardMs;
    if (mDefinition.steps == 2.0f && unchanged && !e.mouseWasDraggedSinceMouseDown() && afterFocusClick
        && stateAt(e.mouseDownPosition) >= 0)
        advance();
}

void WMKToggle::resized()
{
    runGuarded([this] { updateAnimations(true); });
}

// ---- Keys

bool WMKToggle::keyDown(juce::WMKKeyHandler::HeldKey& key)
{
    if (key.key.getKeyCode() != juce::KeyPress::returnKey)
        return WMKControl::keyDown(key);
    if (!hasKeyboardFocus(true))
        return false;
    try
    {
        // The gesture stays open until keyUp; if the step throws, it is closed at once.
        mParameter->beginGestureForSource(1);
        advance();
    }
    catch (...)
    {
        runGuarded([this] { endKeyboardGestureIfOpen(); });
    }
    return true;
}

// Closes the gesture that Return or an arrow key opened. Other keys are reported as not handled.
bool WMKToggle::keyUp(juce::WMKKeyHandler::HeldKey& key)
{
    int const code = key.key.getKeyCode();
    bool const arrow = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
                       || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    if (code != juce::KeyPress::returnKey && !arrow)
        return false;
    runGuarded([this] { endKeyboardGestureIfOpen(); });
    return true;
}

void WMKToggle::beginKeyStep(juce::WMKKeyHandler::HeldKey const& key)
{
    if (toggle_detail::isFrameKind(mDefinition))
    {
        WMKControl::beginKeyStep(key);
        return;
    }
    // With two states any step key flips the value, whatever its direction. Repeats join the
    // gesture opened by the first press, since there is only one release to end it.
    if (mDefinition.steps == 2.0f)
    {
        if (!key.isRepeat)
            mParameter->beginGestureForSource(1);
        advance();
        return;
    }
    stepTowardKey(key);
}

void WMKToggle::stepTowardKey(juce::WMKKeyHandler::HeldKey const& key)
{
    using toggle_detail::sideOf;
    auto const& rects = mRecord.stateRects;
    auto const& descriptor = parameterDescriptor(mIndex);
    auto const c = stateOf(mValue.load());
    // At either end the neighbour is the current state itself, which later compares as level. The
    // test for 0 also keeps the unsigned subtraction from wrapping.
    auto const p = static_cast<float>(c) == descriptor.minValue || c == 0 ? c : c - 1;
    auto const n = static_cast<float>(c) == descriptor.maxValue ? c : c + 1;
    if (c >= rects.size() || p >= rects.size() || n >= rects.size())
    {
        WMKControl::beginKeyStep(key);
        return;
    }
    int const code = key.key.getKeyCode();
    bool const horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    float const sign = code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey ? -1.0f : 1.0f;
    auto const centre = [horizontal](Rect const& r) { return horizontal ? r.x + r.w / 2.0f : r.y + r.h / 2.0f; };
    int const previousSide = sideOf(centre(rects[p]), centre(rects[c]), sign);
    int const nextSide = sideOf(centre(rects[n]), centre(rects[c]), sign);
    // Equal sides mean the layout gives this key no direction, as with the up key on a horizontal
    // row, so the base decides.
    if (previousSide == nextSide)
    {
        WMKControl::beginKeyStep(key);
        return;
    }
    if (!key.isRepeat)
        mParameter->beginGestureForSource(1);
    int const modifiers = key.key.getModifiers().getRawFlags();
    // With centres 10, 30 and 50 and the middle state current, the left key gives side 1 for the
    // previous state and -1 for the next, so the value steps down. At an end, a key pointing
    // outward finds no side of 1 and changes nothing.
    if (previousSide == 1)
        stepDown(modifiers);
    else if (nextSide == 1)
        stepUp(modifiers);
}

// ---- Painter data

void WMKToggle::updatePainterData()
{
    auto const& rects = mRecord.stateRects;
    if (rects.empty())
        return;
    // The empty case has returned above, so size() - 1 cannot wrap; a state beyond the last
    // rectangle uses the last one.
    auto const state = std::min<std::size_t>(stateOf(mValue.load()), rects.size() - 1);
    Rect target = rects[state];
    if (mDefinition.style == powerSymbolStyle)
        target = {target.x + 2.25f, target.y + 2.25f, std::max(target.w - 4.5f, 0.0f), std::max(target.h - 4.5f, 0.0f)};

    auto const& move = mTogglePainter->animations[valueAnimation];
    // Easing starts from the previous mHandle, not from where the move began, so the remaining
    // distance shrinks with each update. Once the run has stopped or reached progress 1, the
    // handle lands exactly on the target.
    bool const easing = move.running.load() && move.progress.load() != 1.0f;
    float const f = move.factor.load();
    mHandle = {toggle_detail::eased(easing, f, mHandle.x, target.x), toggle_detail::eased(easing, f, mHandle.y, target.y),
               toggle_detail::eased(easing, f, mHandle.w, target.w), toggle_detail::eased(easing, f, mHandle.h, target.h)};
    mTogglePainter->mHandleRect.store(mHandle);
    updateFocusRing();
}

void WMKToggle::updateFocusRing()
{
    std::int32_t const theme = mTogglePainter->mDataMover.staged().theme;
    auto const& colour = mDefinition.accentColour[theme == 1 ? 1 : 0];
    // Rounds a channel to the nearest of 256 levels, so that 0.3 becomes 76 / 255 under the
    // default rounding mode.
    auto const level = [](float c) { return std::nearbyint(std::clamp(c, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    auto ring = *getFocusRing();
    ring.colour = {level(colour.red), level(colour.green), level(colour.blue), 1.0f};
    ring.cornerRadius = mDefinition.cornerRadius;
    // The frame is drawn one pixel outside the handle for this kind, and the ring follows the same
    // outline.
    if (toggle_detail::isFrameKind(mDefinition))
    {
        ring.x = mHandle.x - 1.0f;
        ring.y = mHandle.y - 1.0f;
        ring.width = std::max(mHandle.w + 2.0f, 0.0f);
        ring.height = std::max(mHandle.h + 2.0f, 0.0f);
    }
    else
    {
        ring.x = mHandle.x;
        ring.y = mHandle.y;
        ring.width = mHandle.w;
        ring.height = mHandle.h;
    }
    if (ring.shape != 0 && ring.shape != 2)
        ring.y -= 1.0f;
    setFocusRing(ring);
}

} // namespace juce
