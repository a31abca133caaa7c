// The preset browser's list: a rebuild (every header and row made from the
// preset store, as the browser does after each reload) with its first layout
// at the browser's width, for 100 and for 1000 user presets in ten open
// sections, against the 16.7 ms budget of one frame at 60 Hz; and the same
// layout again at the unchanged width, which reuses the shaped rows. Figures:
// milliseconds per rebuild, the shares of the frame budget (of_frame_budget,
// 1 is the whole frame) and the cached layout's share.

#include "bench/BenchSupport.h"
#include "tests/plugin/state/PresetTestSupport.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/presets/WMKPresetComponent.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace preset_list_bench
{

namespace
{

constexpr double kFrameBudgetNs = 16.7e6;
constexpr int kSections = 10;
constexpr int kListWidth = 404;

/** A user file of `presets` presets in ten sections; every other preset has a note. */
std::string userFileText(int presets)
{
    nlohmann::json sections = nlohmann::json::array();
    for (int s = 0; s < kSections; ++s)
    {
        nlohmann::json list = nlohmann::json::array();
        for (int p = 0; p < presets / kSections; ++p)
        {
            auto const index = std::to_string(s * (presets / kSections) + p);
            nlohmann::json preset{ { "name", "Preset " + index }, { "uuid", "uuid-" + index } };
            if (p % 2 == 0)
                preset["note"] = "a note for preset " + index;
            list.push_back(preset);
        }
        sections.push_back({ { "section", "Section " + std::to_string(s) }, { "presets", list } });
    }
    return nlohmann::json{ { "VN3X", { { "sections", sections } } } }.dump();
}

void BM_presetListRebuild(benchmark::State& state)
{
    installed_fonts::installFonts();
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    auto const presets = static_cast<int>(state.range(0));
    PresetStoreFixture fixture;
    fixture.writeUser(userFileText(presets));
    auto& store = fixture.start();
    if (store.getPresets().size() != static_cast<std::size_t>(presets))
    {
        state.SkipWithError("the user file did not load whole");
        return;
    }
    for (unsigned s = 0; s < store.getSections().size(); ++s)
        store.setSectionOpened(s, true);

    auto const rebuild = [&] {
        auto list = std::make_unique<juce::WMKPresetComponent>(fixture.store);
        list->layoutForWidth(kListWidth);
        benchsupport::keep(list->getHeight());
    };
    for (auto _ : state)
        rebuild();

    int const calls = presets >= 1000 ? 3 : 20;
    double const rebuildNs = benchsupport::nanosecondsPerCall(rebuild, calls);
    juce::WMKPresetComponent list(fixture.store);
    list.layoutForWidth(kListWidth);
    double const cachedNs = benchsupport::nanosecondsPerCall([&] { list.layoutForWidth(kListWidth); }, calls);
    state.counters["ms_per_rebuild"] = rebuildNs * 1e-6;
    state.counters["of_frame_budget"] = rebuildNs / kFrameBudgetNs;
    state.counters["cached_layout_of_frame_budget"] = cachedNs / kFrameBudgetNs;
}

} // namespace

BENCHMARK(BM_presetListRebuild)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace preset_list_bench
