#pragma once

#include "ui/presets/WMKPresetModal.h"

#include <memory>

namespace juce
{

/**
    "Update “name”" for the preset under kUuidKey: the read-only link of
    the current settings with its "?" help link, a two-line explanation and
    Save / Cancel. Saving writes the settings into the preset, which keeps
    its name and note; a factory preset stays as it is.

    Message thread only.
*/
class WMKPresetUpdateModal : public juce::WMKPresetModal
{
public:
    /** Throws std::runtime_error("QVLChecked: value not valid") without kUuidKey. */
    WMKPresetUpdateModal(std::shared_ptr<WMKPresetController> controller, juce::String const& presetUrl,
                         ModalSettings const& settings, PresetValues const& values);
    ~WMKPresetUpdateModal() override;

    /** Writes the link and values into the preset and closes one level. */
    void submit() override;

    std::shared_ptr<juce::WMKTextEditorWithLabel> mUrlField;

private:
    /** The explanation below the link: two lines, laid out 256 px wide, 12 px below the link row. */
    void makeExplanation();
};

} // namespace juce
