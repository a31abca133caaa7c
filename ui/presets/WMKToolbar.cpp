#include "ui/presets/WMKToolbar.h"

#include "dsp/core/QVLCheckedLookup.h"
#include "definitions/ProductTables.h"
#include "ui/presets/WMKPresetColours.h"
#include "ui/presets/WindowScaleChoices.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace juce
{

namespace WMKToolbarDetail
{

constexpr int textFont = 0;
constexpr int symbolsFont = 3;
/** Painter shapes: rounded rectangle (radius 2) and plain rectangle. */
constexpr std::int32_t roundedShape = 1;
constexpr std::int32_t plainShape = 3;
/** Transparent: no fill or outline drawn. */
constexpr std::uint32_t clear = 0x00ffffff;
/** The banner's glyphs sit on the dark banner in both themes. */
constexpr std::uint32_t bannerInk = 0xf2ffffff;
constexpr std::uint32_t bannerInkDimmed = 0x3fffffff;
/** The alpha of F for a dimmed glyph or letter, and for the hover and pressed tints. */
constexpr std::uint32_t dimmedAlpha = 0x59;
constexpr std::uint32_t tintAlpha = 0x26;
constexpr std::uint32_t outlineAlpha = 0x80;
/** The MIDI-learn pulse: one pass per second, passes repeating until the editor stops it. */
constexpr float pulseDurationMs = 1000.0f;

/** The UTF-8 of one code point (the symbols font keeps its drawings in the private-use area). */
std::string glyph(char32_t codePoint)
{
    return juce::String::charToString(static_cast<juce::juce_wchar>(codePoint)).toStdString();
}

/** p / 100 to the nearest tenth, halves away from zero, with exactly one decimal: 120 gives "1.2". */
juce::String sizeFactorText(float percent)
{
    double const tenths = std::round(static_cast<double>(percent) / 10.0);
    return juce::String(tenths / 10.0, 1);
}

void setPalette(juce::WMKTextButton& button, std::initializer_list<std::pair<std::int32_t, std::uint32_t>> colours)
{
    for (auto const& [id, colour] : colours)
        button.scaffold->setColour(id, colour);
    button.mRepaintPending = true;
}

void setShape(juce::WMKTextButton& button, std::int32_t shape, bool outline)
{
    {
        auto const staged = button.mPainter->mData.write();
        staged.value->shape = shape;
        staged.value->outline = outline;
    }
    button.mRepaintPending = true;
}

/** The content of state 0 in one colour and of state 1 in another, same text, font and size. */
void setStateColours(juce::WMKTextButton& button, std::string const& text, int fontId, float size,
                     std::uint32_t offColour, std::uint32_t onColour)
{
    button.setStateText(0, text, WMKToolbar::centredStyle(fontId, offColour, size), false);
    button.setStateText(1, text, WMKToolbar::centredStyle(fontId, onColour, size), false);
}

/** The glyph of a banner button that looks the same in both states; 0 for the others. */
char32_t bannerGlyph(int id)
{
    switch (id)
    {
        case 12: return U'\xE104';
        case 13: return U'\xE11E';
        case 14: return U'\xE11B';
        case 15: return U'\xE11C';
        case 16: return U'\xE11D';
        case 19: return U'\xE120';
        default: return 0;
    }
}

} // namespace WMKToolbarDetail

WMKToolbar::WMKToolbar(int kind) : mKind(kind)
{
    for (auto const& [id, layout] : buttonLayouts)
        if (layout.bar == kind)
            addButton(id);
}

WMKToolbar::~WMKToolbar() = default;

juce::WMKTextStyle WMKToolbar::centredStyle(int fontId, std::uint32_t colour, float size)
{
    return juce::WMKTextStyle(fontId, colour, 1, 0xff111111, 0, size);
}

std::uint32_t WMKToolbar::foregroundColour() const
{
    return scaffold->findColour(foregroundColourId);
}

void WMKToolbar::addButton(int id)
{
    auto& slot = mButtons[id];
    if (slot == nullptr)
    {
        slot = std::make_shared<juce::WMKTextButton>(static_cast<unsigned>(id), 2);
        // Set once, before the painter runs: the render thread reads the repeat fields unguarded.
        if (id == 19)
        {
            auto& pulse = slot->mPainter->animations.at(1);
            pulse.setDuration(WMKToolbarDetail::pulseDurationMs);
            // A limit never reached: every pass is followed by another until the run is finished.
            pulse.repeatLimit = 1;
            pulse.repeatIncrement = 0;
        }
    }
    auto& button = *slot;
    styleButton(button, id, foregroundColour());
    button.setTooltipText(tooltipForButton(id));
    if (button.getParentComponent() != this)
        addAndMakeVisible(button);
}

void WMKToolbar::styleButton(juce::WMKTextButton& button, int id, std::uint32_t foreground)
{
    using namespace WMKToolbarDetail;
    using WMKPresetColours::withAlpha;
    button.setWantsKeyboardFocus(false);
    button.mCycleOnClick = id == 7 || id == 12 || id == 13 || id == 15 || id == 19;
    switch (id)
    {
        case 4:
        case 5:
            setStateColours(button, glyph(id == 4 ? U'\xE110' : U'\xE111'), symbolsFont, 14.0f,
                            withAlpha(foreground, dimmedAlpha), withAlpha(foreground, 0xff));
            setPalette(button, { { 0, clear }, { 2, clear } });
            setShape(button, plainShape, false);
            button.disableClicksInState();
            break;
        case 6:
        case 8:
            button.setText(glyph(id == 6 ? U'\xE80A' : U'\xE80B'), centredStyle(symbolsFont, foreground, 18.0f), false);
            setPalette(button, { { 4, withAlpha(foreground, tintAlpha) } });
            setShape(button, plainShape, false);
            break;
        case 7:
            // Empty until the main toolbar puts the preset name here; a restyle keeps the name.
            if (button.stateData(0) == nullptr)
                button.setText({}, centredStyle(textFont, foreground, 14.0f), false);
            setPalette(button, { { 0, clear }, { 1, clear }, { 3, clear }, { 5, clear },
                                 { 2, withAlpha(foreground, tintAlpha) }, { 4, withAlpha(foreground, tintAlpha) } });
            setShape(button, plainShape, false);
            break;
        case 9:
        case 11:
            // The active slot's letter is the one in state 1: full F inside an outline.
            setStateColours(button, id == 9 ? "A" : "B", symbolsFont, 15.0f, withAlpha(foreground, dimmedAlpha),
                            foreground);
            setPalette(button, { { 0, clear }, { 2, clear }, { 1, withAlpha(foreground, 0x00) },
                                 { 3, withAlpha(foreground, outlineAlpha) }, { 4, withAlpha(foreground, tintAlpha) } });
            setShape(button, roundedShape, true);
            break;
        case 17:
        case 18:
            setStateColours(button, glyph(id == 17 ? U'\xE23B' : U'\xE23A'), symbolsFont, 14.0f, bannerInkDimmed,
                            bannerInk);
            setPalette(button, { { 0, clear }, { 2, clear } });
            setShape(button, roundedShape, false);
            button.disableClicksInState();
            break;
        default:
            if (char32_t const symbol = bannerGlyph(id); symbol != 0)
                button.setText(glyph(symbol), centredStyle(symbolsFont, bannerInk, 14.0f), false);
            // 10 waits for the main toolbar's copy glyph.
            setShape(button, roundedShape, false);
            break;
    }
}

void WMKToolbar::lookAndFeelChanged()
{
    for (auto const& [id, layout] : buttonLayouts)
        if (layout.bar == mKind)
            addButton(id);
}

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
