// The 48 control painters of one frame, each over its parameter's record and
// the product's artwork, painted at render scale 2 into pixel buffers cleared
// first (as the scaffolds do): every painter draws its hover markers, a
// quarter of them hovered, every seventh locked, every third dimmed half way.
// Reference in the same run: the same buffers with only the parameters'
// background and label drawings drawn. Figures: milliseconds per 48 paints,
// the ratio to the bare drawings and the share of the 16.7 ms frame budget.
//
// The base painter alone over "Drive" with everything it draws itself (full
// hover markers, the dimming layer, the lock hatching, both drawings) at
// scale 1 and 2, against the same buffer with the two drawings only; and 48
// blank controls showing in a window, each ticked once with nothing to do,
// as a share of the 16 ms UI tick (needs an X display).

#include "bench/BenchSupport.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "definitions/WMKParameterDefinition.h"
#include "tests/support/XvfbAtoms.h"
#include "ui/controls/WMKBlankControl.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace control_painter_bench {

namespace
{

constexpr double kControlFrameBudgetMs = 1000.0 / 60.0;
constexpr double kUiTickMs = 16.0;

/** Clears the surface and lets draw paint on it at scale, as a scaffold does around its painter. */
template <typename Draw>
void drawScaled(SkSurface& surface, float scale, Draw const& draw)
{
    SkCanvas* const canvas = surface.getCanvas();
    int const saved = canvas->save();
    canvas->scale(scale, scale);
    canvas->drawColor(SkColor4f::FromColor(SK_ColorTRANSPARENT), SkBlendMode::kSrc);
    draw(canvas);
    canvas->restoreToCount(saved);
}

void BM_controlPainters48(benchmark::State& state)
{
    constexpr float kScale = 2.0f;
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    juce::WMKComponent owner;

    std::vector<std::shared_ptr<juce::WMKControl::Painter>> painters;
    std::vector<std::vector<char>> pixels;
    std::vector<sk_sp<SkSurface>> surfaces;
    for (std::size_t i = 0; i < parameterDefinitions.size(); ++i)
    {
        auto const& definition = parameterDefinitions[i];
        auto painter = std::make_shared<juce::WMKControl::Painter>(owner, 7, &definition, 0.5f);
        {
            auto const staged = painter->mDataMover.write();
            staged.value->language = 0;
            staged.value->theme = 0;
            staged.value->hovered = i % 4 == 0;
            staged.value->locked = staged.value->lockable = i % 7 == 0;
            staged.value->inactive = i % 3 == 0 ? 0.5f : 0.0f;
        }
        painter->mHoverAlpha = 0.5f;
        painters.push_back(std::move(painter));
        int const w = std::max(1, static_cast<int>(definition.bounds.width * kScale));
        int const h = std::max(1, static_cast<int>(definition.bounds.height * kScale));
        pixels.emplace_back(static_cast<std::size_t>(w * h * 4));
        surfaces.push_back(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.back().data(),
                                                       static_cast<std::size_t>(w) * 4));
    }

    auto const overAll = [&](std::function<void(juce::WMKControl::Painter&, SkCanvas*)> const& draw) {
        for (std::size_t i = 0; i < painters.size(); ++i)
            drawScaled(*surfaces[i], kScale, [&](SkCanvas* canvas) { draw(*painters[i], canvas); });
        benchsupport::keep(pixels.front().front());
    };
    auto const paintAll = [&] { overAll([](auto& painter, SkCanvas* canvas) { painter.paint(canvas); }); };
    // The first paints build the drawings and lock paths the reference draws.
    paintAll();
    auto const drawingsOnly = [&] {
        overAll([](auto& painter, SkCanvas* canvas) {
            painter.mBackgroundDrawing.draw(canvas);
            painter.mLabelDrawing.draw(canvas);
        });
    };

    for (auto _ : state)
        paintAll();
    double const paintNs = benchsupport::nanosecondsPerCall(paintAll, 5);
    double const bareNs = benchsupport::nanosecondsPerCall(drawingsOnly, 5);

