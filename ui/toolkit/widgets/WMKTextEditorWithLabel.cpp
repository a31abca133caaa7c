/*
 * Holds a labelled text editor, handing the label layout to the base class.
 */
#include "ui/toolkit/widgets/WMKTextEditorWithLabel.h"

namespace juce
{

// The base gets editor while it still holds the pointer; the member initialiser moves it
// afterwards.
WMKTextEditorWithLabel::WMKTextEditorWithLabel(std::shared_ptr<juce::WMKTextEditor> editor, std::string const& label,
                                               bool optional)
    : WMKComponentWithLabel<juce::WMKTextEditor>(editor, 104, label, optional), mEditor(std::move(editor))
{
}

WMKTextEditorWithLabel::~WMKTextEditorWithLabel() = default;

} // namespace juce
