// The editor's page artwork as a frame draws it: the background list of each
// page with its English section labels, built once as drawings and drawn
// through the 2-D layer onto an 826 x 410 page at scale 2 (a display of
// double density), against the 16.7 ms budget of one frame at 60 Hz.
// Figures: milliseconds per page drawn, the share of the frame budget
// (of_frame_budget, 1 is the whole frame), and the building of the drawings
// from the description in microseconds (done once, not per frame).

#include "bench/BenchSupport.h"
#include "bench/RasterPage.h"

#include "ui/toolkit/resources/WMDrawingData.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"


#include "BinaryData.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace drawing_pages_bench {

namespace
{

constexpr int kPageWidth = 826;
constexpr int kPageHeight = 410;
constexpr float kScale = 2.0f;
constexpr double kFrameBudgetNs = 16.7e6;

const char* const kPages[][2] = {{"bg", "clump-labels"}, {"bg-adv", "clump-labels-adv"}};

void BM_drawingPageAtScale2(benchmark::State& state)
{
    auto const document = juce::WMDrawingJSON::parseGzippedJson(
        BinaryData::WMDrawing_json_gz, static_cast<std::size_t>(BinaryData::WMDrawing_json_gzSize));
    auto const& page = kPages[state.range(0)];
    if (!document.is_object() || !document.contains(page[0]))
    {
        state.SkipWithError("the embedded description has no such page");
        return;
    }
    auto const build = [&] {
        return std::vector<juce::WMDrawingData>{
            juce::WMDrawingData(document.at(page[0]), "dark", {}),
            juce::WMDrawingData(document.at(page[1]).value("en", nlohmann::json()), "dark", {})};
    };
    auto const drawings = build();

    benchsupport::RasterPage raster(kPageWidth, kPageHeight, kScale);
    auto* const canvas = raster.canvas;
    auto const& pixels = raster.pixels;
    auto const drawPage = [&] {
        canvas->drawColor(0, SkBlendMode::kSrc);
        for (auto const& drawing : drawings)
            drawing.draw(canvas);
        benchsupport::keep(pixels[pixels.size() / 2]);
    };

    for (auto _ : state)
        drawPage();

    double const drawNs = benchsupport::nanosecondsPerCall(drawPage, 5);
    double const buildNs = benchsupport::nanosecondsPerCall([&] { benchsupport::keep(build().size()); }, 5);
    state.counters["ms_per_page"] = drawNs * 1e-6;
    state.counters["of_frame_budget"] = drawNs / kFrameBudgetNs;
    state.counters["us_to_build"] = buildNs * 1e-3;
}

} // namespace

BENCHMARK(BM_drawingPageAtScale2)->ArgName("advanced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace drawing_pages_bench
