/*
 * Gives widgets default mouse, enablement and animation behaviour. The static helpers hold the
 * actual rules, so components outside this class can apply them too.
 */
#include "ui/toolkit/core/WMKComponent.h"

namespace juce
{

WMKComponent::WMKComponent() = default;

WMKComponent::~WMKComponent() = default;

void WMKComponent::mouseDown(juce::MouseEvent const& e)
{
    passMouseDownToParent(*this, e);
}

void WMKComponent::enablementChanged()
{
    // The click flags are set before the signal goes out, so listeners find them up to date.
    interceptClicksWhileEnabled(*this);
    enablementChangedSignal.emit();
}

void WMKComponent::passMouseDownToParent(juce::Component& component, juce::MouseEvent const& e)
{
    if (auto* const parent = component.getParentComponent())
        parent->mouseDown(e);
}

void WMKComponent::interceptClicksWhileEnabled(juce::Component& component)
{
    // JUCE's isEnabled walks the parents: a disabled ancestor disables this one.
    bool const enabled = component.isEnabled();
    component.setInterceptsMouseClicks(enabled, enabled);
}

void WMKComponent::resetInteraction() {}

bool WMKComponent::updateAnimations(bool)
{
    return false;
}

bool WMKComponent::isShownInTree(juce::Component const& component) noexcept
{
    for (auto const* c = &component;; c = c->getParentComponent())
    {
        if (!c->isVisible())
            return false;
        // Only the topmost component is asked about the desktop, and only after every component on
        // the path proved visible.
        if (c->getParentComponent() == nullptr)
            return c->isOnDesktop();
    }
}

} // namespace juce
