#pragma once

#include "ui/presets/WMKPresetModal.h"

#include <memory>

namespace juce
{

/**
    "Delete “name”?" for the preset under kUuidKey, with Delete / Cancel.
    Deleting removes the preset from the user file; a uuid no longer loaded
    deletes nothing and the dialog closes all the same.

    Message thread only.
*/
class WMKPresetDeleteModal : public juce::WMKPresetModal
{
public:
    /** Throws std::runtime_error("QVLChecked: value not valid") without kUuidKey. */
    WMKPresetDeleteModal(std::shared_ptr<WMKPresetController> controller, juce::String const& presetUrl,
                         ModalSettings const& settings, PresetValues const& values);
    ~WMKPresetDeleteModal() override;

    /** Deletes the preset when one is loaded with the uuid, then closes one level. */
    void submit() override;
};

} // namespace juce
