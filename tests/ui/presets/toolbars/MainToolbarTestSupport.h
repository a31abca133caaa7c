#pragma once

// What the main toolbar's tests share: the toolbar at the editor's place
// with the installed fonts and the shared look-and-feel, its buttons painted
// once into rasters, and what those rasters say about the name: where its
// ink lies, in which colour, and whether it leans.

#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/presets/WMKMainToolbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace main_toolbar_test_support
{

using forms_test_support::paintOnce;
using forms_test_support::Raster;

/** The editor's place of the main toolbar. */
inline juce::Rectangle<int> const kToolbarArea(0, 358, 404, 30);

inline constexpr int kNameButton = 7;
inline constexpr int kForegroundColourId = 0x3000005;

/** Whether the press animation was started again and has not advanced since. */
inline bool pressRestarted(juce::WMKTextButton const& button)
{
    auto const& press = button.mPainter->animations.at(0);
    return press.running.load() && press.progress.load() == 0.0f;
}

/** The shaped text a button shows in its current state, with its style; empty when it shows none. */
struct ShownText
{
    std::string text;
    int fontId = -1;
    float size = 0.0f;
    std::uint32_t colour = 0;
};

inline ShownText shownText(juce::WMKTextButton const& button)
{
    auto const& data = button.stateData(button.currentState());
    if (data == nullptr || data->text == nullptr || data->text->main.lines.empty())
        return {};
    auto const& line = data->text->main.lines.front();
    return { line.text, line.style.fontId, line.style.size, line.style.colour };
}

/** The most opaque pixel of the raster as 0xAARRGGBB with its colour unpremultiplied; 0 for none. */
inline std::uint32_t strongestInk(Raster const& raster)
{
    canvas_test_support::Pixel best{ 0, 0, 0, 0 };
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            if (raster.at(x, y).a > best.a)
                best = raster.at(x, y);
    if (best.a == 0)
        return 0;
    auto const channel = [&](int premultiplied) {
        return static_cast<std::uint32_t>(std::min(255, (premultiplied * 255 + best.a / 2) / best.a));
    };
    return (static_cast<std::uint32_t>(best.a) << 24) | (channel(best.r) << 16) | (channel(best.g) << 8) | channel(best.b);
}

/**
    How far the ink's centre in the top third of its rows lies right of its
    centre in the bottom third, in pixels: about 0 for an upright stroke,
    clearly positive for one that leans forward.
*/
inline double leanOf(Raster const& raster)
{
    auto const box = text_style_test_support::inkBox(raster);
    if (!box.any)
        return 0.0;
    int const third = std::max((box.bottom - box.top) / 3, 1);
    return textsupport::centroidX(raster, box.top, box.top + third) -
           textsupport::centroidX(raster, box.bottom - third, box.bottom);
}

/** The main toolbar (on A) at the editor's place, in the light theme; the theme goes back to light afterwards. */
class MainToolbarTest : public forms_test_support::FormsTest
{
protected:
    MainToolbarTest() { toolbar->setBounds(kToolbarArea); }

    ~MainToolbarTest() override { shared->lookAndFeel.setTheme(2); }

    /** Themes the shared look-and-feel (1 dark, 2 light) and tells the toolbar, as the editor does. */
    void applyTheme(int theme)
    {
        shared->lookAndFeel.setTheme(theme);
        toolbar->sendLookAndFeelChange();
    }

    /** The theme's text colour as the toolbar finds it. */
    std::uint32_t foreground() const { return toolbar->scaffold->findColour(kForegroundColourId); }

    juce::WMKTextButton& button(int id) { return *toolbar->mButtons.at(id); }

    /** Button id painted once at its size. */
    Raster paint(int id) { return paintOnce(button(id)); }

    std::shared_ptr<juce::WMKMainToolbar> toolbar = std::make_shared<juce::WMKMainToolbar>(0);
};

} // namespace main_toolbar_test_support
