#pragma once

#include "ui/toolkit/core/WMKMetaComponent.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace juce
{

/**
    The row of two buttons at the foot of a dialog form (confirm, then
    "Cancel"): a plain container of text buttons with a fixed geometry, built
    and wired by the dialog that owns it. It takes no clicks itself; its
    buttons do. Message thread only.
*/
class WMKTextButtonRow : public juce::WMKMetaComponent
{
public:
    WMKTextButtonRow();
    ~WMKTextButtonRow() override;

    /**
        Makes the two buttons (ids 0 and 1, two states each), mButtonWidth x
        mButtonHeight at (i x (mButtonWidth + mSpacing), mMargin), adds them
        as children, and sizes the row to hold them with mMargin above and
        below, keeping its position.
    */
    void addButtons();

    std::vector<std::shared_ptr<juce::WMKTextButton>> mButtons;
    std::int32_t mButtonWidth = 80;
    std::int32_t mButtonHeight = 24;
    std::int32_t mSpacing = 6;
    std::int32_t mMargin = 8;
};

} // namespace juce
