#include "ui/presets/WMKToolbar.h"

#include "dsp/core/QVLCheckedLookup.h"
#include "definitions/ProductTables.h"
#include "ui/presets/WindowScaleChoices.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace WMKToolbarDetail
{

/** p / 100 to the nearest tenth, halves away from zero, with exactly one decimal: 120 gives "1.2". */
juce::String sizeFactorText(float percent)
{
    double const tenths = std::round(static_cast<double>(percent) / 10.0);
    return juce::String(tenths / 10.0, 1);
}

} // namespace WMKToolbarDetail

WMKToolbar::WMKToolbar(int kind) : mKind(kind)
{
    for (auto const& [id, layout] : buttonLayouts)
    {
        if (layout.bar != kind)
            continue;
        auto button = std::make_shared<juce::WMKTextButton>(static_cast<unsigned>(id), 2);
        button->mCycleOnClick = false;
        button->setWantsKeyboardFocus(false);
        button->setTooltipText(tooltipForButton(id));
        // Undo, redo and the window-size buttons in state 0 stand for "not possible now".
        if (id == 4 || id == 5 || id == 17 || id == 18)
            button->disableClicksInState();
        addAndMakeVisible(*button);
        mButtons.emplace(id, std::move(button));
    }
}

WMKToolbar::~WMKToolbar() = default;

void WMKToolbar::resized()
{
    for (auto const& [id, button] : mButtons)
    {
        auto const& row = checkedAt(buttonLayouts, id);
        button->setBounds(static_cast<int>(row.x) - getX(), static_cast<int>(row.y) - getY(),
                          static_cast<int>(row.width), static_cast<int>(row.height));
    }
}

bool WMKToolbar::updateAnimations(bool force)
{
    bool changed = false;
    for (auto const& [id, button] : mButtons)
        changed = button->updateAnimations(force) || changed;
    return changed;
}

std::string WMKToolbar::tooltipForButton(int id)
{
    switch (id)
    {
        case 4: return "Undo";
        case 5: return "Redo";
        case 6: return "Prev Preset";
        case 7: return "Presets";
        case 8: return "Next Preset";
        case 9:
        case 11: return "Toggle A/B";
        case 12: return "Preferences";
        case 13: return "Diagnostics";
        case 14: return "Manual";
        case 15: return "Language";
        case 16: return "Settings URL";
        case 17:
        case 18: return "Zoom";
        case 19: return "MIDI Learn";
        default: return {};
    }
}

void WMKToolbar::resetMenuButtons()
{
    auto& preferences = *checkedAt(mButtons, 12);
    auto& diagnostics = *checkedAt(mButtons, 13);
    auto& midiLearn = *checkedAt(mButtons, 19);
    preferences.setState(0, false);
    diagnostics.setState(0, false);
    if (auto const language = mButtons.find(15); language != mButtons.end())
        language->second->setState(0, false);
    midiLearn.setState(0, false);
}

void WMKToolbar::updateWindowSizeButtons(int currentPercent, int minimumWidth, int maximumWidth, int baseWidth)
{
    auto const larger = mButtons.find(17);
    auto const smaller = mButtons.find(18);
    if (larger == mButtons.end() || smaller == mButtons.end())
        return;
    // Negative widths from a caller are no width at all.
    auto const width = [](int w) { return static_cast<unsigned>(std::max(w, 0)); };
    WindowSizeChoice const choice =
        windowScaleChoices(currentPercent, width(minimumWidth), width(maximumWidth), width(baseWidth));
    larger->second->setState(choice.canGrow ? 1 : 0, false);
    smaller->second->setState(choice.canShrink ? 1 : 0, false);
    larger->second->setTooltipText(juce::String(tooltipForButton(17)) + ": "
                                   + WMKToolbarDetail::sizeFactorText(choice.larger) + "x");
    smaller->second->setTooltipText(juce::String(tooltipForButton(18)) + ": "
                                    + WMKToolbarDetail::sizeFactorText(choice.smaller) + "x");
}

WMKBannerToolbar::WMKBannerToolbar() : WMKToolbar(2) {}

WMKBannerToolbar::~WMKBannerToolbar() = default;

} // namespace juce
