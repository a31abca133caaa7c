#pragma once

// What the toolbar tests share: JUCE's GUI with the installed fonts and the
// shared look-and-feel (back in the light theme after each test), the theme
// foreground F of both themes, what a button's state shows, and the buttons
// of a row in child order.

#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/presets/WMKPresetColours.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace toolbars_test_support
{

using forms_test_support::paintOnce;
using forms_test_support::Raster;
using WMKPresetColours::withAlpha;

/** The look-and-feel's theme numbers. */
inline constexpr int kLightTheme = 2;
inline constexpr int kDarkTheme = 1;

/** The theme's foreground colour F (colour id 0x3000005). */
inline std::uint32_t foregroundOf(int theme)
{
    return theme == kDarkTheme ? 0xd9ffffffu : 0xd9000000u;
}

/** The UTF-8 of one code point. */
inline std::string glyph(juce::juce_wchar codePoint)
{
    return juce::String::charToString(codePoint).toStdString();
}

/** What a state of a button draws: its first text line (present false without text content). */
struct Shown
{
    bool present = false;
    std::string text;
    int fontId = -1;
    float size = 0.0f;
    std::uint32_t colour = 0;
};

inline Shown shownIn(juce::WMKTextButton const& button, unsigned state)
{
    auto const& data = button.stateData(state);
    if (data == nullptr || data->text == nullptr || data->text->main.lines.empty())
        return {};
    auto const& line = data->text->main.lines.front();
    return { true, line.text, line.style.fontId, line.style.size, line.style.colour };
}

/** The ids of the text buttons among parent's children, in child order. */
inline std::vector<int> childButtonIds(juce::Component const& parent)
{
    std::vector<int> ids;
    for (auto* child : parent.getChildren())
        if (auto const* button = dynamic_cast<juce::WMKTextButton const*>(child))
            ids.push_back(static_cast<int>(button->buttonId()));
    return ids;
}

/** The GUI, the fonts and the shared look-and-feel, in the light theme again when the test ends. */
class ToolbarsTest : public forms_test_support::FormsTest
{
protected:
    ~ToolbarsTest() override { shared->lookAndFeel.setTheme(kLightTheme); }

    void useTheme(int theme) { shared->lookAndFeel.setTheme(theme); }
};

} // namespace toolbars_test_support
