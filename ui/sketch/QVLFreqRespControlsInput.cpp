// Mouse and keys of the band handles: dragging a band's main handle, its
// slope squares and the link bar, the scale strip, resets, the arrow keys and
// moving keyboard focus between a band's frequency and resonance controls.

#include "ui/sketch/QVLFreqRespControls.h"

#include "ui/sketch/SketchElementCommon.h"

#include "definitions/DefinitionTables.h"
#include "definitions/ParameterValueMapping.h"

#include <algorithm>
#include <cmath>

namespace
{
using ControlKind = QVLFreqRespControls::ControlKind;

/** Shift, Ctrl (the command key on Linux) and alt: the modifier flags without the mouse buttons. */
constexpr int kKeyModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                              | juce::ModifierKeys::altModifier;
// While Ctrl is held without alt, only this share of the pointer's travel counts: 50 points of
// drag act as 10.
constexpr float kFineFactor = 0.2f;
/** Half-range steps of the resonance limit. */
constexpr float kResonanceLimitStep = 6.0f;

struct Modifiers
{
    explicit Modifiers(int flags)
        : shift((flags & juce::ModifierKeys::shiftModifier) != 0),
          command((flags & juce::ModifierKeys::ctrlModifier) != 0),
          alt((flags & juce::ModifierKeys::altModifier) != 0)
    {
    }

    bool shift;
    bool command;
    bool alt;

