// The editor's three rows of command buttons (main toolbar, banner toolbar,
// task strip): their animation step of one UI tick, idle and with the
// MIDI-learn pulse running; and the main toolbar's redraw of a long preset
// name (paragraph shaping and the cut with "…"). Each against the 16.7 ms
// budget of one frame at 60 Hz. Figures: microseconds per call and the
// share of the frame budget (of_frame_budget, 1 is the whole frame).

#include "bench/BenchSupport.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace toolbars_bench
{

namespace
{

constexpr double kFrameBudgetNs = 16.7e6;
constexpr int kMidiLearnButton = 19;

/** The three rows at the editor's places, as the editor makes them. */
struct Rows
{
    Rows()
    {
        main->setBounds(0, 358, 404, 30);
        banner->setBounds(0, 388, 404, 22);
        strip->setBounds(404, 0, 62, 410);
        main->setModified(false);
        main->setPresetName("Warm Bus", false);
    }

    /** One UI tick's animation step of every row. */
    bool tick()
    {
        bool changed = main->updateAnimations(false);
        changed = banner->updateAnimations(false) || changed;
        changed = strip->updateAnimations(false) || changed;
        return changed;
    }

    std::shared_ptr<juce::WMKMainToolbar> main = std::make_shared<juce::WMKMainToolbar>(0);
    std::shared_ptr<juce::WMKBannerToolbar> banner = std::make_shared<juce::WMKBannerToolbar>();
    std::shared_ptr<juce::WMKTaskButtons> strip = std::make_shared<juce::WMKTaskButtons>();
};

/** Arg 0: idle rows; 1: the MIDI-learn pulse running. */
void BM_toolbarRowsTick(benchmark::State& state)
{
    installed_fonts::installFonts();
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    Rows rows;
    rows.tick();
    if (state.range(0) == 1)
    {
        auto& pulse = rows.banner->mButtons.at(kMidiLearnButton)->mPainter->animations.at(1);
        pulse.start();
        if (!pulse.running.load())
        {
            state.SkipWithError("the pulse did not start");
            return;
        }
    }

    for (auto _ : state)
        benchmark::DoNotOptimize(rows.tick());

    double const tickNs = benchsupport::nanosecondsPerCall([&] { benchsupport::keep(rows.tick()); }, 2000);
    state.counters["us_per_tick"] = tickNs * 1e-3;
    state.counters["of_frame_budget"] = tickNs / kFrameBudgetNs;
}

void BM_refreshLongPresetName(benchmark::State& state)
{
    installed_fonts::installFonts();
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    Rows rows;
    rows.main->setPresetName("Saturated Analogue Tape Bus With A Very Long Name For The Browser", false);
    // Forced, so that every call shapes, cuts and hands over the name again.
    auto const refresh = [&] { rows.main->refreshPresetName(true); };

    for (auto _ : state)
        refresh();

    double const refreshNs = benchsupport::nanosecondsPerCall(refresh, 200);
    state.counters["us_per_refresh"] = refreshNs * 1e-3;
    state.counters["of_frame_budget"] = refreshNs / kFrameBudgetNs;
}

} // namespace

BENCHMARK(BM_toolbarRowsTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_refreshLongPresetName)->Unit(benchmark::kMicrosecond);

} // namespace toolbars_bench
