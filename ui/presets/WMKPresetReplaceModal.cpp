/*
 * Asks for confirmation with a title and a button row, then rewrites an existing preset from the
 * texts carried in the request. Submitting reads the request first, replaces the preset next and
 * applies the default rule last, all in one guarded step whose result decides whether anything
 * closes.
 */
#include "ui/presets/WMKPresetReplaceModal.h"

#include "ui/toolkit/core/WMKHelpers.h"

namespace juce
{

WMKPresetReplaceModal::WMKPresetReplaceModal(std::shared_ptr<WMKPresetController> controller,
                                             juce::String const& presetUrl, ModalSettings const& settings,
                                             PresetValues const& values)
    : WMKPresetModal(std::move(controller), presetUrl, settings, values)
{
    makeTitle("Replace " + juce::WMKHelpers::quoted(findPreset()) + "?");
    makeButtonRow("Replace");
    setItems(mItems);
}

WMKPresetReplaceModal::~WMKPresetReplaceModal() = default;

void WMKPresetReplaceModal::submit()
{
    bool const written = writeOrShowFailure([this] {
        auto const uuid = settingText(kUuidKey);
        auto const name = settingText(kNameKey);
        auto const notes = settingText(kNotesKey);
        // Read before the write: a request without it must not leave the preset half done.
        bool const makeDefault = static_cast<bool>(requiredValue(mSettings, kMakeDefaultKey));
        mPresetController->replacePreset(uuid, name, notes, mPresetUrl, mParameterValues);
        applyDefaultRule(uuid, makeDefault);
    });
    // Without a completed write no close is emitted, so the user can still cancel or retry.
    if (written)
        mCloseModalSignal.emit(2);
}

} // namespace juce
