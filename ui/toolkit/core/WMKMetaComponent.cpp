/*
 * Passes layout, animation steps and redraw marks from a container down to its widgets. Layout
 * walks JUCE's child list while the other two walk the owning `children`, so a widget must be in
 * both to get all three.
 */
#include "ui/toolkit/core/WMKMetaComponent.h"

namespace juce
{

WMKMetaComponent::WMKMetaComponent() = default;

WMKMetaComponent::~WMKMetaComponent() = default;

void WMKMetaComponent::resized()
{
    for (auto* const child : getChildren())
        child->resized();
}

bool WMKMetaComponent::updateAnimations(bool force)
{
    if (!force && !isShownInTree(*this))
        return false;
    bool any = false;
    // The call stands left of `||` so a child still steps after an earlier one returned true.
    for (auto const& child : children)
        any = child->updateAnimations(false) || any;
    return any;
}

void WMKMetaComponent::markTreeDirty()
{
    for (auto const& child : children)
    {
        if (auto* const container = dynamic_cast<WMKMetaComponent*>(child.get()))
            container->markTreeDirty();
        else
            child->scaffold->dirty.store(true);
    }
    scaffold->dirty.store(true);
}

WMKMetaComponentWithBackground::WMKMetaComponentWithBackground()
{
    setInterceptsMouseClicks(false, true);
}

WMKMetaComponentWithBackground::~WMKMetaComponentWithBackground() = default;

} // namespace juce
