/*
 * Shows the link of the current settings for an existing preset and, on submit, writes that link
 * and the parameter values into it. The preset is found by the uuid in the request, both for the
 * title and for the write, and the dialog closes only after a completed write.
 */
#include "ui/presets/WMKPresetUpdateModal.h"

#include "definitions/ProductTables.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <string>

namespace juce
{

WMKPresetUpdateModal::WMKPresetUpdateModal(std::shared_ptr<WMKPresetController> controller,
                                           juce::String const& presetUrl, ModalSettings const& settings,
                                           PresetValues const& values)
    : WMKPresetModal(std::move(controller), presetUrl, settings, values)
{
    makeTitle("Update " + juce::WMKHelpers::quoted(findPreset()));
    mUrlField = makeUrlField();
    mItems.push_back(mUrlField);
    makeHelpLink();
    makeExplanation();
    makeButtonRow("Save");
    setItems(mItems);
}

WMKPresetUpdateModal::~WMKPresetUpdateModal() = default;

void WMKPresetUpdateModal::makeExplanation()
{
    // A piece that ends a line is taken as it is; every other piece is followed by one blank.
    std::string text;
    // Gives the first line, a line break, then productName, a blank and the last sentence, which
    // also gets a trailing blank. No piece may be empty, since back() is read without a check.
    for (std::string const& piece : { std::string("Copy and paste this URL into any\n"), productName,
                                      std::string("to instantly set all controls to this preset.") })
        text += piece.back() == '\n' ? piece : piece + " ";

    auto block = std::make_shared<juce::WMKTextBlock>();
    block->addText(text);
    placeParagraph(*block, 256.0f, { 0, 12, 296, 0 }, 0.0f);
    mItems.push_back(block);
}

void WMKPresetUpdateModal::submit()
{
    bool const written = writeOrShowFailure(
        [this] { mPresetController->updatePresetValues(settingText(kUuidKey), mPresetUrl, mParameterValues); });
    if (written)
        mCloseModalSignal.emit(1);
}

} // namespace juce
