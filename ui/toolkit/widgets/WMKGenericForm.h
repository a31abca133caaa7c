#pragma once

#include "ui/toolkit/core/WMKMetaComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace juce
{

/**
    The container the dialogs are built from. It receives its widgets as one
    ordered list, which is both the stacking order and the Tab order. resized
    centres them in one column as wide as the widest of them and stacks them
    top to bottom, each widget's own x and y inside its bounds acting as its
    inset in the column and its gap above; the stack sits at the top of the
    form or at its upper golden section. Widgets are placed by their
    transforms only; their bounds are theirs.

    A widget whose component property "floating" converts to true takes part
    neither in the column width nor in the stacking: it is placed at the
    current stack offset, centred by its own width.

    The form takes no clicks itself; its children do. Message thread only.
*/
class WMKGenericForm : public juce::WMKMetaComponent
{
public:
    /**
        Walks its own copy of the form's items: Tab and Shift+Tab go to the
        next or previous item that wants keyboard focus and is enabled,
        wrapping around; a component outside the list goes to the first (next)
        or last (previous) such item. Each search visits every item at most
        once, so with none to take the focus it returns no component.
    */
    class GenericFormFocusTraverser : public juce::KeyboardFocusTraverser
    {
    public:
        explicit GenericFormFocusTraverser(std::vector<std::shared_ptr<juce::Component>> items);
        ~GenericFormFocusTraverser() override;

        /** Always none. */
        juce::Component* getDefaultComponent(juce::Component* parentComponent) override;
        juce::Component* getNextComponent(juce::Component* current) override;
        juce::Component* getPreviousComponent(juce::Component* current) override;

    private:
        /** The search of getNextComponent (step +1) and getPreviousComponent (step -1). */
        juce::Component* find(juce::Component* current, int step) const;

        std::vector<std::shared_ptr<juce::Component>> const items;
    };

    WMKGenericForm();
    ~WMKGenericForm() override;

    /**
        Installs the widgets: removes every child (last first), keeps a copy
        of the list, adds each entry as a visible child (widgets also to
        `children`) and raises the dirty flags of the whole tree.
    */
    void setItems(std::vector<std::shared_ptr<juce::Component>> const& list);

    /** A traverser over a copy of `items`, so that Tab among the form's widgets follows their order. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** Lays the children out (see the class comment); nothing while the form has no area. */
    void resized() override;

    /** True when the component's property "floating" converts to true. */
    static bool isFloating(juce::Component const& component);

    std::vector<std::shared_ptr<juce::Component>> items;
    /** Stack at the upper golden section (true) or at the top (false). */
    bool placeAtGoldenSection = true;
};

} // namespace juce
