#pragma once

#include "ui/presets/WMKPresetModal.h"

#include <memory>

namespace juce
{

/**
    "Replace “name”?", asked for by a Save dialog whose name a user preset
    already has; the request carries what was typed there (kNameKey,
    kNotesKey, kMakeDefaultKey) and that preset's uuid (kUuidKey). Replace
    rewrites the preset in place under its uuid, applies the default rule and
    closes this dialog and the Save dialog beneath it; Cancel goes back to a
    fresh Save dialog.

    Message thread only.
*/
class WMKPresetReplaceModal : public juce::WMKPresetModal
{
public:
    /** Throws std::runtime_error("QVLChecked: value not valid") without kUuidKey. */
    WMKPresetReplaceModal(std::shared_ptr<WMKPresetController> controller, juce::String const& presetUrl,
                          ModalSettings const& settings, PresetValues const& values);
    ~WMKPresetReplaceModal() override;

    /** Writes, applies the default rule and closes two levels; a request without its keys writes nothing. */
    void submit() override;
};

} // namespace juce
