// The Save dialog's submit over a user file of 1000 presets: it writes the
// new preset into the file, reloads every preset and selects the new one
// (the preset list's rebuild that follows in the editor is not part of it).
// Measured against the store's bare reload of the same file in the same run.
// Figures: milliseconds per Save and the ratio to the bare reload.

#include "bench/BenchSupport.h"

#include "plugin/state/PresetFileFormat.h"
#include "plugin/state/UserPresetDocument.h"
#include "tests/plugin/state/PresetTestSupport.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/presets/WMKPresetSaveModal.h"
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

void BM_presetSaveDialogSubmit1000(benchmark::State& state)
{
    installed_fonts::installFonts();
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    PresetStoreFixture fixture;
    auto const text = userFileText();
    fixture.writeUser(text);
    auto& store = fixture.start();
    if (store.getPresets().size() != kPresets)
    {
        state.SkipWithError("the user file did not load whole");
        return;
    }

    std::vector<float> const values(48, 0.0f);
    juce::WMKModalViewer::ModalSettings const request(juce::WMKPresetModal::saveKind);
    double bestSaveNs = 1e300;
    for (auto _ : state)
    {
        // Every Save starts from the same 1000 presets, with a fresh dialog holding a new name.
        state.PauseTiming();
        fixture.writeUser(text);
        store.loadPresets();
        auto const dialog = std::static_pointer_cast<juce::WMKPresetSaveModal>(
            juce::WMKPresetModal::create(fixture.store, "https://example.com/varn/3.15.0", request, values));
        dialog->mNameField->mEditor->setText("Saved");
        state.ResumeTiming();

        auto const start = std::chrono::steady_clock::now();
        dialog->submit();
        auto const stop = std::chrono::steady_clock::now();
        bestSaveNs = std::min(bestSaveNs, std::chrono::duration<double, std::nano>(stop - start).count());
    }
    if (store.getPresets().size() != kPresets + 1)
    {
        state.SkipWithError("the Save did not write");
        return;
    }

    fixture.writeUser(text);
    double const loadNs = benchsupport::nanosecondsPerCall([&] { store.loadPresets(); }, kCalls);
    state.counters["ms_per_save"] = bestSaveNs * 1e-6;
    state.counters["vs_bare_load"] = bestSaveNs / loadNs;
}

} // namespace

BENCHMARK(BM_presetSaveDialogSubmit1000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace preset_save_bench
