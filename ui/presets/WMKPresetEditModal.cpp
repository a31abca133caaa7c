/*
 * Fills the dialog from the controller by uuid and, on submit, reads the entries back and writes
 * them. The close signal goes out only after a successful write, so a failure leaves the dialog
 * open.
 */
#include "ui/presets/WMKPresetEditModal.h"

#include "ui/toolkit/core/WMKHelpers.h"

namespace juce
{

WMKPresetEditModal::WMKPresetEditModal(std::shared_ptr<WMKPresetController> controller,
                                       juce::String const& presetUrl, ModalSettings const& settings,
                                       PresetValues const& values)
    : WMKPresetModal(std::move(controller), presetUrl, settings, values)
{
    auto const uuid = settingText(kUuidKey);
    auto const name = mPresetController->getPresetName(uuid).get();
    auto const note = mPresetController->getPresetNote(uuid).get();
    auto const index = mPresetController->findPresetIndex(uuid);
    // The validity test comes first because get() on an empty value throws; a preset without an
    // index counts as not being the default.
    bool const isDefault = index.isValid() && index.get() == mPresetController->getFavouritePreset();

    makeTitle("Edit " + juce::WMKHelpers::quoted(name));
    mNameField = makePresetNameField(name, {});
    mItems.push_back(mNameField);
    mNotesField = makeNotesField(note);
    mItems.push_back(mNotesField);
    mMakeDefaultButton = makeButtonWithLabel("Make Default");
    mMakeDefaultButton->mComponent->setState(isDefault ? 1 : 0, false);
    mItems.push_back(mMakeDefaultButton);
    makeMessageBlock();
    makeButtonRow("Save");
    setItems(mItems);
}

WMKPresetEditModal::~WMKPresetEditModal() = default;

void WMKPresetEditModal::submit()
{
    auto const entries = readEntries(*mNameField, *mNotesField, *mMakeDefaultButton);
    // Without usable entries, such as an empty name, nothing is written and the dialog stays open.
    if (!entries)
        return;
    bool const written = writeOrShowFailure([&] {
        // The default rule follows the edit inside the same guarded call, so it never runs when
        // editPresetInfo throws.
        auto const uuid = settingText(kUuidKey);
        mPresetController->editPresetInfo(uuid, entries->name, entries->notes);
        applyDefaultRule(uuid, entries->makeDefault);
    });
    if (written)
        mCloseModalSignal.emit(1);
}

} // namespace juce
