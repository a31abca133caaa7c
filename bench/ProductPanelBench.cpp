// The product panel's response recomputation: the frame in which a filter
// parameter moves (both band responses, the tilt curve, the response in dB
// and its weighted level change), with the advanced pane closed so that
// nothing is handed to the curves, against the 16.7 ms of a 60 Hz frame
// (of_frame_budget).

#include "bench/BenchSupport.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "tests/ui/panel/ProductPanelFixture.h"
#include "ui/panel/QVL0047VariableFontSketch.h"

#include <benchmark/benchmark.h>

namespace product_panel_bench {

namespace
{

constexpr double kFrameBudgetMs = 1000.0 / 60.0;

void ProductPanelResponse(benchmark::State& state)
{
    auto panel = product_panel::makePanel();
    product_panel::ParameterTables tables(*panel);
    tables.loadDefaults();
    // A resonant band and a tilt that takes the exponent path: the costliest response.
    tables.set(QVL0047ParameterIndex::filterResonanceLow, 9.0f);
    panel->update(WMKSketchAbstract::kFrameSeconds);
    // The title counts as drawn, so that only the response is recomputed.
    panel->mTitle->mLayersDirty = false;
    panel->mTitle->mNeedsComposite = false;
    for (auto& layer : panel->mTitle->mLayers)
        layer.mState = QVLSketch::SkiaDrawLayer::State::clean;

    float tilt = 2.0f;
    auto recompute = [&] {
        tables.clearFlags();
        tilt = -tilt;
        tables.set(QVL0047ParameterIndex::filterTilt, tilt);
        panel->update(WMKSketchAbstract::kFrameSeconds);
        benchsupport::keep(panel->mLevelCompensation);
    };
    for (auto _ : state)
        recompute();

    double const ns = benchsupport::nanosecondsPerCall(recompute, 200);
    state.counters["ms_per_recompute"] = ns * 1e-6;
    state.counters["of_frame_budget"] = ns * 1e-6 / kFrameBudgetMs;
}
BENCHMARK(ProductPanelResponse);

} // namespace

} // namespace product_panel_bench
