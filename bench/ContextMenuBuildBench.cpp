// Building the editor's context menu for a point with nothing under it, as a
// secondary click on an empty area does: the General part's submenus with the
// Diagnostics menu, which gathers the diagnostics, runs the preference store's
// self-test (a write and a save of the maker's domain) and measures its report
// at 1000 px. While the context menu comes without its Diagnostics submenu,
// the Diagnostics menu is built beside it, so the figure always covers both.
// Reference in the same run: the self-test's bare write and save of the
// maker's domain through the preference store. Figures: milliseconds per
// menu, the share of the 16.7 ms a 60 Hz frame has (of_frame_budget, 1 is
// all of it) and the menu against the bare save (of_preference_save). The
// editor lives off screen; its menus need a display (run under xvfb-run).

#include "bench/BenchSupport.h"
#include "platform/prefs/WMKPreferences.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/controls/WMKProductToolkitSettings.h"
#include "ui/editor/WMKAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace context_menu_build_bench {

namespace
{

constexpr double kFrameBudgetNs = 1e9 / 60.0;

/** Whether the menu or one of its submenus holds a "Diagnostics" submenu. */
bool holdsDiagnostics(juce::PopupMenu const& menu)
{
    juce::PopupMenu::MenuItemIterator items(menu, true);
    while (items.next())
        if (items.getItem().text == "Diagnostics" && items.getItem().subMenu != nullptr)
            return true;
    return false;
}

void BM_contextMenuBuild(benchmark::State& state)
{
    installed_fonts::installFonts();
    if (std::getenv("DISPLAY") == nullptr || !keepWindowManagerAtoms())
    {
        state.SkipWithError("no display: run under Xvfb");
        return;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    {
        juce::WMKAudioProcessor processor(QVLPublicDSP::EngineFactory{}, "");
        processor.setRateAndBufferSizeDetails(48000.0, 256);
        processor.prepareToPlay(48000.0, 256);
        juce::WMKAudioProcessorEditor editor(processor);
        editor.timerCallback(); // the audio description, as the first tick takes it

        bool const diagnosticsInside = [&] {
            juce::PopupInfo info;
            return holdsDiagnostics(editor.buildControlContextMenu({10, 10}, nullptr, info));
        }();
        auto const build = [&] {
            juce::PopupInfo info;
            auto menu = editor.buildControlContextMenu({10, 10}, nullptr, info);
            if (!diagnosticsInside)
                menu.addSubMenu("Diagnostics", editor.buildDiagnosticsMenu());
            benchsupport::keep(menu.getNumItems());
        };
        std::string const maker = juce::makerPreferenceDomain();
        auto const save = [&] {
            WMKPreferences domain(maker, "");
            PrefType(domain, "Diagnostic").writeString("1700000000");
            benchsupport::keep(domain.synchronize());
        };

        for (int warm = 0; warm < 3; ++warm)
            build();
        for (auto _ : state)
            build();
        double const buildNs = benchsupport::nanosecondsPerCall(build, 10);
        double const saveNs = benchsupport::nanosecondsPerCall(save, 10);
        state.SetLabel(diagnosticsInside ? "context menu" : "context menu + Diagnostics menu");
        state.counters["ms_per_menu"] = buildNs * 1e-6;
        state.counters["of_frame_budget"] = buildNs / kFrameBudgetNs;
        state.counters["of_preference_save"] = buildNs / saveNs;
    }
}

} // namespace

BENCHMARK(BM_contextMenuBuild)->Unit(benchmark::kMillisecond);

} // namespace context_menu_build_bench
