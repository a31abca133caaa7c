// One wheel step over a viewport showing a 200-row list (each row a painted
// widget), vertical bar only, as the preset browser has it: the viewport's
// wheel handling (the list's move, the nested bar update and the bar's
// announcement), then what the next frame does for it: the UI tick's
// collection of render nodes over the window and one paint of the scroll
// bar at render scale 2. Steps go down and up in turn so that none sits at a
// limit. Figures: milliseconds per step and the share of the 16.7 ms budget
// of one frame at 60 Hz (of_frame_budget, 1 is the whole frame).

#include "bench/BenchSupport.h"
#include "platform/canvas/SkBlendMode.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/widgets/WMKViewport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace viewport_bench {

namespace
{

constexpr double kViewportFrameBudgetMs = 1000.0 / 60.0;

void BM_viewportWheelStep200Rows(benchmark::State& state)
{
    constexpr int kRows = 200;
    constexpr int kRowHeight = 20;
    constexpr float kScale = 2.0f;
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();

    juce::Component window;
    window.setSize(400, 400);
    juce::WMKViewport viewport;
    viewport.showHorizontalBar = false;
    viewport.setBounds(20, 20, 240, 300);
    window.addAndMakeVisible(viewport);
    auto list = std::make_shared<juce::Component>();
    list->setSize(232, kRows * kRowHeight);
    std::vector<std::unique_ptr<juce::WMKComponent>> rows;
    for (int i = 0; i < kRows; ++i)
    {
        rows.push_back(std::make_unique<juce::WMKComponent>());
        rows.back()->setBounds(0, i * kRowHeight, 232, kRowHeight);
        list->addAndMakeVisible(*rows.back());
    }
    viewport.setViewedComponent(list);
    list->setTopLeftPosition(viewport.contentPositionFor({ 0, 2000 }));

    auto& bar = *viewport.verticalBar;
    int const w = static_cast<int>(8 * kScale);
    int const h = static_cast<int>(300 * kScale);
    std::vector<char> pixels(static_cast<std::size_t>(w * h * 4));
    auto const surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.data(),
                                                     static_cast<std::size_t>(w) * 4);
    bar.scaffold->bounds = bar.getLocalBounds();

    auto const source = juce::Desktop::getInstance().getMainMouseSource();
    juce::Point<float> const at(100.0f, 100.0f);
    juce::MouseEvent const event(source, at, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, list.get(), list.get(),
                                 juce::Time(), at, juce::Time(), 0, false);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -0.125f;

    auto const step = [&] {
        wheel.deltaY = -wheel.deltaY;
        viewport.mouseWheelMove(event, wheel);
        std::vector<juce::WMKSkiaComponent::RenderNode> nodes;
        QVLChecked<juce::Rectangle<float>> clip;
        juce::WMKSkiaComponent::collectRenderNodes(nodes, window, clip);
        SkCanvas* const canvas = surface->getCanvas();
        int const saved = canvas->save();
        canvas->scale(kScale, kScale);
        canvas->drawColor(SkColor4f::FromColor(SK_ColorTRANSPARENT), SkBlendMode::kSrc);
        bar.painter->paint(canvas);
        canvas->restoreToCount(saved);
        benchsupport::keep(nodes.size());
        benchsupport::keep(pixels.front());
    };
    for (auto _ : state)
        step();
    double const stepNs = benchsupport::nanosecondsPerCall(step, 200);

    viewport.setViewedComponent(nullptr);
    state.counters["ms_per_step"] = stepNs * 1e-6;
    state.counters["of_frame_budget"] = stepNs * 1e-6 / kViewportFrameBudgetMs;
}

} // namespace

BENCHMARK(BM_viewportWheelStep200Rows)->Unit(benchmark::kMicrosecond);

} // namespace viewport_bench
