// A 30-row popup menu as JUCE opens it: every row measured, then every row
// painted into the menu's image through the look-and-feel (tick, arrow,
// icon, text; a few headers, ticked, disabled and submenu rows), at window
// scale 1 and 2, against the 16.7 ms budget of one frame at 60 Hz.
// Figures: milliseconds to measure and to paint the menu, and the share of
// the frame budget the two take together (of_frame_budget, 1 is the whole
// frame). Thirty rows are more than the look-and-feel's 20 cached menu
// texts, so each pass lays its texts out again, as a long menu does.

#include "bench/BenchSupport.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/toolkit/core/WMKLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace popup_menu_bench {

namespace
{

constexpr double kMenuFrameBudgetNs = 1e9 / 60.0;
constexpr int kMenuWidth = 240;
constexpr int kMenuRows = 30;

std::vector<juce::PopupMenu::Item> menuItems(juce::PopupMenu const& inner)
{
    char const* const texts[] = { "Oversampling", "Twice", "Four times", "Eight times", "Open Manual",
                                  "Copy as URL", "Language", "MIDI Learn", "Preferences", "Reset Meters" };
    std::vector<juce::PopupMenu::Item> items;
    for (int i = 0; i < kMenuRows; ++i)
    {
        juce::PopupMenu::Item item(juce::String(texts[i % 10]) + " " + juce::String(i));
        item.itemID = i + 1;
        item.isTicked = i % 7 == 1;
        item.isEnabled = i % 9 != 3;
        if (i % 6 == 5)
            item.subMenu = std::make_unique<juce::PopupMenu>(inner);
        items.push_back(std::move(item));
    }
    return items;
}

void BM_popupMenu30Rows(benchmark::State& state)
{
    installed_fonts::installFonts();
    juce::ScopedJuceInitialiser_GUI gui;
    juce::WMKLookAndFeel lnf;
    float const scale = static_cast<float>(state.range(0));

    juce::PopupMenu inner;
    inner.addItem(1, "Inner");
    auto const items = menuItems(inner);
    juce::PopupMenu::Options const options;

    std::vector<int> heights(items.size(), 0);
    auto const measure = [&] {
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            int width = 0;
            lnf.getIdealPopupMenuItemSizeWithOptions(items[i].text, false, 24, width, heights[i], options);
            heights[i] = std::max(heights[i], 1);
            benchsupport::keep(width);
        }
    };
    measure();
    int total = 0;
    for (int h : heights)
        total += h;

    juce::Image image(juce::Image::ARGB, static_cast<int>(kMenuWidth * scale), static_cast<int>(total * scale), true,
                      juce::SoftwareImageType());
    auto const paint = [&] {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.fillAll(lnf.findColour(juce::PopupMenu::backgroundColourId));
        int y = 0;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            juce::Graphics::ScopedSaveState saved(g);
            g.setOrigin(0, y);
            g.reduceClipRegion(0, 0, kMenuWidth, heights[i]);
            lnf.drawPopupMenuItemWithOptions(g, { 0, 0, kMenuWidth, heights[i] }, i == 4, items[i], options);
            y += heights[i];
        }
        benchsupport::keep(image.getPixelAt(kMenuWidth / 2, total / 2).getARGB());
    };

    for (auto _ : state)
    {
        measure();
        paint();
    }

    double const measureNs = benchsupport::nanosecondsPerCall(measure, 5);
    double const paintNs = benchsupport::nanosecondsPerCall(paint, 5);
    state.counters["ms_measure"] = measureNs * 1e-6;
    state.counters["ms_paint"] = paintNs * 1e-6;
    state.counters["of_frame_budget"] = (measureNs + paintNs) / kMenuFrameBudgetNs;
}

} // namespace

BENCHMARK(BM_popupMenu30Rows)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace popup_menu_bench
