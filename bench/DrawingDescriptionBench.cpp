// The drawing description's read as the editor does it once per process:
// inflate the embedded gzip member and parse its JSON, against a bare
// nlohmann parse of the same, already inflated text, measured in the same
// run. Figures: microseconds per read and the ratio to the bare parse (what
// inflating adds on top of parsing).

#include "bench/BenchSupport.h"

#include "ui/toolkit/resources/WMDrawingJSON.h"

#include "BinaryData.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace drawing_description_bench {

namespace
{

constexpr int kCalls = 20;

void BM_drawingDescriptionGunzipAndParse(benchmark::State& state)
{
    auto const* bytes = BinaryData::WMDrawing_json_gz;
    auto const size = static_cast<std::size_t>(BinaryData::WMDrawing_json_gzSize);
    auto const document = juce::WMDrawingJSON::parseGzippedJson(bytes, size);
    if (!document.is_object())
    {
        state.SkipWithError("the embedded description does not parse");
        return;
    }
    // The same text the reader inflates, for the bare parse (inflated here by JUCE's own gzip reader).
    juce::MemoryInputStream compressed(bytes, size, false);
    juce::GZIPDecompressorInputStream inflating(&compressed, false, juce::GZIPDecompressorInputStream::gzipFormat);
    std::string const text = inflating.readEntireStreamAsString().toStdString();

    for (auto _ : state)
        benchmark::DoNotOptimize(juce::WMDrawingJSON::parseGzippedJson(bytes, size));

    double const readNs = benchsupport::nanosecondsPerCall(
        [&] { benchsupport::keep(juce::WMDrawingJSON::parseGzippedJson(bytes, size).size()); }, kCalls);
    double const parseNs = benchsupport::nanosecondsPerCall(
        [&] { benchsupport::keep(nlohmann::json::parse(text).size()); }, kCalls);
    state.counters["us_per_read"] = readNs * 1e-3;
    state.counters["vs_bare_parse"] = readNs / parseNs;
    state.counters["text_KB"] = static_cast<double>(text.size()) * 1e-3;
}

} // namespace

BENCHMARK(BM_drawingDescriptionGunzipAndParse)->Unit(benchmark::kMicrosecond);

} // namespace drawing_description_bench
