#include "ui/presets/WMKTaskButtons.h"

#include "dsp/core/QVLCheckedLookup.h"
#include "definitions/ProductTables.h"
#include "ui/toolkit/text/WMKTextStyle.h"

namespace juce
{

namespace WMKTaskButtonsDetail
{

/** The plug-in symbols font, which holds the letters' drawings of buttons 2 and 3. */
constexpr int pluginSymbolsFont = 6;
constexpr std::uint32_t white = 0xffffffff;

} // namespace WMKTaskButtonsDetail

WMKTaskButtons::WMKTaskButtons()
{
    using namespace WMKTaskButtonsDetail;
    for (auto const& [id, layout] : buttonLayouts)
    {
        if (layout.bar != 0)
            continue;
        auto button = std::make_shared<juce::WMKTextButton>(static_cast<unsigned>(id), 2);
        button->mCycleOnClick = false;
        button->setWantsKeyboardFocus(false);
        button->setTooltipText(label(id));
        if (id == 2 || id == 3)
            button->setText(id == 2 ? "D" : "A",
                            juce::WMKTextStyle(pluginSymbolsFont, white, 1, 0xff111111, 0,
                                               static_cast<float>(layout.size)),
                            false);
        addAndMakeVisible(*button);
        mButtons.emplace(id, std::move(button));
    }
    setInterceptsMouseClicks(false, true);
}

WMKTaskButtons::~WMKTaskButtons() = default;

void WMKTaskButtons::resized()
{
    for (auto const& [id, button] : mButtons)
    {
        auto const& row = checkedAt(buttonLayouts, id);
        button->setBounds(static_cast<int>(row.x) - getX(), static_cast<int>(row.y), static_cast<int>(row.width),
                          static_cast<int>(row.height));
    }
}

bool WMKTaskButtons::updateAnimations(bool force)
{
    for (auto const& [id, button] : mButtons)
        button->updateAnimations(force);
    return false;
}

juce::String WMKTaskButtons::label(int id)
{
    switch (id)
    {
        case 0: return "Advanced Controls";
        case 2: return "Show Plugin Options";
        case 3: return "Get Current Settings";
        default: return {};
    }
}

} // namespace juce
