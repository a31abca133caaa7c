// The editor's two recurring costs for painted widgets, against the time they
// must fit in:
// - one frame of 200 painted components with 10 % of them dirty (20 repaints,
//   uploads and the compositing of all 200), rendered on Mesa's software
//   rasteriser and finished with glFinish, against the 16.7 ms frame budget
//   of a 60 Hz display; at render scale 1 and 2, and with none dirty to
//   show what compositing alone costs;
// - collectRenderNodes over 200 components (20 containers of 9 widgets and
//   20 single widgets), against the 16 ms UI tick that runs it.
// Figures: milliseconds per call and the share of the budget (1 = all of it).

#include "bench/BenchSupport.h"
#include "tests/ui/toolkit/render/PaintHarness.h"
#include "ui/toolkit/core/WMKMetaComponent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace painted_frame_bench {

namespace
{

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr double kTickMs = 16.0;

void BM_paintedFrame200(benchmark::State& state)
{
    float const scale = static_cast<float>(state.range(0));
    int const dirtyPerFrame = static_cast<int>(state.range(1));
    juce::ScopedJuceInitialiser_GUI gui;
    gl_test::GlTestContext gl(static_cast<int>(800.0f * scale), static_cast<int>(400.0f * scale));
    if (!gl.valid())
    {
        state.SkipWithError("no EGL surfaceless context");
        return;
    }
    paint_harness::TestProcessor processor;
    auto editor = std::make_unique<paint_harness::TestEditor>(processor, 800, 400);
    auto context = std::make_unique<juce::WMKRenderContext>();
    std::vector<std::unique_ptr<paint_harness::FillWidget>> widgets;
    for (int i = 0; i < 200; ++i)
    {
        auto widget = std::make_unique<paint_harness::FillWidget>(0xff000000u | static_cast<SkColor>(i * 0x010305));
        widget->setBounds((i % 20) * 40 + 2, (i / 20) * 40 + 2, 36, 36);
        editor->addAndMakeVisible(*widget);
        widgets.push_back(std::move(widget));
    }
    editor->tick();
    editor->renderFrame(*context, scale, gl.width, gl.height);

    size_t next = 0;
    auto const frame = [&] {
        for (int k = 0; k < dirtyPerFrame; ++k, next = (next + 7) % widgets.size())
            widgets[next]->scaffold->dirty.exchange(true);
        editor->renderFrame(*context, scale, gl.width, gl.height);
        juce::gl::glFinish();
    };
    for (auto _ : state)
        frame();
    double const frameNs = benchsupport::nanosecondsPerCall(frame, 10);

    context->releaseGPUResources();
    context.reset();
    widgets.clear();
    editor.reset();
    state.counters["ms_per_frame"] = frameNs * 1e-6;
    state.counters["of_frame_budget"] = frameNs * 1e-6 / kFrameBudgetMs;
}

void BM_collectRenderNodes200(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    paint_harness::TestProcessor processor;
    paint_harness::TestEditor editor(processor, 800, 400);
    std::vector<std::unique_ptr<juce::WMKComponent>> components;
    for (int c = 0; c < 20; ++c)
    {
        auto container = std::make_unique<juce::WMKMetaComponent>();
        container->setBounds((c % 10) * 80, (c / 10) * 120, 76, 116);
        editor.addAndMakeVisible(*container);
        for (int i = 0; i < 9; ++i)
        {
            auto widget = std::make_unique<juce::WMKComponent>();
            widget->setBounds((i % 3) * 25, (i / 3) * 38, 24, 36);
            container->addAndMakeVisible(*widget);
            components.push_back(std::move(widget));
        }
        components.push_back(std::move(container));
        auto single = std::make_unique<juce::WMKComponent>();
        single->setBounds((c % 10) * 80, 250 + (c / 10) * 60, 70, 50);
        editor.addAndMakeVisible(*single);
        components.push_back(std::move(single));
    }

    std::vector<juce::WMKSkiaComponent::RenderNode> nodes;
    auto const collect = [&] {
        nodes.clear();
        QVLChecked<juce::Rectangle<float>> clip;
        juce::WMKSkiaComponent::collectRenderNodes(nodes, editor, clip);
        benchsupport::keep(nodes.size());
    };
    for (auto _ : state)
        collect();
    double const collectNs = benchsupport::nanosecondsPerCall(collect, 100);
    nodes.clear();
    state.counters["ms_per_collect"] = collectNs * 1e-6;
    state.counters["of_tick"] = collectNs * 1e-6 / kTickMs;
}

} // namespace

BENCHMARK(BM_paintedFrame200)
    ->ArgNames({"scale", "dirty"})
    ->Args({1, 20})
    ->Args({2, 20})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_collectRenderNodes200)->Unit(benchmark::kMicrosecond);

} // namespace painted_frame_bench
