#include "ui/controls/WMKControl.h"

#include "product/definitions/QVLCheckedIndexLookup.h"
#include "ui/toolkit/WMDrawingJSON.h"

namespace juce
{

namespace
{
WMKParameterDefinition const& checkedDefinition(std::uint32_t index)
{
    return parameterDefinitions.at(index);
}
} // namespace

void WMKControl::EntryText::set(juce::String const& newText)
{
    if (newText == text)
        return;
    text = newText;
    if (onChange)
        onChange(text);
}

WMKControl::WMKControl(juce::WMKAudioParameter* parameter, std::uint32_t index, ControlOptions options,
                       Environment environment)
    : WMKFocusRing(static_cast<std::int32_t>(index)),
      WMKKeyHandler(environment.wallClock, environment.keyIsDown),
      mDrawing(juce::WMDrawingJSON::getShared()),
      mParameter(parameter),
      mIndex(index),
      mOptions(options),
      mDefinition(checkedDefinition(index)),
      mEnvironment(std::move(environment))
{
}

WMKControl::~WMKControl() = default;

void WMKControl::updateFromParameterState() {}
void WMKControl::updateInactiveState() {}
void WMKControl::setLocked(bool) {}
void WMKControl::setCoveredByModal(bool) {}
bool WMKControl::setDisplayedValue(float) { return false; }
bool WMKControl::updateAnimations(bool) { return false; }
void WMKControl::setVisible(bool v) { juce::Component::setVisible(v); }
bool WMKControl::isEventTarget(juce::Component*) { return false; }
void WMKControl::updateMouseCursor() {}
void WMKControl::applyDisplaySettings(DisplaySettings, bool) {}
bool WMKControl::keyDown(juce::WMKKeyHandler::HeldKey&) { return false; }
bool WMKControl::keyUp(juce::WMKKeyHandler::HeldKey&) { return false; }
void WMKControl::stepUp(int) {}
void WMKControl::stepDown(int) {}
bool WMKControl::acceptsStepValue(StepGranularity, float, float) { return true; }
void WMKControl::updatePainterData() {}
void WMKControl::valueChanged() {}
void WMKControl::beginKeyStep(juce::WMKKeyHandler::HeldKey const&) {}
void WMKControl::setEntryText(juce::String) {}
bool WMKControl::isInsideActiveArea(juce::Point<float>) { return false; }
float WMKControl::setValueFromDrag(StepGranularity, float start, Delta) { return start; }
void WMKControl::mouseMove(juce::MouseEvent const&) {}
void WMKControl::mouseEnter(juce::MouseEvent const&) {}
void WMKControl::mouseExit(juce::MouseEvent const&) {}
void WMKControl::mouseDown(juce::MouseEvent const&) {}
void WMKControl::mouseDrag(juce::MouseEvent const&) {}
void WMKControl::mouseUp(juce::MouseEvent const&) {}
void WMKControl::mouseWheelMove(juce::MouseEvent const&, juce::MouseWheelDetails const&) {}
bool WMKControl::hitTest(int x, int y) { return juce::Component::hitTest(x, y); }
void WMKControl::focusGained(juce::Component::FocusChangeType) {}
void WMKControl::focusLost(juce::Component::FocusChangeType) {}
bool WMKControl::handleMouseDown(juce::MouseEvent const&) { return false; }
bool WMKControl::updateDragModifiers(int, bool, juce::Point<float>) { return true; }
bool WMKControl::handleModifierClick(int) { return false; }
void WMKControl::tapTempo(std::int32_t, std::int64_t) {}
StepGranularity WMKControl::granularityFor(int) const noexcept { return static_cast<StepGranularity>(1); }
float WMKControl::nextValueUp(StepGranularity, float plain) { return plain; }
float WMKControl::nextValueDown(StepGranularity, float plain) { return plain; }
void WMKControl::clearEntry() {}
bool WMKControl::deleteLastEntryCharacter() { return false; }
bool WMKControl::typeEntryCharacter(juce::juce_wchar) { return false; }
bool WMKControl::commitEntry() { return true; }

} // namespace juce
