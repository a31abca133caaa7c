/*
 * Collects a name, notes and a default flag in a form, then either saves a new preset or passes
 * the entries on to the Replace dialog. The typed name decides which: a match among the user's own
 * presets writes nothing here and leaves the work to the other dialog.
 */
#include "ui/presets/WMKPresetSaveModal.h"

#include <algorithm>

namespace juce
{

WMKPresetSaveModal::WMKPresetSaveModal(std::shared_ptr<WMKPresetController> controller,
                                       juce::String const& presetUrl, ModalSettings const& settings,
                                       PresetValues const& values)
    : WMKPresetModal(std::move(controller), presetUrl, settings, values)
{
    makeTitle("Create New Preset");
    // Each field is kept twice: submit reads it through its member, while mItems hands it to
    // setItems, which therefore comes last.
    mNameField = makePresetNameField({}, "New Preset");
    mItems.push_back(mNameField);
    mNotesField = makeNotesField({});
    mItems.push_back(mNotesField);
    mMakeDefaultButton = makeButtonWithLabel("Make Default");
    mItems.push_back(mMakeDefaultButton);
    mUrlField = makeUrlField();
    mItems.push_back(mUrlField);
    makeHelpLink();
    makeMessageBlock();
    makeButtonRow("Save");
    setItems(mItems);
}

WMKPresetSaveModal::~WMKPresetSaveModal() = default;

void WMKPresetSaveModal::submit()
{
    auto const entries = readEntries(*mNameField, *mNotesField, *mMakeDefaultButton);
    if (!entries)
        return;

    // Only the user's own presets can be replaced: a factory preset of the same name stays as it
    // is, and the new preset gets a uuid of its own.
    auto const& presets = mPresetController->getPresets();
    // The comparison is exact: with a user preset "Warm", typing "warm" saves a second preset.
    // Among equal names the first one found is offered for replacement.
    auto const existing = std::find_if(presets.begin(), presets.end(), [&entries](auto const& preset) {
        return preset.fileKind == WMKPresetRecords::userFile && preset.name == entries->name;
    });
    if (existing != presets.end())
    {
        ModalSettings replace(replaceKind);
        replace.values[kUuidKey] = existing->uuid;
        replace.values[kNameKey] = entries->name;
        replace.values[kNotesKey] = entries->notes;
        replace.values[kMakeDefaultKey] = entries->makeDefault;
        mOpenModalSignal.emit(replace);
        return;
    }

    bool const written = writeOrShowFailure([&] {
        auto const uuid =
            mPresetController->saveNewPreset(entries->name, entries->notes, mPresetUrl, mParameterValues);
        // The default rule needs the uuid that saveNewPreset returns, so it can only follow the
        // save.
        applyDefaultRule(uuid, entries->makeDefault);
    });
    if (written)
        mCloseModalSignal.emit(1);
}

} // namespace juce
