/*
 * Builds a row of two buttons that lets the mouse through to its children and sizes itself around
 * them.
 */
#include "ui/toolkit/widgets/WMKTextButtonRow.h"

namespace juce
{

WMKTextButtonRow::WMKTextButtonRow()
{
    setInterceptsMouseClicks(false, true);
}

WMKTextButtonRow::~WMKTextButtonRow() = default;

void WMKTextButtonRow::addButtons()
{
    for (unsigned i = 0; i < 2; ++i)
    {
        auto button = std::make_shared<juce::WMKTextButton>(i, 2);
        button->setSize(mButtonWidth, mButtonHeight);
        button->setTopLeftPosition(static_cast<int>(i) * (mButtonWidth + mSpacing), mMargin);
        // Both lists share ownership, since addAndMakeVisible takes only a raw pointer.
        mButtons.push_back(button);
        children.push_back(button);
        addAndMakeVisible(button.get());
    }
    setSize(2 * mButtonWidth + mSpacing, mButtonHeight + 2 * mMargin);
}

} // namespace juce
