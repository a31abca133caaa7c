/*
 * Builds the strip's three text buttons and keeps them placed, animated and labelled. The
 * constructor walks buttonLayouts and has buildButtons make one button for each row whose bar is
 * 0. Each button ends up both as a child of the strip and in mButtons, the map that resized and
 * updateAnimations loop over. Position and text size come from the same row, so moving a button
 * means changing the table.
 */
#include "ui/presets/WMKTaskButtons.h"

#include "dsp/core/QVLCheckedLookup.h"
#include "definitions/ProductTables.h"
#include "ui/presets/WMKToolbar.h"

namespace juce
{

namespace WMKTaskButtonsDetail
{

/** The symbols font (the pane button's glyph) and the plug-in symbols font (the letters' drawings of 2 and 3). */
constexpr int symbolsFont = 3;
constexpr int pluginSymbolsFont = 6;
constexpr std::uint32_t white = 0xffffffff;
constexpr std::int32_t roundedShape = 1;

} // namespace WMKTaskButtonsDetail

WMKTaskButtons::WMKTaskButtons()
{
    for (auto const& [id, layout] : buttonLayouts)
        if (layout.bar == 0)
            buildButtons(id);
    setInterceptsMouseClicks(false, true);
}

void WMKTaskButtons::buildButtons(int id)
{
    using namespace WMKTaskButtonsDetail;
    auto const& row = checkedAt(buttonLayouts, id);
    // Only the pane button has an "on" state: the pane is open.
    bool const paneButton = id == 0;
    // Button 0 needs a second state to show the open pane. The other two have one, so they also
    // give up stepping on a click below.
    auto button = std::make_shared<juce::WMKTextButton>(static_cast<unsigned>(id), paneButton ? 2 : 1);
    std::string const content = paneButton ? juce::String::charToString(0xE118).toStdString() : id == 2 ? "D" : "A";
    button->setText(content,
                    juce::WMKToolbar::centredStyle(paneButton ? symbolsFont : pluginSymbolsFont, white,
                                                   static_cast<float>(row.size)),
                    false);
    button->setWantsKeyboardFocus(false);
    if (!paneButton)
    {
        button->mCycleOnClick = false;
        button->mHandCursor = true;
    }
    {
        // The inner block ends the staged write before the repaint flag is set.
        auto const staged = button->mPainter->mData.write();
        if (!paneButton)
            staged.value->shape = roundedShape;
        staged.value->shadow = false;
    }
    button->mRepaintPending = true;
    button->setTooltipText(label(id));
    addAndMakeVisible(*button);
    // The move empties the local pointer, so the button is added as a child first. emplace does
    // not replace an entry, so an id is to be built once.
    mButtons.emplace(id, std::move(button));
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
