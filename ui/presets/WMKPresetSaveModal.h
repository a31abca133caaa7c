#pragma once

#include "ui/presets/WMKPresetModal.h"

#include <memory>

namespace juce
{

/**
    "Create New Preset": name (empty, with the hint "New Preset"), notes,
    Make Default (off), the read-only preset link with its "?" help link, the
    message line and Save / Cancel. Saving under the name of one of the
    user's presets asks for the Replace dialog instead; a name that only a
    factory preset has is saved as a new user preset.

    Message thread only.
*/
class WMKPresetSaveModal : public juce::WMKPresetModal
{
public:
    WMKPresetSaveModal(std::shared_ptr<WMKPresetController> controller, juce::String const& presetUrl,
                       ModalSettings const& settings, PresetValues const& values);
    ~WMKPresetSaveModal() override;

    /**
        An empty name shows "Preset name is required". A name that a user
        preset has (exactly, case and blanks counting) emits mOpenModalSignal
        with the Replace request {4, name, notes, that preset's uuid, box
        state}. Otherwise saves a new user preset, applies the default rule
        and closes one level.
    */
    void submit() override;

    std::shared_ptr<juce::WMKTextEditorWithLabel> mNameField;
    std::shared_ptr<juce::WMKTextEditorWithLabel> mNotesField;
    std::shared_ptr<juce::WMKTextEditorWithLabel> mUrlField;
    std::shared_ptr<juce::WMKComponentWithLabel<juce::WMKTextButton>> mMakeDefaultButton;
};

} // namespace juce
