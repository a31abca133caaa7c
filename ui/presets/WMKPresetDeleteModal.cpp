/*
 * Asks before a preset is deleted: the constructor builds the title and buttons, and submit
 * deletes through the controller and then emits the close signal.
 */
#include "ui/presets/WMKPresetDeleteModal.h"

#include "ui/toolkit/core/WMKHelpers.h"

namespace juce
{

WMKPresetDeleteModal::WMKPresetDeleteModal(std::shared_ptr<WMKPresetController> controller,
                                           juce::String const& presetUrl, ModalSettings const& settings,
                                           PresetValues const& values)
    : WMKPresetModal(std::move(controller), presetUrl, settings, values)
{
    makeTitle("Delete " + juce::WMKHelpers::quoted(findPreset()) + "?");
    makeButtonRow("Delete");
    setItems(mItems);
}

WMKPresetDeleteModal::~WMKPresetDeleteModal() = default;

void WMKPresetDeleteModal::submit()
{
    bool const written = writeOrShowFailure([this] {
        // The index is looked up only now, from the uuid, because an index taken when the dialog
        // opened could be out of date after a reload.
        if (auto const index = mPresetController->findPresetIndex(settingText(kUuidKey)); index.isValid())
            mPresetController->deleteUserPreset(index.get());
    });
    if (written)
        mCloseModalSignal.emit(1);
}

} // namespace juce
