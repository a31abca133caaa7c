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

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace juce
{

/**
    The base of the preset dialogs (Save, Update, Edit, Delete and Replace),
    built by create from a dialog request: a form whose builders append its
    items (titles, labelled rows, the message line, the button row) to mItems
    and its focusable widgets to mFocusOrder, the Tab order. A kind composes
    itself with the builders, then hands a copy of mItems to setItems. The
    confirm button and Return run submit; the Cancel button runs cancel,
    which asks the editor to close this dialog.

    A submit writes through the preset controller with the link and values
    taken when the dialog opened. No exception leaves a submit: a write that
    fails keeps the dialog open with "The user preset file could not be
    updated" in its message line.

    Message thread only.
*/
class WMKPresetModal : public juce::WMKGenericForm, public WMKSignals::Trackable
{
public:
    using ModalSettings = juce::WMKModalViewer::ModalSettings;
    using PresetValues = WMKPresetController::PresetValues;

    /** The keys of a dialog request that the dialogs read. */
    enum Key : int
    {
        kKindKey = 0,        ///< int, the Kind; every request has it
        kNameKey = 1,        ///< string, the name typed in the Save dialog (Replace)
        kNotesKey = 2,       ///< string, the notes typed in the Save dialog (Replace)
        kUuidKey = 3,        ///< string, the preset the dialog acts on (Update, Edit, Delete, Replace)
        kMakeDefaultKey = 4, ///< bool, the Save dialog's Make Default box (Replace)
    };

    /** The dialog kinds, the int under kKindKey. */
    enum Kind : int
    {
        saveKind = 0,
        updateKind = 1,
        editKind = 2,
        deleteKind = 3,
        replaceKind = 4,
    };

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

    ~WMKPresetModal() override;

    /**
        The dialog of the kind under kKindKey, composed: a WMKPresetSaveModal,
        WMKPresetUpdateModal, WMKPresetEditModal, WMKPresetDeleteModal or
        WMKPresetReplaceModal; an empty pointer for any other kind. link is
        the preset link of the current settings and currentValues the 48
        current plain values in index order (missing ones count as 0).

        Throws std::runtime_error("QVLChecked: value not valid") without
        kKindKey, for Update, Edit, Delete and Replace without kUuidKey, and
        for Edit when no loaded preset has the uuid.
    */
    static std::shared_ptr<WMKPresetModal> create(std::shared_ptr<WMKPresetController> controller,
                                                  juce::String const& link,
                                                  juce::WMKModalViewer::ModalSettings const& settings,
                                                  std::vector<float> const& currentValues);

    /** The traverser over mFocusOrder. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /**
        Return (with any modifiers) runs submit and is used; every other key
        is left to the parents. Return reaches the dialog from its text
        fields, which leave it to their parents; a button uses it itself.
    */
    bool keyPressed(juce::KeyPress const& key) override;

    /** The dialog's confirm action, run by the first button of the row and by Return. */
    virtual void submit() = 0;
    /** Closes this dialog: emits mCloseModalSignal with 1. */
    virtual void cancel();

    /**
        The name of the preset under kUuidKey ("None" when no loaded preset
        has it). Throws std::runtime_error("QVLChecked: value not valid")
        without kUuidKey.
    */
    juce::String findPreset() const;

    /**
        Shows text alone in the message line, in italics at size 14, centred
        on 220 pixels; the line grows to its text plus 18 and the form is laid
        out again. A dialog without a message line gets one just above its
        button row.
    */
    void showMessage(juce::String const& text);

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

    /**
        The "Preset Name" row holding text, with the caret at its start; while
        the field is empty it shows hint (when not empty) in colour 0x3000004.
    */
    std::shared_ptr<juce::WMKTextEditorWithLabel> makePresetNameField(juce::String const& text,
                                                                     juce::String const& hint);

    /** The "Notes" row, marked "Optional", holding text, with the caret at its start. */
    std::shared_ptr<juce::WMKTextEditorWithLabel> makeNotesField(juce::String const& text);

    /** The message line: a text block at (0, 10, 220, 30) kept in mMessageBlock and appended to mItems. */
    void makeMessageBlock();

    /** The number of modal levels the editor is to close. */
    WMKSignals::Signal<void(unsigned int)> mCloseModalSignal;
    /** Asks the editor for another dialog. */
    WMKSignals::Signal<void(juce::WMKModalViewer::ModalSettings)> mOpenModalSignal;
    /** The store the submits write through; none in a form made without one. */
    std::shared_ptr<WMKPresetController> mPresetController;
    /** The plain parameter values when the dialog opened, which a submit writes. */
    PresetValues mParameterValues{};
    /** The preset link when the dialog opened, which a submit writes. */
    juce::String mPresetUrl;
    /** The form items in display order, for setItems. */
    std::vector<std::shared_ptr<juce::Component>> mItems;
    /** The keyboard focus order. */
    std::vector<std::shared_ptr<juce::Component>> mFocusOrder;
    /** The message line; empty in dialogs without one until a message needs it. */
    std::shared_ptr<juce::WMKTextBlock> mMessageBlock;
    /** The request the dialog was made from. */
    ModalSettings mSettings;

protected:
    /** A form with no store behind it and an empty request. */
    WMKPresetModal();
    /** Keeps the four; the kind's constructor composes the form. Turns the golden-section placement on. */
    WMKPresetModal(std::shared_ptr<WMKPresetController> controller, juce::String presetUrl, ModalSettings settings,
                   PresetValues values);

    /**
        The read-only "Preset URL" row holding mPresetUrl in italics at size
        16, which selects all of it when focused: the user can copy the link.
    */
    std::shared_ptr<juce::WMKTextEditorWithLabel> makeUrlField();
    /**
        Appends the "?" link to the help page on copying and pasting preset
        links, floating right of the item before it (the link row).
    */
    void makeHelpLink();

    /** The text under key of mSettings. Throws std::runtime_error("QVLChecked: value not valid") when absent. */
    juce::String settingText(int key) const;
    /** The value under key. Throws std::runtime_error("QVLChecked: value not valid") when absent. */
    static juce::var requiredValue(ModalSettings const& settings, int key);

    /**
        Lays the block's paragraph out at layoutWidth, gives the block area
        with the paragraph's height plus extraHeight (truncated) and hands the
        paragraph to its painter. Nothing for an empty paragraph.
    */
    static void placeParagraph(juce::WMKTextBlock& block, float layoutWidth, juce::Rectangle<int> area,
                               float extraHeight);

    /**
        Runs write, which calls the store. An exception (the user file could
        not be parsed or written, a preset gone meanwhile) is shown in the
        message line instead of leaving the dialog; false then.
    */
    bool writeOrShowFailure(std::function<void()> const& write);

    /** What a dialog with a name, notes and Make Default holds when it is submitted. */
    struct Entries
    {
        juce::String name;
        juce::String notes;
        bool makeDefault = false;
    };

    /**
        The texts of the fields and the state of the box; none, after showing
        "Preset name is required", when the name has no characters (a name of
        blanks is taken as it is).
    */
    std::optional<Entries> readEntries(juce::WMKTextEditorWithLabel const& name,
                                       juce::WMKTextEditorWithLabel const& notes,
                                       juce::WMKComponentWithLabel<juce::WMKTextButton> const& makeDefault);

    /**
        After a write of the preset with uuid: with makeDefault it becomes the
        default; without it, a preset that is the default hands the default
        to the first factory preset (entry 0 without one). Nothing when no
        loaded preset has the uuid.
    */
    void applyDefaultRule(juce::String const& uuid, bool makeDefault);

private:
    /** Puts a message line just above the button row (the last item) of a composed form. */
    void insertMessageBlock();
};

} // namespace juce