    bool altCommand() const { return alt && command; }
    // Ctrl together with alt is a gesture of its own (altCommand), so it moves at full speed and
    // does not count as fine.
    bool fine() const { return command && !alt; }
};

bool isVertical(int keyCode)
{
    return keyCode == juce::KeyPress::upKey || keyCode == juce::KeyPress::downKey;
}

bool isHorizontal(int keyCode)
{
    return keyCode == juce::KeyPress::leftKey || keyCode == juce::KeyPress::rightKey;
}

// An id of -1 turns into the largest unsigned value, which the comparisons with kParameterCount
// below turn away.
unsigned asIndex(int id)
{
    return static_cast<unsigned>(id);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Drag maths

float QVLFreqRespControls::quantisedPlainValue(unsigned index, float normalised)
{
    // The normalised value is first mapped to plain units and then put on the parameter's fine
    // steps, so a drag starts from a value the grid allows.
    return quantiseParameterValue(index, StepGranularity::fine, parameterFromNormalised(index, normalised));
}

// Works on a logarithmic axis, so equal distances multiply the frequency by equal factors. With a
// range of 20 to 20000 and a width of 300, a dx of 100 takes 100 to 1000. Both ends of
// mFrequencyRange must be positive and different, and the width must not be zero.
float QVLFreqRespControls::frequencyForDrag(QVLChecked<int> id, float dx)
{
    auto const index = asIndex(id.get());
    float const lnLow = std::log(mFrequencyRange.first);
    float const lnHigh = std::log(mFrequencyRange.second);
    float const w = width();
    float const fStart = quantisedPlainValue(index, mDragStartValues[index]);
    float const xStart = w * (std::log(fStart) - lnLow) / (lnHigh - lnLow);
    // The inverse of the line above. dx is the whole travel since the anchor, added to the start
    // position, so rounding does not add up from event to event.
    float const fEnd = std::exp(lnLow + (lnHigh - lnLow) * (xStart + dx) / w);
    return parameterToNormalised(index, fEnd);
}

namespace
{
/** The value under a point dy below the one where start sits, on the axis of half range r over height h. */
float movedVertically(float start, float dy, float r, float h)
{
    // The axis has +r at y = 0 and -r at y = h. With r = 18 and h = 360, a start of 6 sits at 360
    // - 360 * 24 / 36 = 120.
    float const yStart = h - h * (start + r) / (2.0f * r);
    // Solves the line above for the value. Dividing by -h accounts for y growing downwards: from
    // 120, a dy of -20 gives (100 - 360) * 36 / -360 - 18 = 8. The result is not clamped, so it
    // can leave the axis.
    return (yStart + dy - h) * 2.0f * r / -h - r;
}
} // namespace

float QVLFreqRespControls::resonanceForVerticalDrag(FilterBand const& band, float dy)
{
    auto const id = asIndex(band.resonanceId.get());
    float const start = mDragStartValues[id];
    // With a vertical range the normalised value maps linearly onto that range, not through the
    // parameter's own mapping. For a range of -12 to 12, a start of 0.75 is 6; dragged to 8 it
    // returns 20 / 24, about 0.83.
    if (band.verticalRange.isValid())
    {
        auto const range = band.verticalRange.get();
        float const vStart = range.first + (range.second - range.first) * start;
        float const vEnd = movedVertically(vStart, dy, mValueHalfRange, height());
        return (vEnd - range.first) / (range.second - range.first);
    }
    // Without a vertical range both conversions use the parameter's own mapping, and the start is
    // put on its fine steps first.
    float const vEnd = movedVertically(quantisedPlainValue(id, start), dy, mValueHalfRange, height());
    return parameterToNormalised(id, vEnd);
}

float QVLFreqRespControls::valueForVerticalDrag(FilterBand const& band, ControlKind kind, float dy)
{
    // Slopes move on the resonance's scale, so a slope and the resonance
    // travel alike under the same drag.
    QVLRange<float> range{};
    if (band.verticalRange.isValid())
    {
        range = band.verticalRange.get();
    }
    else
    {
        // The resonance's maximum is used in both directions: a maximum of 18 gives -18 to 18,
        // which places a slope's 0.5 at 0.
        auto const resonance = asIndex(band.resonanceId.get());
        float const m = resonance < kParameterCount ? parameterDefinitions[resonance].maxValue : 0.0f;
        range = {-m, m};
    }
    auto const id = asIndex(band.getControlId(kind));
    float const vStart = range.first + (range.second - range.first) * mDragStartValues[id];
    float const vEnd = movedVertically(vStart, dy, mValueHalfRange, height());
    // Back to normalised on the same range. With -18 to 18, a half range of 18 and a height of
    // 360, dragging up by 20 is worth 2 units, so the slope rises by 2 / 36, about 0.056.
    return (vEnd - range.first) / (range.second - range.first);
}

void QVLFreqRespControls::appendDefaultChange(std::vector<ParameterChange>& changes, unsigned index)
{
    // The table holds defaults in plain units while a change carries a normalised value, hence the
    // conversion in the next line.
    float const plain = index < kParameterCount ? parameterDefinitions[index].defaultValue : 0.0f;
    changes.push_back({static_cast<std::int32_t>(index), parameterToNormalised(index, plain), 0, false});
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse

void QVLFreqRespControls::takeDragStartValues()
{
    // mParameterValues holds plain values and the snapshot normalised ones. Drag results are
    // worked out from this snapshot plus the total offset, so it has to be taken together with
    // mDragAnchor; renewing only one of them would make the handle jump.
    for (auto const& [id, value] : mParameterValues)
        mDragStartValues[id] = parameterToNormalised(id, value.load());
}

// Ends a drag. mActiveControlId is left alone on purpose of the key handling: handleArrowKey still
// finds its control after the button is released.
void QVLFreqRespControls::resetDragState()
{
    mDragAnchor = {};
    mDragging = false;
    mDragControlId = -1;
    mPressedControlId = -1;
    mDragModifiers = 0;
    mDragAxis = 0;
    mScaleStripHover.store(false);
}

// Returns the parameter id under the position, or -1. The order decides overlaps: earlier bands
// win over later ones, a band's main handle over its slope squares, and all handles over the link
// bar and the scale strip.
int QVLFreqRespControls::hitControlAt(juce::Point<float> position, int modifiers)
{
    constexpr float kTolerance = 1.0f;
    for (auto const& band : mBands)
    {
        if (getHandlePath(band, ControlKind::frequency).contains(position, kTolerance))
            return band.getPrimaryControlId();
        for (auto kind : {ControlKind::lowSlope, ControlKind::highSlope})
        {
            auto const& slot = band.idSlot(kind);
            if (slot.isValid() && getHandlePath(band, kind).contains(position, kTolerance))
                return slot.get();
        }
    }
    if (getLinkBarBounds().contains(position))
        return static_cast<int>(mSectionControlId);
    if (position.x >= width() - kScaleStripWidth)
    {
        // This test has a side effect: a hit on the strip steps the scale control at once. Call
        // the method only once per press, and not for hovering.
        if (auto* control = controlFor(mScaleControlId))
            control->stepUp(modifiers);
        return static_cast<int>(mScaleControlId);
    }
    return -1;
}

bool QVLFreqRespControls::mouseDown(juce::MouseEvent const& event)
{
    Modifiers const held(event.mods.getRawFlags());
    // A plain right click is refused before any drag state changes; with Shift, Ctrl or alt it is
    // handled like any other press.
    if (event.mods.isRightButtonDown() && !held.shift && !held.alt && !held.command)
        return false;

    // Two ids are kept: mPressedControlId is the control component that got the press and is used
    // for keyboard focus, while mDragControlId is the handle found by position and decides what
    // moves.
    auto const* pressed = dynamic_cast<juce::WMKSketchControl const*>(event.originalComponent);
    mPressedControlId = pressed != nullptr ? pressed->getParameterIndex() : -1;
    mDragAnchor = event.mouseDownPosition;
    mDragModifiers = event.mods.getRawFlags() & kKeyModifiers;
    takeDragStartValues();

    int const hit = hitControlAt(event.mouseDownPosition, event.mods.getRawFlags());
    // mPressedControlId stays set after a miss, so releasing the button can still give that
    // control the keyboard focus.
    if (hit == -1)
    {
        mDragging = false;
        mScaleStripHover.store(false);
        return false;
    }
    mDragControlId = hit;
    mDragging = true;
    // When mDoubleClickFocus is set, a single press does not make a control active: it keeps the
    // one already active if that was hit and otherwise clears it. A double click, or any press
    // when the flag is clear, activates the hit control.
    if (event.getNumberOfClicks() == 2 || !mDoubleClickFocus)
        mActiveControlId.store(hit);
    else if (mActiveControlId.load() != hit)
        mActiveControlId.store(-1);
    return true;
}

// Updates the drag state for the event first, then appends the resulting parameter changes. It
// returns false only for a press that mouseDown turned down; true does not mean that changes were
// added.
bool QVLFreqRespControls::handleMouse(MouseKind kind, juce::MouseEvent const& event,
                                      std::vector<ParameterChange>& changes)
{
    switch (kind)
    {
        case MouseKind::down:
            if (!mouseDown(event))
                return false;
            break;
        case MouseKind::up:
            // Focus is settled before resetDragState, which sets mPressedControlId to -1.
            if (auto* control = controlFor(asIndex(mPressedControlId));
                control != nullptr && control != juce::Component::getCurrentlyFocusedComponent())
                takeKeyboardFocus(mPressedControlId, event.getNumberOfClicks() == 2);
            resetDragState();
            break;
        case MouseKind::exit:
            // After the reset mDragControlId is -1, so leaving, like releasing, appends no changes
            // below.
            resetDragState();
            break;
        case MouseKind::drag:
        {
            int const held = event.mods.getRawFlags() & kKeyModifiers;
            if (held != mDragModifiers)
            {
                mDragModifiers = held;
                // Pressing Ctrl mid-drag starts fine steps from where the pointer is.
                if ((held & (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier))
                    == juce::ModifierKeys::ctrlModifier)
                {
                    // Without a new anchor, the travel made so far would be scaled too: a drag of
                    // 100 points would fall back to 20 when Ctrl goes down.
                    mDragAnchor = event.position;
                    takeDragStartValues();
                }
            }
            break;
        }
        case MouseKind::move:
            mScaleStripHover.store(event.position.x >= width() - kScaleStripWidth);
            break;
        case MouseKind::enter:
            break;
    }

    auto const offset = event.position - mDragAnchor;
    // The main direction is chosen once and kept until resetDragState. An offset of (3, 1) gives 2
    // and picks horizontal (1); (1, 3) picks vertical (2); (1, 1) leaves it open until a later
    // event.
    if (mDragging && mDragAxis == 0)
    {
        float const a = std::abs(offset.x) - std::abs(offset.y);
        if (a > 0.5f)
            mDragAxis = 1;
        else if (a < -0.5f)
            mDragAxis = 2;
    }
    // The scale strip has done its work on the press, in hitControlAt, so dragging on it changes
    // nothing more.
    if (mDragControlId == -1 || mDragControlId == static_cast<int>(mScaleControlId))
        return true;

    // The caller's vector may already hold entries; limitResonances must touch only those added
    // from here on.
    auto const first = changes.size();
    if (mDragControlId == static_cast<int>(mSectionControlId))
    {
        Modifiers const held(event.mods.getRawFlags());
        if (held.alt)
        {
            // Defaults are sent once, on the press. The return below skips limitResonances, so
            // these defaults go out as they are.
            if (kind == MouseKind::down)
                appendLinkBarDefaults(event.mods.getRawFlags(), changes);
            return true;
        }
        for (auto const& band : mBands)
            if (band.frequencyId.isValid())
            {
                auto const id = asIndex(band.frequencyId.get());
                // Every band's frequency moves by the same normalised amount, measured from its
                // own start: 40 points on a width of 400 add 0.1 to each.
                changes.push_back({static_cast<std::int32_t>(id), mDragStartValues[id] + offset.x / width(), 0, false});
            }
    }
    else
    {
        appendBandChanges(event, kind, offset, changes);
    }
    limitResonances(changes, first);
    return true;
}

void QVLFreqRespControls::appendLinkBarDefaults(int modifiers, std::vector<ParameterChange>& changes)
{
    Modifiers const held(modifiers);
    // Shift keeps the frequencies and resets the rest; the resonances are reset in either case,
    // and Ctrl adds the slopes.
    if (!held.shift)
        for (auto const& band : mBands)
            if (band.frequencyId.isValid())
                appendDefaultChange(changes, asIndex(band.frequencyId.get()));
    for (auto const& band : mBands)
        appendDefaultChange(changes, asIndex(band.resonanceId.get()));
    if (held.command)
        for (auto const& band : mBands)
            for (auto const* slot : {&band.lowSlopeId, &band.highSlopeId})
                if (slot->isValid())
                    appendDefaultChange(changes, asIndex(slot->get()));
}

void QVLFreqRespControls::appendBandChanges(juce::MouseEvent const& event, MouseKind kind, juce::Point<float> offset,
                                            std::vector<ParameterChange>& changes)
{
    ControlKind dragged = ControlKind::frequency;
    // findBand also writes which of the band's controls the id belongs to into dragged, and the
    // switch below depends on it.
    FilterBand const& band = findBand(mDragControlId, dragged);
    Modifiers const held(event.mods.getRawFlags());
    float const s = held.fine() ? kFineFactor : 1.0f;
    float const dx = offset.x * s;
    float const dy = offset.y * s;
    // Alt with Ctrl is left out because that pair links resonance and slopes. A double click
    // resets only when it is not already used for giving focus.
    bool const reset = (held.alt && !held.command) || (event.getNumberOfClicks() == 2 && !mDoubleClickFocus);
    auto const append = [&changes](int id, float value) {
        changes.push_back({static_cast<std::int32_t>(id), value, 0, false});
    };

    switch (dragged)
    {
        case ControlKind::frequency:
        case ControlKind::resonance:
        {
            if (held.altCommand())
            {
                // Up raises the resonance and lowers the slopes, keeping the skirts where they were.
                for (auto slope : {ControlKind::lowSlope, ControlKind::highSlope})
                    if (auto const& slot = band.idSlot(slope); slot.isValid())
                        append(slot.get(), valueForVerticalDrag(band, slope, -dy));
            }
            else if (reset)
            {
                // The drag events that follow a resetting press end here too, so the handle does
                // not move away from its defaults while the reset gesture lasts.
                if (kind != MouseKind::down)
                    return;
                appendDefaultChange(changes, asIndex(band.resonanceId.get()));
                if (!held.shift && band.frequencyId.isValid())
                    appendDefaultChange(changes, asIndex(band.frequencyId.get()));
                return;
            }

            bool const pressedFrequency =
                band.frequencyId.isValid() && band.frequencyId.get() == mPressedControlId;
            // Shift holds the drag to one direction, and nothing is appended while mDragAxis is
            // still 0. With alt and Ctrl the resonance moves whatever the axis, and the frequency
            // joins in only when the drag began horizontally.
            if (held.shift || held.altCommand())
            {
                if (mDragAxis == 2 || held.altCommand())
                {
                    // Focus follows the value being changed: if the press landed on the frequency
                    // control, the keys should now act on the resonance.
                    if (pressedFrequency)
                        takeKeyboardFocus(band.resonanceId.get(), event.getNumberOfClicks() == 2);
                    append(band.resonanceId.get(), resonanceForVerticalDrag(band, dy));
                }
                if (mDragAxis == 1 && band.frequencyId.isValid())
                {
                    takeKeyboardFocus(band.frequencyId.get(), event.getNumberOfClicks() == 2);
                    append(band.frequencyId.get(), frequencyForDrag(band.frequencyId, dx));
                }
                return;
            }
            // A free drag moves both values at once, the frequency by dx and the resonance by dy.
            // A band without a frequency control moves its resonance only.
            if (band.frequencyId.isValid())
            {
                if (pressedFrequency)
                    takeKeyboardFocus(band.frequencyId.get(), event.getNumberOfClicks() == 2);
                append(band.frequencyId.get(), frequencyForDrag(band.frequencyId, dx));
            }
            append(band.resonanceId.get(), resonanceForVerticalDrag(band, dy));
            return;
        }
        case ControlKind::lowSlope:
        case ControlKind::highSlope:
            if (held.altCommand())
            {
                // The mirror image of the main handle's gesture: the slope follows the pointer and
                // the resonance goes the opposite way by the same distance.
                append(band.resonanceId.get(), resonanceForVerticalDrag(band, -dy));
                append(mDragControlId, valueForVerticalDrag(band, dragged, dy));
            }
            else if (reset)
            {
                if (kind != MouseKind::down)
                    return;
                appendDefaultChange(changes, asIndex(mDragControlId));
                // Ctrl with alt has been handled above, so this is reached only by a double click
                // with Ctrl held.
                if (held.command)
                    appendDefaultChange(changes, asIndex(band.resonanceId.get()));
            }
            else
            {
                append(mDragControlId, valueForVerticalDrag(band, dragged, dy));
            }
            return;
        case ControlKind::extra:
            return;
    }
}

void QVLFreqRespControls::limitResonances(std::vector<ParameterChange>& changes, std::size_t first)
{
    // The limit is the largest multiple of 6 within the half range: 20 gives 18, and 18 stays 18.
    float const limit = std::floor(mValueHalfRange / kResonanceLimitStep) * kResonanceLimitStep;
    for (std::size_t i = first; i < changes.size(); ++i)
    {
        auto& change = changes[i];
        ControlKind kind = ControlKind::frequency;
        FilterBand const& band = findBand(change.parameterIndex, kind);
        // Frequencies and slopes pass through unchanged, as do ids that belong to no band.
        if (&band == &mNoBand || kind != ControlKind::resonance)
            continue;
        auto const index = asIndex(change.parameterIndex);
        if (band.verticalRange.isValid())
        {
            auto const range = band.verticalRange.get();
            // The clamp is done in the range's units and then turned back. With -24 to 24 and a
            // limit of 18, a value of 0.95 is 21.6, becomes 18 and is stored as 42 / 48 = 0.875.
            float const v = std::clamp(range.first + (range.second - range.first) * change.value, -limit, limit);
            change.value = (v - range.first) / (range.second - range.first);
        }
        else
        {
            // On this path the value is put on the fine steps as well as clamped, so a dragged
            // resonance leaves here on its grid.
            float const v = std::clamp(quantisedPlainValue(index, change.value), -limit, limit);
            change.value = parameterToNormalised(index, v);
        }
    }
}

void QVLFreqRespControls::takeKeyboardFocus(int parameterIndex, bool doubleClick) const
{
    auto* control = controlFor(asIndex(parameterIndex));
    // A control whose mKeyFocusMode is not 0 takes focus only from a double click.
    if (control == nullptr || (control->mKeyFocusMode != 0 && !doubleClick))
        return;
    // Drags call this for event after event, so focus is grabbed only if the control itself does
    // not hold it yet.
    if (!control->hasKeyboardFocus(false))
        control->grabKeyboardFocus();
}

// ---------------------------------------------------------------------------------------------------------------
// Keys

void QVLFreqRespControls::handleArrowKey(juce::KeyPress const& key, std::vector<int>& touchedParameters)
{
    int const code = key.getKeyCode();
    bool const vertical = isVertical(code);
    if (!vertical && !isHorizontal(code))
        return;

    // With the link bar active an arrow key concerns all bands: up and down their resonances, left
    // and right the frequencies of those that have one.
    int const active = mActiveControlId.load();
    if (active == static_cast<int>(mSectionControlId))
    {
        for (auto const& band : mBands)
            if (vertical)
                touchedParameters.push_back(band.resonanceId.get());
            else if (band.frequencyId.isValid())
                touchedParameters.push_back(band.frequencyId.get());
        return;
    }
    if (active == -1 || active == static_cast<int>(mScaleControlId))
        return;

    ControlKind kind = ControlKind::frequency;
    FilterBand const& band = findBand(active, kind);
    // A slope has a single value, so all four arrows count for it; for the other controls the
    // direction picks resonance or frequency.
    if ((kind == ControlKind::lowSlope || kind == ControlKind::highSlope) && band.idSlot(kind).isValid())
        touchedParameters.push_back(band.idSlot(kind).get());
    else if (vertical)
        touchedParameters.push_back(band.resonanceId.get());
    else if (band.frequencyId.isValid())
        touchedParameters.push_back(band.frequencyId.get());
}

// Moves focus first and then passes the same key press on, so the first press already acts on the
// new control instead of only selecting it.
bool QVLFreqRespControls::handOverKey(HeldKey& event, int parameterIndex) const
{
    auto* control = controlFor(asIndex(parameterIndex));
    if (control == nullptr)
        return false;
    control->grabKeyboardFocus();
    return control->pressKey(event);
}

bool QVLFreqRespControls::keyDown(HeldKey& event)
{
    auto const* origin = dynamic_cast<juce::WMKSketchControl const*>(event.originatingComponent);
    // Keys from components that are not sketch controls are reported as not handled.
    if (origin == nullptr)
        return false;
    int const p = origin->getParameterIndex();
    int const code = event.key.getKeyCode();

    // Up and down belong to the resonance, left and right to the frequency:
    // typed on the other control of a band, they move focus there.
    for (auto const& band : mBands)
    {
        if (isVertical(code) && band.getPrimaryControlId() == p)
        {
            if (controlFor(asIndex(band.resonanceId.get())) != nullptr)
                return handOverKey(event, band.resonanceId.get());
        }
        else if (isHorizontal(code) && band.resonanceId.get() == p)
        {
            // A band without a frequency control keeps left and right on its resonance.
            int const target = band.frequencyId.isValid() ? band.frequencyId.get() : band.resonanceId.get();
            if (controlFor(asIndex(target)) != nullptr)
                return handOverKey(event, target);
        }
    }
    return false;
}

bool QVLFreqRespControls::keyPressed(juce::KeyPress const& key, juce::Component* originatingComponent)
{
    return juce::WMKKeyHandler::keyPressed(key, originatingComponent);
}

bool QVLFreqRespControls::keyStateChanged(bool isKeyDown, juce::Component* originatingComponent)
{
    return juce::WMKKeyHandler::keyStateChanged(isKeyDown, originatingComponent);
}

bool QVLFreqRespControls::isEventTarget(juce::Component*)
{
    // No component is ruled out here; keyDown does the sorting by checking the type of the
    // originating component.
    return true;
}
