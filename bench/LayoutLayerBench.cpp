// A layout layer's repaint from its cached drawings, as the editor's render
// step paints it: the whole 826 x 410 page through JUCE's paint call into a
// graphics context at scale 2 (a display of double density), the drawings
// built at the first paint and only drawn afterwards. Figures: milliseconds
// per repaint, the share of the 16.7 ms budget of one frame at 60 Hz
// (of_frame_budget, 1 is the whole frame), and the repaint against drawing
// the same two drawings straight onto a surface of the same size
// (over_bare_draw: what the layer's image, clearing and copy into JUCE cost).

#include "bench/BenchSupport.h"
#include "bench/RasterPage.h"

#include "ui/toolkit/widgets/WMKLayoutComponent.h"


#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace layout_layer_bench {

namespace
{

constexpr int kPageWidth = 826;
constexpr int kPageHeight = 410;
constexpr float kScale = 2.0f;
constexpr double kFrameBudgetNs = 16.7e6;

void BM_layoutLayerRepaintAtScale2(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::WMKLayoutComponent layer(0, 1, static_cast<int>(state.range(0)));
    layer.setSize(kPageWidth, kPageHeight);
    juce::Image target(juce::Image::ARGB, static_cast<int>(kPageWidth * kScale), static_cast<int>(kPageHeight * kScale),
                       true, juce::SoftwareImageType());
    juce::Graphics g(target);
    g.addTransform(juce::AffineTransform::scale(kScale));
    // The first paint makes the image and builds the drawings.
    layer.paint(g);
    if (layer.getBackground().items.empty())
    {
        state.SkipWithError("the embedded description has no such page");
        return;
    }
    auto const repaint = [&] {
        layer.paint(g);
        benchsupport::keep(target.getPixelAt(kPageWidth, kPageHeight).getARGB());
    };

    // The reference: the same drawings drawn straight onto a surface of the image's size.
    benchsupport::RasterPage page(kPageWidth, kPageHeight, kScale);
    auto* const canvas = page.canvas;
    auto const& pixels = page.pixels;
    auto const bareDraw = [&] {
        canvas->drawColor(0, SkBlendMode::kSrc);
        layer.getBackground().draw(canvas);
        layer.getLabels().draw(canvas);
        benchsupport::keep(pixels[pixels.size() / 2]);
    };

    for (auto _ : state)
        repaint();

    double const repaintNs = benchsupport::nanosecondsPerCall(repaint, 5);
    double const bareNs = benchsupport::nanosecondsPerCall(bareDraw, 5);
    state.counters["ms_per_repaint"] = repaintNs * 1e-6;
    state.counters["of_frame_budget"] = repaintNs / kFrameBudgetNs;
    state.counters["over_bare_draw"] = repaintNs / bareNs;
}

} // namespace

BENCHMARK(BM_layoutLayerRepaintAtScale2)->ArgName("page")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace layout_layer_bench
