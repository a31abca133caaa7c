#pragma once

#include "ui/editor/WMKAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace juce
{
/**
    Tab order over the editor's 48 controls in the product's focus order
    (parameterFocusOrder), wrapping at 48. Message thread.

    It keeps the pane state of the moment it was made: while the pane was
    closed the advanced pane's bottom row (settings row and page switch) is
    skipped. A control is skipped when it or an ancestor is disabled, when it
    is hidden or not showing, when it wants no keyboard focus, or while a modal
    view covers it. A search that finds nothing stops after one round of 48
    positions and returns no component.
*/
class WMKAudioProcessorEditor::WMKKeyboardFocusTraverser : public KeyboardFocusTraverser
{
public:
    using Controls = std::vector<std::shared_ptr<WMKControl>>;

    /** controls is the editor's list (entry i the control of parameter i); both must outlive the traverser. */
    WMKKeyboardFocusTraverser(WMKAudioProcessorEditor* editor, Controls const* controls, bool advancedPaneOpen);
    ~WMKKeyboardFocusTraverser() override;

    /** The editor when it wants the keyboard focus and is enabled, else none. */
    Component* getDefaultComponent(Component* parentComponent) override;
    /** The next focusable control after current's position; position 0 alone when current is no control. */
    Component* getNextComponent(Component* current) override;
    /** The previous focusable control; position 47 alone when current is no control. */
    Component* getPreviousComponent(Component* current) override;

    /**
        Whether the control at a focus position may take the focus. A position
        above 47 throws std::out_of_range("array::at"); a parameter index past
        the control list std::out_of_range("vector").
    */
    bool isFocusable(std::size_t position) const;

private:
    /** The search of getNextComponent (step 1) and getPreviousComponent (step 47). */
    Component* search(Component* current, std::size_t step, std::size_t startPosition) const;
    WMKControl* controlAt(std::size_t position) const;

    WMKAudioProcessorEditor* const mEditor;
    Controls const* const mControls;
    bool const mAdvancedPaneOpen;
};
} // namespace juce
