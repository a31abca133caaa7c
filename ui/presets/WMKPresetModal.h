#pragma once

#include "engine/handover/WMKSignals.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/toolkit/widgets/WMKComponentWithLabel.h"
#include "ui/toolkit/widgets/WMKGenericForm.h"
#include "ui/toolkit/widgets/WMKModalViewer.h"
#include "ui/toolkit/text/WMKTextBlock.h"
#include "ui/toolkit/widgets/WMKTextButton.h"
#include "ui/toolkit/widgets/WMKTextEditorWithLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace juce
{

/**
    The base of the preset dialogs: a form whose builders append its items
    (titles, labelled rows, the message line, the button row) to mItems and
    its focusable widgets to mFocusOrder, the Tab order. A derived dialog
    composes itself with the builders, then hands a copy of mItems to
    setItems. The confirm button and Return run submit; the Cancel button
    runs cancel, which asks the editor to close this dialog.

    Message thread only.
*/
class WMKPresetModal : public juce::WMKGenericForm, public WMKSignals::Trackable
{
public:
    /**
        Tab order over the dialog's focus list (a reference to it, not a copy):
        the entry after (before) the current one, wrapping around; a component
        outside the list goes to the first (last) entry. With an empty list
        the current component stays.
    */
    class PresetKeyboardFocusTraverser : public juce::KeyboardFocusTraverser
    {
    public:
        explicit PresetKeyboardFocusTraverser(std::vector<std::shared_ptr<juce::Component>> const& focusOrder);

        /** The first entry; none when the list is empty. */
        juce::Component* getDefaultComponent(juce::Component* parentComponent) override;
        juce::Component* getNextComponent(juce::Component* current) override;
        juce::Component* getPreviousComponent(juce::Component* current) override;
        /** The list's components in order. */
        std::vector<juce::Component*> getAllComponents(juce::Component* parentComponent) override;

    private:
        /** The index after (step 1) or before (step -1) current, wrapping; from outside, the first or last. */
        juce::Component* step(juce::Component* current, int step) const;

        std::vector<std::shared_ptr<juce::Component>> const& mFocusOrder;
    };

    WMKPresetModal();
    ~WMKPresetModal() override;

    /**
        The dialog for the kind in settings entry 0 (0 save, 1 update, 2 edit,
        3 delete, 4 replace): for now an empty form of that kind, without a
        confirm button; an empty pointer for any other kind. Throws
        std::runtime_error("QVLChecked: value not valid") when entry 0 is
        missing. link is the current settings' preset link and currentValues
        the 48 current plain values, in index order.
    */
    static std::shared_ptr<WMKPresetModal> create(std::shared_ptr<WMKPresetController> controller,
                                                  juce::String const& link,
                                                  juce::WMKModalViewer::ModalSettings const& settings,
                                                  std::vector<float> const& currentValues);

    /** The traverser over mFocusOrder. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** The dialog's confirm action, run by the first button of the row. */
    virtual void submit() = 0;
    /** Closes this dialog: emits mCloseModalSignal with 1. */
    virtual void cancel();

    /**
        A centred bold title (size 17) laid out 280 wide, as tall as its lines
        plus 12, appended to mItems.
    */
    void makeTitle(juce::String const& text);

    /**
        The confirm (confirmLabel) and "Cancel" button row: the confirm
        button filled with colour 0x3000002 taken 20 % towards white, Cancel
        with 0x3000002; the buttons keep their state when clicked and run
        submit and cancel. The buttons go to mFocusOrder, the row to mItems.
    */
    void makeButtonRow(std::string const& confirmLabel);

    /**
        A caption with a two-state check box 192 x 26 at (108, 4) in a row of
        300 x 34, returned to the caller (who places it); the box goes to
        mFocusOrder.
    */
    std::shared_ptr<juce::WMKComponentWithLabel<juce::WMKTextButton>> makeButtonWithLabel(std::string const& label);

    /**
        A caption (marked "Optional" when optional) with a text field 192 x 26
        at (104, 4) in a row of 296 x 34, returned to the caller (who places
        it). The field writes in font 0 at size 18 on colour 0x3000002 and
        leaves Return and Escape to the dialog; it goes to mFocusOrder.
    */
    std::shared_ptr<juce::WMKTextEditorWithLabel> makeTextEditorWithLabel(std::string const& label, bool optional);

    /** The message line: a text block at (0, 10, 220, 30) kept in mMessageBlock and appended to mItems. */
    void makeMessageBlock();

    /** The number of modal levels the editor is to close. */
    WMKSignals::Signal<void(unsigned int)> mCloseModalSignal;
    /** Asks the editor for another dialog. */
    WMKSignals::Signal<void(juce::WMKModalViewer::ModalSettings)> mOpenModalSignal;
    /** The form items in display order, for setItems. */
    std::vector<std::shared_ptr<juce::Component>> mItems;
    /** The keyboard focus order. */
    std::vector<std::shared_ptr<juce::Component>> mFocusOrder;
    /** The message line; empty in dialogs without one. */
    std::shared_ptr<juce::WMKTextBlock> mMessageBlock;
};

} // namespace juce
