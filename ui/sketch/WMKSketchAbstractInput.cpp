// The panel's input on the message thread: mouse routing with its gestures,
// keyboard focus and the arrow keys, and the focused element's ring.

#include "ui/sketch/WMKSketchAbstract.h"

#include "definitions/WMKDisplayDefinition.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKSketchControl.h"

#include <algorithm>

namespace
{

bool isArrowKey(int keyCode) noexcept
{
    return keyCode == juce::KeyPress::upKey || keyCode == juce::KeyPress::downKey
           || keyCode == juce::KeyPress::leftKey || keyCode == juce::KeyPress::rightKey;
}

/** The event moved by (dx, dy): position and mouse-down position, everything else as it was. */
juce::MouseEvent movedEvent(juce::MouseEvent const& event, float dx, float dy)
{
    // Both positions take the same delta, so a drag keeps its distance: a press at x 130 dragged
    // to 150 and moved by -100 reads 30 and 50, still 20 apart.
    juce::Point<float> const delta(dx, dy);
    return juce::MouseEvent(event.source, event.position + delta, event.mods, event.pressure, event.orientation,
                            event.rotation, event.tiltX, event.tiltY, event.eventComponent,
                            event.originalComponent, event.eventTime, event.mouseDownPosition + delta,
                            event.mouseDownTime, event.getNumberOfClicks(), event.mouseWasDraggedSinceMouseDown());
}

} // namespace

// Finds the element for the event, tells the elements about enter and exit, and turns reported
// changes into gesture requests. For a press the result is what the target element answered; for
// other kinds it is true when an element was hit. A miss gives false, even if the previously
// active element was sent an exit.
bool WMKSketchAbstract::handleMouseEvent(QVLSketch::MouseKind kind, juce::MouseEvent const& event,
                                         std::vector<QVLSketch::ParameterChange>& changes,
                                         std::vector<GestureRequest>& gestures)
{
    using Kind = QVLSketch::MouseKind;

    // The topmost element under the mouse-down position, which is the pointer
    // for moves and stays where the button went down for drags and the release.
    int target = -1;
    for (int i = static_cast<int>(mElements.size()) - 1; i >= 0 && target < 0; --i)
    {
        auto& element = *mElements[static_cast<std::size_t>(i)];
        // Elements drawn inside a control's track leave the mouse to that control.
        if (element.mDefinition->hasParameter() || !isShown(element))
            continue;
        // An element without layers counts as shown; one with layers needs at least one that is
        // not hidden.
        bool const anyLayerShown =
            element.mLayers.empty()
            || std::any_of(element.mLayers.begin(), element.mLayers.end(), [](auto const& l) { return !l.mHidden; });
        if (!anyLayerShown)
            continue;
        auto const& bounds = checkedAt(displayDefinitions, element.mElementId).bounds;
        // Hit tests work in the element's own coordinates. With bounds at (100, 40) and no pane
        // shift, a mouse-down position of (130, 55) becomes (30, 15).
        juce::Point<float> const local(event.mouseDownPosition.x - (bounds.x + paneShift(element)),
                                       event.mouseDownPosition.y - bounds.y);
        if (element.hitTest(local))
            target = i;
    }

    bool result = false;
    if (target >= 0)
    {
        result = true;
        auto const send = [&](int index, Kind k) {
            bool const handled = sendMouseToElement(index, k, event, changes);
            if (k == Kind::down)
                result = handled;
        };
        bool const hadActive = mHasActiveElement;
        if (hadActive && mActiveElement == target)
            send(target, kind);
        else
        {
            // The old element hears its exit before the new one hears anything. A move from
            // element 2 to element 5 sends exit to 2, then enter and move to 5.
            if (hadActive)
                send(mActiveElement, Kind::exit);
            if (kind == Kind::enter)
                send(target, Kind::enter);
            else if (kind != Kind::exit || !hadActive)
            {
                // An exit with no active element still gets an enter first, so the target sees a
                // matched pair. If another element was active, the exit has already gone there and
                // the target hears nothing.
                send(target, Kind::enter);
                send(target, kind);
            }
        }
        if (kind == Kind::exit)
            mHasActiveElement = false;
        else
        {
            mActiveElement = target;
            mActiveMouseKind = static_cast<std::int32_t>(kind);
            mHasActiveElement = true;
        }
    }
    else if (mHasActiveElement)
    {
        // Whatever the event's kind, an active element that is no longer hit hears one exit and is
        // then forgotten.
        sendMouseToElement(mActiveElement, Kind::exit, event, changes);
        mHasActiveElement = false;
    }

    // The first change to a parameter opens its gesture, and later ones find it open. Changes to
    // parameter 7 in a press and two drags give a single {7, 1}.
    for (auto const& change : changes)
    {
        if (std::find(mOpenGestures.begin(), mOpenGestures.end(), change.parameterIndex) != mOpenGestures.end())
            continue;
        gestures.push_back({ change.parameterIndex, 1 });
        mOpenGestures.push_back(change.parameterIndex);
    }
    // This runs after the loop above, so a parameter first changed by the release itself gets both
    // its begin and its end in this event.
    if (kind == Kind::up)
    {
        for (int index : mOpenGestures)
            gestures.push_back({ index, 0 });
        mOpenGestures.clear();
    }
    return result;
}

