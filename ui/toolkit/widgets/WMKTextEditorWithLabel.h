#pragma once

#include "ui/toolkit/widgets/WMKComponentWithLabel.h"
#include "ui/toolkit/widgets/WMKTextEditor.h"

#include <memory>
#include <string>

namespace juce
{

/** The labelled text field of the dialog forms; callers reach the field through mEditor. Message thread only. */
class WMKTextEditorWithLabel : public juce::WMKComponentWithLabel<juce::WMKTextEditor>
{
public:
    /** The field 192 x 26 at (104, 4) in a row of 296 x 34, with the caption (and the "Optional" mark). */
    WMKTextEditorWithLabel(std::shared_ptr<juce::WMKTextEditor> editor, std::string const& label, bool optional);
    ~WMKTextEditorWithLabel() override;

    std::shared_ptr<juce::WMKTextEditor> mEditor;
};

} // namespace juce
