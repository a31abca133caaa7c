/*
 * Moves keyboard focus by walking positions in parameterFocusOrder instead of the component tree.
 * Both directions run the same search, which turns the current control into its position, steps
 * round the table and asks isFocusable about each candidate before controlAt fetches it. Only the
 * pane state is remembered; enablement, visibility and modal cover are read afresh on every
 * request.
 */
#include "ui/editor/WMKKeyboardFocusTraverser.h"

#include "definitions/ProductTables.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"

#include <stdexcept>

namespace juce
{
namespace focus_traverser_detail
{
// Also the modulus of the search, so it has to match the length of parameterFocusOrder.
constexpr std::size_t kPositions = 48;

/** The painter's covered-by-modal flag, read from its staging record. */
bool isCoveredByModal(WMKControl& control)
{
    return control.getPainter()->mDataMover.staged().covered;
}

/** The settings row and the page switch sit in the advanced pane's bottom row. */
bool isInAdvancedBottomRow(WMKParameterDefinition const& definition)
{
    return definition.placement == Placement::advancedPane || definition.placement == Placement::advancedPageSwitch;
}
} // namespace focus_traverser_detail

WMKAudioProcessorEditor::WMKKeyboardFocusTraverser::WMKKeyboardFocusTraverser(WMKAudioProcessorEditor* editor,
                                                                              Controls const* controls,
                                                                              bool advancedPaneOpen)
    : mEditor(editor), mControls(controls), mAdvancedPaneOpen(advancedPaneOpen)
{
}

WMKAudioProcessorEditor::WMKKeyboardFocusTraverser::~WMKKeyboardFocusTraverser() = default;

Component* WMKAudioProcessorEditor::WMKKeyboardFocusTraverser::getDefaultComponent(Component*)
{
    return mEditor->getWantsKeyboardFocus() && mEditor->isEnabled() ? mEditor : nullptr;
}

Component* WMKAudioProcessorEditor::WMKKeyboardFocusTraverser::getNextComponent(Component* current)
{
    return search(current, 1, 0);
}

Component* WMKAudioProcessorEditor::WMKKeyboardFocusTraverser::getPreviousComponent(Component* current)
{
    // Adding 47 modulo 48 steps back by one without taking an unsigned position below zero: 5
    // gives 52 % 48 = 4, and 0 gives 47.
    return search(current, focus_traverser_detail::kPositions - 1, focus_traverser_detail::kPositions - 1);
}

bool WMKAudioProcessorEditor::WMKKeyboardFocusTraverser::isFocusable(std::size_t position) const
{
    using namespace focus_traverser_detail;
    if (position >= kPositions)
        throw std::out_of_range("array::at");
    auto const index = parameterFocusOrder[position];
    // Decided from the definition alone, before the control itself is looked up.
    if (!mAdvancedPaneOpen && isInAdvancedBottomRow(parameterDefinitions.at(static_cast<std::size_t>(index))))
        return false;
    auto& control = *checkedAt(*mControls, index);
    // isEnabled answers for the ancestors too.
    return control.isEnabled() && control.isVisible() && control.isShowing() && control.getWantsKeyboardFocus()
           && !isCoveredByModal(control);
}

Component* WMKAudioProcessorEditor::WMKKeyboardFocusTraverser::search(Component* current, std::size_t step,
                                                                       std::size_t startPosition) const
{
    using namespace focus_traverser_detail;
    auto* control = dynamic_cast<WMKControl*>(current);
    // A null current lands here too. The start position is not searched onward from: if its
    // control refuses focus, the result is null even when a neighbour would accept.
    if (control == nullptr)
        return isFocusable(startPosition) ? controlAt(startPosition) : nullptr;

    auto position = static_cast<std::size_t>(control->getDefinition().focusOrder);
    // One round at most: with nothing focusable the search ends without a component.
    for (std::size_t tried = 0; tried < kPositions; ++tried)
    {
        // Stepping before testing leaves the current control until the 48th try, so it is returned
        // when it alone can take focus. Steps 1 and 47 share no factor with 48, so each visits
        // every position once; a step of 2 would miss half.
        position = (position + step) % kPositions;
        if (isFocusable(position))
            return controlAt(position);
    }
    return nullptr;
}

WMKControl* WMKAudioProcessorEditor::WMKKeyboardFocusTraverser::controlAt(std::size_t position) const
{
    // The pointer is borrowed: the list's shared_ptr keeps ownership.
    return checkedAt(*mControls, checkedAt(parameterFocusOrder, position)).get();
}
} // namespace juce
