#include "ui/toolkit/WMKComponent.h"

namespace juce
{

WMKComponent::WMKComponent() = default;

WMKComponent::~WMKComponent() = default;

void WMKComponent::mouseDown(juce::MouseEvent const& e)
{
    if (auto* const parent = getParentComponent())
        parent->mouseDown(e);
}

void WMKComponent::enablementChanged()
{
    // JUCE's isEnabled walks the parents: a disabled ancestor disables this one.
    bool const enabled = isEnabled();
    setInterceptsMouseClicks(enabled, enabled);
    enablementChangedSignal.emit();
}

void WMKComponent::resetInteraction() {}

bool WMKComponent::updateAnimations(bool)
{
    return false;
}

} // namespace juce
