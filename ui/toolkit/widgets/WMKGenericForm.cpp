/*
 * Stacks a dialog's widgets in one centred column and moves keyboard focus among them. setItems
 * fills both the child list, which resized walks to place the widgets, and `items`, which is
 * copied into each new focus traverser. A traverser therefore keeps the order it was made with,
 * and shares ownership of its widgets, even if setItems is called again.
 */
#include "ui/toolkit/widgets/WMKGenericForm.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace juce
{

WMKGenericForm::GenericFormFocusTraverser::GenericFormFocusTraverser(
    std::vector<std::shared_ptr<juce::Component>> itemsToWalk)
    : items(std::move(itemsToWalk))
{
}

WMKGenericForm::GenericFormFocusTraverser::~GenericFormFocusTraverser() = default;

juce::Component* WMKGenericForm::GenericFormFocusTraverser::getDefaultComponent(juce::Component*)
{
    return nullptr;
}

juce::Component* WMKGenericForm::GenericFormFocusTraverser::getNextComponent(juce::Component* current)
{
    return find(current, 1);
}

juce::Component* WMKGenericForm::GenericFormFocusTraverser::getPreviousComponent(juce::Component* current)
{
    return find(current, -1);
}

juce::Component* WMKGenericForm::GenericFormFocusTraverser::find(juce::Component* current, int step) const
{
    auto const count = static_cast<std::ptrdiff_t>(items.size());
    if (count == 0)
        return nullptr;
    auto const found = std::find_if(items.begin(), items.end(),
                                    [current](auto const& item) { return item.get() == current; });
    // Outside the list, the search starts as if from just past the far end.
    std::ptrdiff_t index = found == items.end() ? (step > 0 ? -1 : count) : found - items.begin();
    for (std::ptrdiff_t visited = 0; visited < count; ++visited)
    {
        // Adding count keeps the remainder from going negative: with three items, stepping back
        // from 0 gives (0 - 1 + 3) % 3 = 2. From outside the list, forward starts at -1 and
        // reaches 0, backward starts at 3 and reaches 2. The last item visited is the current one,
        // so a lone focusable item is its own successor.
        index = (index + step + count) % count;
        auto* const candidate = items[static_cast<std::size_t>(index)].get();
        if (candidate != nullptr && candidate->getWantsKeyboardFocus() && candidate->isEnabled())
            return candidate;
    }
    return nullptr;
}

WMKGenericForm::WMKGenericForm()
{
    setInterceptsMouseClicks(false, true);
}

WMKGenericForm::~WMKGenericForm() = default;

void WMKGenericForm::setItems(std::vector<std::shared_ptr<juce::Component>> const& list)
{
    // The old children are detached while `items` still holds them; assigning the new list may
    // release the last owner.
    removeAllChildren();
    // The widgets of an earlier list leave the animation and repaint walks too.
    children.clear();
    items = list;
    for (auto const& item : items)
    {
        if (auto widget = std::dynamic_pointer_cast<juce::WMKComponent>(item))
            children.push_back(std::move(widget));
        addAndMakeVisible(item.get());
    }
    markTreeDirty();
}

std::unique_ptr<juce::ComponentTraverser> WMKGenericForm::createKeyboardFocusTraverser()
{
    return std::make_unique<GenericFormFocusTraverser>(items);
}

bool WMKGenericForm::isFloating(juce::Component const& component)
{
    auto const* const value = component.getProperties().getVarPointer("floating");
    return value != nullptr && static_cast<bool>(*value);
}

void WMKGenericForm::resized()
{
    int const width = getWidth();
    int const height = getHeight();
    if (width <= 0 || height <= 0)
        return;

    int column = 0;
    for (auto* const child : getChildren())
        if (!isFloating(*child))
            column = std::max(column, child->getRight());

    float stack = 0.0f;
    for (auto* const child : getChildren())
    {
        // Halves the room left beside the child: in a column of 200, a child with x 10 and width
        // 100 moves by 45 and covers 55 to 155. Its own x stays in effect because the transform is
        // applied on top of the bounds.
        float const inset = std::round(static_cast<float>(column - child->getX() - child->getWidth()) * 0.5f);
        child->setTransform(juce::AffineTransform::translation(inset, stack));
        // getBottom is y plus height, so a child with y 4 and height 26 advances the stack by 30,
        // its gap included.
        if (!isFloating(*child))
            stack += static_cast<float>(child->getBottom());
    }

    // Known only once the whole stack is summed, hence the second pass over the children. A stack
    // of 300 in a form 500 high leaves 200, and 200 * 0.38196602 rounds to a top of 76.
    float const top = placeAtGoldenSection ? std::round((static_cast<float>(height) - stack) * 0.38196602f) : 0.0f;
    float const left = std::round(static_cast<float>(width - column) * 0.5f);
    for (auto* const child : getChildren())
        child->setTransform(child->getTransform().translated(left, top));
}

} // namespace juce
