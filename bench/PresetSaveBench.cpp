// The Save dialog's submit over a user file of 1000 presets: it writes the
// new preset into the file, reloads every preset and selects the new one;
// then the same with the open preset browser, whose queued rebuild of the
// list (1001 rows laid out at its width) completes the Save on screen.
// Measured against the store's bare reload of the same file in the same run.
// Figures: milliseconds per Save and the ratio to the bare reload.

#include "bench/BenchSupport.h"

#include "plugin/state/PresetFileFormat.h"
#include "plugin/state/UserPresetDocument.h"
#include "tests/plugin/state/PresetTestSupport.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/presets/WMKPresetSaveModal.h"
#include "ui/presets/WMKPresetView.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace preset_save_bench {

namespace
{

constexpr int kPresets = 1000;
constexpr int kCalls = 5;

/** A user file of 1000 presets in one section, each with a name, a note, a uuid and all 48 values. */
std::string userFileText()
{
    nlohmann::json presets = nlohmann::json::array();
    for (int p = 0; p < kPresets; ++p)
    {
        WMKPresetController::PresetValues values{};
        for (unsigned i = 0; i < values.size(); ++i)
            values[i] = parameterDefinitions[i].minValue
                        + 0.37f * static_cast<float>((p + i) % 3)
                              * (parameterDefinitions[i].maxValue - parameterDefinitions[i].minValue);
        auto const index = std::to_string(p);
        presets.push_back(UserPresetDocument::makePreset("Preset " + index, "A note for preset " + index, "",
                                                         juce::Uuid().toDashedString().toStdString(), values));
    }
    nlohmann::json const section = {{"section", "User"}, {"about", ""}, {"presets", presets}};
    return PresetFileFormat::toWrittenText({{"VN3X", {{"sections", nlohmann::json::array({section})}}}});
}

/** The store over the 1000-preset file and what a Save needs, for one benchmark. */
struct SaveRig
{
    SaveRig() { installed_fonts::installFonts(); }

    bool loaded()
    {
        fixture.writeUser(text);
        fixture.start();
        return fixture.store->getPresets().size() == kPresets;
    }

    /** Back to the 1000 presets, and a fresh Save dialog holding a new name. */
    std::shared_ptr<juce::WMKPresetSaveModal> freshDialog()
    {
        fixture.writeUser(text);
        fixture.store->loadPresets();
        auto dialog = std::static_pointer_cast<juce::WMKPresetSaveModal>(
            juce::WMKPresetModal::create(fixture.store, "https://example.com/varn/3.15.0", request, values));
        dialog->mNameField->mEditor->setText("Saved");
        return dialog;
    }

    /** Reports the best Save against the bare reload of the same file. */
    void report(benchmark::State& state, double bestSaveNs)
    {
        if (fixture.store->getPresets().size() != kPresets + 1)
        {
            state.SkipWithError("the Save did not write");
            return;
        }
        fixture.writeUser(text);
        double const loadNs = benchsupport::nanosecondsPerCall([&] { fixture.store->loadPresets(); }, kCalls);
        state.counters["ms_per_save"] = bestSaveNs * 1e-6;
        state.counters["vs_bare_load"] = bestSaveNs / loadNs;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::WMKLookAndFeelWrapper> const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    PresetStoreFixture fixture;
    std::string const text = userFileText();
    std::vector<float> const values = std::vector<float>(48, 0.0f);
    juce::WMKModalViewer::ModalSettings const request{ juce::WMKPresetModal::saveKind };
};

double nanosecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void BM_presetSaveDialogSubmit1000(benchmark::State& state)
{
    SaveRig rig;
    if (!rig.loaded())
    {
        state.SkipWithError("the user file did not load whole");
        return;
    }
    double bestSaveNs = 1e300;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto const dialog = rig.freshDialog();
        state.ResumeTiming();

        auto const start = std::chrono::steady_clock::now();
        dialog->submit();
        bestSaveNs = std::min(bestSaveNs, nanosecondsSince(start));
    }
    rig.report(state, bestSaveNs);
}

void BM_presetSaveWithBrowser1000(benchmark::State& state)
{
    SaveRig rig;
    if (!rig.loaded())
    {
        state.SkipWithError("the user file did not load whole");
        return;
    }
    juce::WMKPresetView browser(rig.fixture.store);
    browser.setBounds(0, 0, 404, 358);
    double bestSaveNs = 1e300;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto const dialog = rig.freshDialog();
        browser.handleUpdateNowIfNeeded();
        state.ResumeTiming();

        auto const start = std::chrono::steady_clock::now();
        dialog->submit();
        // The rebuild the reload queued, run now instead of from the message loop.
        browser.handleUpdateNowIfNeeded();
        bestSaveNs = std::min(bestSaveNs, nanosecondsSince(start));
    }
    if (browser.mList->mHeaders.empty() || browser.mList->mHeaders.front()->mRows.size() != kPresets + 1)
    {
        state.SkipWithError("the browser did not rebuild");
        return;
    }
    rig.report(state, bestSaveNs);
}

} // namespace

BENCHMARK(BM_presetSaveDialogSubmit1000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_presetSaveWithBrowser1000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace preset_save_bench
