// The 48 control painters of one frame, each over its parameter's record and
// the product's artwork, painted at render scale 2 into pixel buffers cleared
// first (as the scaffolds do): every painter draws its hover markers, a
// quarter of them hovered, every seventh locked, every third dimmed half way.
// Reference in the same run: the same buffers with only the parameters'
// background and label drawings drawn. Figures: milliseconds per 48 paints,
// the ratio to the bare drawings and the share of the 16.7 ms frame budget.

#include "bench/BenchSupport.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "product/definitions/WMKParameterDefinition.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/toolkit/WMKComponent.h"
#include "ui/toolkit/WMKLookAndFeelWrapper.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

constexpr double kControlFrameBudgetMs = 1000.0 / 60.0;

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
        {
            SkCanvas* const canvas = surfaces[i]->getCanvas();
            int const saved = canvas->save();
            canvas->scale(kScale, kScale);
            canvas->drawColor(SkColor4f::FromColor(SK_ColorTRANSPARENT), SkBlendMode::kSrc);
            draw(*painters[i], canvas);
            canvas->restoreToCount(saved);
        }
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

} // namespace

BENCHMARK(BM_controlPainters48)->Unit(benchmark::kMillisecond);