    surfaces.clear();
    painters.clear();
    state.counters["ms_per_48_paints"] = paintNs * 1e-6;
    state.counters["of_bare_drawings"] = paintNs / bareNs;
    state.counters["of_frame_budget"] = paintNs * 1e-6 / kControlFrameBudgetMs;
}

void BM_basePainterDrive(benchmark::State& state)
{
    float const scale = static_cast<float>(state.range(0));
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    juce::WMKComponent owner;
    auto const& drive = parameterDefinitions[1];
    juce::WMKControl::Painter painter(owner, 7, &drive, 0.5f);
    {
        auto const staged = painter.mDataMover.write();
        staged.value->language = 0;
        staged.value->theme = 0;
        staged.value->hovered = true;
        staged.value->locked = staged.value->lockable = true;
        staged.value->inactive = 0.5f;
    }
    painter.mHoverAlpha = 1.0f;
    int const w = static_cast<int>(drive.bounds.width * scale);
    int const h = static_cast<int>(drive.bounds.height * scale);
    std::vector<char> pixels(static_cast<std::size_t>(w * h * 4));
    auto const surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.data(),
                                                     static_cast<std::size_t>(w) * 4);
    auto const frame = [&](auto const& draw) {
        drawScaled(*surface, scale, draw);
        benchsupport::keep(pixels.front());
    };
    auto const paint = [&] { frame([&](SkCanvas* canvas) { painter.paint(canvas); }); };
    auto const drawingsOnly = [&] {
        frame([&](SkCanvas* canvas) {
            painter.mBackgroundDrawing.draw(canvas);
            painter.mLabelDrawing.draw(canvas);
        });
    };
    // The first paint builds the drawings and the lock path.
    paint();

    for (auto _ : state)
        paint();
    double const paintNs = benchsupport::nanosecondsPerCall(paint, 5);
    double const bareNs = benchsupport::nanosecondsPerCall(drawingsOnly, 5);
    state.counters["us_per_paint"] = paintNs * 1e-3;
    state.counters["of_bare_drawings"] = paintNs / bareNs;
    state.counters["of_frame_budget"] = paintNs * 1e-6 / kControlFrameBudgetMs;
}

void BM_idleUpdateAnimations48(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr || !keepWindowManagerAtoms())
    {
        state.SkipWithError("needs an X display: the controls must be showing (run under xvfb-run)");
        return;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    juce::Component window;
    window.setBounds(0, 0, 1200, 400);
    std::vector<std::unique_ptr<juce::WMKAudioParameter>> parameters;
    std::vector<std::unique_ptr<juce::WMKBlankControl>> controls;
    for (std::uint32_t i = 0; i < parameterDefinitions.size(); ++i)
    {
        parameters.push_back(std::make_unique<juce::WMKAudioParameter>(juce::String(i), i, 0.0f));
        controls.push_back(std::make_unique<juce::WMKBlankControl>(parameters.back().get(), i));
        controls.back()->setBounds(static_cast<int>(i % 16) * 70, static_cast<int>(i / 16) * 120, 63, 110);
        window.addAndMakeVisible(*controls.back());
    }
    window.addToDesktop(0);
    window.setVisible(true);
    // The first ticks end the construction runs, as the editor's first frames do.
    for (int frame = 0; frame < 3; ++frame)
        for (auto& control : controls)
        {
            control->updateAnimations(frame == 0);
            for (auto& animation : control->getPainter()->animations)
                animation.advance();
        }
    int repaints = 0;
    auto const tick = [&] {
        for (auto& control : controls)
            repaints += control->updateAnimations(false) ? 1 : 0;
    };
    tick();
    if (repaints != 0 || !controls.front()->isShowing())
    {
        state.SkipWithError("the controls are not idle and showing");
        return;
    }

    for (auto _ : state)
        tick();
    double const tickNs = benchsupport::nanosecondsPerCall(tick, 1000);
    controls.clear();
    state.counters["us_per_48_ticks"] = tickNs * 1e-3;
    state.counters["of_ui_tick"] = tickNs * 1e-6 / kUiTickMs;
}

} // namespace

BENCHMARK(BM_controlPainters48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_basePainterDrive)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_idleUpdateAnimations48)->Unit(benchmark::kMicrosecond);

} // namespace control_painter_bench
