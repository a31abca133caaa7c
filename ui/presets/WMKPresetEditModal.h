#pragma once

#include "ui/presets/WMKPresetModal.h"

#include <memory>

namespace juce
{

/**
    "Edit “name”" for the preset under kUuidKey: its name and notes, Make
    Default (ticked when it is the default), the message line and Save /
    Cancel. Saving renames the preset and sets its note, then applies the
    default rule; the new name may be another preset's.

    Message thread only.
*/
class WMKPresetEditModal : public juce::WMKPresetModal
{
public:
    /**
        Throws std::runtime_error("QVLChecked: value not valid") without
        kUuidKey, or when no loaded preset has the uuid.
    */
    WMKPresetEditModal(std::shared_ptr<WMKPresetController> controller, juce::String const& presetUrl,
                       ModalSettings const& settings, PresetValues const& values);
    ~WMKPresetEditModal() override;

    /** An empty name shows "Preset name is required"; otherwise writes, applies the default rule, closes one level. */
    void submit() override;

    std::shared_ptr<juce::WMKTextEditorWithLabel> mNameField;
    std::shared_ptr<juce::WMKTextEditorWithLabel> mNotesField;
    std::shared_ptr<juce::WMKComponentWithLabel<juce::WMKTextButton>> mMakeDefaultButton;
};

} // namespace juce
