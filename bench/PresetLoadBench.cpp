// The preset store's full reload (read, parse, build 2000 entries with their
// 48 values, re-select the recorded preset) against a bare nlohmann parse of
// the same user file's text, measured in the same run. Figures: milliseconds
// per load and the ratio to the bare parse.

#include "bench/BenchSupport.h"

#include "plugin/state/PresetFileFormat.h"
#include "plugin/state/UserPresetDocument.h"
#include "tests/plugin/state/PresetTestSupport.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

namespace preset_load_bench {

namespace
{

constexpr int kSections = 10;
constexpr int kPresetsPerSection = 200;
constexpr int kCalls = 5;

/** A user file of 2000 presets, each with a name, a note, a uuid and all 48 values. */
std::string userFileText()
{
    nlohmann::json sections = nlohmann::json::array();
    for (int s = 0; s < kSections; ++s)
    {
        nlohmann::json presets = nlohmann::json::array();
        for (int p = 0; p < kPresetsPerSection; ++p)
        {
            WMKPresetController::PresetValues values{};
            for (unsigned i = 0; i < values.size(); ++i)
                values[i] = parameterDefinitions[i].minValue
                            + 0.37f * static_cast<float>((p + i) % 3) * (parameterDefinitions[i].maxValue - parameterDefinitions[i].minValue);
            auto const index = std::to_string(s * kPresetsPerSection + p);
            presets.push_back(UserPresetDocument::makePreset("Preset " + index, "A note for preset " + index, "",
                                                             juce::Uuid().toDashedString().toStdString(), values));
        }
        sections.push_back({{"section", "Section " + std::to_string(s)}, {"about", ""}, {"presets", presets}});
    }
    return PresetFileFormat::toWrittenText({{"VN3X", {{"sections", sections}}}});
}

void BM_presetStoreLoad2000(benchmark::State& state)
{
    PresetStoreFixture fixture;
    auto const text = userFileText();
    fixture.writeUser(text);
    auto& store = fixture.start();
    if (store.getPresets().size() != kSections * kPresetsPerSection)
    {
        state.SkipWithError("the user file did not load whole");
        return;
    }
    for (auto _ : state)
        store.loadPresets();

    double const loadNs = benchsupport::nanosecondsPerCall([&] { store.loadPresets(); }, kCalls);
    double const parseNs = benchsupport::nanosecondsPerCall(
        [&] { benchsupport::keep(nlohmann::json::parse(text).size()); }, kCalls);
    state.counters["ms_per_load"] = loadNs * 1e-6;
    state.counters["vs_bare_parse"] = loadNs / parseNs;
    state.counters["file_MB"] = static_cast<double>(text.size()) * 1e-6;
}

} // namespace

BENCHMARK(BM_presetStoreLoad2000)->Unit(benchmark::kMillisecond);

} // namespace preset_load_bench