// Hands the event over in the element's coordinates and, for a handled press, decides which
// element holds the keyboard focus.
bool WMKSketchAbstract::sendMouseToElement(int index, QVLSketch::MouseKind kind, juce::MouseEvent const& event,
                                           std::vector<QVLSketch::ParameterChange>& changes)
{
    auto& element = *checkedAt(mElements, index);
    auto const& bounds = checkedAt(displayDefinitions, element.mElementId).bounds;
    auto const local = movedEvent(event, -(bounds.x + paneShift(element)), -bounds.y);
    // Held arrow keys are let go before the element sees the press, whether or not it then handles
    // it.
    if (kind == QVLSketch::MouseKind::down)
        releaseAllKeys();
    bool const handled = element.handleMouse(kind, local, changes);
    // A press that came in through a sketch control leaves the focused element as it is.
    bool const onSketchControl = dynamic_cast<juce::WMKSketchControl*>(event.originalComponent) != nullptr;
    if (handled && kind == QVLSketch::MouseKind::down && !onSketchControl)
    {
        // In double-click mode a single click on element 4 while 2 is focused clears the focus to
        // -1, and the second click sets it to 4. A single click on the element already focused
        // keeps it.
        if (!mDoubleClickFocus.load() || event.getNumberOfClicks() == 2)
            mFocusedElement.store(index);
        else if (mFocusedElement.load() != index)
            mFocusedElement.store(-1);
    }
    return handled;
}

// The element reports its ring in its own coordinates; adding its origin and pane shift undoes the
// move made in sendMouseToElement. With no element focused the ring is a default one.
QVLSketch::FocusRing WMKSketchAbstract::focusedElementRing() const
{
    int const focused = mFocusedElement.load();
    if (focused == -1)
        return {};
    auto& element = *checkedAt(mElements, focused);
    auto const& bounds = checkedAt(displayDefinitions, element.mElementId).bounds;
    auto ring = element.getFocusRing();
    ring.x += bounds.x + paneShift(element);
    ring.y += bounds.y;
    return ring;
}

bool WMKSketchAbstract::isEventTarget(juce::Component*) { return mFocusedElement.load() != -1; }

bool WMKSketchAbstract::keyDown(juce::WMKKeyHandler::HeldKey& event)
{
    int const focused = mFocusedElement.load();
    if (focused == -1)
        return false;
    auto& element = *checkedAt(mElements, focused);
    auto const& key = event.key;

    // A false result when there is nowhere to go leaves Tab unconsumed.
    if (key.getKeyCode() == juce::KeyPress::tabKey)
        return moveFocusOut(element, !key.getModifiers().isShiftDown());

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // The originating component may be the editor itself, which the search through its parents
        // would not find.
        auto* editor = dynamic_cast<juce::AudioProcessorEditor*>(event.originatingComponent);
        if (editor == nullptr && event.originatingComponent != nullptr)
            editor = event.originatingComponent->findParentComponentOfClass<juce::AudioProcessorEditor>();
        if (editor != nullptr && editor->getWantsKeyboardFocus() && editor->isEnabled())
            editor->grabKeyboardFocus();
        else if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
            juce::Component::unfocusAllComponents();
        return true;
    }

    if (key.getTextCharacter() == static_cast<juce::juce_wchar>('`'))
    {
        // If the element offers no way back, the originating component's previous sibling is
        // tried. The key counts as handled either way.
        if (!moveFocusOut(element, false) && event.originatingComponent != nullptr)
            event.originatingComponent->moveKeyboardFocusToSibling(false);
        return true;
    }

    return nudgeWithArrowKey(element, event);
}

// Starts from the control of the element's focus target. If controls 1, 2, 3 are traversed in that
// order and the target is 2, forward reaches 3, and backward goes to 3 and one back, to 2. Without
// a next component neither direction moves.
bool WMKSketchAbstract::moveFocusOut(QVLSketch& element, bool forward)
{
    auto const target = element.getFocusTarget();
    if (!target.isValid() || !mControlLookup)
        return false;
    auto* const control = mControlLookup(static_cast<unsigned>(target.get()));
    if (control == nullptr)
        return false;
    auto const traverser = control->createKeyboardFocusTraverser();
    if (traverser == nullptr)
        return false;
    juce::Component* next = traverser->getNextComponent(control);
    if (!forward)
        next = next != nullptr ? traverser->getPreviousComponent(next) : nullptr;
    if (next == nullptr)
        return false;
    next->grabKeyboardFocus();
    return true;
}

bool WMKSketchAbstract::nudgeWithArrowKey(QVLSketch& element, juce::WMKKeyHandler::HeldKey const& event)
{
    int const keyCode = event.key.getKeyCode();
    if (!isArrowKey(keyCode))
        return false;
    std::vector<int> indices;
    element.handleArrowKey(event.key, indices);
    // The lookup creates the entry if the key has none, so an entry still empty is erased below.
    // Otherwise keyUp would claim a key that moved nothing.
    auto& held = mHeldKeys[keyCode];
    bool handled = false;
    for (int index : indices)
    {
        if (!mControlLookup)
            break;
        auto* const control = mControlLookup(static_cast<unsigned>(index));
        if (control == nullptr)
            continue;
        control->beginKeyStep(event);
        // Each key repeat begins a step again but records the control once, so it gets one keyUp.
        if (std::find(held.begin(), held.end(), index) == held.end())
            held.push_back(index);
        handled = true;
    }
    if (held.empty())
        mHeldKeys.erase(keyCode);
    return handled;
}

bool WMKSketchAbstract::keyUp(juce::WMKKeyHandler::HeldKey& event)
{
    auto const entry = mHeldKeys.find(event.key.getKeyCode());
    if (entry == mHeldKeys.end())
        return false;
    // The list leaves the map before the controls are called, so changes to the map during those
    // calls cannot disturb the loop.
    auto const indices = std::move(entry->second);
    mHeldKeys.erase(entry);
    for (int index : indices)
    {
        if (!mControlLookup)
            break;
        if (auto* const control = mControlLookup(static_cast<unsigned>(index)))
            control->keyUp(event);
    }
    return true;
}
